/*
 * Makes a copy of the settings and re-encodes fifteen page texts into encoding: each is decoded
 * with DecodeText, then written out with EncodeForHtml. The three font names go through
 * EncodeForCss instead, and every other field stays as copied.
 */
#include "page_texts.h"

namespace optiloom {

TPageSettings PageTextsInEncoding(const TPageSettings& settings, TextEncoding encoding) {
    TPageSettings converted = settings;
    // The pointers address the copy, so the caller's settings stay unchanged.
    for (std::string* text :
         {&converted.edtTitle, &converted.memMetatags, &converted.memHeadline, &converted.memIntroduction,
          &converted.memBullet1, &converted.memBullet2, &converted.memBullet3, &converted.memBullet4,
          &converted.memBullet5, &converted.memBullet6, &converted.memAutoresponder, &converted.memThanksHeadline,
          &converted.memThanksText, &converted.edtDownloadText, &converted.edtThanksLinkText}) {
        *text = EncodeForHtml(DecodeText(*text), encoding);
    }
    for (std::string* font : {&converted.cbxHFont, &converted.cbxIFont, &converted.cbxBFont}) {
        *font = EncodeForCss(DecodeText(*font), encoding);
    }
    return converted;
}

} // namespace optiloom
