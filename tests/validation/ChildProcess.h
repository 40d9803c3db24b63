#pragma once

#include <sys/mount.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <functional>
#include <string>

// Runs work in a forked child, so what it does to the process (resource limits, its own view of the mounted file
// systems) ends with it. The child reports through a pipe: an empty text is a pass, anything else the failures.
struct ChildOutcome {
    enum Kind { kPassed, kFailed, kUnavailable, kCrashed } kind;
    std::string text;
};

// Exits the child with this code when the isolation it needs is not allowed here.
constexpr int kChildUnavailable = 77;

// Gives the child a private copy of the mount table, so it may mount without touching anyone else's view.
inline bool EnterPrivateMounts()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

inline ChildOutcome RunInChild(const std::function<std::string()>& work)
{
    int channel[2];
    if (pipe(channel) != 0) {
        return {ChildOutcome::kCrashed, "no pipe"};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string failures = work();
        ssize_t ignored = write(channel[1], failures.data(), failures.size());
        (void)ignored;
        close(channel[1]);
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return {ChildOutcome::kCrashed, text};
    }
    if (WEXITSTATUS(status) == kChildUnavailable) {
        return {ChildOutcome::kUnavailable, text};
    }
    return {text.empty() ? ChildOutcome::kPassed : ChildOutcome::kFailed, text};
}
