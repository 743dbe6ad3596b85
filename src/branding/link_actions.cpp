/*
 * Builds the Help and Make Money addresses by joining the fixed hosts with fixed paths.
 */
#include "link_actions.h"

namespace optiloom {

std::string HelpAddress() {
    return "http://" + std::string(kHelpHost) + "/loomhelp";
}

std::string MakeMoneyAddress(std::string_view affiliateId) {
    if (affiliateId.find("afid=") != std::string_view::npos) {
        return "http://" + std::string(kProductHost) + "/index.php" + std::string(affiliateId);
    }
    return "http://" + std::string(kAffiliateNetworkHost) + "/likes/KVRTL" + std::string(affiliateId);
}

} // namespace optiloom
