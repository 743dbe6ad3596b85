/*
 * Runs the skin subcommand in-process through RunSkinCommand, with string streams in place of the
 * terminal. pack turns style text into a binary file and unpack turns that file back into text,
 * written to stdout or to --output. The round trip is checked against ReadSkinFile, ParseSkinText
 * and SkinText, so the command must agree with those library calls byte for byte. Exit statuses
 * are 0 on success, 2 for bad usage (with a pointer to the help) and 1 for file or decoding
 * errors.
 */
#include "branding/skin_file.h"
#include "cli/skin_command.h"
#include "support/temp_dir.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <sstream>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// What one call of the command left behind: its exit status and everything it wrote to each
// stream.
struct SkinRun {
    int status;
    std::string out;
    std::string err;
};

SkinRun skin(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    // The streams are passed in, so a test reads stdout and stderr separately without starting a
    // process.
    const int status = cli::RunSkinCommand(args, out, err);
    return {status, out.str(), err.str()};
}

// Two header lines, a blank line and then a style sheet, all with CRLF line ends; it is the good
// input for both the pack and the error tests.
const std::string kStyle =
    "Caption-Information: Note\r\nButton-OK: Fine\r\n\r\n/* calm */\r\nQWidget { color: navy; }\r\n";

TEST(SkinCommand, packAndUnpackRoundTrip) {
    TempDir dir;
    const fs::path style = dir.write("calm.skin.txt", kStyle);
    const fs::path packed = dir.path() / "dbskin.dat";

    const SkinRun pack = skin({"pack", style.string(), "-o", packed.string()});
    EXPECT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(ReadSkinFile(packed), ParseSkinText(kStyle));

    const SkinRun toStdout = skin({"unpack", packed.string()});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    // unpack to stdout prints the library's text form of the parsed style, not the original file,
    // so the two may differ in layout.
    EXPECT_EQ(toStdout.out, SkinText(ParseSkinText(kStyle)));

    const fs::path text = dir.path() / "again.skin.txt";
    const SkinRun toFile = skin({"unpack", packed.string(), "--output=" + text.string()});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    // With --output= the text goes only to the file, and stdout stays empty.
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadFileBytes(text), toStdout.out);

    const fs::path repacked = dir.path() / "repacked.dat";
    EXPECT_EQ(skin({"pack", text.string(), "--output", repacked.string()}).status, 0);
    // Packing the unpacked text again gives the same bytes, so unpack keeps everything pack needs.
    EXPECT_EQ(ReadFileBytes(repacked), ReadFileBytes(packed));
}

TEST(SkinCommand, badUsageExitsWith2) {
    // Each row is a missing argument, an unknown subcommand, an extra argument, an unknown option,
    // -o without its value or an empty output path; every one must exit 2 and name the help
    // command.
    const std::vector<std::string> rows[] = {
        {},
        {"pack"},
        {"pack", "style.txt"},
        {"frob", "x"},
        {"unpack", "a", "b"},
        {"unpack", "a", "--fast"},
        {"unpack", "a", "-o"},
        {"pack", "style.txt", "-o", ""},
    };
    for (const auto& args : rows) {
        const SkinRun run = skin(args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(run.err.find("optiloom-cli skin --help"), std::string::npos) << run.err;
    }
    const SkinRun help = skin({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("skin pack STYLE -o FILE"), std::string::npos);
}

TEST(SkinCommand, fileAndDecodeErrorsExitWith1) {
    TempDir dir;
    const fs::path style = dir.write("good.skin.txt", kStyle);
    const fs::path bad = dir.write("bad.skin.txt", "QWidget { color: red; }\n");
    // These two eight-byte files must be refused while decoding, with the messages given in the
    // rows below.
    const fs::path damaged = dir.write("damaged.dat", std::string("\x01\x00\x00\x00\x09\x00\x00\x00", 8));
    const fs::path newer = dir.write("newer.dat", std::string("\x04\x00\x00\x00\x00\x00\x00\x00", 8));
    // A plain file, so any output path below it can't be created.
    const fs::path blocker = dir.write("blocker", "a file where a folder must be");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"pack", (dir.path() / "missing.txt").string(), "-o", (dir.path() / "x.dat").string()}, "missing.txt"},
        {{"pack", bad.string(), "-o", (dir.path() / "x.dat").string()}, "bad.skin.txt\": Skin text line 1"},
        {{"pack", style.string(), "-o", (blocker / "dbskin.dat").string()}, "blocker/dbskin.dat"},
        {{"unpack", damaged.string()}, "announces 9 bytes"},
        {{"unpack", newer.string()}, "newer format"},
        {{"unpack", (dir.path() / "missing.dat").string()}, "missing.dat"},
    };
    for (const auto& row : rows) {
        const SkinRun run = skin(row.args);
        EXPECT_EQ(run.status, 1) << row.message;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
    // No failed pack leaves a partial x.dat behind.
    EXPECT_FALSE(fs::exists(dir.path() / "x.dat"));
}

} // namespace
} // namespace optiloom
