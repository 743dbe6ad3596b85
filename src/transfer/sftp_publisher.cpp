// SFTP through libssh: host keys checked against the known-hosts files, the page uploaded to a temporary file with
// many writes in flight and renamed over the live page with the posix-rename@openssh.com extension.
#include "connect.h"
#include "sftp_packets.h"
#include "ssh_session.h"

#include "utils/escaped_text.h"
#include "utils/file_io.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace optiloom {

namespace {

// OpenSSH's sftp client sends pieces of 32 KB and keeps 64 of them in flight.
constexpr size_t kChunkBytes = 32 * 1024;
constexpr size_t kWritesInFlight = 64;

struct SftpDeleter {
    void operator()(sftp_session sftp) const { sftp_free(sftp); }
};
using Sftp = std::unique_ptr<sftp_session_struct, SftpDeleter>;

// The remote path of a name inside the destination's folder.
std::string remotePath(const PublishDestination& destination, std::string_view name) {
    return destination.folder + std::string(name);
}

std::string folderLabel(const PublishDestination& destination) {
    return InQuotes(destination.folder.empty() ? std::string(".") : destination.folder);
}

class SftpConnection {
public:
    SftpConnection(const PublishRequest& request, TransferWatchdog& watchdog)
        : m_request(request), m_dest(request.destination), m_ssh(request, watchdog) {
        m_sftp.reset(sftp_new(m_ssh.get()));
        if (!m_sftp || sftp_init(m_sftp.get()) != SSH_OK) {
            failIfFired();
            throw PublishError(PublishFailure::Server, "The server " + InQuotes(ServerName(m_dest)) +
                                                           " accepted the login but offers no SFTP: " + m_ssh.error());
        }
        step();
    }
    SftpConnection(const SftpConnection&) = delete;
    SftpConnection& operator=(const SftpConnection&) = delete;

    void step() { m_ssh.step(); }
    void failIfFired() const { m_ssh.failIfFired(); }

    TransferWatchdog& watchdog() { return m_ssh.watchdog(); }

    bool hostKeyAdded() const { return m_ssh.hostKeyAdded(); }
    sftp_session sftp() const { return m_sftp.get(); }

    // The server's words for the last SFTP failure.
    std::string sftpReason() const {
        failIfFired();
        switch (sftp_get_error(m_sftp.get())) {
        case SSH_FX_NO_SUCH_FILE:
        case SSH_FX_NO_SUCH_PATH:
            return "no such file or folder";
        case SSH_FX_PERMISSION_DENIED:
            return "permission denied";
        case SSH_FX_FILE_ALREADY_EXISTS:
            return "a file of that name exists";
        case SSH_FX_NO_CONNECTION:
        case SSH_FX_CONNECTION_LOST:
            return "the connection was lost";
        case SSH_FX_OP_UNSUPPORTED:
            return "the server does not support the operation";
        default:
            return ssh_get_error(m_ssh.get());
        }
    }
    bool lastErrorIsMissing() const {
        failIfFired();
        const int error = sftp_get_error(m_sftp.get());
        return error == SSH_FX_NO_SUCH_FILE || error == SSH_FX_NO_SUCH_PATH;
    }

    // A folder the page goes into must exist; it is never created, so a typing mistake does not make one.
    void requireFolder(const std::string& path, const std::string& label) {
        sftp_attributes attributes = sftp_stat(m_sftp.get(), path.empty() ? "." : path.c_str());
        if (attributes == nullptr) {
            if (lastErrorIsMissing()) {
                throw PublishError(PublishFailure::FolderMissing,
                                   "The remote folder " + label + " does not exist on " + InQuotes(ServerName(m_dest)));
            }
            throw PublishError(PublishFailure::Server, "Cannot read the remote folder " + label + ": " + sftpReason());
        }
        const bool isFolder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
        sftp_attributes_free(attributes);
        if (!isFolder) {
            throw PublishError(PublishFailure::FolderMissing, "The remote folder " + label +
                                                                  " is a file, not a folder, on " +
                                                                  InQuotes(ServerName(m_dest)));
        }
    }

    bool exists(const std::string& path) {
        sftp_attributes attributes = sftp_lstat(m_sftp.get(), path.c_str());
        if (attributes == nullptr) {
            failIfFired();
            return false;
        }
        sftp_attributes_free(attributes);
        return true;
    }

    ssh_session ssh() const { return m_ssh.get(); }
    const PublishRequest& request() const { return m_request; }

private:
    const PublishRequest& m_request;
    const PublishDestination& m_dest;
    SshSession m_ssh;
    Sftp m_sftp;
};

// The words of a refused request: the server's own, else its status code.
std::string statusWords(const SftpStatus& status) {
    return status.message.empty() ? "status " + std::to_string(status.code)
                                  : CutLongText(status.message, kServerWordsShown);
}

// An SFTP channel of Optiloom's own beside libssh's, for the requests libssh cannot make: packets of
// sftp_packets.h written and read on it, each read bounded by the stall limit.
class SftpChannel {
public:
    // purpose names what the channel is for in messages ("the rename").
    SftpChannel(SftpConnection& connection, std::string purpose)
        : m_connection(connection), m_purpose(std::move(purpose)), m_channel(ssh_channel_new(connection.ssh())) {
        if (!m_channel || ssh_channel_open_session(m_channel.get()) != SSH_OK ||
            ssh_channel_request_subsystem(m_channel.get(), "sftp") != SSH_OK) {
            m_connection.failIfFired();
            throw PublishError(PublishFailure::Server, "Cannot open a second SFTP channel for " + m_purpose + ": " +
                                                           std::string(ssh_get_error(connection.ssh())));
        }
        send(SftpInitPacket());
        if (!IsSftpVersion(readPacket())) {
            throw PublishError(PublishFailure::Server, "The server's second SFTP channel did not start");
        }
    }

    void send(const std::string& packet) {
        if (ssh_channel_write(m_channel.get(), packet.data(), static_cast<std::uint32_t>(packet.size())) !=
            static_cast<int>(packet.size())) {
            m_connection.failIfFired();
            throw PublishError(PublishFailure::Server, "The connection failed during " + m_purpose + ": " +
                                                           std::string(ssh_get_error(m_connection.ssh())));
        }
    }

    std::string readPacket() {
        char header[4];
        readExactly(header, sizeof header);
        const std::uint32_t length = SftpPacketLength(std::string_view(header, sizeof header));
        std::string body(length, '\0');
        readExactly(body.data(), length);
        return body;
    }

private:
    void readExactly(char* target, std::uint32_t count) {
        const int timeoutMs = static_cast<int>(m_connection.request().timeoutSeconds * 1000);
        while (count > 0) {
            const int read = ssh_channel_read_timeout(m_channel.get(), target, count, 0, timeoutMs);
            if (read <= 0) {
                m_connection.failIfFired();
                if (read == 0) {
                    // No reply for the stall limit: the watchdog was about to say the same.
                    ThrowStalled(m_connection.request().destination, m_connection.request().timeoutSeconds);
                }
                throw PublishError(PublishFailure::Server, "The connection failed during " + m_purpose + ": " +
                                                               std::string(ssh_get_error(m_connection.ssh())));
            }
            target += read;
            count -= static_cast<std::uint32_t>(read);
        }
    }

    SftpConnection& m_connection;
    std::string m_purpose;
    SshChannel m_channel;
};

// Renames over an existing target in one step; false when the server does not offer the extension.
bool posixRename(SftpConnection& connection, SftpChannel& channel, const std::string& from, const std::string& to) {
    if (sftp_extension_supported(connection.sftp(), std::string(kPosixRename).c_str(), "1") != 1) {
        return false;
    }
    // libssh's own rename sends the plain SFTP rename, which OpenSSH refuses over an existing file, and it offers
    // no call for other extended requests: the request goes over the second SFTP channel.
    constexpr std::uint32_t kRequestId = 1;
    channel.send(PosixRenamePacket(kRequestId, from, to));
    const SftpStatus status = ReadSftpStatus(channel.readPacket());
    // A server may offer the extension and still refuse it (OpenSSH's sftp-server -P): the plain renames then.
    if (status.code == SSH_FX_OP_UNSUPPORTED || status.code == SSH_FX_PERMISSION_DENIED) {
        return false;
    }
    if (status.code != SSH_FX_OK) {
        throw PublishError(PublishFailure::Server, "The server refused to rename the uploaded page over " +
                                                       InQuotes(to) + ": " + statusWords(status));
    }
    return true;
}

// The temporary file is removed when the upload does not end in the rename and the server still answers.
class TemporaryRemoteFile {
public:
    TemporaryRemoteFile(SftpConnection& connection, std::string path, UploadPlan& plan)
        : m_connection(connection), m_path(std::move(path)), m_plan(plan) {
        m_plan.temporaryMayRemain = true;
    }
    TemporaryRemoteFile(const TemporaryRemoteFile&) = delete;
    TemporaryRemoteFile& operator=(const TemporaryRemoteFile&) = delete;
    ~TemporaryRemoteFile() {
        if (!m_kept && m_connection.watchdog().fired() != TransferWatchdog::Reason::Stalled &&
            sftp_unlink(m_connection.sftp(), m_path.c_str()) == SSH_NO_ERROR) {
            m_plan.temporaryMayRemain = false;
        }
    }
    // Renamed over the page: nothing is left to remove.
    void keep() {
        m_kept = true;
        m_plan.temporaryMayRemain = false;
    }

private:
    SftpConnection& m_connection;
    std::string m_path;
    UploadPlan& m_plan;
    bool m_kept = false;
};

// The permission bits of the live page, so the new one keeps them; nullopt when there is no page yet. A live page
// that is a symbolic link (hosts link a domain's index to a page elsewhere) would be replaced by a plain file and
// the link lost: the publish is refused, naming where the link points. One request for both.
std::optional<std::uint32_t> liveModeRefusingLinks(SftpConnection& connection, const std::string& target) {
    sftp_attributes attributes = sftp_lstat(connection.sftp(), target.c_str());
    if (attributes == nullptr) {
        connection.failIfFired();
        return std::nullopt;
    }
    const bool link = attributes->type == SSH_FILEXFER_TYPE_SYMLINK;
    const std::optional<std::uint32_t> mode = (attributes->flags & SSH_FILEXFER_ATTR_PERMISSIONS) != 0
                                                  ? std::optional<std::uint32_t>(attributes->permissions & 07777)
                                                  : std::nullopt;
    sftp_attributes_free(attributes);
    if (!link) {
        return mode;
    }
    char* pointsTo = sftp_readlink(connection.sftp(), target.c_str());
    const std::string destination = pointsTo != nullptr ? pointsTo : "";
    ssh_string_free_char(pointsTo);
    throw PublishError(PublishFailure::Server,
                       "The page " + InQuotes(target) + " on the server is a symbolic link" +
                           (destination.empty() ? std::string() : " to " + InQuotes(destination)) +
                           "; publishing would replace the link with a file. Publish to the file it points to "
                           "instead; the link is unchanged");
}

// OpenSSH answers a write to a full disk with a bare "Failure": the free space tells what it was.
bool diskIsFull(SftpConnection& connection, const std::string& folder, std::uint64_t stillToWrite) {
    sftp_statvfs_t space = sftp_statvfs(connection.sftp(), folder.empty() ? "." : folder.c_str());
    if (space == nullptr) {
        return false;
    }
    const std::uint64_t available = space->f_bavail * (space->f_frsize != 0 ? space->f_frsize : space->f_bsize);
    sftp_statvfs_free(space);
    return available < std::max<std::uint64_t>(stillToWrite, kChunkBytes);
}

// Uploads page to temporary with up to kWritesInFlight writes sent ahead of their acknowledgements, on a channel of
// its own (libssh's sftp_write waits for each one, a round trip a piece). The loop checks for a cancel before each
// write and each wait; every wait is bounded by the stall limit and the watchdog.
void upload(SftpConnection& connection, SftpChannel& channel, const PublishRequest& request,
            const std::string& temporary, std::string_view page,
            const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    std::uint32_t nextId = 1;
    channel.send(OpenForWritingPacket(nextId++, temporary, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH));
    const SftpReply opened = ReadSftpReply(channel.readPacket());
    if (opened.handle.empty()) {
        throw PublishError(PublishFailure::Server,
                           "Cannot create " + InQuotes(temporary) + " on the server: " + statusWords(opened.status));
    }
    connection.step();
    std::unordered_map<std::uint32_t, std::uint64_t> inFlight;
    std::uint64_t sent = 0;
    std::uint64_t acknowledged = 0;
    std::optional<SftpStatus> refused;
    bool cancelled = false;
    while (acknowledged < page.size() && !refused) {
        cancelled = request.cancelRequested && request.cancelRequested();
        if (cancelled) {
            break;
        }
        if (inFlight.size() < kWritesInFlight && sent < page.size()) {
            const size_t size = std::min<std::uint64_t>(kChunkBytes, page.size() - sent);
            inFlight.emplace(nextId, size);
            channel.send(WritePacket(nextId++, opened.handle, sent, page.substr(sent, size)));
            sent += size;
            continue;
        }
        const SftpReply reply = ReadSftpReply(channel.readPacket());
        const auto write = inFlight.find(reply.requestId);
        if (write == inFlight.end()) {
            throw PublishError(PublishFailure::Server, "The server answered a write that was not sent");
        }
        if (reply.status.code != SSH_FX_OK) {
            refused = reply.status;
            break;
        }
        acknowledged += write->second;
        inFlight.erase(write);
        connection.watchdog().progressed();
        if (progress) {
            progress(acknowledged, page.size());
        }
    }
    if (cancelled) {
        ThrowCancelled();
    }
    if (refused) {
        if (refused->code == SSH_FX_FAILURE &&
            diskIsFull(connection, RemoteFolderOf(temporary), page.size() - acknowledged)) {
            throw PublishError(PublishFailure::DiskFull,
                               "The server's disk is full: the page (" + std::to_string(page.size()) +
                                   " bytes) does not fit. Free some space on your web host; the page on the server "
                                   "is unchanged");
        }
        throw PublishError(PublishFailure::Server,
                           "The upload failed: " + statusWords(*refused) + "; the page on the server is unchanged");
    }
    // Closed only once every write is acknowledged, so the file is whole before it is renamed.
    channel.send(ClosePacket(nextId, opened.handle));
    const SftpReply closed = ReadSftpReply(channel.readPacket());
    if (closed.requestId != nextId || closed.status.code != SSH_FX_OK) {
        throw PublishError(PublishFailure::Server, "The upload failed: " + statusWords(closed.status) +
                                                       "; the page on the server is unchanged");
    }
    connection.step();
}

// The entries of a folder of the destination, with their modification times; none when it cannot be listed.
std::vector<RemoteEntry> listEntries(SftpConnection& connection, const std::string& folder) {
    std::vector<RemoteEntry> entries;
    sftp_dir dir = sftp_opendir(connection.sftp(), folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        connection.failIfFired();
        return entries;
    }
    while (sftp_attributes entry = sftp_readdir(connection.sftp(), dir)) {
        if (entry->name != nullptr) {
            entries.push_back({entry->name, static_cast<std::int64_t>(entry->mtime)});
        }
        sftp_attributes_free(entry);
    }
    sftp_closedir(dir);
    connection.step();
    return entries;
}

// What a killed run recorded: its temporary file is removed; an old page it had renamed aside is put back when
// no page stands in its place (the run was cut between its two renames), else removed, and the upload that was
// to replace it removed.
void settleRecorded(SftpConnection& connection, const PublishRequest& request, const std::vector<PublishFile>& files,
                    UploadPlan& plan) {
    if (plan.leftover.empty()) {
        return;
    }
    const PublishDestination& destination = request.destination;
    const std::string recorded = remotePath(destination, plan.leftover);
    if (const std::optional<std::string> owner = AsideOwner(files, plan.leftover)) {
        // The upload that was to replace it stays unrecorded beside it: removed too.
        sftp_unlink(connection.sftp(), remotePath(destination, UploadOfAside(plan.leftover)).c_str());
        const std::string target = remotePath(destination, *owner);
        if (!connection.exists(target) && connection.exists(recorded) &&
            sftp_rename(connection.sftp(), recorded.c_str(), target.c_str()) == SSH_NO_ERROR) {
            connection.step();
            plan.leftover.clear();
            return;
        }
    }
    if (sftp_unlink(connection.sftp(), recorded.c_str()) == SSH_NO_ERROR) {
        if (request.removedLeftover) {
            request.removedLeftover(plan.leftover);
        }
        plan.leftover.clear();
    }
    connection.step();
}

// Removes the temporary files earlier runs of a file left behind in its folder and older than an hour (a run on
// another computer may still be writing a younger one).
void removeLeftovers(SftpConnection& connection, const PublishRequest& request, const std::vector<RemoteEntry>& entries,
                     const std::string& name) {
    const std::string folder = RemoteFolderOf(name);
    const std::int64_t anHourAgo = static_cast<std::int64_t>(std::time(nullptr)) - 3600;
    for (const std::string& leftover : LeftoversToRemove(entries, RemoteBaseName(name), {}, anHourAgo)) {
        if (sftp_unlink(connection.sftp(), remotePath(request.destination, folder + leftover).c_str()) ==
                SSH_NO_ERROR &&
            request.removedLeftover) {
            request.removedLeftover(folder + leftover);
        }
        connection.step();
    }
}

// Makes the folders of relative (inside the destination's folder) that are missing, each in its turn; true when
// relative itself was made (it is empty).
bool makeFolders(SftpConnection& connection, const PublishDestination& destination, const std::string& relative) {
    std::string made;
    bool madeLast = false;
    for (const std::string_view part : SplitPath(relative)) {
        if (part.empty()) {
            continue;
        }
        made += (made.empty() ? "" : "/") + std::string(part);
        const std::string path = remotePath(destination, made);
        sftp_attributes attributes = sftp_stat(connection.sftp(), path.c_str());
        if (attributes != nullptr) {
            const bool isFolder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
            sftp_attributes_free(attributes);
            if (!isFolder) {
                throw PublishError(PublishFailure::Server, "Cannot make the folder " + InQuotes(path) +
                                                               " on the server: a file of that name is there; "
                                                               "the page on the server is unchanged");
            }
            madeLast = false;
            continue;
        }
        if (!connection.lastErrorIsMissing() ||
            sftp_mkdir(connection.sftp(), path.c_str(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) !=
                SSH_NO_ERROR) {
            throw PublishError(PublishFailure::Server, "Cannot make the folder " + InQuotes(path) +
                                                           " on the server: " + connection.sftpReason() +
                                                           "; the page on the server is unchanged");
        }
        madeLast = true;
        connection.step();
    }
    return madeLast;
}

// The size of a regular file on the server; nullopt when there is none or the server does not say.
std::optional<std::uint64_t> remoteSize(SftpConnection& connection, const std::string& path) {
    sftp_attributes attributes = sftp_lstat(connection.sftp(), path.c_str());
    if (attributes == nullptr) {
        connection.failIfFired();
        return std::nullopt;
    }
    const bool known = attributes->type == SSH_FILEXFER_TYPE_REGULAR && (attributes->flags & SSH_FILEXFER_ATTR_SIZE);
    const std::uint64_t size = attributes->size;
    sftp_attributes_free(attributes);
    return known ? std::optional<std::uint64_t>(size) : std::nullopt;
}

// Puts bytes at name through a temporary file renamed over it; false when the server lacked a rename over an
// existing file and the old file was renamed aside first.
bool replaceFile(SftpConnection& connection, SftpChannel& channel, const PublishRequest& request, UploadPlan& plan,
                 const std::string& name, std::string_view bytes,
                 const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    const PublishDestination& destination = request.destination;
    const std::string target = remotePath(destination, name);
    const std::optional<std::uint32_t> mode = liveModeRefusingLinks(connection, target);
    connection.step();

    plan.begin(name);
    const std::string temporary = remotePath(destination, plan.temporary);
    TemporaryRemoteFile guard(connection, temporary, plan);
    upload(connection, channel, request, temporary, bytes, progress);
    if (mode && sftp_chmod(connection.sftp(), temporary.c_str(), *mode) != SSH_NO_ERROR) {
        throw PublishError(PublishFailure::Server, "The server refused to give the uploaded page the mode of the "
                                                   "page it replaces: " +
                                                       connection.sftpReason());
    }
    connection.step();

    if (posixRename(connection, channel, temporary, target)) {
        guard.keep();
        return true;
    }
    connection.step();
    // Without the extension the plain rename refuses an existing target: rename the old page aside first.
    if (!connection.exists(target)) {
        if (sftp_rename(connection.sftp(), temporary.c_str(), target.c_str()) != SSH_NO_ERROR) {
            throw PublishError(PublishFailure::Server, "The server refused to rename the uploaded page to " +
                                                           InQuotes(target) + ": " + connection.sftpReason());
        }
        guard.keep();
        return true;
    }
    const std::string aside = remotePath(destination, plan.setAside(name));
    if (sftp_rename(connection.sftp(), target.c_str(), aside.c_str()) != SSH_NO_ERROR) {
        plan.putBack();
        throw PublishError(PublishFailure::Server,
                           "The server refused to rename the old page aside: " + connection.sftpReason());
    }
    if (sftp_rename(connection.sftp(), temporary.c_str(), target.c_str()) != SSH_NO_ERROR) {
        const std::string reason = connection.sftpReason();
        if (sftp_rename(connection.sftp(), aside.c_str(), target.c_str()) != SSH_NO_ERROR) {
            guard.keep();
            ThrowCutBetweenRenames(target, aside, temporary, reason);
        }
        plan.putBack();
        throw PublishError(PublishFailure::Server,
                           "The server refused to rename the uploaded page to " + InQuotes(target) + ": " + reason);
    }
    guard.keep();
    if (sftp_unlink(connection.sftp(), aside.c_str()) == SSH_NO_ERROR) {
        plan.putBack();
    }
    return false;
}

} // namespace

PublishResult PublishSftp(const PublishRequest& request, const std::vector<PublishFile>& files, UploadPlan& plan) {
    const std::string pageName = CheckRemoteName(files.back().remoteName);
    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    SftpConnection connection(request, watchdog);
    // From here every step checks for a cancel itself and can remove the temporary file on the way out.
    watchdog.setCooperative(true);
    const PublishDestination& destination = request.destination;
    connection.requireFolder(destination.folder, folderLabel(destination));
    // The page's own folder must exist (a typing mistake makes none); the folders of its files are made.
    if (!RemoteFolderOf(pageName).empty()) {
        connection.requireFolder(remotePath(destination, RemoteFolderOf(pageName)),
                                 InQuotes(remotePath(destination, RemoteFolderOf(pageName))));
    }
    connection.step();
    settleRecorded(connection, request, files, plan);

    PublishResult result;
    result.hostKeyAdded = connection.hostKeyAdded();
    SetProgress progress{&request, 0, PublishSetSize(files)};
    std::unordered_map<std::string, std::vector<RemoteEntry>> listed;
    std::optional<SftpChannel> channel;
    for (const PublishFile& file : files) {
        if (request.cancelRequested && request.cancelRequested()) {
            ThrowCancelled();
        }
        const std::string folder = RemoteFolderOf(file.remoteName);
        auto entries = listed.find(folder);
        if (entries == listed.end()) {
            // A folder just made holds no leftovers to look for.
            const bool made = makeFolders(connection, destination, folder);
            entries = listed
                          .emplace(folder, made ? std::vector<RemoteEntry>()
                                                : listEntries(connection, remotePath(destination, folder)))
                          .first;
        }
        removeLeftovers(connection, request, entries->second, file.remoteName);
        const std::string bytes = PublishFileBytes(file);
        if (file.unchangedWhenSameSize &&
            remoteSize(connection, remotePath(destination, file.remoteName)) == bytes.size()) {
            ++result.filesUnchanged;
            progress.add(bytes.size(), true);
            continue;
        }
        // One channel of Optiloom's own for every upload and rename of the set: opening one costs three round trips.
        if (!channel) {
            channel.emplace(connection, "the upload");
        }
        if (!replaceFile(connection, *channel, request, plan, file.remoteName, bytes, progress.forFile())) {
            result.replacedInOneStep = false;
        }
        progress.add(bytes.size(), false);
        result.bytes += bytes.size();
        ++result.filesSent;
    }
    return result;
}

std::vector<std::string> ListSftp(const PublishRequest& request) {
    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    SftpConnection connection(request, watchdog);
    const PublishDestination& destination = request.destination;
    connection.requireFolder(destination.folder, folderLabel(destination));
    sftp_dir dir = sftp_opendir(connection.sftp(), destination.folder.empty() ? "." : destination.folder.c_str());
    if (dir == nullptr) {
        throw PublishError(PublishFailure::Server, "Cannot list the remote folder: " + connection.sftpReason());
    }
    std::vector<std::string> names;
    while (sftp_attributes entry = sftp_readdir(connection.sftp(), dir)) {
        const std::string name = entry->name != nullptr ? entry->name : "";
        sftp_attributes_free(entry);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    sftp_closedir(dir);
    connection.step();
    // A folder that lists but does not take a file would fail the publish: a small file is put and removed.
    const std::string probe = remotePath(destination, TemporaryRemoteName("optiloom-test", NewTemporaryToken()));
    sftp_file file = sftp_open(connection.sftp(), probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (file == nullptr) {
        throw PublishError(PublishFailure::Server, "The login works, but the server does not let this user create a "
                                                   "file in the remote folder " +
                                                       folderLabel(destination) + ": " + connection.sftpReason());
    }
    const bool written = sftp_write(file, "optiloom", 8) == 8;
    const std::string reason = written ? std::string() : connection.sftpReason();
    sftp_close(file);
    sftp_unlink(connection.sftp(), probe.c_str());
    if (!written) {
        throw PublishError(PublishFailure::Server,
                           "The login works, but the server does not let this user write a file in the remote "
                           "folder " +
                               folderLabel(destination) + ": " + reason);
    }
    connection.failIfFired();
    return names;
}

} // namespace optiloom
