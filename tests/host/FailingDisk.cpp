// Preloaded into a program under test (LD_PRELOAD), makes the disk fail where a test cannot make a real one fail
// on cue: with VARDEK_FAILING_FSYNC set every fsync fails, and a rename onto the path in VARDEK_FAILING_RENAME_ONTO
// fails, each with "Input/output error", as a failing disk or a lost network file system reports it.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int fsync(int descriptor)
{
    if (std::getenv("VARDEK_FAILING_FSYNC") != nullptr) {
        errno = EIO;
        return -1;
    }
    const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return next(descriptor);
}

extern "C" int rename(const char* from, const char* onto)
{
    const char* failing = std::getenv("VARDEK_FAILING_RENAME_ONTO");
    if (failing != nullptr && std::strcmp(failing, onto) == 0) {
        errno = EIO;
        return -1;
    }
    const auto next = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    return next(from, onto);
}
