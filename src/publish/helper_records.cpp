/*
 * Turns the records the publishing helper writes into single lines of text, and reads them back.
 * Each line starts with a kind word from kNames. After it come two numbers, one count, a failure
 * word with an optional fingerprint, escaped text, or nothing. FormatHelperRecord writes a line
 * and ParseHelperRecord reads one. kFailureNames maps failures to words in both directions.
 * Parsing returns nullopt for a line with a control character, an unknown kind, a bad number, a
 * wrong count of words or an unknown failure word.
 */
#include "helper_records.h"

#include "utils/conversions.h"
#include "utils/escaped_text.h"

#include <charconv>
#include <vector>

namespace optiloom {

namespace {

struct Name {
    HelperRecordKind kind;
    std::string_view word;
};

// Two of the words are two words long ("need password"). This is why ParseHelperRecord matches the
// bare kinds against the whole line and not against the first word.
constexpr Name kNames[] = {
    {HelperRecordKind::Progress, "progress"},
    {HelperRecordKind::Published, "published"},
    {HelperRecordKind::Listed, "listed"},
    {HelperRecordKind::Failure, "failure"},
    {HelperRecordKind::Message, "message"},
    {HelperRecordKind::Text, "text"},
    {HelperRecordKind::Removed, "removed"},
    {HelperRecordKind::NeedPassword, "need password"},
    {HelperRecordKind::NeedPassphrase, "need passphrase"},
    {HelperRecordKind::NoKeyring, "no-keyring"},
};

struct FailureName {
    PublishFailure failure;
    std::string_view word;
};

// The words of the failure records: a program driving the helper reads them, so they never change.
constexpr FailureName kFailureNames[] = {
    {PublishFailure::BadAddress, "bad-address"},
    {PublishFailure::HostNotFound, "host-not-found"},
    {PublishFailure::ConnectionRefused, "connection-refused"},
    {PublishFailure::UnknownHostKey, "unknown-host-key"},
    {PublishFailure::HostKeyChanged, "host-key-changed"},
    {PublishFailure::UntrustedCertificate, "untrusted-certificate"},
    {PublishFailure::LoginRefused, "login-refused"},
    {PublishFailure::FolderMissing, "folder-missing"},
    {PublishFailure::Server, "server"},
    {PublishFailure::Cancelled, "cancelled"},
    {PublishFailure::NoPassword, "no-password"},
    {PublishFailure::Stalled, "stalled"},
    {PublishFailure::Busy, "busy"},
    {PublishFailure::DiskFull, "disk-full"},
    {PublishFailure::Local, "local"},
};

std::string_view nameOf(HelperRecordKind kind) {
    for (const Name& name : kNames) {
        if (name.kind == kind) {
            return name.word;
        }
    }
    // A kind missing from kNames is written as "text".
    return "text";
}

// from_chars takes no sign and no spaces, and the whole text must be used. "12x" and "" give
// nullopt, and so does a value above the uint64 range, which reports an error.
std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Splits at each single space and keeps empty parts: "a  b" gives "a", "", "b". An empty text
// gives one empty part, so the result always has at least one element.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t space = text.find(' ', start);
        const size_t end = space == std::string_view::npos ? text.size() : space;
        parts.push_back(text.substr(start, end - start));
        if (space == std::string_view::npos) {
            break;
        }
        start = space + 1;
    }
    return parts;
}

// The text must be "SHA256:" followed by at least one character from the base64 set or ':'. Any
// other character refuses the whole fingerprint.
bool isFingerprint(std::string_view text) {
    if (!text.starts_with("SHA256:") || text.size() == 7) {
        return false;
    }
    for (const char c : text.substr(7)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view FailureWord(PublishFailure failure) {
    for (const FailureName& name : kFailureNames) {
        if (name.failure == failure) {
            return name.word;
        }
    }
    // A failure missing from kFailureNames is written as "server".
    return "server";
}

std::optional<PublishFailure> FailureFromWord(std::string_view word) {
    for (const FailureName& name : kFailureNames) {
        if (name.word == word) {
            return name.failure;
        }
    }
    return std::nullopt;
}

// Both the word and the failure are set. FormatHelperRecord writes the failure's word and ignores
// record.word.
HelperRecord FailureRecord(PublishFailure failure, std::string fingerprint) {
    HelperRecord record;
    record.kind = HelperRecordKind::Failure;
    record.word = std::string(FailureWord(failure));
    record.fingerprint = std::move(fingerprint);
    record.failure = failure;
    return record;
}

std::string EscapeRecordText(std::string_view text) {
    return EscapeControlText(text);
}

std::string UnescapeRecordText(std::string_view text) {
    return UnescapeControlText(text);
}

// Example: Progress with first 3 and second 10 gives "progress 3 10". Text kinds pass through
// EscapeRecordText, which ParseHelperRecord reverses with UnescapeRecordText.
std::string FormatHelperRecord(const HelperRecord& record) {
    std::string line(nameOf(record.kind));
    switch (record.kind) {
    case HelperRecordKind::Progress:
    case HelperRecordKind::Published:
        return line + " " + std::to_string(record.first) + " " + std::to_string(record.second);
    case HelperRecordKind::Listed:
        return line + " " + std::to_string(record.first);
    case HelperRecordKind::Failure:
        // The fingerprint is added only when it is not empty. It is not checked here, only when
        // the line is parsed.
        return line + " " + std::string(FailureWord(record.failure)) +
               (record.fingerprint.empty() ? "" : " " + record.fingerprint);
    case HelperRecordKind::Message:
    case HelperRecordKind::Text:
    case HelperRecordKind::Removed:
        return line + " " + EscapeRecordText(record.word);
    case HelperRecordKind::NeedPassword:
    case HelperRecordKind::NeedPassphrase:
    case HelperRecordKind::NoKeyring:
        // The bare kinds are written as their word alone.
        break;
    }
    return line;
}

std::optional<HelperRecord> ParseHelperRecord(std::string_view line) {
    // A line with any control character is refused whole, before its kind is looked at.
    if (HasControlCharacter(line)) {
        return std::nullopt;
    }
    HelperRecord record;
    // A bare kind must be the entire line: "need password x" does not match here, and later fails
    // as an unknown kind.
    for (const HelperRecordKind bare :
         {HelperRecordKind::NeedPassword, HelperRecordKind::NeedPassphrase, HelperRecordKind::NoKeyring}) {
        if (line == nameOf(bare)) {
            record.kind = bare;
            return record;
        }
    }
    // Text kinds are tried before the line is split into words, so the text can hold spaces.
    // "message " with nothing after it gives an empty word.
    for (const HelperRecordKind textual :
         {HelperRecordKind::Message, HelperRecordKind::Text, HelperRecordKind::Removed}) {
        const std::string prefix = std::string(nameOf(textual)) + " ";
        if (line.starts_with(prefix)) {
            record.kind = textual;
            record.word = UnescapeRecordText(line.substr(prefix.size()));
            return record;
        }
    }
    const std::vector<std::string_view> parts = words(line);
    // front() is always valid because words returns at least one part.
    const std::string_view kind = parts.front();
    // Word counts must be exact. A trailing or doubled space adds an empty part, so "progress 3 10
    // " has four parts and is refused.
    if ((kind == "progress" || kind == "published") && parts.size() == 3) {
        const auto first = number(parts[1]);
        const auto second = number(parts[2]);
        if (!first || !second) {
            return std::nullopt;
        }
        record.kind = kind == "progress" ? HelperRecordKind::Progress : HelperRecordKind::Published;
        record.first = *first;
        record.second = *second;
        return record;
    }
    if (kind == "listed" && parts.size() == 2) {
        const auto count = number(parts[1]);
        if (!count) {
            return std::nullopt;
        }
        record.kind = HelperRecordKind::Listed;
        record.first = *count;
        return record;
    }
    // A failure line has two words, or three when the third passes isFingerprint. An unknown
    // failure word refuses the line.
    if (kind == "failure" && (parts.size() == 2 || parts.size() == 3) &&
        (parts.size() == 2 || isFingerprint(parts[2]))) {
        const std::optional<PublishFailure> failure = FailureFromWord(parts[1]);
        if (!failure) {
            return std::nullopt;
        }
        return FailureRecord(*failure, parts.size() == 3 ? std::string(parts[2]) : std::string());
    }
    return std::nullopt;
}

} // namespace optiloom
