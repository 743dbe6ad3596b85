/*
 * Builds the Help and Make Money addresses from the hosts set at build time. HelpAddress takes its
 * host as a parameter so that an empty host gives no address.
 */
#include "link_addresses.h"

namespace optiloom {

std::string HelpAddress(std::string_view host) {
    if (host.empty()) {
        return {};
    }
    return "http://" + std::string(host) + "/loomhelp";
}

std::string MakeMoneyAddress(std::string_view affiliateId) {
    if (affiliateId.find("afid=") != std::string_view::npos) {
        return "http://" + std::string(kProductHost) + "/index.php" + std::string(affiliateId);
    }
    return "http://" + std::string(kAffiliateNetworkHost) + "/likes/KVRTL" + std::string(affiliateId);
}

} // namespace optiloom
