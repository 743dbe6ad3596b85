/*
 * Checks and orders a set of files, then hands it to the S3, git, SFTP or FTP-over-TLS half. For
 * SFTP and FTP over TLS it first takes the page's PublishLock and wires an UploadPlan to it, so
 * each temporary or aside name is recorded before it exists. That record is cleared on success,
 * and on failure it is left holding whatever may remain on the server. The helpers here build
 * temporary and aside names from one token, work back from a recorded aside name, pick leftover
 * server files to delete, total a set's bytes for progress and compare fingerprints as users type
 * them.
 */
#include "publisher.h"

#include "publish_lock.h"
#include "utils/conversions.h"
#include "utils/file_io.h"

#include <algorithm>
#include <optional>

namespace optiloom {

namespace {

// Trims spaces and tabs at the front and also line ends at the back, then a case-blind "SHA256:";
// " sha256:ab:CD\n" becomes "ab:CD". The prefix test must come after trimming, or a leading space
// would hide it.
std::string_view withoutPrefix(std::string_view fingerprint) {
    while (!fingerprint.empty() && (fingerprint.front() == ' ' || fingerprint.front() == '\t')) {
        fingerprint.remove_prefix(1);
    }
    while (!fingerprint.empty() && (fingerprint.back() == ' ' || fingerprint.back() == '\t' ||
                                    fingerprint.back() == '\n' || fingerprint.back() == '\r')) {
        fingerprint.remove_suffix(1);
    }
    if (fingerprint.size() >= 7 && EqualsIgnoreAsciiCase(fingerprint.substr(0, 7), "SHA256:")) {
        fingerprint.remove_prefix(7);
    }
    return fingerprint;
}

bool isPage(const PublishFile& file) {
    return StartsWithIgnoreAsciiCase(file.contentType, "text/html");
}

} // namespace

// Colons are dropped and letters upper-cased, so "SHA256:ab:cd" and "ABCD" match. An empty result
// never matches, so two blank fingerprints are not equal.
bool SameCertificateFingerprint(std::string_view a, std::string_view b) {
    const auto hexDigits = [](std::string_view text) {
        std::string digits;
        for (const char c : withoutPrefix(text)) {
            if (c != ':') {
                digits += c;
            }
        }
        return UpperAscii(digits);
    };
    const std::string left = hexDigits(a);
    return !left.empty() && left == hexDigits(b);
}

// Letter case is kept because base64 is case-sensitive. Only trailing '=' padding is dropped, so
// "xyz=" equals "SHA256:xyz".
bool SameHostKeyFingerprint(std::string_view a, std::string_view b) {
    const auto digits = [](std::string_view text) {
        text = withoutPrefix(text);
        while (!text.empty() && text.back() == '=') {
            text.remove_suffix(1);
        }
        return text;
    };
    return !digits(a).empty() && digits(a) == digits(b);
}

// The name is recorded before the protocol half creates the file, so a run killed mid-upload still
// leaves the name for the next run to remove.
void UploadPlan::begin(std::string_view remoteName) {
    temporary = TemporaryRemoteName(remoteName, token);
    if (record) {
        record(temporary);
    }
}

const std::string& UploadPlan::setAside(std::string_view remoteName) {
    aside = AsideRemoteName(remoteName, token);
    if (record) {
        record(aside);
    }
    return aside;
}

// With the old file settled, the record falls back to the temporary file only while it may still
// exist, else it is cleared.
void UploadPlan::putBack() {
    aside.clear();
    if (record) {
        record(temporaryMayRemain ? temporary : std::string());
    }
}

// The callback captures this, so the SetProgress must outlive it. It ignores the per-file total
// and reports done plus sent over the whole set's total.
std::function<void(std::uint64_t, std::uint64_t)> SetProgress::forFile() const {
    if (request == nullptr || !request->progress) {
        return {};
    }
    return [this](std::uint64_t sent, std::uint64_t) { request->progress(done + sent, total); };
}

// Sent files pass tell false because forFile's callback already reported their bytes; a zero-size
// file is never reported.
void SetProgress::add(std::uint64_t size, bool tell) {
    done += size;
    if (tell && size > 0 && request != nullptr && request->progress) {
        request->progress(done, total);
    }
}

std::uint64_t PublishSetSize(const std::vector<PublishFile>& files) {
    std::uint64_t total = 0;
    for (const PublishFile& file : files) {
        std::error_code error;
        // A source whose size cannot be read adds 0 instead of throwing, so the total may fall
        // short of the bytes actually sent.
        const std::uintmax_t size =
            file.source.empty() ? file.content.size() : std::filesystem::file_size(file.source, error);
        total += error ? 0 : size;
    }
    return total;
}

namespace {
constexpr std::string_view kTemporarySuffix = ".optiloom-tmp";
constexpr std::string_view kAsideSuffix = ".optiloom-old";
} // namespace

// Expects the temporary name to end with kTemporarySuffix and swaps that ending for kAsideSuffix,
// keeping the token.
std::string AsideRemoteName(std::string_view remoteName, std::string_view token) {
    std::string name = TemporaryRemoteName(remoteName, token);
    name.replace(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kAsideSuffix);
    return name;
}

// Rebuilds each file's aside name from the recovered token and returns the first exact match. For
// "a.x.tok.optiloom-old" the stem is "a.x.tok" and the token "tok".
std::optional<std::string> AsideOwner(const std::vector<PublishFile>& files, std::string_view recorded) {
    if (!recorded.ends_with(kAsideSuffix)) {
        return std::nullopt;
    }
    // The token is the part between the last two dots before the suffix.
    const std::string_view stem = recorded.substr(0, recorded.size() - kAsideSuffix.size());
    const size_t dot = stem.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view token = stem.substr(dot + 1);
    for (const PublishFile& file : files) {
        if (AsideRemoteName(file.remoteName, token) == recorded) {
            return file.remoteName;
        }
    }
    return std::nullopt;
}

// A name without the aside suffix comes back unchanged.
std::string UploadOfAside(std::string_view aside) {
    std::string name(aside);
    if (name.ends_with(kAsideSuffix)) {
        name.replace(name.size() - kAsideSuffix.size(), kAsideSuffix.size(), kTemporarySuffix);
    }
    return name;
}

void ThrowCutBetweenRenames(const std::string& target, const std::string& aside, const std::string& uploaded,
                            const std::string& reason) {
    throw PublishError(PublishFailure::Server, "The page " + InQuotes(target) +
                                                   " is offline: the server renamed the old page aside to " +
                                                   InQuotes(aside) + " but then failed to rename the new one (" +
                                                   InQuotes(uploaded) + ") in and to put the old one back (" + reason +
                                                   "). Publish again to put a page back, or rename " + InQuotes(aside) +
                                                   " to " + InQuotes(target) + " on the server");
}

// Moving a file out clears its remoteName, which marks it taken, so later passes skip it; seen
// drops any later file with a name already taken.
std::vector<PublishFile> PublishingOrder(std::vector<PublishFile> files, std::string_view pageName) {
    std::vector<PublishFile> ordered;
    ordered.reserve(files.size());
    const auto seen = [&ordered](const PublishFile& file) {
        return std::any_of(ordered.begin(), ordered.end(),
                           [&file](const PublishFile& known) { return known.remoteName == file.remoteName; });
    };
    const auto take = [&](auto&& belongs) {
        for (PublishFile& file : files) {
            if (!file.remoteName.empty() && belongs(file) && !seen(file)) {
                ordered.push_back(std::move(file));
                file.remoteName.clear();
            }
        }
    };
    // The page's name first claims its own file, so a duplicate of it cannot go up early.
    std::vector<PublishFile> page;
    for (PublishFile& file : files) {
        if (file.remoteName == pageName) {
            if (page.empty()) {
                page.push_back(std::move(file));
            }
            // Every file with the page's name is cleared, duplicates too, so neither pass below
            // can take one.
            file.remoteName.clear();
        }
    }
    // The first pass takes non-pages in their given order, and the second takes what is left
    // (other pages), so the page itself ends last.
    take([](const PublishFile& file) { return !isPage(file); });
    take([](const PublishFile&) { return true; });
    for (PublishFile& file : page) {
        ordered.push_back(std::move(file));
    }
    return ordered;
}

std::string PublishFileBytes(const PublishFile& file) {
    return file.source.empty() ? file.content : ReadFileBytes(file.source);
}

PublishResult Publish(const PublishRequest& request, std::string_view page) {
    // A single page becomes a one-file set sent from memory as text/html.
    return PublishSet(request, {PublishFile{{}, std::string(page), request.remoteName, "text/html", {}}});
}

PublishResult PublishSet(const PublishRequest& request, const std::vector<PublishFile>& files) {
    const std::string name = CheckRemoteName(request.remoteName);
    std::vector<PublishFile> ordered = PublishingOrder(files, name);
    // PublishingOrder puts the page last, so a set without it either ends in another name or is
    // empty.
    if (ordered.empty() || ordered.back().remoteName != name) {
        throw PublishError(PublishFailure::Server, "The set to publish does not hold its page " + InQuotes(name));
    }
    for (const PublishFile& file : ordered) {
        CheckRemoteName(file.remoteName);
    }
    // S3 and git neither use the UploadPlan nor take this lock here.
    if (request.destination.protocol == PublishProtocol::S3) {
        return PublishS3(request, ordered);
    }
    if (IsGitDestination(request.destination)) {
        return PublishGit(request, ordered);
    }
    const std::filesystem::path folder = request.lockFolder.empty() ? PublishLockFolder() : request.lockFolder;
    // This throws Busy when another publish holds the page. The destructor releases the lock on
    // both return and throw.
    PublishLock lock(request.destination, name, folder);
    UploadPlan plan;
    plan.token = NewTemporaryToken();
    plan.leftover = lock.leftover();
    plan.record = [&lock](const std::string& temporary) { lock.record(temporary); };
    try {
        PublishResult result = request.destination.protocol == PublishProtocol::Sftp
                                   ? PublishSftp(request, ordered, plan)
                                   : PublishFtpTls(request, ordered, plan);
        // Success leaves nothing on the server to clean up, so the record is cleared.
        lock.record({});
        return result;
    } catch (...) {
        // What may still be on the server stays recorded for the next run; the earlier leftover, when this run
        // did not get as far as removing it, too.
        lock.record(plan.toRecord());
        throw;
    }
}

// Only temporary names of base are considered. The recorded name is reduced by RemoteBaseName to
// match listing entries.
std::vector<std::string> LeftoversToRemove(const std::vector<RemoteEntry>& entries, std::string_view base,
                                           std::string_view recordedLeftover, std::int64_t olderThan) {
    std::vector<std::string> names;
    const std::string recorded = RemoteBaseName(recordedLeftover);
    for (const RemoteEntry& entry : entries) {
        if (!IsTemporaryNameOf(entry.name, base)) {
            continue;
        }
        // The token-less name ".base.optiloom-tmp" is always removed. An mtime of 0 is unknown and
        // never counts as old.
        const bool legacy = entry.name == "." + std::string(base) + ".optiloom-tmp";
        if (entry.name == recorded || legacy || (entry.mtime > 0 && entry.mtime < olderThan)) {
            names.push_back(entry.name);
        }
    }
    return names;
}

std::vector<std::string> TestConnection(const PublishRequest& request) {
    std::vector<std::string> names;
    switch (request.destination.protocol) {
    case PublishProtocol::Sftp:
        names = ListSftp(request);
        break;
    case PublishProtocol::FtpTls:
        names = ListFtpTls(request);
        break;
    case PublishProtocol::S3:
        names = ListS3(request);
        break;
    case PublishProtocol::GitHttps:
    case PublishProtocol::GitSsh:
    case PublishProtocol::GitFile:
        names = ListGitBranches(request);
        break;
    }
    // Sorted so the listing comes back in a stable order for every protocol.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace optiloom
