#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/AutoSetCompressor.h"
#include "engine/CompressorCore.h"
#include "platform/framework/HostSession.h"
#include "plugin/VardekTolvanic.h"

// Reaches the plug-in's private state for the tests.
struct VardekTolvanicProbe {
    static VardekTolvanic& Of(HostSession& session) { return static_cast<VardekTolvanic&>(session.Plugin()); }
    static int NumChannels(VardekTolvanic& p) { return p.numChannels.load(); }
    static int CachedBlockSize(VardekTolvanic& p) { return p.cachedBlockSize.load(); }
    static double CachedSampleRate(VardekTolvanic& p) { return p.cachedSampleRate.load(); }
    static double InputGain(VardekTolvanic& p) { return p.inputGain.load(); }
    static double OutputGain(VardekTolvanic& p) { return p.outputGain.load(); }
    static bool ConvergenceReported(VardekTolvanic& p) { return p.convergenceReported.load(); }
    static void SetEditorOpen(VardekTolvanic& p, bool open) { p.editorOpen.store(open); }
    static AutoSetCompressor& Model(VardekTolvanic& p, int character)
    {
        AutoSetCompressor* models[] = {p.smoothModel.get(), p.tightModel.get(), p.fatModel.get()};
        return *models[character];
    }
    static CompressorCore& Compressor(VardekTolvanic& p) { return *p.compressor; }
    static std::mutex& ModelLock(VardekTolvanic& p) { return p.modelLock; }
    // The compressor as the next block will find it: settings made off the audio thread applied.
    static CompressorCore& SettledCompressor(VardekTolvanic& p)
    {
        std::lock_guard<std::mutex> lock(p.modelLock);
        p.pendingCompressorCalls.ApplyTo(*p.compressor);
        return *p.compressor;
    }
};

// Stereo or mono buffers a host would hand over: separate inputs and outputs.
struct AudioBuffers {
    AudioBuffers(int nChannels, int nFrames, double fill = 0.0)
        : in(nChannels, std::vector<double>(nFrames, fill)), out(nChannels, std::vector<double>(nFrames, 0.0))
    {
        for (int c = 0; c < nChannels; ++c) {
            inPtr.push_back(in[c].data());
            outPtr.push_back(out[c].data());
        }
    }
    double** Inputs() { return inPtr.data(); }
    double** Outputs() { return outPtr.data(); }

    std::vector<std::vector<double>> in, out;
    std::vector<double*> inPtr, outPtr;
};

// A session with the plug-in connected, formatted, every parameter applied and processing started.
inline std::unique_ptr<HostSession> StartedSession(double rate = 48000.0, int blockSize = 512, int nChannels = 2,
                                                   const std::string& hostName = "")
{
    auto session = HostSession::Create();
    if (!hostName.empty()) {
        session->SetHostName(hostName);
    }
    session->ConnectChannels(nChannels, nChannels);
    session->SetFormat(rate, blockSize);
    session->ApplyAllParameters();
    session->StartProcessing();
    return session;
}

// Noise bursts over a slow level sway: enough dynamics for the models to learn from.
inline void FillProgramme(AudioBuffers& buffers, int64_t startFrame, double rate, uint32_t seed)
{
    std::mt19937 random(seed + static_cast<uint32_t>(startFrame));
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (size_t i = 0; i < buffers.in[0].size(); ++i) {
        const double t = static_cast<double>(startFrame + static_cast<int64_t>(i)) / rate;
        const double burst = std::fmod(t, 0.25) < 0.05 ? 0.9 : 0.15;
        const double sample = burst * noise(random);
        for (auto& channel : buffers.in) {
            channel[i] = sample;
        }
    }
}

// Runs programme material through the session for the given number of seconds.
inline void RunProgramme(HostSession& session, double seconds, int blockSize, double rate, int nChannels = 2,
                         uint32_t seed = 7)
{
    AudioBuffers buffers(nChannels, blockSize);
    const auto blocks = static_cast<int64_t>(seconds * rate / blockSize);
    for (int64_t b = 0; b < blocks; ++b) {
        FillProgramme(buffers, b * blockSize, rate, seed);
        session.ProcessBlock(buffers.Inputs(), buffers.Outputs(), blockSize);
    }
}

// Both output channels of programme material, block after block from its start.
inline std::vector<double> ProgrammeOutput(HostSession& session, double seconds, double rate, int blockSize,
                                           uint32_t seed = 7)
{
    AudioBuffers buffers(2, blockSize);
    std::vector<double> rendered;
    const auto blocks = static_cast<int64_t>(seconds * rate / blockSize);
    for (int64_t b = 0; b < blocks; ++b) {
        FillProgramme(buffers, b * blockSize, rate, seed);
        session.ProcessBlock(buffers.Inputs(), buffers.Outputs(), blockSize);
        for (const auto& channel : buffers.out) {
            rendered.insert(rendered.end(), channel.begin(), channel.end());
        }
    }
    return rendered;
}

// A parameter's rule run on the audio thread with the real value given, whether or not the parameter held it
// already, as block processing re-applies the type and amount. (A host's or the page's set of the value a
// parameter holds runs no rule at all.)
inline void ApplyRuleOnAudioThread(HostSession& session, int idx, double value)
{
    IPlugProcessor::AudioCallbackScope audioWork;
    session.Plugin().GetParam(idx)->Set(value);
    session.Plugin().OnParameterChanged(idx, kParamSourceUnknown, 0);
}

// The models as converged ones, without the minutes of audio it takes to get there.
inline void ForceAllConverged(VardekTolvanic& plugin)
{
    for (int character = 0; character < kNumCharacters; ++character) {
        VardekTolvanicProbe::Model(plugin, character).forceConvergence();
    }
}

// Every setting of the compressor that shapes its sound: the ones it reports, and its answer, from a cleared
// state, to a loud burst and the quiet tone after it, which brings in attack, release, second release, threshold,
// ratio and knee. Replaces the compressor's running state.
struct CompressorSettings {
    double release = 0.0;
    double secondRelease = 0.0;
    bool dualRelease = false;
    bool feedbackDetection = false;
    int detectorMode = 0;
    int rmsWindowSamples = 0;
    std::vector<double> response;

    explicit CompressorSettings(CompressorCore& compressor)
        : release(compressor.getRelease()),
          secondRelease(compressor.getSecondReleaseTime()),
          dualRelease(compressor.getDualRelease()),
          feedbackDetection(compressor.getFeedbackDetection()),
          detectorMode(compressor.getDetectorMode()),
          rmsWindowSamples(compressor.getRmsWindowSamples())
    {
        // Feedback detection keys on the last block's output: silence first, so that the key is silence too.
        AudioBuffers signal(2, 16384);
        compressor.process(signal.Inputs(), 16384);
        compressor.reset();
        for (int i = 0; i < 16384; ++i) {
            const double tone = (i < 4096 ? 0.9 : 0.1) * std::sin(0.05 * i);
            signal.in[0][static_cast<size_t>(i)] = tone;
            signal.in[1][static_cast<size_t>(i)] = tone;
        }
        compressor.process(signal.Inputs(), 16384);
        response = signal.in[0];
    }
    bool operator==(const CompressorSettings& other) const
    {
        return release == other.release && secondRelease == other.secondRelease &&
               dualRelease == other.dualRelease && feedbackDetection == other.feedbackDetection &&
               detectorMode == other.detectorMode && rmsWindowSamples == other.rmsWindowSamples &&
               response == other.response;
    }
};

inline std::ostream& operator<<(std::ostream& out, const CompressorSettings& settings)
{
    return out << "release " << settings.release << ", second release " << settings.secondRelease << ", dual "
               << settings.dualRelease << ", feedback " << settings.feedbackDetection << ", detector "
               << settings.detectorMode << ", RMS window " << settings.rmsWindowSamples;
}

inline std::string ChunkText(const IByteChunk& chunk, int startPos = 0)
{
    int32_t length = 0;
    chunk.GetInt32(length, startPos);
    return std::string(reinterpret_cast<const char*>(chunk.GetData() + startPos + 4), static_cast<size_t>(length));
}

inline IByteChunk ChunkOfText(const std::string& text)
{
    IByteChunk chunk;
    chunk.PutInt32(static_cast<int32_t>(text.size()));
    chunk.PutBytes(text.data(), static_cast<int>(text.size()));
    return chunk;
}

inline constexpr const char* kFreshStateText =
    R"({"params":[{"name":"Input Gain","value":0.0},{"name":"Ouput Gain","value":0.0},)"
    R"({"name":"Compression Type","value":0.0},{"name":"Compresison Amount","value":50.0},)"
    R"({"name":"Distortion","value":0.0},{"name":"Link I/O","value":1.0},{"name":"Bypass","value":0.0}],)"
    R"("version":"1.0.2"})";
