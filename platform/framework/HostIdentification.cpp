/*
 * Maps a host name to a known host by lower-casing it and testing each key word as a substring, in
 * table order.
 */
#include "platform/framework/HostIdentification.h"

#include <algorithm>
#include <cctype>

EHost LookUpHost(const std::string& hostName)
{
    struct KnownHost {
        const char* keyWord;
        EHost host;
    };
    static constexpr KnownHost kKnownHosts[] = {
        {"logic", kHostLogic},       {"pro tools", kHostProTools}, {"cubase", kHostCubase},
        {"reaper", kHostReaper},     {"live", kHostAbletonLive},   {"studio one", kHostStudioOne},
        {"bitwig", kHostBitwig},
    };
    std::string lower = hostName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The first key word found wins, so "Ableton Live" gives kHostAbletonLive, and a name
    // containing none, an empty one included, gives kHostUnknown.
    for (const KnownHost& known : kKnownHosts) {
        if (lower.find(known.keyWord) != std::string::npos) {
            return known.host;
        }
    }
    return kHostUnknown;
}
