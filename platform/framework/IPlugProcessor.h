#pragma once

#include <atomic>
#include <string>
#include <vector>

// The audio side of a plug-in: its channel configurations, what the host has connected, the processing format,
// latency and tail, and the two audio callbacks.
class IPlugProcessor {
public:
    struct ChannelIOConfig {
        int nIn = 0;
        int nOut = 0;
    };

    // channelIOStr lists configurations as "in-out" pairs separated by blanks, e.g. "1-1 2-2".
    IPlugProcessor(const std::string& channelIOStr, int latency);
    virtual ~IPlugProcessor() = default;

    static std::vector<ChannelIOConfig> ParseChannelIOStr(const std::string& channelIOStr);
    const std::vector<ChannelIOConfig>& GetChannelIOConfigs() const { return mChannelIO; }
    bool IsChannelIOSupported(int nIn, int nOut) const;

    // Host side: what is connected and the format it will process in.
    void SetChannelConnections(int nIn, int nOut);
    void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate); }
    void SetBlockSize(int blockSize) { mBlockSize.store(blockSize); }

    int NInChansConnected() const { return mInputsConnected.load(); }
    int NOutChansConnected() const { return mOutputsConnected.load(); }
    double GetSampleRate() const { return mSampleRate.load(); }
    int GetBlockSize() const { return mBlockSize.load(); }

    void SetLatency(int samples) { mLatency.store(samples); }
    int GetLatency() const { return mLatency.load(); }
    void SetTailSize(int samples) { mTailSize.store(samples); }
    int GetTailSize() const { return mTailSize.load(); }

    // The block callback, on the host's audio thread: nFrames samples of each connected channel.
    virtual void ProcessAudioBlock(double** inputs, double** outputs, int nFrames) = 0;
    // The host (re)starts processing or changes its format.
    virtual void OnAudioReset() {}

    // True on a thread while the host runs audio work on it (blocks and the parameter changes it delivers with
    // them). Work found there must not wait for other threads.
    static bool IsInAudioCallback();

    // Marks the enclosing scope as audio work of the current thread.
    class AudioCallbackScope {
    public:
        AudioCallbackScope();
        ~AudioCallbackScope();
        AudioCallbackScope(const AudioCallbackScope&) = delete;
        AudioCallbackScope& operator=(const AudioCallbackScope&) = delete;

    private:
        bool mWasInAudioCallback;
    };

private:
    std::vector<ChannelIOConfig> mChannelIO;
    std::atomic<int> mInputsConnected{0};
    std::atomic<int> mOutputsConnected{0};
    std::atomic<double> mSampleRate{44100.0};
    std::atomic<int> mBlockSize{512};
    std::atomic<int> mLatency{0};
    std::atomic<int> mTailSize{0};
};
