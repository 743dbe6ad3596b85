// A phone's photograph on the page: a 24-megapixel JPEG with the EXIF orientation 6 and a GPS position as the
// picture of the whole `optiloom-cli generate` (the Free Report template, the page written with its files folder:
// the picture fitted within 640 x 840 as WebP, its share card 1200 x 630 JPEG and its two icons), and the
// preparation alone, as whole processes, against ImageMagick's convert making the picture alone (orient, strip,
// resize, WebP) from the same file. Prints the medians of alternating runs and each process's peak memory (its
// maximum resident set), which must stay under 150 MB for generate.
//
// optiloom_bench_picture [--runs N]           the comparison
// optiloom_bench_picture --prepare FILE DIR   what generate does with a picture, the files written into DIR
#include "imaging/picture_preparation.h"
#include "utils/file_io.h"

#include <vips/vips.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The slot the bundled templates show a picture in.
constexpr int kSlotWidth = 320;
constexpr int kSlotHeight = 420;

int prepare(const fs::path& source, const fs::path& folder) {
    const optiloom::SourcePicture picture(source);
    const optiloom::PreparedFile cover = picture.cover(kSlotWidth, kSlotHeight);
    const optiloom::PreparedFile card = picture.shareCard(0xFFFFFF);
    const optiloom::PreparedIcons icons = picture.icons(0xFFFFFF);
    for (const optiloom::PreparedFile* file : {&cover, &card, &icons.tab, &icons.touch}) {
        optiloom::WriteFileAtomic(folder / file->name, file->bytes);
    }
    return 0;
}

bool check(int status, const char* what) {
    if (status != 0) {
        std::cerr << "picture bench: " << what << ": " << vips_error_buffer() << "\n";
    }
    return status == 0;
}

// A photograph's stand-in: two coloured halves with a fractal surface's detail and a little grain, stored lying
// on its side with the orientation and the position a phone writes.
bool makePhotograph(const fs::path& path) {
    VipsImage* surface = nullptr;
    VipsImage* large = nullptr;
    VipsImage* detail = nullptr;
    VipsImage* grain = nullptr;
    VipsImage* sum = nullptr;
    VipsImage* photo = nullptr;
    const std::array<double, 3> scale = {0.6, 0.5, 0.4};
    const std::array<double, 3> offset = {150, 110, 80};
    const bool made = check(vips_fractsurf(&surface, 600, 400, 2.4, nullptr), "fractsurf") &&
                      check(vips_resize(surface, &large, 10.0, nullptr), "resize") &&
                      check(vips_linear(large, &detail, scale.data(), offset.data(), 3, nullptr), "linear") &&
                      check(vips_gaussnoise(&grain, 6000, 4000, "sigma", 4.0, "mean", 0.0, nullptr), "noise") &&
                      check(vips_add(detail, grain, &sum, nullptr), "add") &&
                      check(vips_cast_uchar(sum, &photo, nullptr), "cast") &&
                      check(vips_jpegsave(photo, path.c_str(), "Q", 90, nullptr), "jpegsave");
    for (VipsImage* image : {surface, large, detail, grain, sum, photo}) {
        if (image != nullptr) {
            g_object_unref(image);
        }
    }
    const std::string exiftool = "exiftool -q -overwrite_original -Orientation#=6 -GPSLatitude=48.8566 "
                                 "-GPSLatitudeRef=N -GPSLongitude=2.3522 -GPSLongitudeRef=E '" +
                                 path.string() + "'";
    return made && std::system(exiftool.c_str()) == 0;
}

struct Run {
    double seconds = 0;
    double peakMegabytes = 0;
};

// The whole process, from start to its exit, and its own peak resident set.
Run timed(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "picture bench: " << command[0] << " failed (status " << status << ")\n";
        std::exit(1);
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::uintmax_t folderBytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        total += entry.file_size();
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--prepare") {
        return prepare(args[1], args[2]);
    }
    int runs = 5;
    if (args.size() == 2 && args[0] == "--runs") {
        runs = std::max(1, std::atoi(args[1].c_str()));
    }
    const fs::path work = fs::path(fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path()) /
                          ("optiloom-picture-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "optiloom");
    const fs::path photo = work / "phone.jpg";
    // Made by a process of its own: a child forked from a process that had held the photograph would count that
    // memory as its own peak until it starts the program measured.
    const pid_t maker = ::fork();
    if (maker == 0) {
        ::_exit(VIPS_INIT(argv[0]) == 0 && makePhotograph(photo) ? 0 : 1);
    }
    int made = 0;
    ::waitpid(maker, &made, 0);
    if (!WIFEXITED(made) || WEXITSTATUS(made) != 0) {
        std::cerr << "picture bench: the photograph cannot be made (are libvips and exiftool installed?)\n";
        return 1;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::vector<std::string> ours = {self, "--prepare", photo.string(), (work / "optiloom").string()};
    // The whole command, as a user runs it, on the bundled template.
    fs::create_directories(work / "app" / "Templates");
    fs::copy_file(fs::path(OPTILOOM_TEMPLATES_DIR) / "Free Report.tem", work / "app" / "Templates" / "Free Report.tem");
    const fs::path page = work / "page" / "squeeze.htm";
    const std::vector<std::string> generate = {OPTILOOM_CLI_PATH, "generate",
                                               "--app-dir",       (work / "app").string(),
                                               "--template",      "Free Report",
                                               "--set",           "Title=Free report: ten ways to grow your list",
                                               "--set",           "Picture=" + photo.string(),
                                               "--set",           "PictureAlt=The report's cover",
                                               "--set",           "Icon=" + photo.string(),
                                               "--set",           "PageAddress=https://example.com/offer/squeeze.htm",
                                               "--output",        page.string()};
    const std::vector<std::string> peer = {"convert",
                                           photo.string(),
                                           "-auto-orient",
                                           "-strip",
                                           "-resize",
                                           std::to_string(2 * kSlotWidth) + "x" + std::to_string(2 * kSlotHeight) + ">",
                                           "-quality",
                                           std::to_string(optiloom::kCoverWebpQuality),
                                           (work / "convert.webp").string()};
    timed(generate); // the page cache and libvips's first load
    timed(ours);
    timed(peer);
    std::vector<double> generateTimes, generatePeaks, ourTimes, ourPeaks, peerTimes, peerPeaks;
    for (int i = 0; i < runs; ++i) {
        const Run g = timed(generate);
        generateTimes.push_back(g.seconds);
        generatePeaks.push_back(g.peakMegabytes);
        const Run a = timed(ours);
        ourTimes.push_back(a.seconds);
        ourPeaks.push_back(a.peakMegabytes);
        const Run b = timed(peer);
        peerTimes.push_back(b.seconds);
        peerPeaks.push_back(b.peakMegabytes);
    }
    const fs::path files = page.parent_path() / "squeeze-files";
    std::printf("\n### A phone's photograph for the page (%.1f MB JPEG, 6000 x 4000, orientation 6), median of %d\n\n",
                static_cast<double>(fs::file_size(photo)) / 1e6, runs);
    std::printf("| | time | peak memory | output |\n| --- | --- | --- | --- |\n");
    std::printf("| Optiloom: the whole generate (Free Report, page and its files folder) | %.3f s | %.1f MB | "
                "page %ju bytes, %ju bytes in %zu files |\n",
                median(generateTimes), median(generatePeaks), static_cast<std::uintmax_t>(fs::file_size(page)),
                folderBytes(files),
                static_cast<std::size_t>(std::distance(fs::directory_iterator(files), fs::directory_iterator())));
    std::printf("| Optiloom: picture 640 x 840 WebP, card 1200 x 630 JPEG, icons 32 and 180 PNG | %.3f s | %.1f MB | "
                "%ju bytes in 4 files |\n",
                median(ourTimes), median(ourPeaks), folderBytes(work / "optiloom"));
    std::printf("| ImageMagick convert: picture alone (orient, strip, resize, WebP) | %.3f s | %.1f MB | %ju bytes |\n",
                median(peerTimes), median(peerPeaks),
                static_cast<std::uintmax_t>(fs::file_size(work / "convert.webp")));
    std::printf("| generate / convert | %.2f | %.2f | |\n", median(generateTimes) / median(peerTimes),
                median(generatePeaks) / median(peerPeaks));
    std::printf("| preparation / convert | %.2f | %.2f | |\n\n", median(ourTimes) / median(peerTimes),
                median(ourPeaks) / median(peerPeaks));
    // generate's memory budget with the largest photographs phones take.
    constexpr double kGenerateBudgetMegabytes = 150;
    const bool withinBudget = median(generatePeaks) < kGenerateBudgetMegabytes;
    std::printf("generate's peak memory %.1f MB is %s the %.0f MB budget.\n\n", median(generatePeaks),
                withinBudget ? "within" : "OVER", kGenerateBudgetMegabytes);
    fs::remove_all(work);
    return withinBudget ? 0 : 1;
}
