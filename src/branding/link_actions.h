// The built-in web addresses: the help page, the Make Money page and the design-time footer links.
#pragma once

#include <string>
#include <string_view>

namespace optiloom {

// The hosts behind the toolbar buttons. They use the reserved ".example" names until the real sites are
// settled; these three lines are the only place to change them.
inline constexpr std::string_view kHelpHost = "help.optiloom.example";
inline constexpr std::string_view kProductHost = "www.optiloom.example";
inline constexpr std::string_view kAffiliateNetworkHost = "affiliates.optiloom.example";

// The address behind the design-time "Google" footer links: the search engine's home page.
inline constexpr std::string_view kSearchEngineHomePage = "https://www.google.com/";

// The online help page, opened by Help.
std::string HelpAddress();

// The page opened by Make Money: the product site's "/index.php" when the affiliate identifier contains "afid="
// (exact case), otherwise the affiliate network's "/likes/KVRTL"; the identifier follows unchanged.
std::string MakeMoneyAddress(std::string_view affiliateId);

} // namespace optiloom
