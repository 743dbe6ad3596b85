// optiloom-cli skin: packing a skin text into a skin file ("dbskin.dat") and unpacking it again.
#include "skin_command.h"

#include "cli_support.h"

#include "branding/skin_file.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <optional>

namespace optiloom::cli {

namespace {

// After parse, action is "pack" or "unpack" and input is the second operand. output is set only by
// -o/--output.
struct SkinOptions {
    std::string action;
    std::string input;
    std::optional<std::string> output;
    bool help = false;
};

// Options and operands may come in any order. Every argument that is not a known option or a
// dash-led word is collected as an operand.
SkinOptions parse(const std::vector<std::string>& args) {
    SkinOptions options;
    std::vector<std::string> operands;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (reader.isOption("--output") || reader.isOption("-o")) {
            // A repeated -o replaces the earlier value, so the last one wins. An empty file name
            // is refused.
            options.output = reader.value();
            if (options.output->empty()) {
                throw UsageError("skin: " + arg + " needs a file name");
            }
        } else if (reader.isOption("--help") || reader.isOption("-h")) {
            options.help = true;
        } else if (arg.starts_with("-") && arg != "-") {
            throw UsageError("skin: unknown option \"" + arg + "\"");
        } else {
            operands.push_back(arg);
        }
    }
    if (options.help) {
        return options;
    }
    // Exactly two operands are required, the action and its file. For example, "pack a b" has
    // three and is refused.
    if (operands.size() != 2 || (operands[0] != "pack" && operands[0] != "unpack")) {
        throw UsageError("skin: expected \"pack STYLE -o FILE\" or \"unpack FILE [-o TEXT]\"");
    }
    options.action = operands[0];
    options.input = operands[1];
    // unpack may omit -o and writes to standard output instead. pack has no such fallback.
    if (options.action == "pack" && !options.output) {
        throw UsageError("skin: pack needs -o FILE for the skin file");
    }
    return options;
}

int pack(const SkinOptions& options) {
    // Reading is capped at kMaxSkinBytes.
    const std::string text = ReadFileBytes(options.input, kMaxSkinBytes);
    Skin skin;
    try {
        skin = ParseSkinText(text);
    } catch (const DecodeError& error) {
        throw DecodeError("\"" + options.input + "\": " + error.what());
    }
    WriteFileAtomic(*options.output, PackSkin(skin));
    return kExitOk;
}

int unpack(const SkinOptions& options, std::ostream& out, std::ostream& err) {
    // An empty result means the file has a newer format version. That is reported as a failure
    // (exit 1), not a usage error.
    const std::optional<Skin> skin = ReadSkinFile(options.input);
    if (!skin) {
        return ExitFailed(err, "\"" + options.input + "\" is a skin file of a newer format (version above " +
                                   std::to_string(kMaxSkinFormatVersion) + "), which Optiloom ignores");
    }
    const std::string text = SkinText(*skin);
    if (options.output) {
        WriteFileAtomic(*options.output, text);
    } else {
        out << text;
        // Flushing before the stream check makes a failed write to standard output show up here as
        // exit 1 instead of being lost.
        out.flush();
        if (!out) {
            return ExitFailed(err, "cannot write the skin text to standard output");
        }
    }
    return kExitOk;
}

} // namespace

std::string SkinHelp() {
    return R"(optiloom-cli skin pack STYLE -o FILE
optiloom-cli skin unpack FILE [-o TEXT]
    pack reads the skin text STYLE (header lines "Caption-Information:", "Caption-Error:" and
    "Button-OK:", an empty line, then a Qt style sheet) and writes the skin file FILE, which a
    distributor places beside the program as "dbskin.dat".
    unpack writes the skin text of the skin file FILE to standard output, or to TEXT with -o.
    -o, --output FILE   the file to write (replaced as a whole)
    Exit status: 0 done, 1 a file cannot be read, decoded or written, 2 bad usage.
)";
}

int RunSkinCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A UsageError is caught first and reported with a --help hint and kExitUsage. Any other Error
    // becomes a failure through ExitFailed.
    try {
        const SkinOptions options = parse(args);
        if (options.help) {
            out << SkinHelp();
            return kExitOk;
        }
        // parse guarantees the action is "pack" or "unpack", so anything other than "pack" means
        // unpack.
        return options.action == "pack" ? pack(options) : unpack(options, out, err);
    } catch (const UsageError& error) {
        PrintError(err, error.what());
        err << "Try \"" << kProgramName << " skin --help\".\n";
        return kExitUsage;
    } catch (const Error& error) {
        return ExitFailed(err, error.what());
    }
}

} // namespace optiloom::cli
