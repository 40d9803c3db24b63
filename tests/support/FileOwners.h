#pragma once

#include <sys/types.h>
#include <unistd.h>

// Owners and groups a test may give its files: the ones asked for where it runs as root, else its own, which is all
// an ordinary user may give.
inline uid_t GivableOwner(uid_t asRoot) { return geteuid() == 0 ? asRoot : geteuid(); }
inline gid_t GivableGroup(gid_t asRoot) { return geteuid() == 0 ? asRoot : getegid(); }
