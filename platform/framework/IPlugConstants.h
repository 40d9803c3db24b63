#pragma once

// Where a parameter change comes from. The plug-in tells recall apart (Link I/O stays still on a restore) and
// marks its own re-application from the audio thread as unknown.
enum EParamSource {
    kParamSourceReset = 0,
    kParamSourceHost = 1,
    kParamSourceRecall = 2,
    kParamSourceEditor = 3,
    kParamSourceUnknown = 6,
};

// Hosts the framework recognises by name; the plug-in only asks whether it runs in Logic.
enum EHost {
    kHostUnknown = 0,
    kHostLogic,
    kHostProTools,
    kHostCubase,
    kHostReaper,
    kHostAbletonLive,
    kHostStudioOne,
    kHostBitwig,
};

// The largest channel count any channel configuration of a plug-in may ask for.
constexpr int kMaxChannelsPerDirection = 2;
