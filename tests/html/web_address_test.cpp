// The one reading of web addresses both checks use: the host and kind of an address as a browser reads it, and
// the addresses a style sheet loads.
#include "html/web_address.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace optiloom {
namespace {

using Kind = WebAddress::Kind;

// host is the expected host: lower-cased, without user, password or port, and keeping the brackets
// of an IPv6 address.
struct AddressRow {
    const char* what;
    const char* written;
    Kind kind;
    const char* host;
};

class WebAddressTest : public ::testing::TestWithParam<AddressRow> {};

// Both readers are checked on each row. HostOfAddress must give the host only for the Http, Https
// and ProtocolRelative kinds and an empty string otherwise. For example, "https:example.com/s" is
// Malformed with host "example.com" from ParseWebAddress, but "" from HostOfAddress.
TEST_P(WebAddressTest, readsKindAndHostAsABrowserDoes) {
    const AddressRow& row = GetParam();
    const WebAddress address = ParseWebAddress(std::string_view(row.written));
    EXPECT_EQ(address.kind, row.kind);
    EXPECT_EQ(address.host, row.host);
    const bool hasHost = row.kind == Kind::Http || row.kind == Kind::Https || row.kind == Kind::ProtocolRelative;
    EXPECT_EQ(HostOfAddress(row.written), hasHost ? std::string(row.host) : std::string());
}

// As in a browser: surrounding whitespace is trimmed, the scheme is read regardless of case,
// backslashes count as slashes, and extra slashes before the host are skipped. User information is
// dropped up to the last '@' before the path, and a '?' or '#' ends the host. A missing closing
// ']' or no host at all gives Malformed.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WebAddressTest,
    ::testing::Values(
        AddressRow{"plain https", "https://Forms.Example.COM/s?x=1#f", Kind::Https, "forms.example.com"},
        AddressRow{"plain http", "http://example.com", Kind::Http, "example.com"},
        AddressRow{"space around", " \t https://example.com/s \n", Kind::Https, "example.com"},
        AddressRow{"scheme in capitals", "HTTPS://example.com/", Kind::Https, "example.com"},
        AddressRow{"protocol relative", "//cdn.example.net/x.js", Kind::ProtocolRelative, "cdn.example.net"},
        AddressRow{"backslashes as slashes", "\\\\host.example\\x", Kind::ProtocolRelative, "host.example"},
        AddressRow{"https with backslashes", "https:\\\\host.example\\x", Kind::Https, "host.example"},
        AddressRow{"three slashes", "https:///host.example/x", Kind::Https, "host.example"},
        AddressRow{"port", "https://example.com:8443/s", Kind::Https, "example.com"},
        AddressRow{"user", "https://user@example.com/s", Kind::Https, "example.com"},
        AddressRow{"user and password", "https://user:pw@example.com:81/s", Kind::Https, "example.com"},
        AddressRow{"at sign in the password", "https://a:b@c@example.com/", Kind::Https, "example.com"},
        AddressRow{"at sign after the path is no user", "https://example.com/a@b", Kind::Https, "example.com"},
        AddressRow{"IPv6", "https://[2001:db8::1]/s", Kind::Https, "[2001:db8::1]"},
        AddressRow{"IPv6 with a port", "https://[2001:DB8::1]:8080/s", Kind::Https, "[2001:db8::1]"},
        AddressRow{"IPv6 with a user", "//me@[2001:db8::1]:8080", Kind::ProtocolRelative, "[2001:db8::1]"},
        AddressRow{"IPv6 never closed", "https://[2001:db8::1/s", Kind::Malformed, ""},
        AddressRow{"IPv4 with a port", "http://192.0.2.7:8080/", Kind::Http, "192.0.2.7"},
        AddressRow{"host ends at the query", "https://example.com?x=/y", Kind::Https, "example.com"},
        AddressRow{"host ends at the fragment", "https://example.com#a:b", Kind::Https, "example.com"},
        AddressRow{"no slashes", "https:example.com/s", Kind::Malformed, "example.com"},
        AddressRow{"no host", "https://", Kind::Malformed, ""},
        AddressRow{"relative path", "subscribe.php", Kind::Relative, ""},
        AddressRow{"fragment only", "#", Kind::Relative, ""},
        AddressRow{"mailto", "mailto:me@example.com", Kind::OtherScheme, ""},
        AddressRow{"server code", "https://<?php echo $host ?>/s", Kind::ServerCode, ""},
        AddressRow{"only space", "  ", Kind::Empty, ""}),
    test::CaseName<AddressRow>);

TEST(WebAddress, aMissingAttributeIsMissing) {
    // The pointer overload tells an absent attribute, Missing, apart from one that is present but
    // blank, which reads as Empty in the row table.
    EXPECT_EQ(ParseWebAddress(static_cast<const std::string*>(nullptr)).kind, Kind::Missing);
    const std::string value = "//cdn.example.net/x";
    EXPECT_EQ(ParseWebAddress(&value).host, "cdn.example.net");
}

// addresses is the exact list expected, in the order the addresses stand in the style sheet.
struct CssRow {
    const char* what;
    const char* css;
    std::vector<std::string> addresses;
};

class CssAddressesTest : public ::testing::TestWithParam<CssRow> {};

TEST_P(CssAddressesTest, findsEveryAddressInOrder) {
    EXPECT_EQ(CssAddresses(GetParam().css), GetParam().addresses);
}

// url( and @import are matched regardless of case. Quotes and the spaces inside the brackets are
// stripped, and a quoted value may hold ')'. @import url(...) yields one address, not two, and
// empty urls yield none. A value cut off by the end of the text is still returned up to that end.
INSTANTIATE_TEST_SUITE_P(
    StyleSheets, CssAddressesTest,
    ::testing::Values(
        CssRow{"url unquoted", "a{background:url(//cdn.example/x.png)}", {"//cdn.example/x.png"}},
        CssRow{"URL in capitals", "a{background:URL(//cdn.example/x.png)}", {"//cdn.example/x.png"}},
        CssRow{"Url mixed case", "a{background:Url( '//cdn.example/y.png' )}", {"//cdn.example/y.png"}},
        CssRow{"double quotes keep a bracket", "a{b:url(\"https://x.example/a).png\")}", {"https://x.example/a).png"}},
        CssRow{"space around an unquoted url", "a{b:url(  https://x.example/a.png  )}", {"https://x.example/a.png"}},
        CssRow{"import quoted", "@import \"https://fonts.example/css\";", {"https://fonts.example/css"}},
        CssRow{"IMPORT in capitals", "@IMPORT 'https://fonts.example/css';", {"https://fonts.example/css"}},
        CssRow{"import of a url counts once", "@import url(https://fonts.example/css);", {"https://fonts.example/css"}},
        CssRow{"in the order they stand",
               "a{b:url(//one.example/1)} @import '//two.example/2'; c{d:url(//three.example/3)}",
               {"//one.example/1", "//two.example/2", "//three.example/3"}},
        CssRow{"IPv6 with a port", "a{b:url(https://[2001:db8::1]:8080/a.png)}", {"https://[2001:db8::1]:8080/a.png"}},
        CssRow{"empty url", "a{b:url()} c{d:url('')}", {}},
        CssRow{"cut off", "a{b:url(//cut.example/x", {"//cut.example/x"}},
        CssRow{"cut off in quotes", "a{b:url('//cut.example/x", {"//cut.example/x"}},
        CssRow{"nothing loaded", "a{color:red}", {}}),
    test::CaseName<CssRow>);

} // namespace
} // namespace optiloom
