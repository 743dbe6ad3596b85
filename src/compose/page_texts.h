// The wizard's texts put into a template's encoding before the page is generated, so the generator itself
// stays a function of bytes.
#pragma once

#include "settings/page_settings.h"
#include "utils/text_encoding.h"

namespace optiloom {

// Whether the texts go into the template's encoding first. None keeps every byte as the inputs hold it, for
// scripts that want the generator's exact bytes.
enum class TextConversion { IntoTemplateEncoding, None };

// settings with every text the page takes (title, meta tags, headline, introduction, the bullets, the form code,
// the thank-you page's headline, text and link words)
// read by the rule (valid UTF-8 as UTF-8, anything else as Windows-1252) and written in encoding, each character
// encoding cannot hold as a numeric character reference; the three font names the same way but with CSS escapes,
// as they go into style rules. A text already in encoding keeps its bytes. Nothing else changes.
TPageSettings PageTextsInEncoding(const TPageSettings& settings, TextEncoding encoding);

} // namespace optiloom
