// The records the publishing helper (optiloom-cli publish --machine-readable) prints for the window, one a line.
// Text that came from a server or a file is escaped, so it can never start a line or forge a record of its own.
#pragma once

#include "destination.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

enum class HelperRecordKind {
    Progress,       // progress SENT TOTAL
    Published,      // published BYTES ONE-STEP(0|1)
    Listed,         // listed COUNT
    Failure,        // failure KIND [SHA256:FINGERPRINT]
    Message,        // message TEXT: the failure in words
    Text,           // text TEXT: any other line for the user
    Removed,        // removed NAME: a leftover temporary file removed before the upload
    NeedPassword,   // need password: the helper waits for one line on its standard input
    NeedPassphrase, // need passphrase: the same, for the key file's passphrase
    NoKeyring,      // no-keyring: the desktop's keyring could not be used; nothing is stored
};

struct HelperRecord {
    HelperRecordKind kind = HelperRecordKind::Text;
    std::uint64_t first = 0;  // progress, published, listed
    std::uint64_t second = 0; // progress, published
    // failure: the failure's word ("unknown-host-key", ...); message, text, removed: the unescaped text.
    std::string word;
    std::string fingerprint;
    // failure: what failed; a record is written from this, and a record read back names it here.
    PublishFailure failure = PublishFailure::Server;
};

// A failure's word in its record ("unknown-host-key"), and the failure a word names (nullopt for a word that
// names none). Every PublishFailure has exactly one word.
std::string_view FailureWord(PublishFailure failure);
std::optional<PublishFailure> FailureFromWord(std::string_view word);

// The record of a failure, the fingerprint to trust for UnknownHostKey and UntrustedCertificate.
HelperRecord FailureRecord(PublishFailure failure, std::string fingerprint = {});

// A record's text: EscapeControlText (utils/escaped_text.h), the escaping every printer of outside text uses.
std::string EscapeRecordText(std::string_view text);
std::string UnescapeRecordText(std::string_view text);

// The line of a record, without its line break.
std::string FormatHelperRecord(const HelperRecord& record);

// One line the helper printed, parsed strictly: nullopt for anything that is not exactly one known record.
std::optional<HelperRecord> ParseHelperRecord(std::string_view line);

} // namespace optiloom
