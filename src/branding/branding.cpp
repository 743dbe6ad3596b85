/*
 * Turns the branding file and the assets beside it into a BrandingPlan without writing anything.
 * PlanBranding reads the ini file once. collect gathers the numbered banner and link entries that
 * are set, and random draws one banner and up to two distinct links. Files are looked up in appDir
 * with ResolveNoCase. existingFile turns a configured value's file-name part into a path only when
 * that file is there. The remaining functions classify a banner's file name for the decoder.
 */
#include "branding.h"

#include "utils/conversions.h"
#include "utils/file_io.h"
#include "utils/ini_file.h"

#include <vector>

namespace optiloom {

namespace fs = std::filesystem;

namespace {

struct Candidate {
    std::string address;
    std::string text;
};

// The entries of numbered keys that are set, in the order of their digits; second is read only for those. Values
// are read in the file's encoding.
std::vector<Candidate> collect(const IniFile& ini, int count, const std::string& firstPrefix,
                               const std::string& firstSuffix, const std::string& secondPrefix,
                               const std::string& secondSuffix) {
    std::vector<Candidate> found;
    // Keys are numbered 1 to count. With "Link" and "URL", for example, the first key is
    // "Link1URL" and its text comes from "Link1Name".
    for (int n = 1; n <= count; ++n) {
        const std::string digit = std::to_string(n);
        std::string first = ini.readText(kBrandingSection, firstPrefix + digit + firstSuffix);
        // An empty first value skips that number, so found closes the gaps and its positions need
        // not match the key digits.
        if (first.empty()) {
            continue;
        }
        found.push_back({std::move(first), ini.readText(kBrandingSection, secondPrefix + digit + secondSuffix)});
    }
    return found;
}

std::string extensionOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    // The extension runs from the last dot on, dot included: "a.b.JPG" gives ".JPG", "name." gives
    // "." and "name" gives an empty string.
    return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
}

// A file of the application folder named by a configured value's file-name part, when it exists.
std::optional<fs::path> existingFile(const fs::path& appDir, std::string_view name) {
    // These names would point at appDir itself or its parent rather than at a file in it.
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    fs::path file = ResolveNoCase(appDir, fs::path(std::string(name)));
    if (!IsExistingFile(file)) {
        return std::nullopt;
    }
    return file;
}

} // namespace

std::string_view FileNamePart(std::string_view configuredPath) {
    // Both slashes and the drive colon count as separators: "C:\pics\top.gif" gives "top.gif", and
    // a value ending in a separator gives an empty name.
    const std::size_t last = configuredPath.find_last_of("\\/:");
    return last == std::string_view::npos ? configuredPath : configuredPath.substr(last + 1);
}

PictureKind BannerPictureKind(std::string_view fileName) {
    // This check comes before the extension, so ".gif" anywhere wins: "ad.gif.bmp" is decoded as
    // GIF.
    if (UpperAscii(fileName).find(".GIF") != std::string::npos) {
        return PictureKind::Gif;
    }
    const std::string extension = UpperAscii(extensionOf(fileName));
    if (extension == ".JPG" || extension == ".JPEG") {
        return PictureKind::Jpeg;
    }
    if (extension == ".BMP") {
        return PictureKind::Bmp;
    }
    if (extension == ".ICO") {
        return PictureKind::Ico;
    }
    if (extension == ".WMF") {
        return PictureKind::Wmf;
    }
    if (extension == ".EMF") {
        return PictureKind::Emf;
    }
    return PictureKind::Unsupported;
}

std::string_view PictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Gif:
        return "GIF";
    case PictureKind::Jpeg:
        return "JPEG";
    case PictureKind::Bmp:
        return "BMP";
    case PictureKind::Ico:
        return "ICO";
    case PictureKind::Wmf:
        return "WMF";
    case PictureKind::Emf:
        return "EMF";
    case PictureKind::Unsupported:
        break;
    }
    return "unsupported";
}

BrandingPlan PlanBranding(const fs::path& appDir, RandomSource& random) {
    BrandingPlan plan;
    const fs::path brandingFile = ResolveNoCase(appDir, std::string(kBrandingFileName));
    if (!IsExistingFile(brandingFile)) {
        // Without the file the plan stays default, with hasBrandingFile false and bannerState
        // None.
        return plan;
    }
    const IniFile ini = IniFile::read(brandingFile);
    plan.hasBrandingFile = true;

    // Every text is read in the file's encoding, decided once for the whole file.
    if (std::string caption = ini.readText(kBrandingSection, "AppName"); !caption.empty()) {
        plan.caption = std::move(caption);
    }
    plan.affiliateId = ini.readText(kBrandingSection, "AfiliateID");

    const std::vector<Candidate> banners = collect(ini, kBannerCount, "BannerPath", "", "BannerURL", "");
    std::size_t drawn = 0;
    if (!banners.empty()) {
        // drawn indexes only the banners that are set, and the picture file is numbered from it.
        // With only BannerPath2 and BannerPath3 set, drawing 0 takes BannerPath2 and reads
        // "dbimg1.dat".
        drawn = random.draw(banners.size());
        plan.bannerPath = banners[drawn].address;
        plan.bannerUrl = banners[drawn].text;
    }
    plan.bannerHandCursor = !plan.bannerUrl.empty();

    // Once a branding file exists the state is at least Hidden. It turns Shown only when the
    // numbered picture file exists.
    plan.bannerState = BannerState::Hidden;
    if (!plan.bannerPath.empty()) {
        // The picture is read where it lies; its configured file name only chooses the decoder.
        const std::string imageName = "dbimg" + std::to_string(drawn + 1) + ".dat";
        if (std::optional<fs::path> image = existingFile(appDir, imageName)) {
            const std::string_view fileName = FileNamePart(plan.bannerPath);
            plan.bannerState = BannerState::Shown;
            plan.banner = BannerFile{std::move(*image), BannerPictureKind(fileName), extensionOf(fileName)};
        }
    }

    std::vector<Candidate> links = collect(ini, kLinkCount, "Link", "URL", "Link", "Name");
    if (!links.empty()) {
        const std::size_t first = random.draw(links.size());
        plan.link1Url = std::move(links[first].address);
        plan.link1Name = std::move(links[first].text);
        // Removing the first drawn link makes the second draw pick a different entry. With a
        // single link set, link2 stays empty.
        links.erase(links.begin() + static_cast<std::ptrdiff_t>(first));
    }
    if (!links.empty()) {
        const std::size_t second = random.draw(links.size());
        plan.link2Url = std::move(links[second].address);
        plan.link2Name = std::move(links[second].text);
    }

    plan.skinFile = existingFile(appDir, kSkinFileName);

    plan.iconPath = ini.readText(kBrandingSection, "IconPath");
    // An empty IconPath gives an empty file-name part, which existingFile refuses.
    plan.iconFile = existingFile(appDir, FileNamePart(plan.iconPath));
    if (!plan.iconFile) {
        // A file copied over byte for byte may still bear its name in the branding file's own encoding.
        plan.iconFile = existingFile(appDir, FileNamePart(ini.readString(kBrandingSection, "IconPath")));
    }
    return plan;
}

BrandingPlan PlanBranding(const fs::path& appDir) {
    ClockSeededRandom random;
    return PlanBranding(appDir, random);
}

} // namespace optiloom
