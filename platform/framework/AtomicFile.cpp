#include "platform/framework/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/framework/FileBytes.h"

namespace {

// In the file's own folder, so that the rename is atomic, and short whatever the file's name, so that every name
// the folder can hold can be written. Unique among the process's threads by the counter and among processes by the
// id; O_EXCL settles the rest.
std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    return folder + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// The temporary files not yet committed or removed, where a signal handler can read them: a fixed table of
// lock-free pointers to the names, which their AtomicFile keeps unchanged while they are listed.
constexpr int kMaxLiveTemporaries = 64;
std::atomic<const char*> liveTemporaries[kMaxLiveTemporaries];
static_assert(std::atomic<const char*>::is_always_lock_free, "read by a signal handler");

bool track(const char* name) {
    for (auto& slot : liveTemporaries) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, name)) return true;
    }
    return false;
}

void untrack(const char* name) {
    for (auto& slot : liveTemporaries) {
        const char* listed = name;
        if (slot.compare_exchange_strong(listed, nullptr)) return;
    }
}

// Every signal whose default action ends the process; the others are ignored, stop or continue it by default, and
// SIGKILL cannot be caught. Numbers the C library keeps for itself are refused by sigaddset and sigaction alike.
bool endsTheProcessByDefault(int signal) {
    switch (signal) {
    case SIGKILL: case SIGSTOP: case SIGTSTP: case SIGTTIN: case SIGTTOU: case SIGCONT: case SIGCHLD: case SIGURG:
    case SIGWINCH:
        return false;
    default:
        return true;
    }
}

sigset_t cleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (endsTheProcessByDefault(signal)) sigaddset(&set, signal);
    }
    return set;
}

// Holds the cleanup signals back for its life, so that no temporary file exists untracked.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() {
        const sigset_t held = cleanupSignalSet();
        pthread_sigmask(SIG_BLOCK, &held, &previous);
    }
    ~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t previous;
};

// The owner and group where the process may give them (root may; others keep their own owner, and the group when
// they belong to it), then the permission bits, which a change of owner may have cleared.
bool takeOwnerAndMode(int descriptor, const struct stat& replaced) {
    // Where neither may be given, the file stays the process's own, as a new file would be.
    static_cast<void>(fchown(descriptor, replaced.st_uid, replaced.st_gid) == 0 ||
                      fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid) == 0);
    return fchmod(descriptor, replaced.st_mode & 07777) == 0;
}

// Async-signal-safe throughout: unlink, sigaction and raise only.
void removeTemporariesThenEnd(int signal) {
    for (auto& slot : liveTemporaries) {
        if (const char* name = slot.load()) unlink(name);
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    // Pending while this handler runs; it ends the process as the handler returns.
    raise(signal);
}

}  // namespace

AtomicFile::AtomicFile(std::string given) : path(std::move(given)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Create() {
    folderRefused = false;
    if (!FollowLinks(path, target)) return false;
    struct stat replaced {};
    const bool replaces = stat(target.c_str(), &replaced) == 0;
    if (replaces && S_ISDIR(replaced.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const CleanupSignalsHeld held;
    // Private until it has the replaced file's owner and mode: its contents may be.
    const mode_t mode = replaces ? 0600 : 0666;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = temporaryNameFor(target);
        descriptor = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        folderRefused = errno == EACCES || errno == EPERM || errno == EROFS;
        temporary.clear();
        return false;
    }
    if (!track(temporary.c_str())) {
        Discard();
        errno = EMFILE;
        return false;
    }
    if (replaces && !takeOwnerAndMode(descriptor, replaced)) {
        Discard();
        return false;
    }
    return true;
}

std::string AtomicFile::Folder() const {
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

bool AtomicFile::Write(const void* data, std::size_t size) { return WriteAllBytes(descriptor, data, size); }

bool AtomicFile::Finish() {
    if (descriptor < 0) {
        if (!temporary.empty()) return true;  // finished before
        errno = EBADF;
        return false;
    }
    int error = fsync(descriptor) != 0 ? errno : 0;
    if (close(descriptor) != 0 && error == 0) error = errno;
    descriptor = -1;
    if (error == 0) return true;
    Discard();
    errno = error;
    return false;
}

bool AtomicFile::Commit() {
    if (!Finish()) return false;
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    untrack(temporary.c_str());
    temporary.clear();
    return true;
}

void AtomicFile::Discard() {
    const int error = errno;
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
    if (!temporary.empty()) {
        // Removed before it leaves the table: a signal in between removes it again, harmlessly.
        unlink(temporary.c_str());
        untrack(temporary.c_str());
        temporary.clear();
    }
    errno = error;
}

bool FollowLinks(const std::string& path, std::string& target) {
    constexpr int kMostLinks = 40;  // as the system follows in one path
    target = path;
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0) return errno == ENOENT;  // a file yet to be made
        if (!S_ISLNK(status.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        // A relative link is read from the folder that holds it.
        target = next[0] == '/' ? next : target.substr(0, target.find_last_of('/') + 1) + next;
    }
    errno = ELOOP;
    return false;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
    AtomicFile file(path);
    return file.Create() && file.Write(data, size) && file.Commit();
}

void RemoveTemporaryFilesOnSignals() {
    const sigset_t cleanupSignals = cleanupSignalSet();
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction previous {};
        if (sigismember(&cleanupSignals, signal) != 1 || sigaction(signal, nullptr, &previous) != 0 ||
            previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = removeTemporariesThenEnd;
        // One cleanup at a time, whichever of the signals comes.
        action.sa_mask = cleanupSignals;
        sigaction(signal, &action, nullptr);
    }
}
