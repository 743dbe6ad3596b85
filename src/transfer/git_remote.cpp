/*
 * Connects libgit2 to the program's own networking and error reporting. InitGit registers
 * streamInit as libgit2's standard stream, so each socket the HTTP transport opens becomes a
 * SocketStream. Through t_remote, that socket is tied to the GitRemote built on the same thread,
 * connected within the request's deadline and watched by its watchdog. For SSH, GitRemote's
 * transport callback supplies a smart subtransport that runs git-upload-pack or git-receive-pack
 * over a channel of an SshSession. GitRemote wraps one git_remote, and fetchBranch, push and
 * branchesForPush each connect with callbacks whose payload is that GitRemote. Exceptions raised
 * inside callbacks cannot cross libgit2, so they are caught, kept with keep and replaced by an
 * error code; check and fail later rethrow them or build a message from libgit2's error, an HTTP
 * status or the server's words.
 */
#include "git_remote.h"

#include "certificate.h"
#include "connect.h"
#include "ssh_session.h"

#include "utils/file_io.h"

#include <git2/sys/stream.h>
#include <git2/sys/transport.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace optiloom {

namespace {

// The last of what the server said that a message carries.
constexpr size_t kServerWordsLimit = 600;

// The remote whose operation runs on this thread: libgit2 makes its sockets through streamInit, which has no
// other way to learn whose deadlines and watchdog they fall under.
thread_local GitRemote* t_remote = nullptr;

// A socket of libgit2's HTTP transport (TLS runs on top of it): connected with the publish's deadline, watched by
// its watchdog, every byte in or out a sign of life.
struct SocketStream {
    // parent must stay the first member, because socketOf casts the git_stream pointer libgit2
    // holds back to the whole SocketStream.
    git_stream parent{};
    GitRemote* remote = nullptr;
    std::string host;
    std::uint16_t port = 0;
    // The value is -1 until streamConnect succeeds, and again after streamClose.
    int fd = -1;
};

SocketStream* socketOf(git_stream* stream) {
    return reinterpret_cast<SocketStream*>(stream);
}

int streamConnect(git_stream* stream) {
    SocketStream* self = socketOf(stream);
    try {
        // This copies the destination and puts in the host and port libgit2 asked for, so
        // ConnectWithin dials that address while keeping the destination's other settings.
        PublishDestination where = self->remote->request().destination;
        where.host = self->host;
        where.port = self->port;
        self->fd = ConnectWithin(where, std::chrono::seconds(self->remote->request().connectTimeoutSeconds),
                                 self->remote->request().cancelRequested);
        // The socket goes under the watchdog before any byte moves, and the connect itself counts
        // as progress.
        self->remote->watchdog().watch(self->fd);
        self->remote->watchdog().progressed();
        return 0;
    } catch (...) {
        // The exception cannot pass through libgit2's C frames. It is kept for check to rethrow,
        // and libgit2 gets -1 with a short message.
        self->remote->keep(std::current_exception());
        git_error_set_str(GIT_ERROR_NET, "cannot connect");
        return -1;
    }
}

ssize_t streamRead(git_stream* stream, void* data, size_t size) {
    SocketStream* self = socketOf(stream);
    for (;;) {
        // A result of 0 means the server closed the connection and is passed up as the end of
        // data. Only a positive count counts as progress.
        const ssize_t got = ::recv(self->fd, data, size, 0);
        if (got > 0) {
            self->remote->watchdog().progressed();
        }
        if (got >= 0) {
            return got;
        }
        // A call interrupted by a signal is retried; any other error ends the read with the
        // system's error text.
        if (errno != EINTR) {
            git_error_set_str(GIT_ERROR_NET, std::strerror(errno));
            return -1;
        }
    }
}

ssize_t streamWrite(git_stream* stream, const char* data, size_t size, int) {
    SocketStream* self = socketOf(stream);
    size_t sent = 0;
    // send may take only part of the buffer, so the loop continues until every byte is out, then
    // reports the full size.
    while (sent < size) {
        // MSG_NOSIGNAL makes a write to a closed connection fail with an error instead of raising
        // SIGPIPE, which would end the process.
        const ssize_t wrote = ::send(self->fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            git_error_set_str(GIT_ERROR_NET, std::strerror(errno));
            return -1;
        }
        sent += static_cast<size_t>(wrote);
        self->remote->watchdog().progressed();
    }
    return static_cast<ssize_t>(size);
}

int streamClose(git_stream* stream) {
    SocketStream* self = socketOf(stream);
    if (self->fd >= 0) {
        // The watchdog forgets the descriptor before it is closed, so it does not act on a number
        // the system may hand out again.
        self->remote->watchdog().forget(self->fd);
        ::close(self->fd);
        // Marking the stream closed makes the second call, from streamFree, do nothing.
        self->fd = -1;
    }
    return 0;
}

void streamFree(git_stream* stream) {
    streamClose(stream);
    delete socketOf(stream);
}

int streamInit(git_stream** out, const char* host, const char* port) {
    std::uint16_t number = 0;
    const std::string_view portText(port);
    // The port text must be a whole number that fits in 16 bits: "443" passes, while "443x" and
    // "70000" fail.
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), number);
    // Without a GitRemote on this thread there is no deadline or watchdog to attach, so the stream
    // is refused.
    if (t_remote == nullptr || ec != std::errc() || end != portText.data() + portText.size()) {
        git_error_set_str(GIT_ERROR_NET, "no publish is under way to connect for");
        return -1;
    }
    auto* stream = new SocketStream;
    // Only the plain socket calls are filled in; the other git_stream fields stay zero from
    // parent's initializer.
    stream->parent.version = GIT_STREAM_VERSION;
    stream->parent.connect = streamConnect;
    stream->parent.read = streamRead;
    stream->parent.write = streamWrite;
    stream->parent.close = streamClose;
    stream->parent.free = streamFree;
    // The GitRemote is captured now; later calls on this stream reach it through the stream, not
    // through t_remote.
    stream->remote = t_remote;
    stream->host = host;
    stream->port = number;
    *out = &stream->parent;
    return 0;
}

// git over SSH: git-upload-pack or git-receive-pack run on the server through a channel of Optiloom's own SSH
// session (libgit2's SSH, libssh2, would bring its own keys and host-key handling and no deadline).
struct SshTransport;

// parent comes first for the same cast as in SocketStream. owner leads back to the GitRemote, and
// channel is the channel on which the server's git program was started.
struct SshStream {
    git_smart_subtransport_stream parent{};
    SshTransport* owner = nullptr;
    SshChannel channel;
};

// There is one of these per libgit2 transport. session is opened on the first listing action and
// reused after that; current is the stream whose channel the following upload-pack or receive-pack
// action continues on.
struct SshTransport {
    git_smart_subtransport parent{};
    GitRemote* remote = nullptr;
    std::unique_ptr<SshSession> session;
    SshStream* current = nullptr;
};

// The path as one word for the server's shell (git's own quoting: ' becomes '\'').
std::string shellQuoted(std::string_view path) {
    // Example: /me/it's.git becomes '/me/it'\''s.git'. Each quote closes the string, adds an
    // escaped quote and then reopens it.
    std::string quoted = "'";
    for (const char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A failure of a call through the session: the watchdog's doing, or the connection's.
int sshFailure(SshTransport* transport, std::string_view doing) {
    try {
        // If failIfFired throws, its exception is kept so that check rethrows it. Either way,
        // libgit2 gets -1 along with the session's error text.
        transport->session->failIfFired();
    } catch (...) {
        transport->remote->keep(std::current_exception());
    }
    git_error_set_str(GIT_ERROR_SSH, (std::string(doing) + ": " + transport->session->error()).c_str());
    return -1;
}

int sshRead(git_smart_subtransport_stream* stream, char* buffer, size_t size, size_t* read) {
    auto* self = reinterpret_cast<SshStream*>(stream);
    SshTransport* transport = self->owner;
    *read = 0;
    // The size is passed as 32 bits, and the final 0 reads the program's standard output.
    const int got = ssh_channel_read(self->channel.get(), buffer, static_cast<std::uint32_t>(size), 0);
    if (got > 0) {
        transport->remote->watchdog().progressed();
        *read = static_cast<size_t>(got);
        return 0;
    }
    // A result of 0 means the program's output has ended. The non-blocking reads that follow, with
    // is_stderr set to 1, drain its standard error into the server words, and returning 0 with
    // read at 0 tells libgit2 the data is over.
    if (got == 0) {
        // The program ended: what it said on its standard error is the server's reason.
        char words[512];
        int length = 0;
        while ((length = ssh_channel_read_nonblocking(self->channel.get(), words, sizeof words, 1)) > 0) {
            transport->remote->noteServerWords(std::string_view(words, static_cast<size_t>(length)));
        }
        return 0;
    }
    return sshFailure(transport, "reading from the server");
}

int sshWrite(git_smart_subtransport_stream* stream, const char* buffer, size_t length) {
    auto* self = reinterpret_cast<SshStream*>(stream);
    size_t sent = 0;
    while (sent < length) {
        const int wrote =
            ssh_channel_write(self->channel.get(), buffer + sent, static_cast<std::uint32_t>(length - sent));
        if (wrote <= 0) {
            return sshFailure(self->owner, "writing to the server");
        }
        sent += static_cast<size_t>(wrote);
        self->owner->remote->watchdog().progressed();
    }
    return 0;
}

void sshStreamFree(git_smart_subtransport_stream* stream) {
    auto* self = reinterpret_cast<SshStream*>(stream);
    // current is cleared so that a later plain action is refused instead of being handed a freed
    // stream.
    self->owner->current = nullptr;
    delete self;
}

int sshAction(git_smart_subtransport_stream** out, git_smart_subtransport* subtransport, const char*,
              git_smart_service_t action) {
    auto* self = reinterpret_cast<SshTransport*>(subtransport);
    // libgit2 first requests the listing (_LS) action, which opens the channel and lists refs,
    // then the plain action, which continues on that same channel. A plain action with no open
    // stream is an error.
    if (action == GIT_SERVICE_UPLOADPACK || action == GIT_SERVICE_RECEIVEPACK) {
        if (self->current == nullptr) {
            git_error_set_str(GIT_ERROR_SSH, "the server's git program is not running");
            return -1;
        }
        *out = &self->current->parent;
        return 0;
    }
    try {
        // The SSH session is made once per transport, on its first listing action, and a newly
        // added host key is passed on to the GitRemote.
        if (!self->session) {
            self->session = std::make_unique<SshSession>(self->remote->request(), self->remote->watchdog());
            if (self->session->hostKeyAdded()) {
                self->remote->noteHostKeyAdded();
            }
        }
        const PublishDestination& destination = self->remote->request().destination;
        // Any listing action other than upload-pack's is treated as the push side's.
        const std::string program = action == GIT_SERVICE_UPLOADPACK_LS ? "git-upload-pack" : "git-receive-pack";
        // Example: the repository /me/site.git gives the command git-receive-pack '/me/site.git'.
        const std::string command = program + " " + shellQuoted(destination.repository);
        SshChannel channel(ssh_channel_new(self->session->get()));
        if (!channel || ssh_channel_open_session(channel.get()) != SSH_OK ||
            ssh_channel_request_exec(channel.get(), command.c_str()) != SSH_OK) {
            // If the watchdog fired, failIfFired's exception goes out instead of the refusal
            // message.
            self->session->failIfFired();
            throw PublishError(PublishFailure::Server, "The server " + InQuotes(ServerName(destination)) +
                                                           " did not let the login run " + program + ": " +
                                                           self->session->error());
        }
        self->session->step();
        auto* stream = new SshStream;
        stream->parent.subtransport = subtransport;
        stream->parent.read = sshRead;
        stream->parent.write = sshWrite;
        stream->parent.free = sshStreamFree;
        stream->owner = self;
        stream->channel = std::move(channel);
        // The new stream becomes current so that the plain action which follows finds it.
        self->current = stream;
        *out = &stream->parent;
        return 0;
    } catch (...) {
        self->remote->keep(std::current_exception());
        git_error_set_str(GIT_ERROR_SSH, "cannot reach the server's git");
        return -1;
    }
}

// There is nothing to close here: each channel ends when its stream is freed, and the session ends
// with the transport.
int sshClose(git_smart_subtransport*) {
    return 0;
}

void sshFree(git_smart_subtransport* subtransport) {
    // Deleting the transport also destroys the session held by its unique_ptr.
    delete reinterpret_cast<SshTransport*>(subtransport);
}

int sshSubtransport(git_smart_subtransport** out, git_transport*, void* payload) {
    auto* transport = new SshTransport;
    transport->parent.action = sshAction;
    transport->parent.close = sshClose;
    transport->parent.free = sshFree;
    // payload is the GitRemote that GitRemote::transport put into the subtransport definition.
    transport->remote = static_cast<GitRemote*>(payload);
    *out = &transport->parent;
    return 0;
}

// The address libgit2 is given: the destination's without "git+" and without the user (who logs in through the
// credentials callback or the SSH session).
std::string libgit2Url(const PublishDestination& destination) {
    switch (destination.protocol) {
    case PublishProtocol::GitFile:
        return "file://" + destination.repository;
    case PublishProtocol::GitSsh:
        return "ssh://" + destination.host + ":" + std::to_string(destination.port) + destination.repository;
    default:
        return "https://" + destination.host + ":" + std::to_string(destination.port) + destination.repository;
    }
}

bool cancelled(const PublishRequest& request) {
    return request.cancelRequested && request.cancelRequested();
}

// "... status code: 403" in the HTTP transport's message: the one place libgit2 names the server's status.
int httpStatusIn(std::string_view message) {
    // Example: "unexpected http status code: 403" gives 403. If the phrase is missing, or no
    // digits follow it, from_chars leaves status at 0, which callers treat as no status.
    constexpr std::string_view kStatus = "status code: ";
    const size_t at = message.find(kStatus);
    int status = 0;
    if (at != std::string_view::npos) {
        const std::string_view digits = message.substr(at + kStatus.size());
        std::from_chars(digits.data(), digits.data() + digits.size(), status);
    }
    return status;
}

bool mentions(std::string_view text, std::initializer_list<std::string_view> phrases) {
    // This is a plain, case-sensitive substring search, so "Denied" does not match "denied".
    for (const std::string_view phrase : phrases) {
        if (text.find(phrase) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

void InitGit() {
    static std::once_flag once;
    // call_once makes the library init and the stream registration happen once per process,
    // whichever thread calls first.
    std::call_once(once, [] {
        git_libgit2_init();
        git_stream_registration registration{};
        registration.version = GIT_STREAM_VERSION;
        registration.init = streamInit;
        // The stream is registered as GIT_STREAM_STANDARD, the plain socket libgit2 opens under
        // its connections.
        git_stream_register(GIT_STREAM_STANDARD, &registration);
    });
}

GitRemote::GitRemote(const PublishRequest& request, TransferWatchdog& watchdog, git_repository* repository)
    : m_request(request), m_watchdog(watchdog), m_repository(repository), m_url(libgit2Url(request.destination)) {
    // InitGit runs here too, so a GitRemote built without an earlier call still has the stream
    // registered.
    InitGit();
    // libgit2 says "failed to resolve path" for a folder that is not there: the user's words are these.
    if (request.destination.protocol == PublishProtocol::GitFile && !IsExistingFolder(request.destination.repository)) {
        throw PublishError(PublishFailure::FolderMissing, "There is no git repository at " +
                                                              InQuotes(request.destination.repository) +
                                                              ": check the folder, or make a repository there");
    }
    git_remote* remote = nullptr;
    // With a clone, the remote is anonymous on it, so fetched objects land there. Without one it
    // is detached and can only list refs and connect.
    check(m_repository != nullptr ? git_remote_create_anonymous(&remote, m_repository, m_url.c_str())
                                  : git_remote_create_detached(&remote, m_url.c_str()),
          "reading the repository's address");
    m_remote.reset(remote);
    if (!request.caCertFile.empty()) {
        // This libgit2 option is process-wide, so the file stays in force for later remotes as
        // well.
        check(git_libgit2_opts(GIT_OPT_SET_SSL_CERT_LOCATIONS, request.caCertFile.c_str(), nullptr),
              "reading the trusted authorities");
    }
    // t_remote is set last, so a constructor that throws leaves it as it was.
    t_remote = this;
}

GitRemote::~GitRemote() {
    // It is cleared unconditionally, whichever remote set it last.
    t_remote = nullptr;
}

void GitRemote::keep(std::exception_ptr failure) {
    // Only the first failure is kept; later ones are dropped until fail rethrows and clears it.
    if (!m_failure) {
        m_failure = std::move(failure);
    }
}

void GitRemote::noteServerWords(std::string_view words) {
    for (const char c : words) {
        // Control characters, such as the newlines and carriage returns of progress lines,
        // collapse into at most one space, with none at the very start. Example: "remote:
        // denied\r\n" followed by "x" gives "remote: denied x".
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        if (!control) {
            m_serverWords += c;
        } else if (!m_serverWords.empty() && m_serverWords.back() != ' ') {
            m_serverWords += ' ';
        }
    }
    // Only the tail is kept: with 650 characters, the first 50 are dropped.
    if (m_serverWords.size() > kServerWordsLimit) {
        m_serverWords.erase(0, m_serverWords.size() - kServerWordsLimit);
    }
}

git_remote_callbacks GitRemote::callbacks() {
    git_remote_callbacks callbacks;
    // The struct is set to libgit2's defaults before the program's callbacks are filled in.
    git_remote_init_callbacks(&callbacks, GIT_REMOTE_CALLBACKS_VERSION);
    callbacks.credentials = credentials;
    callbacks.certificate_check = certificateCheck;
    callbacks.sideband_progress = sideband;
    callbacks.transfer_progress = fetchProgress;
    callbacks.push_transfer_progress = pushProgress;
    callbacks.push_update_reference = updateReference;
    // Only SSH gets a custom transport; HTTPS uses libgit2's own transport over the registered
    // stream.
    if (m_request.destination.protocol == PublishProtocol::GitSsh) {
        callbacks.transport = transport;
    }
    // Every callback receives this GitRemote as its payload.
    callbacks.payload = this;
    return callbacks;
}

void GitRemote::connect(git_direction direction) {
    // Per-operation state is reset: the direction failForHttpStatus reads, the count of credential
    // requests and the kept server words.
    m_direction = direction;
    m_credentialCalls = 0;
    m_serverWords.clear();
    const git_remote_callbacks callbacks = this->callbacks();
    git_proxy_options proxy;
    git_proxy_options_init(&proxy, GIT_PROXY_OPTIONS_VERSION);
    check(git_remote_connect(m_remote.get(), direction, &callbacks, &proxy, nullptr), "connecting");
}

std::optional<git_oid> GitRemote::fetchBranch() {
    connect(GIT_DIRECTION_FETCH);
    // The full ref name must match exactly, so a tag or a branch with a similar name is never
    // taken for it.
    const std::string branchRef = "refs/heads/" + m_request.destination.branch;
    const git_remote_head** heads = nullptr;
    size_t count = 0;
    check(git_remote_ls(&heads, &count, m_remote.get()), "reading the branches");
    std::optional<git_oid> tip;
    for (size_t i = 0; i < count; ++i) {
        if (branchRef == heads[i]->name) {
            tip = heads[i]->oid;
        }
    }
    // A branch absent from the server returns an empty tip, and nothing is fetched.
    if (tip) {
        git_odb* odb = nullptr;
        check(git_repository_odb(&odb, m_repository), "opening the cached copy");
        // This needs the clone, so m_repository must be set. When the tip's commit is already in
        // the object store, as after a refusal on an unmoved branch, nothing is downloaded.
        const bool known = git_odb_exists(odb, &*tip) != 0;
        git_odb_free(odb);
        if (!known) {
            // Only what the cached copy lacks comes over: its refs are offered as what it has.
            std::string refspec = "+" + branchRef + ":refs/remotes/origin/" + m_request.destination.branch;
            char* refspecList[] = {refspec.data()};
            const git_strarray refspecs{refspecList, 1};
            git_fetch_options options;
            git_fetch_options_init(&options, GIT_FETCH_OPTIONS_VERSION);
            options.callbacks = callbacks();
            options.download_tags = GIT_REMOTE_DOWNLOAD_TAGS_NONE;
            // git_remote_download only transfers objects and updates no refs, which is why the
            // tracking ref is set by hand below.
            check(git_remote_download(m_remote.get(), &refspecs, &options), "fetching the branch");
        }
        git_reference* tracking = nullptr;
        // The tracking ref is forced (argument 1) to the tip; it is what the clone offers as
        // already held on the next fetch.
        check(git_reference_create(&tracking, m_repository,
                                   ("refs/remotes/origin/" + m_request.destination.branch).c_str(), &*tip, 1,
                                   "fetched"),
              "noting the fetched branch");
        git_reference_free(tracking);
    }
    // The remote is disconnected after each listing or fetch, and the next operation connects
    // afresh.
    git_remote_disconnect(m_remote.get());
    return tip;
}

bool GitRemote::push(const git_oid& commit) {
    m_direction = GIT_DIRECTION_PUSH;
    m_credentialCalls = 0;
    m_serverWords.clear();
    m_rejection.clear();
    // The commit gets a ref in the clone because the push refspec needs a local ref as its source;
    // the ref is forced, so it moves on every attempt.
    constexpr std::string_view kLocalRef = "refs/optiloom/publish";
    git_reference* local = nullptr;
    check(git_reference_create(&local, m_repository, std::string(kLocalRef).c_str(), &commit, 1, "publish"),
          "preparing the push");
    git_reference_free(local);
    // No "+": the server takes the commit only when it follows the branch's tip, so nobody's work is lost.
    std::string refspec = std::string(kLocalRef) + ":refs/heads/" + m_request.destination.branch;
    char* refspecList[] = {refspec.data()};
    const git_strarray refspecs{refspecList, 1};
    git_push_options options;
    git_push_options_init(&options, GIT_PUSH_OPTIONS_VERSION);
    options.callbacks = callbacks();
    // A GIT_ENONFASTFORWARD with no kept failure is treated as a refusal, not an error. A refusal
    // the server reports per ref comes back through updateReference into m_rejection.
    const int code = git_remote_push(m_remote.get(), &refspecs, &options);
    if (code == GIT_ENONFASTFORWARD && !m_failure) {
        m_rejection = "the branch moved on since it was fetched";
        return false;
    }
    check(code, "pushing");
    // Returns true only when no ref was turned down; otherwise m_rejection holds the server's
    // reason.
    return m_rejection.empty();
}

std::vector<std::string> GitRemote::branchesForPush() {
    // It connects for push, so the listing comes from the push service and access failures are
    // worded in push terms.
    connect(GIT_DIRECTION_PUSH);
    const git_remote_head** heads = nullptr;
    size_t count = 0;
    check(git_remote_ls(&heads, &count, m_remote.get()), "reading the branches");
    std::vector<std::string> branches;
    constexpr std::string_view kHeads = "refs/heads/";
    for (size_t i = 0; i < count; ++i) {
        const std::string_view name = heads[i]->name;
        // Only branches are kept: HEAD, tags and other refs are skipped, and the refs/heads/
        // prefix is cut off.
        if (name.starts_with(kHeads)) {
            branches.emplace_back(name.substr(kHeads.size()));
        }
    }
    git_remote_disconnect(m_remote.get());
    return branches;
}

void GitRemote::check(int code, std::string_view doing) {
    // A kept failure is thrown even when the code is not negative.
    if (code < 0) {
        fail(code, doing);
    }
    if (m_failure) {
        fail(code, doing);
    }
}

void GitRemote::fail(int code, std::string_view doing) {
    // A kept failure takes priority and is cleared, so the next operation starts without it.
    if (m_failure) {
        std::exception_ptr failure = m_failure;
        m_failure = nullptr;
        std::rethrow_exception(failure);
    }
    const PublishDestination& destination = m_request.destination;
    // After that the checks run in order: a fired watchdog, a cancel request, an HTTP status in
    // libgit2's message, an authentication error, the server's own words, and finally a general
    // message with libgit2's reason.
    ThrowIfFired(m_watchdog, destination, m_request.timeoutSeconds);
    if (cancelled(m_request)) {
        ThrowCancelled();
    }
    const git_error* last = git_error_last();
    const std::string words = last != nullptr && last->message != nullptr ? last->message : "no reason given";
    // Only HTTP-class errors are searched for a status, and a status of 0 means none was found.
    if (last != nullptr && last->klass == GIT_ERROR_HTTP && httpStatusIn(words) != 0) {
        failForHttpStatus(httpStatusIn(words), m_direction);
    }
    const std::string repository = InQuotes(destination.repository);
    const std::string server = InQuotes(ServerName(destination));
    // A GIT_EAUTH without a status is reported as a refused token.
    if (code == GIT_EAUTH) {
        failForHttpStatus(401, m_direction);
    }
    // Over SSH the server's git says why in words of its own: GitHub, GitLab, Codeberg and git itself.
    if (mentions(m_serverWords, {"does not appear to be a git repository", "not a git repository",
                                 "Repository not found", "could not be found", "does not exist"})) {
        throw PublishError(PublishFailure::FolderMissing, "The repository " + repository + " does not exist on " +
                                                              server +
                                                              ", or this login cannot see it. The server "
                                                              "said: " +
                                                              ServerWords(m_serverWords));
    }
    if (mentions(m_serverWords, {"read only", "read-only", "denied", "not allowed"})) {
        throw PublishError(PublishFailure::LoginRefused,
                           "The server " + server + " does not let this login push to " + repository +
                               ". The server said: " + ServerWords(m_serverWords) +
                               ". Give the key write access (a deploy key needs \"Allow write access\")");
    }
    // The server's words are appended only if some were kept.
    const std::string said = m_serverWords.empty() ? std::string() : ". The server said: " + ServerWords(m_serverWords);
    throw PublishError(PublishFailure::Server, "Publishing to the repository " + repository + " on " + server +
                                                   " failed while " + std::string(doing) + ": " + words + said);
}

void GitRemote::failForHttpStatus(int status, git_direction direction) {
    const PublishDestination& destination = m_request.destination;
    const std::string server = InQuotes(ServerName(destination));
    const std::string repository = InQuotes(destination.repository);
    const std::string user = InQuotes(destination.user);
    // Every case throws. A 403 is worded by direction: on push the token can read but not write,
    // while on fetch it cannot read at all.
    switch (status) {
    case 401:
        throw PublishError(PublishFailure::LoginRefused,
                           "The host " + server + " refused the token of user " + user +
                               ": the token is wrong or has expired. Make a new personal access token with write "
                               "access to the repository and give it as the password");
    case 403:
        if (direction == GIT_DIRECTION_PUSH) {
            throw PublishError(PublishFailure::LoginRefused,
                               "The token of user " + user + " may read " + repository + " on " + server +
                                   " but not push to it: give the token write access (GitHub: \"Contents\" read "
                                   "and write; GitLab: write_repository; Codeberg: write:repository), or ask the "
                                   "repository's owner to let the user push");
        }
        throw PublishError(PublishFailure::LoginRefused, "The host " + server + " does not let user " + user +
                                                             " read " + repository +
                                                             ": check the token and the user's access");
    case 404:
        throw PublishError(PublishFailure::FolderMissing,
                           "The repository " + repository + " does not exist on " + server +
                               ", or the token cannot see it: check the address (owner and repository name)");
    default:
        throw PublishError(PublishFailure::Server, "The host " + server + " answered with HTTP status " +
                                                       std::to_string(status) + " for " + repository);
    }
}

int GitRemote::credentials(git_credential** out, const char*, const char*, unsigned int allowed, void* payload) {
    auto* self = static_cast<GitRemote*>(payload);
    try {
        // Asked again in one operation: the server turned the token down.
        if (++self->m_credentialCalls > 1) {
            self->failForHttpStatus(401, self->m_direction);
        }
        // Only a user name and token are offered, so a server that allows nothing of that kind
        // gets a login error.
        if ((allowed & GIT_CREDENTIAL_USERPASS_PLAINTEXT) == 0) {
            throw PublishError(PublishFailure::LoginRefused,
                               "The host " + InQuotes(ServerName(self->m_request.destination)) +
                                   " asks for a login other than a user name and a token");
        }
        std::string token = self->m_request.password;
        if (token.empty() && self->m_request.askSecret) {
            // The watchdog's stall clock is switched off for the prompt only, and switched back on
            // once the answer is in.
            self->m_watchdog.setStallClock(false);
            token = self->m_request.askSecret(SecretKind::Password).value_or("");
            self->m_watchdog.setStallClock(true);
        }
        if (token.empty()) {
            throw PublishError(PublishFailure::NoPassword, "A token is needed to push as " +
                                                               InQuotes(self->m_request.destination.user) + " to " +
                                                               InQuotes(ServerName(self->m_request.destination)));
        }
        // Returns libgit2's own result, which is negative if the credential cannot be made.
        return git_credential_userpass_plaintext_new(out, self->m_request.destination.user.c_str(), token.c_str());
    } catch (...) {
        self->keep(std::current_exception());
        git_error_set_str(GIT_ERROR_HTTP, "no usable credentials");
        // GIT_EUSER goes with the kept exception, so check rethrows that exception after the
        // libgit2 call returns.
        return GIT_EUSER;
    }
}

int GitRemote::certificateCheck(git_cert* certificate, int valid, const char*, void* payload) {
    auto* self = static_cast<GitRemote*>(payload);
    try {
        // Only X.509 certificates are checked; any other kind is refused.
        if (certificate->cert_type != GIT_CERT_X509) {
            throw PublishError(PublishFailure::Server, "The server showed no certificate Optiloom can check");
        }
        const auto* x509 = reinterpret_cast<const git_cert_x509*>(certificate);
        const std::string seen =
            CertificateFingerprint(std::string_view(static_cast<const char*>(x509->data), x509->len));
        const std::string& pinned = self->m_request.pinnedCertificate;
        // A pinned fingerprint decides alone: a match is accepted even if libgit2 found the chain
        // invalid, and a mismatch is refused even if it was valid. Without a pin, valid must be
        // nonzero.
        if (!pinned.empty()) {
            if (SameCertificateFingerprint(pinned, seen)) {
                return 0;
            }
            ThrowCertificateMismatch(InQuotes(ServerName(self->m_request.destination)), seen, pinned);
        }
        if (valid == 0) {
            ThrowUntrustedCertificate(InQuotes(ServerName(self->m_request.destination)), seen);
        }
        return 0;
    } catch (...) {
        self->keep(std::current_exception());
        git_error_set_str(GIT_ERROR_SSL, "the certificate is not trusted");
        return GIT_ECERTIFICATE;
    }
}

int GitRemote::transport(git_transport** out, git_remote* owner, void* payload) {
    // The 0 asks for a stateful transport with one connection for the whole exchange, which
    // sshAction's reuse of the listing channel relies on. The payload carries the GitRemote into
    // sshSubtransport.
    git_smart_subtransport_definition definition{sshSubtransport, 0, payload};
    return git_transport_smart(out, owner, &definition);
}

int GitRemote::sideband(const char* text, int length, void* payload) {
    auto* self = static_cast<GitRemote*>(payload);
    // Text the server sends on the sideband is kept as server words and counts as progress;
    // returning -1 stops the operation once a cancel is requested.
    self->noteServerWords(std::string_view(text, static_cast<size_t>(length)));
    self->m_watchdog.progressed();
    return cancelled(self->m_request) ? -1 : 0;
}

// Each report counts as progress for the watchdog, and a cancel request stops the transfer.
int GitRemote::fetchProgress(const git_indexer_progress*, void* payload) {
    auto* self = static_cast<GitRemote*>(payload);
    self->m_watchdog.progressed();
    return cancelled(self->m_request) ? -1 : 0;
}

int GitRemote::pushProgress(unsigned int, unsigned int, size_t, void* payload) {
    auto* self = static_cast<GitRemote*>(payload);
    self->m_watchdog.progressed();
    return cancelled(self->m_request) ? -1 : 0;
}

int GitRemote::updateReference(const char*, const char* status, void* payload) {
    auto* self = static_cast<GitRemote*>(payload);
    // A non-null status is the server's reason for refusing that ref, and push reads m_rejection
    // after git_remote_push returns.
    if (status != nullptr) {
        self->m_rejection = status;
    }
    return 0;
}

} // namespace optiloom
