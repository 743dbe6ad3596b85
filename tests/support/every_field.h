// Settings that differ from the defaults in every field settings.dat holds, for round trips through the file and
// the window.
#pragma once

#include "settings/page_settings.h"

#include <string>
#include <vector>

namespace optiloom::test {

// Texts with line breaks, markup and a non-ASCII letter, colours that have an entry in the colour lists, three
// of the given fonts (at least one), sizes at both ends and the flags mixed. The choices a load leaves alone
// (template, output mode) keep their defaults. No text ends in a line break, so the values survive a save and
// a load unchanged.
inline TPageSettings EveryFieldSet(const std::vector<std::string>& fonts) {
    TPageSettings s;
    s.edtTitle = "  Free \xC3\xA9 report ";
    s.memMetatags = "<meta name=\"a\">\r\n<meta name=\"b\">";
    s.memHeadline = "Get it\r\ntoday";
    s.memIntroduction = "One\r\n\r\nTwo";
    s.cbxHColor = 0x000000FFu; // clRed
    s.cbxHFont = fonts.front();
    s.cbxHSize = 40;
    s.chkHBold = true;
    s.chkHUnderline = true;
    s.cbxIColor = 0x0000FF00u; // clLime
    s.cbxIFont = fonts.back();
    s.cbxISize = 1;
    s.chkIItalic = true;
    s.cbxBColor = 0x00FF0000u; // clBlue
    s.cbxBFont = fonts[fonts.size() / 2];
    s.cbxBSize = 77;
    s.chkBBold = true;
    s.chkBUnderline = true;
    s.chkBItalic = true;
    s.memBullet1 = "First <b>bullet</b>";
    s.memBullet2 = "Second\r\nbullet";
    s.memBullet4 = "Fourth";
    s.memBullet6 = "Sixth %%TITLE%%";
    s.memAutoresponder = "<form action=\"https://example.org\">\r\n</form>";
    s.edtFilename = " offer page.htm";
    return s;
}

} // namespace optiloom::test
