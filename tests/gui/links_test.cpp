// Help, Make Money, the banner's click-through and the footer links, against a fake browser and a fake
// desktop opener that record what they were asked to open.
#include "banner_picture.h"
#include "branding/link_actions.h"
#include "branding_fixture.h"
#include "link_label.h"
#include "utils/file_io.h"

#include <QPushButton>

#include <optional>
#include <set>
#include <vector>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

const fs::path kData = OPTILOOM_TEST_DATA_DIR;

// Which program was started, and its arguments.
using Launch = std::pair<std::string, std::vector<std::string>>;
using Launches = std::multiset<Launch>;

// A single launch of program with the address as its only argument.
Launches only(const std::string& program, const std::string& address) {
    return {{program, {address}}};
}

class LinksTest : public BrandedWindowTest {
protected:
    void SetUp() override {
        BrandedWindowTest::SetUp();
        // The browser registered for HTML files, and the desktop's opener; each launch leaves one record file.
        desktop.write(desktop.configHome() / "mimeapps.list",
                      "[Default Applications]\ntext/html=fake-browser.desktop\n");
        desktop.write(desktop.dataHome() / "applications" / "fake-browser.desktop",
                      "[Desktop Entry]\nType=Application\nName=Fake\nExec=\"" +
                          (desktop.root() / "bin" / "fake-browser").string() + "\" --new-window %u\n");
        writeLauncher("fake-browser", "browser");
        writeLauncher("xdg-open", "opener");
    }

    // A program in the fake desktop's bin folder that writes its arguments, each ended by NUL, to a new file
    // "<record>.<pid>" of the records folder.
    void writeLauncher(const std::string& name, const std::string& record) const {
        const fs::path records = desktop.root() / "records";
        fs::create_directories(records);
        const fs::path program = desktop.write(desktop.root() / "bin" / name, "#!/bin/sh\n"
                                                                              "f=\"" +
                                                                                  (records / record).string() +
                                                                                  ".$$\"\n"
                                                                                  "printf '%s\\0' \"$@\" > \"$f.tmp\"\n"
                                                                                  "mv \"$f.tmp\" \"$f\"\n");
        fs::permissions(program, fs::perms::owner_all);
    }

    // Every launch recorded so far: which program and its arguments.
    Launches launches() const {
        Launches found;
        for (const auto& entry : fs::directory_iterator(desktop.root() / "records")) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".tmp")) {
                continue;
            }
            const std::string bytes = ReadFileBytes(entry.path());
            std::vector<std::string> arguments;
            std::size_t start = 0;
            for (std::size_t nul = bytes.find('\0'); nul != std::string::npos; nul = bytes.find('\0', start)) {
                arguments.push_back(bytes.substr(start, nul - start));
                start = nul + 1;
            }
            found.insert({name.substr(0, name.find('.')), arguments});
        }
        return found;
    }

    // Waits (up to a generous bound, never for a set time) until as many launches as expected are recorded.
    Launches waitForLaunches(std::size_t count) const {
        if (!QTest::qWaitFor([&] { return launches().size() >= count; }, 20000)) {
            ADD_FAILURE() << "fewer launches than " << count;
        }
        return launches();
    }

    // Clicks something that must open nothing, then Help, whose launch marks that the first click is done
    // with: only Help's launch may be recorded.
    void expectNothingOpenedBy(const std::function<void()>& action) {
        action();
        click("btnHelp");
        EXPECT_EQ(waitForLaunches(1), only("browser", "http://" + std::string(kHelpHost) + "/loomhelp"));
    }

    void clickWidget(const char* name) { QTest::mouseClick(find<QWidget>(name), Qt::LeftButton, {}, QPoint(1, 1)); }
};

TEST_F(LinksTest, help_opensTheHelpPageInTheBrowserWithTheAddressAsItsOnlyArgument) {
    click("btnHelp");
    EXPECT_EQ(waitForLaunches(1), only("browser", "http://" + std::string(kHelpHost) + "/loomhelp"));
    EXPECT_TRUE(errors.empty());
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
        fs::remove_all(desktop.root() / "records");
        fs::create_directories(desktop.root() / "records");
        click("btnMakeMoney");
        EXPECT_EQ(waitForLaunches(1), only("browser", row.address));
    }
}

TEST_F(LinksTest, bannerClicks_openTheBannersAddress) {
    writeBranding({"[Settings]", "BannerPath1=banner.jpg", "BannerURL1=https://banner.example/offer?x=1&y=2"});
    writePicture("dbimg1.dat", 60, 20, "JPEG");
    restart();
    clickWidget("imgBanner");
    EXPECT_EQ(waitForLaunches(1), only("browser", "https://banner.example/offer?x=1&y=2"));
}

TEST_F(LinksTest, animatedBannerClicks_openTheBannersAddress) {
    writeBranding({"[Settings]", "BannerPath1=banner.gif", "BannerURL1=https://banner.example/"});
    dir.write("dbimg1.dat", ReadFileBytes(kData / "gif_offsets_delays.gif"));
    restart();
    clickWidget("gifBanner");
    EXPECT_EQ(waitForLaunches(1), only("browser", "https://banner.example/"));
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
    EXPECT_EQ(waitForLaunches(2), (std::multiset<Launch>{{"opener", {"https://one.example/a?b=c&d"}},
                                                         {"opener", {"mailto:me@example.org"}}}));
}

TEST_F(LinksTest, designLinks_openTheSearchEngine) {
    clickWidget("lblLink1URL");
    EXPECT_EQ(waitForLaunches(1), only("opener", std::string(kSearchEngineHomePage)));
}

TEST_F(LinksTest, withoutARegisteredBrowser_helpOpensNothing) {
    fs::remove(desktop.configHome() / "mimeapps.list");
    // The desktop's opener still works; its launch marks that Help is done with.
    click("btnHelp");
    clickWidget("lblLink1URL");
    EXPECT_EQ(waitForLaunches(1), only("opener", std::string(kSearchEngineHomePage)));
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test
