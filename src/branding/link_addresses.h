// The built-in web addresses: the help page, the Make Money page and the design-time footer links.
#pragma once

#include <string>
#include <string_view>

namespace optiloom {

// The hosts behind the toolbar buttons, chosen when Optiloom is built: the CMake cache options
// OPTILOOM_HELP_HOST (empty by default: Help opens the bundled manual), OPTILOOM_MAKE_MONEY_HOST and
// OPTILOOM_AFFILIATE_HOST.
inline constexpr std::string_view kHelpHost = OPTILOOM_HELP_HOST;
inline constexpr std::string_view kProductHost = OPTILOOM_MAKE_MONEY_HOST;
inline constexpr std::string_view kAffiliateNetworkHost = OPTILOOM_AFFILIATE_HOST;

// The address behind the design-time "Google" footer links: the search engine's home page.
inline constexpr std::string_view kSearchEngineHomePage = "https://www.google.com/";

// The online help page opened by Help: "http://<host>/loomhelp"; empty when there is no help host.
std::string HelpAddress(std::string_view host = kHelpHost);

// The page opened by Make Money: the product site's "/index.php" when the affiliate identifier contains "afid="
// (exact case), otherwise the affiliate network's "/likes/KVRTL"; the identifier follows unchanged.
std::string MakeMoneyAddress(std::string_view affiliateId);

} // namespace optiloom
