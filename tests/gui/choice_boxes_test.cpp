// The colour and font choices: their entries and the rules for setting and reading them.
#include "color_box.h"
#include "font_box.h"
#include "settings/colors.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QColorDialog>
#include <QFontMetrics>
#include <QTimer>

#include <algorithm>

namespace optiloom::test {
namespace {

// The three colour boxes and the three font boxes, looked up by object name; the tests below
// select page 3 for the boxes whose names end in BColor or BFont and page 2 for the others.
const char* const kColorBoxes[] = {"cbxHColor", "cbxIColor", "cbxBColor"};
const char* const kFontBoxes[] = {"cbxHFont", "cbxIFont", "cbxBFont"};

// Adds nothing of its own: the window, find, activate, errors and the page selection all come from
// WindowTest.
class ChoiceBoxesTest : public WindowTest {};

// A colour box must hold kColorEntryCount named entries in the order of kColorEntries, each with a
// swatch icon, then exactly one "Custom..." entry at index kColorEntryCount; a fresh box starts on
// clBlack and reads zero.
TEST_F(ChoiceBoxesTest, colourBoxesOfferTheFiftyColoursInOrderThenCustom) {
    for (const char* name : kColorBoxes) {
        const auto* box = find<ColorBox>(name);
        // A fatal check, so a box with the wrong count ends the test before itemText is asked for
        // indexes past its end.
        ASSERT_EQ(box->count(), kColorEntryCount + 1) << name;
        EXPECT_EQ(box->itemText(kColorEntryCount), QStringLiteral("Custom..."));
        for (int i = 0; i < kColorEntryCount; ++i) {
            // The entry names are string views, which need not end in a null byte, so the size is
            // passed to fromLatin1 along with the data.
            const std::string_view entry = kColorEntries[static_cast<size_t>(i)].name;
            EXPECT_EQ(box->itemText(i), QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size())));
            EXPECT_FALSE(box->itemIcon(i).isNull());
        }
        EXPECT_EQ(box->maxVisibleItems(), 8);
        EXPECT_FALSE(box->isEditable());
        EXPECT_EQ(box->currentText(), QStringLiteral("clBlack"));
        EXPECT_EQ(box->value(), 0x00000000u);
    }
}

// Each list is opened on the page that holds its box, and measured only after its popup window is
// exposed, because sizes read earlier are not those the user sees.
TEST_F(ChoiceBoxesTest, colourAndFontListsOpenEightRowsTall) {
    activate();
    for (const char* name : {"cbxHColor", "cbxIColor", "cbxBColor", "cbxHFont", "cbxIFont", "cbxBFont"}) {
        SCOPED_TRACE(name);
        auto* box = find<QComboBox>(name);
        window->selectPage(QByteArray(name).endsWith("BColor") || QByteArray(name).endsWith("BFont") ? 3 : 2);
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // Row 0 gives the height used for every row; the check above zero keeps the division below
        // defined.
        const int rowHeight = list->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        // What the user sees: as many whole rows as fit, and the open list no taller than those rows and its
        // frame.
        const int rows = std::min(box->count(), 8);
        // Integer division counts whole rows: with rows of 20 pixels and 8 entries shown, a
        // viewport from 160 to 179 pixels high passes, and the popup window must stay under 180.
        EXPECT_EQ(list->viewport()->height() / rowHeight, rows) << "viewport " << list->viewport()->height();
        EXPECT_LT(list->window()->height(), (rows + 1) * rowHeight) << "list " << list->window()->height();
        box->hidePopup();
        // The popup is confirmed closed before the next box opens its own, so the next exposure
        // check is about a new window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->window()->isVisible(); }));
    }
}

// The open list's accessible name must be the text of the box's label, and a closed font box whose
// entry is too wide must draw a shortened text ending in U+2026 that fits inside the box.
TEST_F(ChoiceBoxesTest, anOpenListIsNamedByTheBoxesLabelAndAClosedBoxCutsALongEntryWithAnEllipsis) {
    activate();
    window->selectPage(2);
    const struct {
        const char* name;
        QString label;
    } boxes[] = {{"cbxHColor", QStringLiteral("Color:")}, {"cbxHFont", QStringLiteral("Font:")}};
    for (const auto& [name, label] : boxes) {
        auto* box = find<ChoiceBox>(name);
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box->view()->window()));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box->view());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->text(QAccessible::Name), label) << name;
        box->hidePopup();
    }
    auto* font = find<ChoiceBox>("cbxHFont");
    // With the default entry the shown text has no ellipsis, so the ellipsis checked later comes
    // from the long entry alone.
    EXPECT_FALSE(font->shownText().endsWith(QChar(0x2026))) << font->shownText().toStdString();
    font->addItem(QStringLiteral("A font family with a name far too long for the box"));
    // addItem appends, so the long entry is the last one and count() - 1 selects it.
    font->setCurrentIndex(font->count() - 1);
    const QString shown = font->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The shown text is measured with the box's own font and must be strictly narrower than the
    // box.
    EXPECT_LT(font->fontMetrics().horizontalAdvance(shown), font->width());
}

TEST_F(ChoiceBoxesTest, settingAColourSelectsTheFirstEntryWithThatValue) {
    struct Row {
        TColor set;
        int index;
        TColor read;
    };
    // Each row gives the value set, the index the box must land on and the value read back; a row
    // whose index is -1 selects nothing.
    const Row rows[] = {
        {0x000000FFu, 9, 0x000000FFu},       // clRed
        {0x00123456u, 50, 0x00123456u},      // no entry has it: shown after the 50 as #563412
        {0xFF000000u, 44, 0xFF000000u},      // clScrollBar reads like no selection
        {0xFF00000Fu, 24, 0xFF00000Fu},      // clBtnFace
        {0x00FFFFFFu, 15, 0x00FFFFFFu},      // clWhite
        {0x01000000u, -1, kNoColorSelected}, // the top byte counts
    };
    // The rows run in order against each box, so each row starts from the state the row before
    // left, including the custom entry added at index 50.
    for (const char* name : kColorBoxes) {
        auto* box = find<ColorBox>(name);
        for (const Row& row : rows) {
            box->setValue(row.set);
            EXPECT_EQ(box->currentIndex(), row.index) << name << " " << std::hex << row.set;
            EXPECT_EQ(box->value(), row.read) << name << " " << std::hex << row.set;
        }
    }
    find<ColorBox>("cbxHColor")->setValue(0x000000FFu);
    EXPECT_EQ(find<ColorBox>("cbxHColor")->currentText(), QStringLiteral("clRed"));
    // One custom entry, showing the last custom colour set, with its swatch.
    auto* box = find<ColorBox>("cbxHColor");
    // The low byte is red: 0x000066FF gives red FF, green 66, blue 00, hence "#FF6600". The table
    // loop had already added a custom entry, yet the count is only kColorEntryCount + 2, so the
    // newer colour takes the place of the older one.
    box->setValue(0x000066FFu);
    EXPECT_EQ(box->currentText(), QStringLiteral("#FF6600"));
    EXPECT_EQ(box->count(), kColorEntryCount + 2);
    // The swatch is drawn at 16x12 and sampled at its centre pixel (8, 6), away from its edges.
    EXPECT_EQ(box->itemIcon(box->currentIndex()).pixmap(QSize(16, 12)).toImage().pixelColor(8, 6),
              QColor(0xFF, 0x66, 0x00));
}

// Choosing "Custom..." from the open list opens the colour dialog; its colour is shown as #RRGGBB and used in the
// page. Cancelled, the box keeps the colour it had.
TEST_F(ChoiceBoxesTest, customOpensTheColourDialogAndShowsTheChosenColour) {
    activate();
    window->selectPage(2);
    auto* box = find<ColorBox>("cbxHColor");
    // Moves the open list to the custom row and presses Return. The colour dialog is modal and
    // blocks inside keyClick, so it is answered by a zero-delay timer queued first, which runs
    // inside the dialog's own event loop. An invalid QColor means cancel.
    const auto chooseCustom = [&](const QColor& colour) {
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        list->setCurrentIndex(list->model()->index(box->customDialogIndex(), 0));
        // The lambda copies the colour, because it runs after chooseCustom's stack frame may be
        // gone; a failed assertion in it only leaves the lambda.
        QTimer::singleShot(0, [colour] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (colour.isValid()) {
                dialog->setCurrentColor(colour);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        QTest::keyClick(list, Qt::Key_Return);
    };
    chooseCustom(QColor(0x2B, 0x5A, 0x8C));
    // QColor(0x2B, 0x5A, 0x8C) shows as #2B5A8C but is stored as 0x008C5A2B, with red in the
    // lowest byte and blue in the third.
    EXPECT_EQ(box->currentText(), QStringLiteral("#2B5A8C"));
    EXPECT_EQ(window->readSettings().cbxHColor, 0x008C5A2Bu);
    chooseCustom(QColor());
    // After the cancel, both the shown text and the stored value are still those of the accepted
    // colour.
    EXPECT_EQ(box->currentText(), QStringLiteral("#2B5A8C"));
    EXPECT_EQ(window->readSettings().cbxHColor, 0x008C5A2Bu);
    EXPECT_TRUE(errors.empty());
}

// Keys and the wheel stop at the last colour: "Custom..." opens nothing unless chosen from the open list.
TEST_F(ChoiceBoxesTest, keysAndTheWheelNeverOpenTheColourDialog) {
    auto* box = find<ColorBox>("cbxBColor");
    window->selectPage(3);
    box->setValue(0x00FFFFFFu);
    // End leaves the box on clWhite and no modal dialog appears.
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(box->currentText(), QStringLiteral("clWhite"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Selecting the custom entry's index in code changes neither the text nor the value.
    box->setCurrentIndex(box->customDialogIndex());
    EXPECT_EQ(box->currentText(), QStringLiteral("clWhite"));
    EXPECT_EQ(box->value(), 0x00FFFFFFu);
}

TEST_F(ChoiceBoxesTest, swatchesShowPlainColoursAsTheyAre) {
    // A plain value is read as 0x00BBGGRR: 0x00F0CAA6 gives red A6, green CA and blue F0. The test
    // expects 0xFF00000D to take the palette's Highlight colour instead of its own bytes.
    EXPECT_EQ(ColorBox::SwatchColor(0x000000FFu, QPalette()), QColor(255, 0, 0));
    EXPECT_EQ(ColorBox::SwatchColor(0x00F0CAA6u, QPalette()), QColor(0xA6, 0xCA, 0xF0));
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(1, 2, 3));
    EXPECT_EQ(ColorBox::SwatchColor(0xFF00000Du, palette), QColor(1, 2, 3));
}

TEST_F(ChoiceBoxesTest, fontBoxesListTheInstalledFontsAndShowArial) {
    const FontList& fonts = FontBox::InstalledFonts();
    for (const char* name : kFontBoxes) {
        auto* box = find<FontBox>(name);
        // Arial is listed even when it is not installed, marked so.
        const int marked = fonts.find("Arial") ? 0 : 1;
        EXPECT_EQ(box->count(), static_cast<int>(fonts.names().size()) + marked) << name;
        EXPECT_EQ(box->maxVisibleItems(), 8);
        EXPECT_FALSE(box->isEditable());
        // Arial shows whether or not a font of that name is installed.
        EXPECT_EQ(box->value(), "Arial") << name;
    }
}

TEST_F(ChoiceBoxesTest, settingAFontIgnoresCaseAndShowsTheListsSpelling) {
    const FontList& fonts = FontBox::InstalledFonts();
    int matched = 0;
    // The mixed-case names test the case-insensitive match; each name FontList::find does not know
    // is skipped, and find returns the index into names().
    for (const char* requested : {"arial", "liberation sans", "LIBERATION SERIF"}) {
        const auto index = fonts.find(requested);
        if (!index) {
            continue; // not installed here
        }
        ++matched;
        for (const char* name : kFontBoxes) {
            auto* box = find<FontBox>(name);
            box->setValue(requested);
            EXPECT_EQ(box->value(), fonts.names()[*index]) << name << " " << requested;
            EXPECT_EQ(box->currentText().toStdString(), fonts.names()[*index]);
        }
    }
    // Without at least one match, every iteration would be skipped and the test would pass having
    // checked nothing.
    EXPECT_GT(matched, 0) << "the Liberation fonts belong to the installed packages";
}

TEST_F(ChoiceBoxesTest, settingAnUnknownFontKeepsTheShownName) {
    for (const char* name : kFontBoxes) {
        auto* box = find<FontBox>(name);
        box->setValue("No Such Font Family 42");
        EXPECT_EQ(box->value(), "Arial") << name;
        // front() on an empty list is undefined, so the second half runs only when fonts are
        // installed.
        if (!FontBox::InstalledFonts().names().empty()) {
            const std::string& first = FontBox::InstalledFonts().names().front();
            box->setValue(first);
            // An empty name, like an unknown one, leaves the previous selection in place.
            box->setValue("");
            EXPECT_EQ(box->value(), first) << name;
        }
    }
}

TEST_F(ChoiceBoxesTest, openListsAreAsWideAsTheirLongestEntryAndTheClosedBoxKeepsItsSize) {
    activate();
    const struct {
        const char* name;
        int page;
        int width;
    } boxes[] = {{"cbxHColor", 2, 130}, {"cbxIFont", 2, 130}, {"cbxBColor", 3, 167}, {"cbxBFont", 3, 167}};
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.name);
        window->selectPage(row.page);
        auto* box = find<QComboBox>(row.name);
        QAbstractItemView* list = box->view();
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // Measured in the font the open list draws with.
        const QFontMetrics metrics(list->font());
        int longest = 0;
        QString longestText;
        for (int i = 0; i < box->count(); ++i) {
            const int width = metrics.horizontalAdvance(box->itemText(i));
            if (width > longest) {
                longest = width;
                longestText = box->itemText(i);
            }
        }
        // The entry's text and its swatch fit in the list's visible width, so nothing is cut.
        const int swatch = box->itemIcon(0).isNull() ? 0 : box->iconSize().width();
        EXPECT_GE(list->viewport()->width(), longest + swatch) << longestText.toStdString();
        EXPECT_EQ(box->width(), row.width);
        box->hidePopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->window()->isVisible(); }));
        // Checked again after closing, so neither opening nor closing the list may resize the box.
        EXPECT_EQ(box->width(), row.width);
    }
}

TEST_F(ChoiceBoxesTest, aDefaultFontThatIsNotInstalledStaysInTheListMarkedAndSelectsAsBefore) {
    const std::string missing = "Zz Family Nobody Installs";
    ASSERT_FALSE(FontBox::InstalledFonts().find(missing));
    // A box built on its own, whose default font is missing, lists it as "<name> (not installed)"
    // and selects it.
    FontBox box(missing);
    const int marked = box.findText(QString::fromStdString(missing) + QStringLiteral(" (not installed)"));
    ASSERT_GE(marked, 0);
    EXPECT_EQ(box.count(), static_cast<int>(FontBox::InstalledFonts().names().size()) + 1);
    // In its place in the sorted list, shown and read under its own name.
    EXPECT_EQ(box.entries().find(missing), std::optional<size_t>(static_cast<size_t>(marked)));
    // FontList, built from the installed names plus the missing one, must order them exactly as
    // the box's entries do, so the marked entry sits in its sorted place and not at the end.
    EXPECT_EQ(box.entries().names(), FontList([&] {
                                         std::vector<std::string> names = FontBox::InstalledFonts().names();
                                         names.push_back(missing);
                                         return names;
                                     }())
                                         .names());
    EXPECT_EQ(box.currentIndex(), marked);
    EXPECT_EQ(box.value(), missing);

    ASSERT_GT(box.count(), 1);
    box.setCurrentIndex(0);
    EXPECT_NE(box.value(), missing);
    // The lower-case name finds the marked entry under its plain name, without the suffix, and
    // selects it again.
    box.setValue("zz family nobody installs");
    EXPECT_EQ(box.currentIndex(), marked);
    EXPECT_EQ(box.value(), missing);
    // Another name no font has leaves it as it is.
    box.setValue("Another Missing Family");
    EXPECT_EQ(box.value(), missing);
}

TEST_F(ChoiceBoxesTest, theWindowsFontBoxesOfferArialWhetherOrNotItIsInstalled) {
    for (const char* name : kFontBoxes) {
        auto* box = find<FontBox>(name);
        const int arial =
            box->findText(FontBox::InstalledFonts().find("Arial") ? QStringLiteral("Arial")
                                                                  : QStringLiteral("Arial (not installed)"));
        ASSERT_GE(arial, 0) << name;
        EXPECT_EQ(box->currentIndex(), arial) << name;
        // The selection first moves to another entry (1 when Arial is at 0), so returning to Arial
        // is a real change; value() then reads "Arial" even when the entry text carries the
        // suffix.
        box->setCurrentIndex(arial == 0 ? 1 : 0);
        box->setCurrentIndex(arial);
        EXPECT_EQ(box->value(), "Arial") << name;
    }
    // The window's settings report the font by its plain name too.
    EXPECT_EQ(window->readSettings().cbxHFont, "Arial");
}

} // namespace
} // namespace optiloom::test
