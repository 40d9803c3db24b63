#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

// vardek-render run as a program of its own, for what only a whole process shows: how it ends (an exit status or a
// signal) and what a limit on the size of the files it writes does to it.
struct RendererLaunch {
    std::vector<std::string> args;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool outputClosed = false;     // standard output a pipe whose reader has gone
    bool outputDiscarded = false;  // standard output /dev/null, so that what is printed is standard error alone
    std::vector<int> closedDescriptors{};  // of 0, 1 and 2: closed, as `<&- >&-` leaves them
    bool hangUpIgnored = false;          // as nohup starts it
    // Permission bits hold for it as for any user: root loses the powers that pass them, whatever the folder the
    // program lies in.
    bool permissionsApply = false;
    std::vector<std::pair<std::string, std::string>> environment{};  // set on top of the test's
};

struct RendererEnd {
    int status = 0;       // as waitpid gives it
    std::string printed;  // standard error, and standard output unless it was closed or discarded
};

// Starts the program with the signal dispositions and mask a shell gives a foreground command, whatever the test
// runner's are, and no core file. Its printed text can be read from printedFd.
inline pid_t StartRenderer(const RendererLaunch& launch, int& printedFd)
{
    std::vector<char*> argv{const_cast<char*>(VARDEK_RENDER_PROGRAM)};
    for (const std::string& arg : launch.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    int printed[2], closedOutput[2];
    if (pipe2(printed, O_CLOEXEC) != 0 || pipe2(closedOutput, O_CLOEXEC) != 0) {
        return -1;
    }
    close(closedOutput[0]);
    const pid_t child = fork();
    if (child == 0) {
        for (int number = 1; number < NSIG; ++number) {
            signal(number, number == SIGHUP && launch.hangUpIgnored ? SIG_IGN : SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit}, noCore{0, 0};
        if ((launch.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) ||
            setrlimit(RLIMIT_CORE, &noCore) != 0 ||
            dup2(launch.outputClosed      ? closedOutput[1]
                 : launch.outputDiscarded ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                          : printed[1],
                 STDOUT_FILENO) < 0 ||
            dup2(printed[1], STDERR_FILENO) < 0) {
            _exit(126);
        }
        if (launch.permissionsApply && geteuid() == 0) {
            for (const int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                if (prctl(PR_CAPBSET_DROP, power, 0, 0, 0) != 0) {
                    _exit(126);
                }
            }
        }
        for (const auto& [name, value] : launch.environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        for (const int descriptor : launch.closedDescriptors) {
            close(descriptor);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(printed[1]);
    close(closedOutput[1]);
    printedFd = printed[0];
    return child;
}

// Reads what it prints until it ends, then reaps it.
inline RendererEnd FinishRenderer(pid_t child, int printedFd)
{
    RendererEnd end;
    char buffer[4096];
    for (ssize_t n; (n = read(printedFd, buffer, sizeof buffer)) > 0;) {
        end.printed.append(buffer, static_cast<size_t>(n));
    }
    close(printedFd);
    waitpid(child, &end.status, 0);
    return end;
}

inline RendererEnd RunRenderer(const RendererLaunch& launch)
{
    int printedFd = -1;
    const pid_t child = StartRenderer(launch, printedFd);
    return child < 0 ? RendererEnd{-1, "not started"} : FinishRenderer(child, printedFd);
}
