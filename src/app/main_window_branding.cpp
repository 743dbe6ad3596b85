// The distributor's branding, applied once while the window is created: the core decides what to show, the
// window decodes the pictures and shows them.
#include "main_window.h"

#include "banner_picture.h"
#include "bitmap_image.h"
#include "branding/branding.h"
#include "branding/branding_assets.h"
#include "branding/skin_file.h"
#include "imaging/bitmap.h"
#include "link_label.h"
#include "message_box.h"
#include "qt_text.h"
#include "utils/conversions.h"

#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <variant>

namespace optiloom {

namespace {

// The banner bar is the picture's height plus a margin of 5 pixels above and below.
constexpr int kBannerMargin = 10;

// Real icon files hold a handful of sizes; a file that lists more is not decoded beyond these, so a hostile
// directory of thousands of entries cannot exhaust memory.
constexpr int kMaxIconImages = 32;

// Decodes with Qt's reader for the picture's format only: content that another format's reader would take is
// not guessed at. Calls add for each image the file holds, up to maxImages; throws when none decodes.
template <class Add> void decodeImages(const EncodedPicture& picture, int maxImages, Add&& add) {
    QByteArray bytes(picture.bytes.data(), static_cast<qsizetype>(picture.bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format.c_str());
    reader.setAutoDetectImageFormat(false);
    int decoded = 0;
    for (int i = 0; i < maxImages; ++i) {
        // The header's size is checked before the reader allocates the picture, as our own decoders do.
        if (const QSize size = reader.size(); size.isValid()) {
            CheckPicturePixels(UpperAscii(picture.format), " \"" + picture.file.string() + "\"",
                               static_cast<std::uint64_t>(size.width()), static_cast<std::uint64_t>(size.height()));
        }
        if (const QImage image = reader.read(); !image.isNull()) {
            add(image);
            ++decoded;
        }
        if (!reader.jumpToNextImage()) {
            break;
        }
    }
    if (decoded == 0) {
        throw UndecodablePictureError(picture);
    }
}

QImage decodeStill(const EncodedPicture& picture) {
    QImage still;
    decodeImages(picture, 1, [&](const QImage& image) { still = image; });
    return still;
}

// Every size an icon file holds, so the desktop can pick the one that fits.
QIcon decodeIcon(const EncodedPicture& picture) {
    QIcon icon;
    decodeImages(picture, kMaxIconImages, [&](const QImage& image) { icon.addPixmap(QPixmap::fromImage(image)); });
    return icon;
}

QString skinText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

void TfrmMain::LoadBranding() {
    const BrandingPlan plan = PlanBranding(BrandingFolder(m_folders));
    if (!plan.hasBrandingFile) {
        return;
    }
    if (plan.caption) {
        setWindowTitle(ToQString(*plan.caption));
    }
    m_affiliateId = plan.affiliateId;
    m_bannerUrl = plan.bannerUrl;
    FBannerPath = plan.bannerPath;
    if (plan.bannerHandCursor) {
        // A banner with a click-through address is a link for the keyboard and for screen readers too.
        for (BannerPicture* banner : {imgBanner, static_cast<BannerPicture*>(gifBanner)}) {
            banner->setCursor(Qt::PointingHandCursor);
            banner->setActivatable(true);
            banner->setAccessibleName(QStringLiteral("Banner"));
            banner->setAccessibleDescription(ToQString(m_bannerUrl));
        }
    }

    if (plan.bannerState == BannerState::Shown && plan.banner) {
        // The controls are switched before the picture is read: a picture that fails leaves them switched.
        const bool animated = plan.banner->kind == PictureKind::Gif;
        gifBanner->setVisible(animated);
        imgBanner->setVisible(!animated);
        // A picture that cannot be read raises its error here, and nothing after the banner is applied.
        BannerImage image = LoadBannerImage(*plan.banner);
        if (auto* animation = std::get_if<Animation>(&image)) {
            gifBanner->setAnimation(std::move(*animation));
            panBanner->setFixedHeight(gifBanner->height() + kBannerMargin);
        } else {
            const QImage still = std::holds_alternative<Bitmap>(image) ? ToQImage(std::get<Bitmap>(image))
                                                                       : decodeStill(std::get<EncodedPicture>(image));
            imgBanner->setPicture(QPixmap::fromImage(still));
            panBanner->setFixedHeight(imgBanner->height() + kBannerMargin);
        }
    } else {
        // No banner set, or its picture file is missing: the bar goes, without a word.
        panBanner->hide();
    }

    m_link1Url = plan.link1Url;
    m_link1Name = plan.link1Name;
    m_link2Url = plan.link2Url;
    m_link2Name = plan.link2Name;
    lblLink1URL->setCaption(m_link1Name);
    lblLink1URL->setAddress(m_link1Url);
    lblLink2URL->setCaption(m_link2Name);
    lblLink2URL->setAddress(m_link2Url);

    if (plan.skinFile) {
        // A skin of a newer format is ignored and the look stays as it is.
        if (const std::optional<Skin> skin = ReadSkinFile(*plan.skinFile)) {
            // On the window rather than the application, so it reaches every control and message box of this
            // window and nothing else.
            setStyleSheet(skinText(skin->styleSheet));
            if (!skin->captionInformation.empty()) {
                msgMain->setCaption(MessageBox::Kind::Information, skinText(skin->captionInformation));
            }
            if (!skin->captionError.empty()) {
                msgMain->setCaption(MessageBox::Kind::Error, skinText(skin->captionError));
            }
            if (!skin->buttonOk.empty()) {
                msgMain->setOkText(skinText(skin->buttonOk));
            }
        }
    }

    FIconPath = plan.iconPath;
    if (plan.iconFile) {
        QApplication::setWindowIcon(decodeIcon(ReadIconPicture(*plan.iconFile)));
    }
}

} // namespace optiloom
