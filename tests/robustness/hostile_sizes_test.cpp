// Files far beyond any real use are refused through the program's own entry points with a message
// that names the file and the limit. The files are sparse: they cost no disk.
#include "branding/branding.h"
#include "branding/branding_assets.h"
#include "branding/skin_file.h"
#include "compose/page_generator.h"
#include "config/settings_file.h"
#include "imaging/gif_decoder.h"
#include "imaging/jpeg_decoder.h"
#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/ini_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs each row's reader on a folder holding one oversized file at the row's path and expects a
// LimitError whose message contains that file's name and the row's limit text. Each row pairs a
// size just past a program limit constant with the entry point that reads it.
struct HostileFile {
    const char* what;
    const char* name;
    std::uintmax_t size;
    std::function<void(const fs::path& appDir)> read;
    const char* limitText;
};

TEST(HostileSizes, filesBeyondTheirLimitAreRefusedNamingFileAndLimit) {
    const HostileFile rows[] = {
        {"template", "Templates/Offer.tem", kMaxTextFileBytes + 1,
         [](const fs::path& appDir) {
             TPageSettings settings;
             // Naming the template "Offer" makes the generator read Templates/Offer.tem from the
             // folder, which is the oversized file of this row.
             settings.cbxTemplates = "Offer";
             GeneratePageFromFolder(appDir, settings);
         },
         "256 MiB"},
        {"settings", "settings.dat", kMaxSettingsFileBytes + 1,
         [](const fs::path& appDir) { LoadConfiguration(appDir, TPageSettings{}, FontList{}); }, "64 MiB"},
        {"preview", "Templates/Offer.jpg", kMaxTextFileBytes + 1,
         [](const fs::path& appDir) { DecodeJpegFile(appDir / "Templates/Offer.jpg"); }, "256 MiB"},
        {"branding file", "dbconfig.dat", kMaxIniFileBytes + 1, [](const fs::path& appDir) { PlanBranding(appDir); },
         "1 MiB"},
        {"GIF banner", "dbimg1.dat", kMaxGifFileBytes + 1,
         [](const fs::path& appDir) {
             LoadBannerImage(BannerFile{appDir / "dbimg1.dat", PictureKind::Gif, ".gif"});
         },
         "64 MiB"},
        {"BMP banner", "dbimg2.dat", kMaxBrandingPictureBytes + 1,
         [](const fs::path& appDir) {
             LoadBannerImage(BannerFile{appDir / "dbimg2.dat", PictureKind::Bmp, ".bmp"});
         },
         "64 MiB"},
        {"skin", "dbskin.dat", 64u * 1024u * 1024u, [](const fs::path& appDir) { ReadSkinFile(appDir / "dbskin.dat"); },
         "limit of"},
    };
    for (const HostileFile& row : rows) {
        // A fresh folder per row, so only that row's oversized file is present when its reader
        // runs.
        const TempDir dir;
        const fs::path file = dir.write(row.name, "");
        // Extending the empty file fills it with zero bytes. For the branding row the reader sees
        // kMaxIniFileBytes + 1 bytes, one past its limit.
        fs::resize_file(file, row.size);
        try {
            row.read(dir.appDir());
            // Reached only when the reader returns normally. An exception of another type is not
            // caught here, and gtest reports it as a failure.
            ADD_FAILURE() << row.what << ": no error";
        } catch (const LimitError& error) {
            const std::string message = error.what();
            // Only the bare file name is searched for (for example "dbimg1.dat"), not the
            // temporary folder's full path.
            EXPECT_NE(message.find(file.filename().string()), std::string::npos) << row.what << ": " << message;
            EXPECT_NE(message.find(row.limitText), std::string::npos) << row.what << ": " << message;
        }
    }
}

} // namespace
} // namespace optiloom
