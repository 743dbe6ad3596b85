/*
 * Checks the link addresses as pure functions: MakeMoneyAddress by whether the identifier holds a
 * lower-case "afid", and HelpAddress from the host it is given.
 */
#include "branding/link_addresses.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

// Rows: "?afid=77" and "x&afid=" go to the product page; "/12345", upper-case "?AFID=77" and "" go
// to the network.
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
}

TEST(HelpAddress, theHelpHostsPageOrNothingWithoutAHost) {
    EXPECT_EQ(HelpAddress("help.example.org"), "http://help.example.org/loomhelp");
    EXPECT_EQ(HelpAddress(""), "");
    EXPECT_EQ(HelpAddress(), HelpAddress(kHelpHost));
}

} // namespace
} // namespace optiloom
