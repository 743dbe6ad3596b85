// The records between the publishing helper and the window: server text cannot forge a record.
#include "publish/helper_records.h"

#include <gtest/gtest.h>

#include <set>

namespace optiloom {
namespace {

TEST(HelperRecords, serverTextWithLineBreaks_staysInsideItsRecord) {
    const std::string forged = "evil\nfailure unknown-host-key SHA256:FAKEFAKEFAKE\r\x1b[2J\\x41";
    const std::string line = FormatHelperRecord({HelperRecordKind::Text, 0, 0, forged, {}});
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    const std::optional<HelperRecord> read = ParseHelperRecord(line);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->kind, HelperRecordKind::Text);
    EXPECT_EQ(read->word, forged);
}

TEST(HelperRecords, onlyExactRecordsAreRead) {
    const struct {
        std::string_view line;
        bool valid;
        HelperRecordKind kind;
    } rows[] = {
        {"progress 10 20", true, HelperRecordKind::Progress},
        {"published 20 1", true, HelperRecordKind::Published},
        {"listed 3", true, HelperRecordKind::Listed},
        {"failure stalled", true, HelperRecordKind::Failure},
        {"failure unknown-host-key SHA256:abc+/=", true, HelperRecordKind::Failure},
        {"need password", true, HelperRecordKind::NeedPassword},
        {"need passphrase", true, HelperRecordKind::NeedPassphrase},
        {"no-keyring", true, HelperRecordKind::NoKeyring},
        {"removed .a.htm.x.optiloom-tmp", true, HelperRecordKind::Removed},
        {"message The server said: \\x0a", true, HelperRecordKind::Message},
        {"progress 10", false, {}},
        {"progress ten 20", false, {}},
        {"progress 10 20 30", false, {}},
        {"failure unknown-host-key not-a-fingerprint", false, {}},
        {"failure Unknown", false, {}},
        {"failure unknown-host-key SHA256:abc extra", false, {}},
        {"need password now", false, {}},
        {"    index.htm", false, {}},
        {"Published \"index.htm\"", false, {}},
        {"text with a\ttab", false, {}},
        {"", false, {}},
    };
    for (const auto& row : rows) {
        const std::optional<HelperRecord> record = ParseHelperRecord(row.line);
        EXPECT_EQ(record.has_value(), row.valid) << row.line;
        if (record && row.valid) {
            EXPECT_EQ(record->kind, row.kind) << row.line;
        }
    }
    const std::optional<HelperRecord> failure = ParseHelperRecord("failure unknown-host-key SHA256:abc");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->word, "unknown-host-key");
    EXPECT_EQ(failure->fingerprint, "SHA256:abc");
    EXPECT_EQ(UnescapeRecordText(EscapeRecordText("a\\b\x7f\xc3\xa9")), "a\\b\x7f\xc3\xa9");
}

// Each failure has a word of its own that a record carries and that reads back into the same failure; the window
// acts on the failure read, so a word that came back as another failure would trust or forget the wrong thing.
TEST(HelperRecords, everyFailure_travelsAsItsWord_andReadsBackTheSame) {
    std::set<std::string_view> words;
    for (int value = 0; value <= static_cast<int>(PublishFailure::Local); ++value) {
        const auto failure = static_cast<PublishFailure>(value);
        const std::string_view word = FailureWord(failure);
        EXPECT_TRUE(words.insert(word).second) << word;
        EXPECT_EQ(FailureFromWord(word), failure) << word;
        for (const std::string fingerprint : {"", "SHA256:AB:cd:01"}) {
            const std::string line = FormatHelperRecord(FailureRecord(failure, fingerprint));
            EXPECT_EQ(line, "failure " + std::string(word) + (fingerprint.empty() ? "" : " " + fingerprint));
            const std::optional<HelperRecord> read = ParseHelperRecord(line);
            ASSERT_TRUE(read.has_value()) << line;
            EXPECT_EQ(read->kind, HelperRecordKind::Failure) << line;
            EXPECT_EQ(read->failure, failure) << line;
            EXPECT_EQ(read->word, word) << line;
            EXPECT_EQ(read->fingerprint, fingerprint) << line;
        }
    }
    // The words programs driving the helper already read.
    EXPECT_EQ(FailureWord(PublishFailure::UnknownHostKey), "unknown-host-key");
    EXPECT_EQ(FailureWord(PublishFailure::UntrustedCertificate), "untrusted-certificate");
    EXPECT_EQ(FailureWord(PublishFailure::NoPassword), "no-password");
    EXPECT_EQ(FailureWord(PublishFailure::Local), "local");
    // A word that names no failure is no record: the window never guesses what failed.
    EXPECT_EQ(FailureFromWord("unknown"), std::nullopt);
    EXPECT_EQ(ParseHelperRecord("failure no-such-failure"), std::nullopt);
}

} // namespace
} // namespace optiloom
