// Help, Make Money, the banner's click-through and the footer links, against the fixture's launcher, which
// records what the window asks it to open.
#include "banner_picture.h"
#include "branding/link_addresses.h"
#include "branding_fixture.h"
#include "link_label.h"
#include "support/http_client.h"
#include "utils/file_io.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>

#include <optional>
#include <set>
#include <vector>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

const fs::path kData = OPTILOOM_TEST_DATA_DIR;

// How an address was opened ("browser" or "opener"), and the arguments it was opened with.
using Launch = std::pair<std::string, std::vector<std::string>>;
using Launches = std::multiset<Launch>;

// A single launch with the address as its only argument.
Launches only(const std::string& how, const std::string& address) {
    return {{how, {address}}};
}

class LinksTest : public BrandedWindowTest {
protected:
    void SetUp() override {
        BrandedWindowTest::SetUp();
        dir.write("manual.html", "<h1>Optiloom user manual</h1>");
    }

    // Every address opened so far, and how.
    Launches launches() const {
        Launches found;
        for (const auto& [how, address] : launcher.opened) {
            found.insert({how, {address}});
        }
        return found;
    }

    // Help's launch is the only one: the online help page when the build names a help host, else the manual on
    // the local page server.
    static void expectOnlyHelpOpened(const Launches& found) {
        if (!kHelpHost.empty()) {
            EXPECT_EQ(found, only("browser", "http://" + std::string(kHelpHost) + "/loomhelp"));
            return;
        }
        ASSERT_EQ(found.size(), 1u);
        const auto& [how, arguments] = *found.begin();
        EXPECT_EQ(how, "browser");
        ASSERT_EQ(arguments.size(), 1u);
        EXPECT_TRUE(arguments[0].starts_with("http://127.0.0.1:")) << arguments[0];
        EXPECT_TRUE(arguments[0].ends_with("/manual.html")) << arguments[0];
    }

    // Clicks something that must open nothing, then Help, which must still open: only Help's launch may be
    // recorded.
    void expectNothingOpenedBy(const std::function<void()>& action) {
        action();
        click("btnHelp");
        expectOnlyHelpOpened(launches());
    }

    void clickWidget(const char* name) { QTest::mouseClick(find<QWidget>(name), Qt::LeftButton, {}, QPoint(1, 1)); }
};

TEST_F(LinksTest, help_opensTheHelpPageInTheBrowserWithTheAddressAsItsOnlyArgument) {
    click("btnHelp");
    expectOnlyHelpOpened(launches());
    EXPECT_TRUE(errors.empty());
}

TEST_F(LinksTest, help_withoutAHelpHost_servesTheManualAtTheAddressItOpens) {
    if (!kHelpHost.empty()) {
        GTEST_SKIP() << "this build opens the online help";
    }
    click("btnHelp");
    click("btnHelp");
    ASSERT_EQ(launcher.opened.size(), 2u);
    // The browser fetches the bundled manual itself from the local page server, again on the second press.
    for (const auto& opening : launcher.opened) {
        const std::string& address = opening.second;
        const HttpReply reply = HttpGet(address);
        EXPECT_EQ(reply.status, 200) << address;
        EXPECT_EQ(reply.body, "<h1>Optiloom user manual</h1>") << address;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(LinksTest, help_withoutTheManual_namesItsPath) {
    if (!kHelpHost.empty()) {
        GTEST_SKIP() << "this build opens the online help";
    }
    fs::remove(dir.path() / "manual.html");
    click("btnHelp");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].message.contains(QString::fromStdString((dir.path() / "manual.html").string())))
        << errors[0].message.toStdString();
}

TEST_F(LinksTest, makeMoney_opensThePageOfTheAffiliateIdentifier) {
    const std::string product = "http://" + std::string(kProductHost);
    const std::string network = "http://" + std::string(kAffiliateNetworkHost);
    const struct {
        std::optional<std::string> affiliateId; // nothing: no branding file
        std::string address;
    } rows[] = {
        {"?afid=77", product + "/index.php?afid=77"},
        {"/12345", network + "/likes/KVRTL/12345"},
        {"?AFID=77", network + "/likes/KVRTL?AFID=77"},
        {"?afid=77&sub=a;b|c", product + "/index.php?afid=77&sub=a;b|c"},
        {"", network + "/likes/KVRTL"},
        {std::nullopt, network + "/likes/KVRTL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.affiliateId.value_or("(no branding file)"));
        fs::remove(dir.path() / "dbconfig.dat");
        if (row.affiliateId) {
            writeBranding({"[Settings]", ("AfiliateID=" + *row.affiliateId).c_str()});
        }
        restart();
        launcher.opened.clear();
        click("btnMakeMoney");
        EXPECT_EQ(launches(), only("browser", row.address));
    }
}

TEST_F(LinksTest, bannerClicks_openTheBannersAddress) {
    writeBranding({"[Settings]", "BannerPath1=banner.jpg", "BannerURL1=https://banner.example/offer?x=1&y=2"});
    writePicture("dbimg1.dat", 60, 20, "JPEG");
    restart();
    clickWidget("imgBanner");
    EXPECT_EQ(launches(), only("browser", "https://banner.example/offer?x=1&y=2"));
}

TEST_F(LinksTest, animatedBannerClicks_openTheBannersAddress) {
    writeBranding({"[Settings]", "BannerPath1=banner.gif", "BannerURL1=https://banner.example/"});
    dir.write("dbimg1.dat", ReadFileBytes(kData / "gif_offsets_delays.gif"));
    restart();
    clickWidget("gifBanner");
    EXPECT_EQ(launches(), only("browser", "https://banner.example/"));
}

TEST_F(LinksTest, aBannerWithoutAddress_opensNothing) {
    writeBranding({"[Settings]", "BannerPath1=banner.jpg"});
    writePicture("dbimg1.dat", 60, 20, "JPEG");
    restart();
    expectNothingOpenedBy([this] { clickWidget("imgBanner"); });
}

TEST_F(LinksTest, refusedAddresses_openNothing) {
    // The addresses come from a file whoever can write the program folder controls.
    writeBranding(
        {"[Settings]", "BannerPath1=banner.jpg", "BannerURL1=file:///etc/passwd", "Link1URL=file:///etc/passwd"});
    writePicture("dbimg1.dat", 60, 20, "JPEG");
    restart();
    expectNothingOpenedBy([this] {
        clickWidget("imgBanner");
        clickWidget("lblLink1URL");
        clickWidget("lblLink2URL"); // no link drawn: an empty address
    });
}

TEST_F(LinksTest, footerLinks_openTheirAddressThroughTheDesktop) {
    writeBranding({"[Settings]", "Link1URL=https://one.example/a?b=c&d", "Link1Name=One",
                   "Link2URL=mailto:me@example.org", "Link2Name=Two"});
    restart();
    clickWidget("lblLink1URL");
    clickWidget("lblLink2URL");
    EXPECT_EQ(launches(), (std::multiset<Launch>{{"opener", {"https://one.example/a?b=c&d"}},
                                                 {"opener", {"mailto:me@example.org"}}}));
}

TEST_F(LinksTest, footerLinks_tellScreenReadersWhereTheyLead) {
    // The window's own links before any branding, then two of the same caption.
    for (const char* name : {"lblLink1URL", "lblLink2URL"}) {
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(find<QWidget>(name));
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->text(QAccessible::Name), QStringLiteral("Google")) << name;
        EXPECT_EQ(link->text(QAccessible::Description), QStringLiteral("https://www.google.com/")) << name;
    }
    writeBranding({"[Settings]", "Link1URL=https://one.example/", "Link1Name=Google", "Link2URL=https://two.example/",
                   "Link2Name=Google"});
    restart();
    QStringList addresses;
    for (const char* name : {"lblLink1URL", "lblLink2URL"}) {
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(find<QWidget>(name));
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->text(QAccessible::Name), QStringLiteral("Google")) << name;
        addresses << link->text(QAccessible::Description);
    }
    addresses.sort();
    EXPECT_EQ(addresses, QStringList({QStringLiteral("https://one.example/"), QStringLiteral("https://two.example/")}));
}

// Every link that leads somewhere is a Tab stop, opens with Return, keypad Enter or Space as a click does, and
// reads as a link a screen reader can press; a banner without an address and a link without a caption are not
// stops at all.
TEST_F(LinksTest, linksAndTheBanner_areReachedWithTab_openedByKeys_andReadAsLinks) {
    writeBranding({"[Settings]", "BannerPath1=banner.jpg", "BannerURL1=https://banner.example/",
                   "Link1URL=https://one.example/", "Link1Name=One", "Link2URL=https://two.example/", "Link2Name=Two"});
    writePicture("dbimg1.dat", 60, 20, "JPEG");
    restart();
    activate();
    std::set<QString> stops;
    for (int presses = 0; presses < 60; ++presses) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : window.get(), Qt::Key_Tab);
        stops.insert(focusName());
    }
    for (const char* link : {"imgBanner", "lblLink1URL", "lblLink2URL"}) {
        EXPECT_TRUE(stops.contains(QString::fromLatin1(link))) << link;
    }
    EXPECT_FALSE(stops.contains(QStringLiteral("gifBanner"))); // hidden: the banner is a still picture

    // Which configured link each label shows is drawn at random; each opens its own.
    const auto linkOpens = [&](const char* name) { return Launch{"opener", {find<LinkLabel>(name)->address()}}; };
    EXPECT_EQ(
        (std::set<std::string>{find<LinkLabel>("lblLink1URL")->address(), find<LinkLabel>("lblLink2URL")->address()}),
        (std::set<std::string>{"https://one.example/", "https://two.example/"}));
    const struct {
        const char* control;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Launch opened;
    } rows[] = {{"lblLink1URL", Qt::Key_Return, Qt::NoModifier, linkOpens("lblLink1URL")},
                {"lblLink2URL", Qt::Key_Space, Qt::NoModifier, linkOpens("lblLink2URL")},
                {"imgBanner", Qt::Key_Enter, Qt::KeypadModifier, {"browser", {"https://banner.example/"}}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        launcher.opened.clear();
        auto* control = find<QLabel>(row.control);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, row.key, row.modifiers);
        EXPECT_EQ(launches(), Launches{row.opened});

        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Link);
        EXPECT_EQ(node->text(QAccessible::Name),
                  control->text().isEmpty() ? QStringLiteral("Banner") : control->text());
        ASSERT_NE(node->actionInterface(), nullptr);
        launcher.opened.clear();
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(launches(), Launches{row.opened});
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find<QWidget>("imgBanner"))->text(QAccessible::Description),
              QStringLiteral("https://banner.example/"));

    // Modified keys are not presses.
    launcher.opened.clear();
    QTest::keyClick(find<QWidget>("lblLink1URL"), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(launcher.opened.empty());

    writeBranding({"[Settings]", "BannerPath1=banner.jpg", "Link1URL=https://one.example/"});
    restart();
    EXPECT_EQ(find<QWidget>("imgBanner")->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(QAccessible::queryAccessibleInterface(find<QWidget>("imgBanner"))->role(), QAccessible::Link);
    for (const char* name : {"lblLink1URL", "lblLink2URL"}) {
        const auto* link = find<LinkLabel>(name);
        const bool leads = !link->text().isEmpty() && !link->address().empty();
        EXPECT_EQ(link->focusPolicy(), leads ? Qt::TabFocus : Qt::NoFocus) << name;
    }
}

TEST_F(LinksTest, designLinks_openTheSearchEngine) {
    clickWidget("lblLink1URL");
    EXPECT_EQ(launches(), only("opener", std::string(kSearchEngineHomePage)));
}

TEST_F(LinksTest, withoutARegisteredBrowser_helpOpensNothing) {
    launcher.hasBrowser = false;
    // The desktop's opener still works.
    click("btnHelp");
    clickWidget("lblLink1URL");
    EXPECT_EQ(launches(), only("opener", std::string(kSearchEngineHomePage)));
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test
