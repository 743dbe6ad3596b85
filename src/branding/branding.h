// What the distributor's branding file "dbconfig.dat" and its assets make the window show.
#pragma once

#include "random_source.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

// The branding file and its assets, all in the application folder.
inline constexpr std::string_view kBrandingFileName = "dbconfig.dat";
inline constexpr std::string_view kSkinFileName = "dbskin.dat";
inline constexpr std::string_view kBrandingSection = "Settings";
inline constexpr int kBannerCount = 3;
inline constexpr int kLinkCount = 4;

// How a banner picture is decoded, chosen from its configured file name.
enum class PictureKind { Gif, Jpeg, Bmp, Ico, Wmf, Emf, Unsupported };

struct BannerFile {
    // "dbimgN.dat" in the application folder, N being the position of the drawn banner among those set.
    std::filesystem::path file;
    PictureKind kind = PictureKind::Unsupported;
    // The extension of the configured file name as written, dot included; empty when it has none.
    std::string extension;
};

enum class BannerState {
    None,   // no branding file: the banner bar keeps its design-time state
    Hidden, // no banner set, or the drawn banner's picture file is missing: hide the banner bar
    Shown,  // show BrandingPlan::banner
};

// Everything the window applies from the branding. Without a branding file only hasBrandingFile is false and
// nothing else is set; the window then changes nothing at all.
struct BrandingPlan {
    bool hasBrandingFile = false;
    // AppName: the window's caption, when set.
    std::optional<std::string> caption;
    // FAffiliateID.
    std::string affiliateId;
    // FBannerURL and FBannerPath of the drawn banner (the path as configured).
    std::string bannerUrl;
    std::string bannerPath;
    // Both banner controls get the hand-point cursor when the banner has a click-through address.
    bool bannerHandCursor = false;
    BannerState bannerState = BannerState::None;
    // Set exactly when bannerState is Shown.
    std::optional<BannerFile> banner;
    // The footer labels; a label for which no link was drawn gets an empty caption and address.
    std::string link1Url;
    std::string link1Name;
    std::string link2Url;
    std::string link2Name;
    // "dbskin.dat" when it exists.
    std::optional<std::filesystem::path> skinFile;
    // FIconPath (as configured) and the icon file in the application folder, when that file exists.
    std::string iconPath;
    std::optional<std::filesystem::path> iconFile;
};

// Reads the branding file of appDir and draws the banner and the two footer links with random. Reads only;
// nothing in appDir is renamed or written. Files are found without regard to letter case. Throws FileError
// when "dbconfig.dat" exists but cannot be read, LimitError when it is absurdly large.
BrandingPlan PlanBranding(const std::filesystem::path& appDir, RandomSource& random);

// The same with draws from a ClockSeededRandom.
BrandingPlan PlanBranding(const std::filesystem::path& appDir);

// The text after the last '\', '/' or ':' of a configured path.
std::string_view FileNamePart(std::string_view configuredPath);

// The decoder for a banner's file-name part: GIF when it contains ".gif" in any letter case, otherwise by its
// extension (bmp, ico, wmf, emf, jpg, jpeg in any letter case).
PictureKind BannerPictureKind(std::string_view fileName);

// "GIF", "JPEG", "BMP", "ICO", "WMF", "EMF" or "unsupported".
std::string_view PictureKindName(PictureKind kind);

} // namespace optiloom
