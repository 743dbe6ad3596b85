// Each input of the wizard, changed alone, travels from the settings into its page's controls and back: a page
// that forgets a field in reading or in applying it fails here, naming the field.
#include "font_box.h"
#include "settings/settings_fields.h"
#include "window_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace optiloom::test {
namespace {

class PagesRoundTripTest : public WindowTest {
protected:
    // Two templates, so the template choice has a second entry to change to.
    void prepareAppDir() override {
        dir.write(std::filesystem::path("Templates") / "Alpha.tem", "<p>%%TITLE%%</p>");
        dir.write(std::filesystem::path("Templates") / "Beta.tem", "<p>%%TITLE%%</p>");
    }
};

struct Change {
    std::string field;
    std::function<void(TPageSettings&)> apply;
};

// A value other than the default for every field: the ones the settings file keeps, by their kind (the template
// among them, changed to an entry of the list), and the output choices, which it does not keep.
std::vector<Change> everyFieldChanged(const std::string& otherFont) {
    std::vector<Change> changes;
    for (const SettingsField* keyed : AllSettingsFields()) {
        const SettingsField& field = *keyed;
        if (field.text == &TPageSettings::cbxTemplates) {
            continue;
        }
        Change change{std::string(field.key), {}};
        switch (field.kind) {
        case FieldKind::Line:
            change.apply = [&field](TPageSettings& s) { s.*field.text = " one line \xC3\xA9 "; };
            break;
        case FieldKind::Text:
            change.apply = [&field](TPageSettings& s) { s.*field.text = "first\r\n<b>second</b>\r\n"; };
            break;
        case FieldKind::Colour:
            change.apply = [&field](TPageSettings& s) { s.*field.colour = 0x000000FFu; }; // clRed
            break;
        case FieldKind::Font:
            change.apply = [&field, otherFont](TPageSettings& s) { s.*field.text = otherFont; };
            break;
        case FieldKind::Size:
            change.apply = [&field](TPageSettings& s) { s.*field.size += 7; };
            break;
        case FieldKind::Flag:
            change.apply = [&field](TPageSettings& s) { s.*field.flag = !(s.*field.flag); };
            break;
        }
        changes.push_back(std::move(change));
    }
    changes.push_back({"template", [](TPageSettings& s) { s.cbxTemplates = "Beta"; }});
    changes.push_back({"output choice", [](TPageSettings& s) {
                           s.rbtSaveWeb = false;
                           s.rbtClipboard = true;
                       }});
    return changes;
}

TEST_F(PagesRoundTripTest, eachFieldChangedAloneReadsBackAsApplied) {
    const TPageSettings defaults = window->readSettings();
    ASSERT_EQ(defaults.cbxTemplates, "Alpha");
    const std::vector<std::string>& fonts = FontBox::InstalledFonts().names();
    ASSERT_FALSE(fonts.empty());
    const std::string otherFont = fonts.front() != defaults.cbxHFont ? fonts.front() : fonts.back();
    ASSERT_NE(otherFont, defaults.cbxHFont);

    const std::vector<Change> changes = everyFieldChanged(otherFont);
    ASSERT_EQ(changes.size(), AllSettingsFields().size() + 1);
    for (const Change& change : changes) {
        TPageSettings changed = defaults;
        change.apply(changed);
        ASSERT_NE(changed, defaults) << change.field;
        window->applySettings(changed);
        EXPECT_EQ(window->readSettings(), changed) << change.field << " did not travel through its page";
        window->applySettings(defaults);
        EXPECT_EQ(window->readSettings(), defaults) << change.field << " stayed after the defaults were applied";
    }
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test
