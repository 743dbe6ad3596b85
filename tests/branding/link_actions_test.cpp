/*
 * Checks the addresses behind the help and make-money links and that OpenInBrowser hands them to
 * the default browser of a fake desktop. The desktop registers a recorder program for text/html
 * that writes the arguments it is given to a file, and the test reads them back.
 */
#include "branding/link_actions.h"
#include "support/fake_desktop.h"
#include "utils/browser.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

// "afid" in lower case anywhere in the identifier sends it to the product site's page; any other
// identifier, empty included, is appended to the affiliate network's fixed path.
TEST(MakeMoneyAddress, productSiteOnlyWhenTheIdentifierHoldsAfidInLowerCase) {
    const std::string product = "http://" + std::string(kProductHost) + "/index.php";
    const std::string network = "http://" + std::string(kAffiliateNetworkHost) + "/likes/KVRTL";
    const std::pair<const char*, std::string> rows[] = {
        {"?afid=77", product + "?afid=77"},
        {"x&afid=", product + "x&afid="},
        {"/12345", network + "/12345"},
        {"?AFID=77", network + "?AFID=77"},
        {"", network},
    };
    for (const auto& [id, address] : rows) {
        EXPECT_EQ(MakeMoneyAddress(id), address) << id;
    }
    EXPECT_EQ(HelpAddress(), "http://" + std::string(kHelpHost) + "/loomhelp");
}

// The recorder program is registered through a desktop entry in the first data folder and chosen
// for text/html in mimeapps.list.
TEST(LinkActions, helpAndMakeMoneyOpenInTheBrowser) {
    test::FakeDesktop desktop;
    const auto program = desktop.writeRecorder(desktop.root() / "programs" / "browser", "opened");
    desktop.write(desktop.dataDir(1) / "applications" / "browser.desktop",
                  "[Desktop Entry]\nExec=" + program.string() + " %u\n");
    desktop.write(desktop.configHome() / "mimeapps.list", "[Default Applications]\ntext/html=browser.desktop\n");
    for (const std::string& address : {HelpAddress(), MakeMoneyAddress("?afid=77"), MakeMoneyAddress("/12345")}) {
        // The record is removed before each address, so a stale one from the previous address
        // cannot pass the check.
        std::filesystem::remove(desktop.root() / "opened");
        EXPECT_TRUE(OpenInBrowser(address)) << address;
        const auto arguments = desktop.recordedArguments("opened");
        ASSERT_TRUE(arguments.has_value()) << address;
        // The %u in the Exec line turns into one argument: the address, unchanged.
        EXPECT_EQ(*arguments, std::vector<std::string>{address});
    }
    // The search engine home page must be accepted as openable with both web and mail schemes
    // allowed.
    EXPECT_TRUE(IsOpenableAddress(kSearchEngineHomePage, AddressSchemes::WebAndMail));
}

} // namespace
} // namespace optiloom
