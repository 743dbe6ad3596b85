// Fuzzes the branding file: the INI reader on any bytes, then the whole branding plan over an
// application folder whose "dbconfig.dat" holds those bytes.
#include "branding/branding.h"
#include "utils/errors.h"
#include "utils/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using namespace optiloom;
namespace fs = std::filesystem;

// Draws taken from the input, so a finding repeats.
class InputRandom : public RandomSource {
public:
    explicit InputRandom(std::size_t seed) : m_state(seed) {}
    std::size_t draw(std::size_t count) override {
        m_state = m_state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::size_t>(m_state >> 33) % count;
    }

private:
    std::uint64_t m_state;
};

void put(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One application folder for the whole run, with a banner picture, a skin and an icon beside the
// branding file; removed when the fuzzer exits.
const fs::path& appDir() {
    // Never destroyed, so the exit handler that removes the folder still finds its name.
    static const fs::path* const dir = [] {
        std::string pattern = (fs::temp_directory_path() / "optiloom-fuzz-branding-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const auto* made = new fs::path(pattern);
        put(*made / "dbimg1.dat", "GIF89a");
        put(*made / "DBIMG2.dat", "\xFF\xD8");
        put(*made / "dbskin.dat", "skin");
        put(*made / "Brand.ico", "icon");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(appDir(), ignored);
        });
        return made;
    }();
    return *dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const IniFile ini = IniFile::parse(bytes);
    for (const char* key : {"AppName", "AfiliateID", "BannerPath1", "Link1URL", "Link4Name", "IconPath"}) {
        if (ini.readString(kBrandingSection, key).size() > kMaxIniValueLength) {
            std::abort();
        }
    }
    if (!ini.hasSection(kBrandingSection) && !ini.readString(kBrandingSection, "AppName").empty()) {
        std::abort();
    }

    put(appDir() / "dbconfig.dat", bytes);
    InputRandom random(std::hash<std::string_view>{}(bytes));
    const BrandingPlan plan = PlanBranding(appDir(), random);
    if (!plan.hasBrandingFile || plan.bannerState == BannerState::None ||
        (plan.bannerState == BannerState::Shown) != plan.banner.has_value() ||
        (plan.caption.has_value() && plan.caption->empty()) || plan.bannerHandCursor == plan.bannerUrl.empty() ||
        (plan.link1Url.empty() && !plan.link2Url.empty()) || !plan.skinFile.has_value()) {
        std::abort();
    }
    return 0;
}
