#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/EditorPreferences.h"
#include "engine/AutoSetCompressor.h"
#include "platform/framework/PluginFlavourBase.h"
#include "plugin/CompressorCallQueue.h"
#include "plugin/Parameters.h"
#include "plugin/StateRefusal.h"
#include "plugin/TripleBuffer.h"

class CompressorCore;

// The plug-in: one object per instance, owning the compressor and the three learning models (Smooth, Tight,
// Fat). Threads: the host's audio thread runs ProcessAudioBlock; the main thread runs the editor, page messages
// and state save/restore. Values crossing between them are atomic. Model work and compressor settings that
// arrive off the audio thread go through modelLock, which the audio thread only ever try-locks (see
// ProcessAudioBlock). The state writer takes no part in that lock: it reads what the last holder published.
class VardekTolvanic final : public PluginFlavourBase {
public:
    explicit VardekTolvanic(const InstanceInfo& info);
    ~VardekTolvanic() override;

    // Framework callbacks.
    void OnEditorOpened() override;
    void OnEditorClosed() override;
    void OnParameterChanged(int paramIdx, EParamSource source, int sampleOffset) override;
    void OnEditorParamChange(int paramIdx, EParamSource source) override;
    bool OnMessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data) override;
    bool WriteStateChunk(IByteChunk& chunk) override;
    int ReadStateChunk(const IByteChunk& chunk, int startPos) override;
#if VARDEK_FLAVOUR_WINDOWS
    IPlugAAXView_Interface* GetViewInterface() override;
#endif
    void OnIdleTick() override;
    void ProcessAudioBlock(double** inputs, double** outputs, int nFrames) override;
    void OnAudioReset() override;

    // Editor side.
    EditorPreferences LoadPreferences();
    void SavePreferences(const EditorPreferences& preferences);
    void ScanUserPresets();
    void SendAutoSetReadiness();
    // The editor-initialisation function: decodes the embedded page and loads it into the web view.
    void LoadEmbeddedPage();

    // Sends all three models back to the start of learning, apart from the audio thread's work on them; the
    // convergence report is written again once they have converged anew.
    void ResetLearning();

    // A model's own diagnostic report. Producing it changes the model (it runs a convergence test), so it takes
    // its turn with the audio thread's work.
    std::string GetAnalysisReport(ECharacter character);

    // Why the last state read was refused (None when it was not), for a host that tells its user.
    StateRefusal LastStateRefusal() const { return lastStateRefusal; }

    // Read-only views for hosts' summaries and the editor.
    const AutoSetCompressor& GetModel(ECharacter character) const;
    const CompressorCore& GetCompressor() const { return *compressor; }
    double GetInputPeak(int channel) const { return inputPeak[channel & 1].load(); }
    double GetOutputPeak(int channel) const { return outputPeak[channel & 1].load(); }

private:
    friend struct VardekTolvanicProbe;

    void DefineParameters();
    void CreateEngine();

    // Processing of at most cachedBlockSize frames: the signal chain and the learning steps.
    void ProcessPiece(double** inputs, double** outputs, int nFrames, int nChannels, double distortion, bool bypass,
                      std::array<double, 2>& inPeaks, std::array<double, 2>& outPeaks);
    // Some hosts hand one buffer to both inputs (a mono source on a stereo track). The second channel then works
    // on a copy of its own, so that each gain applies once. When its output is a buffer that the first channel
    // works on too, it works in the copy as well, and the returned buffer takes its result after the piece (else
    // nullptr).
    double* SeparateSharedInput(double** inputs, double** outputs, int nChannels, int nFrames);
    void RunLearningSteps(double** inputs, int nFrames, int nChannels);
    void WriteConvergenceReport() const;

    enum class LockWait { Allowed, Never };
    // Runs work with modelLock held. Off the audio thread it waits for the lock (unless told never to), and
    // compressor calls the work makes wait in pendingCompressorCalls for the next block. On the audio thread it
    // never waits: it applies them at once. Whenever it may not wait and another thread holds the lock, it leaves
    // the work to the next block through deferred.
    void RunModelWork(void (VardekTolvanic::*work)(), std::atomic<bool>& deferred,
                      LockWait wait = LockWait::Allowed);
    // With modelLock held, on the audio thread at the start of a block: deferred work and pending settings.
    void TakePendingModelWork();
    // With modelLock held: the models follow the format of the last full reset.
    void ConfigureModelsForFormat();

    // The "Compression Type" and "Compresison Amount" rules, with modelLock held. Compressor calls go into
    // pendingCompressorCalls. The amount leaves the target of every model marked in keepTarget as it stands.
    void ApplyCompressionType();
    void ApplyCompressionAmount() { ApplyCompressionAmount({}); }
    void ApplyCompressionAmount(const std::array<bool, kNumCharacters>& keepTarget);
    void ApplyInputGain(EParamSource source);

    // Refuses the state being read, for the reason given: the reader's failure result.
    int RefuseState(StateRefusal reason);

    bool ModelQualifiesForState(int character) const;
    // With modelLock held, after work on the models: what the state stores of them, for the writer.
    void PublishStoredModels();
    // The three models in character order: Smooth, Tight, Fat.
    std::array<AutoSetCompressor*, kNumCharacters> Models() const
    {
        return {smoothModel.get(), tightModel.get(), fatModel.get()};
    }

    // The three models' learning progress to the page (control tags 105 to 107).
    void SendModelReadiness();

#if VARDEK_FLAVOUR_WINDOWS
    IPlugAAXView_Interface aaxViewInterface;
#endif
    std::atomic<int32_t> numChannels{2};
    std::atomic<int32_t> cachedBlockSize{0};
    // The host's rate at the last full reset, exactly as given (0: no reset yet); the engine runs at its
    // truncation.
    std::atomic<double> cachedSampleRate{0.0};
    int32_t reportedLatency = 0;
    std::atomic<bool> editorOpen{false};
    // Main thread: the state reader's last verdict.
    StateRefusal lastStateRefusal = StateRefusal::None;
    std::atomic<double> inputGain{1.0};
    std::atomic<double> outputGain{1.0};
    std::array<std::atomic<double>, 2> inputPeak{};
    std::array<std::atomic<double>, 2> outputPeak{};
    std::vector<std::string> userPresetNames;
    std::mutex fileWriteMutex;
    EditorPreferences editorPreferences;
    std::unique_ptr<CompressorCore> compressor;
    std::unique_ptr<AutoSetCompressor> smoothModel;
    std::unique_ptr<AutoSetCompressor> tightModel;
    std::unique_ptr<AutoSetCompressor> fatModel;
    std::atomic<bool> convergenceReported{false};
    // Learning progress restored on another thread waits here for the main thread's next idle tick.
    std::atomic<bool> readinessPending{false};

    // Serialises all work on the models and the queued compressor settings between threads.
    std::mutex modelLock;
    // Guarded by modelLock.
    CompressorCallQueue pendingCompressorCalls;
    // Model work left for the next block that gets modelLock.
    std::atomic<bool> modelsNeedFormat{false};
    std::atomic<bool> typeAndAmountNeedApplying{false};
    // Guarded by modelLock: a model restored from a state keeps its place in every later state, even while its
    // analyser holds no valid audio (after a rate change or a load), until learning is reset.
    std::array<bool, kNumCharacters> modelRestored{};
    // What the state stores of each model, as the last holder of modelLock left it. The writer reads it without
    // that lock, so a save never costs the audio thread a learning block.
    struct StoredModel {
        bool written = false;
        AutoSetState state;
    };
    TripleBuffer<std::array<StoredModel, kNumCharacters>> storedModels;
    // One reader of storedModels at a time.
    std::mutex storedModelsReader;
    // Audio thread only: it holds modelLock for the current block.
    bool audioHoldsModelLock = false;
    // Audio thread only: the second input's own copy of a buffer the host shares between both (a piece long).
    std::vector<double> sharedInputCopy;
};
