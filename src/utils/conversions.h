// The text and colour conversions shared by the page generator and the settings file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace optiloom {

// Colour value: red in bits 0-7, green 8-15, blue 16-23; top byte FF marks a system colour.
using TColor = std::uint32_t;

// Removes exactly one trailing CR LF; any other ending stays.
std::string StripTrailingLineBreak(std::string_view text);

// "#RRGGBB" in upper case; the top byte is dropped.
std::string ColorToHtml(TColor color);

// Reads "#RRGGBB" (every "#" removed, short pieces read as they are); throws ConversionError.
TColor HtmlToColor(std::string_view text);

// A whole number in the signed 32-bit range: leading blanks, optional sign, decimal digits, nothing after.
// Throws ConversionError naming the text.
std::int32_t StrToInt(std::string_view text);

// A number (whole or with a fraction) is true when not zero; otherwise True/False in any letter case.
// Throws ConversionError naming the text.
bool StrToBool(std::string_view text);

// Upper-cases a to z only; other bytes stay as they are.
char AsciiUpper(char c);
std::string UpperAscii(std::string_view text);
// Lower-cases A to Z only; other bytes stay as they are.
char AsciiLower(char c);
std::string AsciiLowered(std::string_view text);

// The value of a hexadecimal digit (either letter case), or -1 for any other byte.
int HexDigitValue(char c);
enum class HexCase { Upper, Lower };
// The hexadecimal digit of the low four bits of value.
char HexDigit(unsigned value, HexCase letterCase = HexCase::Upper);
// Appends the two hexadecimal digits of byte, the high one first.
void AppendHexByte(std::string& out, unsigned char byte, HexCase letterCase = HexCase::Upper);

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix);
// Orders with letter case ignored (a-z folded), then by bytes so the order is total.
bool LessIgnoreAsciiCase(std::string_view a, std::string_view b);

// A size as the checks report it: kilobytes of 1024 bytes with one decimal ("12.3 KB").
std::string KilobytesText(std::size_t bytes);

} // namespace optiloom
