#include "publisher.h"

#include "publish_lock.h"
#include "utils/conversions.h"

#include <algorithm>

namespace optiloom {

namespace {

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

} // namespace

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

PublishResult Publish(const PublishRequest& request, std::string_view page) {
    if (request.destination.protocol == PublishProtocol::S3) {
        return PublishS3(request, {PublishFile{{}, std::string(page), request.remoteName, "text/html", {}}});
    }
    const std::string name = CheckRemoteName(request.remoteName);
    if (IsGitDestination(request.destination)) {
        return PublishGitPage(request, page);
    }
    const std::filesystem::path folder = request.lockFolder.empty() ? PublishLockFolder() : request.lockFolder;
    PublishLock lock(request.destination, name, folder);
    UploadPlan plan;
    plan.temporary = TemporaryRemoteName(name, NewTemporaryToken());
    plan.leftover = lock.leftover();
    lock.record(plan.temporary);
    try {
        PublishResult result = request.destination.protocol == PublishProtocol::Sftp
                                   ? PublishSftp(request, page, plan)
                                   : PublishFtpTls(request, page, plan);
        lock.record({});
        return result;
    } catch (...) {
        // What may still be on the server stays recorded for the next run; the earlier leftover, when this run
        // did not get as far as removing it, too.
        lock.record(plan.temporaryMayRemain ? plan.temporary : plan.leftover);
        throw;
    }
}

std::vector<std::string> LeftoversToRemove(const std::vector<RemoteEntry>& entries, std::string_view base,
                                           std::string_view recordedLeftover, std::int64_t olderThan) {
    std::vector<std::string> names;
    const std::string recorded = RemoteBaseName(recordedLeftover);
    for (const RemoteEntry& entry : entries) {
        if (!IsTemporaryNameOf(entry.name, base)) {
            continue;
        }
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
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace optiloom
