// A git repository on a server, reached through libgit2 under the rules every publish follows: each socket
// connected with a deadline and watched by the transfer's watchdog (cancel, stall), git+ssh over the same libssh
// session as SFTP (key file, agent, known-hosts files), git+https with the token as the password and the
// certificate trusted or pinned as for FTP over TLS. libgit2's failures come out as PublishError.
#pragma once

#include "publisher.h"
#include "watchdog.h"

#include <git2.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace optiloom {

// A libgit2 object freed with its own function.
template <typename T, void (*Free)(T*)> struct GitDeleter {
    void operator()(T* object) const { Free(object); }
};
template <typename T, void (*Free)(T*)> using GitPtr = std::unique_ptr<T, GitDeleter<T, Free>>;
using GitRepository = GitPtr<git_repository, git_repository_free>;
using GitRemotePtr = GitPtr<git_remote, git_remote_free>;
using GitCommit = GitPtr<git_commit, git_commit_free>;
using GitTree = GitPtr<git_tree, git_tree_free>;
using GitReference = GitPtr<git_reference, git_reference_free>;
using GitSignature = GitPtr<git_signature, git_signature_free>;

// libgit2 started once for the process, its sockets made through Optiloom's connecting and watchdog.
void InitGit();

class GitRemote {
public:
    // The remote of request.destination, for the cached clone repository (nullptr when only its branches are
    // listed). Nothing is connected yet.
    GitRemote(const PublishRequest& request, TransferWatchdog& watchdog, git_repository* repository);
    ~GitRemote();
    GitRemote(const GitRemote&) = delete;
    GitRemote& operator=(const GitRemote&) = delete;

    // The branch's commit on the server, its objects fetched into the repository (only what it lacks); nullopt
    // when the server has no such branch (an empty repository has none).
    std::optional<git_oid> fetchBranch();

    // Pushes the commit to the branch, never forced. False when the server turned the update down (someone
    // else pushed first, a hook refused it): its words in rejection().
    bool push(const git_oid& commit);
    const std::string& rejection() const { return m_rejection; }
    // What the server said on its side channel or standard error during the last operation.
    const std::string& serverWords() const { return m_serverWords; }

    // Connects for a push (the receive-pack advertisement, with the credentials) and lists the branches.
    std::vector<std::string> branchesForPush();

    bool hostKeyAdded() const { return m_hostKeyAdded; }

    // For the callbacks and the streams behind them.
    const PublishRequest& request() const { return m_request; }
    TransferWatchdog& watchdog() { return m_watchdog; }
    // An exception a callback caught (it may not cross libgit2): thrown again once libgit2 returns.
    void keep(std::exception_ptr failure);
    void noteHostKeyAdded() { m_hostKeyAdded = true; }
    // Adds to serverWords(), of which the last few hundred bytes are kept.
    void noteServerWords(std::string_view words);

private:
    git_remote_callbacks callbacks();
    void connect(git_direction direction);
    // Throws the PublishError for libgit2's failure code while doing what doing says.
    [[noreturn]] void fail(int code, std::string_view doing);
    void check(int code, std::string_view doing);
    [[noreturn]] void failForHttpStatus(int status, git_direction direction);

    static int credentials(git_credential** out, const char* url, const char* user, unsigned int allowed,
                           void* payload);
    static int certificateCheck(git_cert* certificate, int valid, const char* host, void* payload);
    static int transport(git_transport** out, git_remote* owner, void* payload);
    static int sideband(const char* text, int length, void* payload);
    static int fetchProgress(const git_indexer_progress* progress, void* payload);
    static int pushProgress(unsigned int current, unsigned int total, size_t bytes, void* payload);
    static int updateReference(const char* name, const char* status, void* payload);

    const PublishRequest& m_request;
    TransferWatchdog& m_watchdog;
    git_repository* m_repository;
    GitRemotePtr m_remote;
    std::string m_url;
    git_direction m_direction = GIT_DIRECTION_FETCH;
    int m_credentialCalls = 0;
    std::exception_ptr m_failure;
    std::string m_rejection;
    std::string m_serverWords;
    bool m_hostKeyAdded = false;
};

} // namespace optiloom
