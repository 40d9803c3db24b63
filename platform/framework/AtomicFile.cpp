#include "platform/framework/AtomicFile.h"

#include <fcntl.h>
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

constexpr int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

sigset_t cleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) sigaddset(&set, signal);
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

AtomicFile::AtomicFile(std::string target) : path(std::move(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Create() {
    struct stat target {};
    if (lstat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const CleanupSignalsHeld held;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = temporaryNameFor(path);
        descriptor = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        temporary.clear();
        return false;
    }
    if (!track(temporary.c_str())) {
        Discard();
        errno = EMFILE;
        return false;
    }
    return true;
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
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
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

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
    AtomicFile file(path);
    return file.Create() && file.Write(data, size) && file.Commit();
}

void RemoveTemporaryFilesOnSignals() {
    for (const int signal : kCleanupSignals) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeTemporariesThenEnd;
        // One cleanup at a time, whichever of the signals comes.
        action.sa_mask = cleanupSignalSet();
        sigaction(signal, &action, nullptr);
    }
}
