// Which encoding a byte text is in, and every conversion between Windows-1252, UTF-8 and the Unicode text the
// program works with (held as UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

enum class TextEncoding {
    Utf8,
    Windows1252,
    // A page that declares some other charset: only ASCII is written into it, everything else as numeric
    // character references, which mean the same in every ASCII-compatible charset. Read by the rule.
    OtherCharset,
};

// "UTF-8", "Windows-1252" or "another charset", for messages and help texts.
std::string_view EncodingName(TextEncoding encoding);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool IsValidUtf8(std::string_view bytes);

bool IsAscii(std::string_view bytes);

// The rule for a byte text of unknown origin: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
TextEncoding DetectEncoding(std::string_view bytes);

// The character a Windows-1252 byte stands for. The five bytes the code page leaves undefined (81, 8D, 8F, 90,
// 9D hex) stand for the control characters of the same number, so every byte has a character of its own.
char32_t Windows1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a character, or nothing when the code page has none.
std::optional<unsigned char> CodePointToWindows1252(char32_t codePoint);

// bytes as Unicode (UTF-8), read in encoding. Windows-1252 reads every byte. UTF-8 text that is not valid
// keeps its valid sequences and reads each other byte as Windows-1252, so nothing is lost; OtherCharset reads
// by the rule.
std::string DecodeText(std::string_view bytes, TextEncoding encoding);

// bytes as Unicode (UTF-8), read by the rule: valid UTF-8 stays as it is, anything else is Windows-1252.
std::string DecodeText(std::string_view bytes);

// Whether every character of a Unicode (UTF-8) text has bytes in encoding.
bool CanEncode(std::string_view unicode, TextEncoding encoding);

// A Unicode (UTF-8) text in encoding, exactly: nothing when a character has no bytes there.
std::optional<std::string> EncodeTextExactly(std::string_view unicode, TextEncoding encoding);

// A Unicode (UTF-8) text written into an HTML page in encoding: a character the encoding cannot hold goes in
// as a decimal numeric character reference ("&#128512;").
std::string EncodeForHtml(std::string_view unicode, TextEncoding encoding);

// A Unicode (UTF-8) font name written into a style rule of a page in encoding, where character references mean
// nothing: a character the encoding cannot hold goes in as a CSS escape of six hexadecimal digits ("\01F600").
std::string EncodeForCss(std::string_view unicode, TextEncoding encoding);

// The encoding of an HTML page as browsers find it before parsing: a UTF-8 byte order mark; else the charset of
// a <meta charset> or <meta http-equiv="Content-Type" content="...; charset=..."> in the first 1024 bytes,
// where the labels browsers treat as windows-1252 (iso-8859-1, latin1, us-ascii, ...) give Windows1252, the
// UTF-8 labels Utf8 and any other label OtherCharset; without a declaration, the rule on the whole page.
TextEncoding DetectPageEncoding(std::string_view page);

// The encoding a charset label of a page names, as browsers map labels in a page's declaration (letter case and
// surrounding blanks ignored; the UTF-16 labels mean UTF-8 there); nothing for an empty label.
std::optional<TextEncoding> EncodingOfLabel(std::string_view label);

} // namespace optiloom
