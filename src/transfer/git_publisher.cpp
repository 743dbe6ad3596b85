// Publishing to a git repository: the branch fetched into a cached bare clone, the set of files committed on its
// tip as one commit, pushed without force; a push turned down because someone else pushed first is made once more
// on the new tip.
#include "connect.h"
#include "git_remote.h"
#include "publisher.h"

#include "publish/known_hosts.h"
#include "publish_lock.h"
#include "utils/file_io.h"
#include "utils/percent_coding.h"

#include <numeric>

namespace optiloom {

namespace {

// One file to publish: remoteName is its path under the destination folder, and bytes is its whole
// content held in memory.
struct GitEntry {
    std::string remoteName;
    std::string bytes;
};

// libgit2's message for the last failure on this thread, or a fixed text when it left none.
std::string libgit2Reason() {
    const git_error* last = git_error_last();
    return last != nullptr && last->message != nullptr ? last->message : "no reason given";
}

// One cached clone per repository and login, in a folder named after them so it can be found and removed.
std::filesystem::path cacheFolderOf(const PublishRequest& request) {
    const PublishDestination& destination = request.destination;
    const std::filesystem::path root =
        request.gitCacheFolder.empty() ? DefaultGitCacheFolder() : request.gitCacheFolder;
    // Only letters, digits, '-', '_' and '.' pass the predicate unchanged; every other character
    // of the login goes through PercentEncode.
    const std::string user = PercentEncode(destination.user, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
    const std::string server = user + "@" + destination.host + ":" + std::to_string(destination.port);
    // The repository's path was checked: absolute, without "." or ".." parts.
    const std::string repository = destination.repository.substr(1);
    switch (destination.protocol) {
    // A local repository has no server or login, so its clone is keyed by path alone.
    case PublishProtocol::GitFile:
        return root / "file" / repository;
    case PublishProtocol::GitSsh:
        return root / "ssh" / server / repository;
    default:
        return root / "https" / server / repository;
    }
}

// The cached bare clone, made when missing or unreadable. A publish that was killed may have left git's lock files:
// the caller holds the lock for the repository, so nobody else is writing there.
GitRepository openCache(const std::filesystem::path& folder) {
    std::error_code error;
    // Only the parent is created here; the clone folder itself is made by git_repository_init
    // below.
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) {
        throw FileError("Cannot create the folder", folder.parent_path(), error.message());
    }
    git_repository* repository = nullptr;
    if (IsExistingFolder(folder)) {
        // Every regular file ending in .lock, at any depth, is removed. Errors while walking or
        // removing are ignored, and an iteration error ends the walk early.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (entry.path().extension() == ".lock" && entry.is_regular_file(error)) {
                std::filesystem::remove(entry.path(), error);
            }
        }
        // A folder that does not open as a bare repository is deleted whole and made again empty,
        // so the next fetch fills it from scratch.
        if (git_repository_open_bare(&repository, folder.c_str()) == 0) {
            return GitRepository(repository);
        }
        std::filesystem::remove_all(folder, error);
    }
    // The third argument, 1, makes the repository bare: it has objects and refs but no working
    // tree.
    if (git_repository_init(&repository, folder.c_str(), 1) < 0) {
        throw FileError("Cannot make the cached copy of the repository", folder, libgit2Reason());
    }
    return GitRepository(repository);
}

// Failures in the local clone are reported as PublishFailure::Server, with libgit2's reason
// appended.
[[noreturn]] void failLocally(std::string_view doing) {
    throw PublishError(PublishFailure::Server, "Cannot " + std::string(doing) + ": " + libgit2Reason());
}

// libgit2 signals failure with a negative code; zero and positive codes pass.
void checkLocally(int code, std::string_view doing) {
    if (code < 0) {
        failLocally(doing);
    }
}

GitTree treeOfCommit(git_repository* repository, const git_oid& id) {
    git_commit* commit = nullptr;
    // The commit is freed when owned leaves scope. The tree is a separate object returned by
    // git_commit_tree, so it stays valid after that.
    checkLocally(git_commit_lookup(&commit, repository, &id), "read the branch's last commit");
    const GitCommit owned(commit);
    git_tree* tree = nullptr;
    checkLocally(git_commit_tree(&tree, commit), "read the branch's files");
    return GitTree(tree);
}

GitTree emptyTree(git_repository* repository) {
    git_treebuilder* builder = nullptr;
    // A builder with no source tree writes the empty tree, which is the base for a branch that
    // does not exist yet.
    checkLocally(git_treebuilder_new(&builder, repository, nullptr), "start a new branch");
    git_oid id;
    // The builder is freed before the result is checked, so it is freed even when writing fails.
    const int written = git_treebuilder_write(&id, builder);
    git_treebuilder_free(builder);
    checkLocally(written, "start a new branch");
    git_tree* tree = nullptr;
    checkLocally(git_tree_lookup(&tree, repository, &id), "start a new branch");
    return GitTree(tree);
}

// The base tree with each entry added or replaced in folder; everything else stays as it is.
git_oid updatedTree(git_repository* repository, const git_tree* base, const std::string& folder,
                    const std::vector<GitEntry>& entries) {
    std::vector<std::string> paths;
    std::vector<git_tree_update> updates;
    paths.reserve(entries.size());
    for (const GitEntry& entry : entries) {
        // Each file is first stored as a blob in the clone. The update then names it by id with
        // the plain-file mode, replacing whatever already sits at that path.
        git_tree_update update{};
        checkLocally(git_blob_create_from_buffer(&update.id, repository, entry.bytes.data(), entry.bytes.size()),
                     "store " + InQuotes(entry.remoteName) + " in the cached copy");
        update.action = GIT_TREE_UPDATE_UPSERT;
        update.filemode = GIT_FILEMODE_BLOB;
        // destination.folder is joined to the name as it is, with no separator added.
        paths.push_back(folder + entry.remoteName);
        updates.push_back(update);
    }
    // The path pointers are set only after paths has stopped growing. A short std::string keeps
    // its characters inside the object itself, so if the vector's storage moved, earlier pointers
    // would dangle.
    for (size_t i = 0; i < updates.size(); ++i) {
        updates[i].path = paths[i].c_str();
    }
    git_oid id;
    // Paths not named in updates keep their entries from base. The const_cast is needed because
    // git_tree_create_updated takes a non-const tree pointer.
    if (git_tree_create_updated(&id, repository, const_cast<git_tree*>(base), updates.size(), updates.data()) < 0) {
        throw PublishError(PublishFailure::Server,
                           "Cannot place the files in the branch (a file of the branch may stand where a folder of "
                           "the same name is needed, or the other way round): " +
                               libgit2Reason());
    }
    return id;
}

git_oid commitOf(git_repository* repository, const git_oid& tree, const std::optional<git_oid>& parent,
                 const std::vector<GitEntry>& entries) {
    git_signature* raw = nullptr;
    // The user's own git name and address when git knows them.
    if (git_signature_default(&raw, repository) < 0) {
        checkLocally(git_signature_now(&raw, "Optiloom", "optiloom@localhost"), "sign the commit");
    }
    const GitSignature signature(raw);
    git_tree* treeObject = nullptr;
    checkLocally(git_tree_lookup(&treeObject, repository, &tree), "read the new files");
    const GitTree ownedTree(treeObject);
    git_commit* parentCommit = nullptr;
    if (parent) {
        // Without a tip no parent is looked up, so the commit becomes the root of a new branch.
        checkLocally(git_commit_lookup(&parentCommit, repository, &*parent), "read the branch's last commit");
    }
    const GitCommit ownedParent(parentCommit);
    // This relies on entries not being empty (checkedEntries ensures it), because front() and
    // begin() + 1 need it. Example: style.css then index.html give the list "style.css,
    // index.html" and the subject "Publish index.html".
    const std::string names =
        std::accumulate(entries.begin() + 1, entries.end(), entries.front().remoteName,
                        [](const std::string& list, const GitEntry& entry) { return list + ", " + entry.remoteName; });
    // The page is the set's last file.
    const std::string message =
        "Publish " + entries.back().remoteName + "\n\nPublished with Optiloom: " + names + ".\n";
    // With no parent the array holds a null pointer, but the count passed is 0, so none of it is
    // read.
    const git_commit* parents[] = {parentCommit};
    git_oid id;
    // update_ref is null, so the commit only lands in the object store and no ref of the clone
    // moves; the push is what carries it to the branch.
    checkLocally(git_commit_create(&id, repository, nullptr, signature.get(), signature.get(), nullptr, message.c_str(),
                                   treeObject, parent ? 1 : 0, parents),
                 "make the commit");
    return id;
}

bool sameTip(const std::optional<git_oid>& a, const std::optional<git_oid>& b) {
    // Two absent tips count as the same, one absent and one present differ, and two present tips
    // are compared by id.
    return a.has_value() == b.has_value() && (!a || git_oid_equal(&*a, &*b) != 0);
}

std::string hexOf(const git_oid& id) {
    // The buffer holds GIT_OID_HEXSZ characters plus the terminating NUL, which git_oid_tostr
    // writes.
    char text[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(text, sizeof text, &id);
    return text;
}

// What the server said when it turned the push down, kept before the branch is fetched again.
struct Refusal {
    std::string status;
    std::string words;
};

// This always throws. movedAgain selects the message: the branch moved again between the retry's
// fetch and its push, or the push was refused on an unmoved tip, which is put down to branch
// protection and quotes the server.
[[noreturn]] void refused(const PublishRequest& request, const Refusal& refusal, bool movedAgain) {
    const PublishDestination& destination = request.destination;
    const std::string branch = InQuotes(destination.branch);
    const std::string repository = InQuotes(destination.repository);
    if (movedAgain) {
        throw PublishError(PublishFailure::Server,
                           "Someone else pushed to the branch " + branch + " of " + repository +
                               " twice while Optiloom was publishing. Nothing was forced: the branch is as they "
                               "left it. Publish again in a moment");
    }
    // The server's words are added only when some were kept.
    const std::string said =
        refusal.words.empty() ? std::string() : " The server said: " + ServerWords(refusal.words) + ".";
    throw PublishError(PublishFailure::Server,
                       "The server refused the update of the branch " + branch + " of " + repository + " (" +
                           refusal.status + ")." + said +
                           " The branch may be protected: let this login push to it (GitHub and Codeberg: the "
                           "repository's Settings, Branches; GitLab: Settings, Repository, Protected branches), or "
                           "publish to another branch");
}

PublishResult publishEntries(const PublishRequest& request, const std::vector<GitEntry>& entries) {
    const PublishDestination& destination = request.destination;
    if (destination.branch.empty()) {
        throw PublishError(PublishFailure::BadAddress, "Name the branch to publish to, such as gh-pages");
    }
    // The lock is the repository's (its address names no branch): one cached clone serves every branch.
    const PublishLock lock(destination, "", request.lockFolder.empty() ? PublishLockFolder() : request.lockFolder);
    InitGit();
    // One watchdog spans the whole publish, covering every fetch, push and retry.
    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    // The clone is opened before GitRemote is made, because GitRemote takes its handle for the
    // anonymous remote; both run under the repository lock taken above.
    const GitRepository cache = openCache(cacheFolderOf(request));
    GitRemote remote(request, watchdog, cache.get());

    PublishResult result;
    // bytes counts every file's size, even when the branch already holds the files and nothing is
    // pushed.
    for (const GitEntry& entry : entries) {
        result.bytes += entry.bytes.size();
    }
    // An empty tip means the branch is not on the server; the first push then creates it.
    std::optional<git_oid> tip = remote.fetchBranch();
    for (int attempt = 0;; ++attempt) {
        if (request.cancelRequested && request.cancelRequested()) {
            ThrowCancelled();
        }
        // The files are laid over the branch's current tree, or over the empty tree for a new
        // branch. This is redone on every attempt, so a retry keeps whatever the other push added.
        const GitTree base = tip ? treeOfCommit(cache.get(), *tip) : emptyTree(cache.get());
        const git_oid tree = updatedTree(cache.get(), base.get(), destination.folder, entries);
        // This is read after at least one fetch has connected to the server.
        result.hostKeyAdded = remote.hostKeyAdded();
        // If the new tree's id equals the tip's tree id, the branch already holds these exact
        // files: no commit is made and result.commit stays empty. A new branch always gets a
        // commit.
        if (tip && git_oid_equal(&tree, git_tree_id(base.get())) != 0) {
            return result;
        }
        const git_oid commit = commitOf(cache.get(), tree, tip, entries);
        if (remote.push(commit)) {
            result.commit = hexOf(commit);
            return result;
        }
        // The refusal is copied first because the connect inside fetchBranch clears the server
        // words.
        const Refusal refusal{remote.rejection(), remote.serverWords()};
        const std::optional<git_oid> now = remote.fetchBranch();
        // Retried once, and only when the branch really moved: a refusal of the same tip is the server's rule.
        if (sameTip(now, tip) || attempt == 1) {
            // Trace: attempt 0 is refused and the fetch shows a new tip, so tip takes it and
            // attempt 1 rebuilds on top of it. If attempt 1 is refused too, a moved tip gives the
            // pushed-twice message and an unmoved tip gives the protection message.
            refused(request, refusal, !sameTip(now, tip));
        }
        tip = now;
    }
}

// Takes the entries by value and returns them with each remoteName replaced by what
// CheckRemoteName returns. An empty set throws before any name is checked.
std::vector<GitEntry> checkedEntries(std::vector<GitEntry> entries) {
    if (entries.empty()) {
        throw PublishError(PublishFailure::BadAddress, "There is nothing to publish");
    }
    for (GitEntry& entry : entries) {
        entry.remoteName = CheckRemoteName(entry.remoteName);
    }
    return entries;
}

} // namespace

// Every file's content is read into memory before any name is checked or the repository is locked.
PublishResult PublishGit(const PublishRequest& request, const std::vector<PublishFile>& files) {
    std::vector<GitEntry> entries;
    for (const PublishFile& file : files) {
        entries.push_back({file.remoteName, PublishFileBytes(file)});
    }
    return publishEntries(request, checkedEntries(std::move(entries)));
}

// This needs no clone and takes no lock: the remote is detached and only the refs the server
// advertises are read.
std::vector<std::string> ListGitBranches(const PublishRequest& request) {
    InitGit();
    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    GitRemote remote(request, watchdog, nullptr);
    return remote.branchesForPush();
}

} // namespace optiloom
