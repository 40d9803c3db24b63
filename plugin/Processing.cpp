/*
 * Runs the plug-in's audio callback. Each host block is cut into pieces no longer than the block
 * size cached at the last reset. Each piece gets input gain with peak metering, optional
 * saturation, learning steps on the models, the compressor and makeup gain, and the block's peaks
 * are then stored for the meters. Model work is shared with other threads through modelLock, which
 * the audio thread only try-locks. When it misses, work is parked in deferred flags and
 * pendingCompressorCalls until a block holds the lock. Until OnAudioReset has cached a rate and
 * block size, the callback passes input through unchanged.
 */
#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/AutoSetCompressor.h"
#include "engine/CompressorCore.h"
#include "plugin/PiecePasses.h"
#include "plugin/VardekTolvanic.h"

namespace {

// Copies a channel only when its buffers differ; a host processing in place passes the same
// pointer for both, and there is nothing to copy.
void CopyChannels(double* const* from, double* const* to, int nChannels, int nFrames)
{
    for (int c = 0; c < nChannels; ++c) {
        if (from[c] != to[c]) {
            std::copy(from[c], from[c] + nFrames, to[c]);
        }
    }
}

}  // namespace

void VardekTolvanic::ProcessAudioBlock(double** inputs, double** outputs, int nFrames)
{
    AudioCallbackScope audioWork;
    const int connected = NOutChansConnected();
    if (connected <= 0 || !inputs || !outputs) {
        return;
    }
    // The piece pointer arrays below hold kMaxChannelsPerDirection entries, so more connected
    // channels than that are left unprocessed.
    const int n = std::min(connected, kMaxChannelsPerDirection);
    const int frames = std::max(0, nFrames);
    if (cachedBlockSize.load() == 0 || cachedSampleRate.load() <= 0.0) {
        // Not reset yet: the host still hears its input rather than whatever its output buffers held.
        CopyChannels(inputs, outputs, n, frames);
        return;
    }

    // The audio thread never waits for the models: when another thread holds the lock, this block
    // skips learning and pending model work and only compresses.
    std::unique_lock<std::mutex> models(modelLock, std::try_to_lock);
    audioHoldsModelLock = models.owns_lock();

    if (n != numChannels.load()) {
        numChannels.store(n);
        OnAudioReset();
    }
    // Written as !(a == b) so that a rate that is not a number also counts as a change and forces
    // a reset.
    if (GetBlockSize() != cachedBlockSize.load() || !(GetSampleRate() == cachedSampleRate.load())) {
        OnAudioReset();
        SetLatency(reportedLatency);
    }
    if (audioHoldsModelLock) {
        TakePendingModelWork();
    }

    const double distortion = GetParam(kParamDistortion)->Value();
    const bool bypass = GetParam(kParamBypass)->Value() >= 0.5;
    std::array<double, 2> inPeaks{0.0, 0.0};
    std::array<double, 2> outPeaks{0.0, 0.0};
    // The engine's buffers hold one reset's block size; a longer block from the host goes through in pieces.
    const int pieceSize = cachedBlockSize.load();
    double* inPiece[kMaxChannelsPerDirection] = {};
    double* outPiece[kMaxChannelsPerDirection] = {};
    int offset = 0;
    // A do-while, so a zero-frame block still runs one empty piece. With a cached size of 512 and
    // a host block of 1300, the pieces are 512, 512 and 276 frames long.
    do {
        const int length = std::min(pieceSize, frames - offset);
        for (int c = 0; c < n; ++c) {
            inPiece[c] = inputs[c] + offset;
            outPiece[c] = outputs[c] + offset;
        }
        // When channel 1's output was redirected into the shared-input copy, the returned pointer
        // is the host's real buffer, and the result is copied back there after processing.
        double* const secondOutput = SeparateSharedInput(inPiece, outPiece, n, length);
        ProcessPiece(inPiece, outPiece, length, n, distortion, bypass, inPeaks, outPeaks);
        if (secondOutput) {
            std::copy(outPiece[1], outPiece[1] + length, secondOutput);
        }
        offset += length;
    } while (offset < frames);

    // Peaks are accumulated across all pieces and published once per block.
    for (int c = 0; c < 2; ++c) {
        inputPeak[c].store(inPeaks[c]);
        outputPeak[c].store(outPeaks[c]);
    }
    // Published while the lock is still held, so the stored models match the state the models
    // reached in this block.
    if (audioHoldsModelLock) {
        PublishStoredModels();
    }
    audioHoldsModelLock = false;
}

// When the host gives both channels the same input buffer, channel 0's in-place gain would change
// channel 1's input, so channel 1 reads a copy instead. If channel 1's output also aliases that
// input or channel 0's output, channel 1 is processed inside the copy and its host buffer is
// returned. The copy is sized to the cached block size, which bounds nFrames.
double* VardekTolvanic::SeparateSharedInput(double** inputs, double** outputs, int nChannels, int nFrames)
{
    if (nChannels < 2 || inputs[1] != inputs[0]) {
        return nullptr;
    }
    double* const copy = sharedInputCopy.data();
    std::copy(inputs[0], inputs[0] + nFrames, copy);
    inputs[1] = copy;
    if (outputs[1] != inputs[0] && outputs[1] != outputs[0]) {
        return nullptr;
    }
    double* const hostOutput = outputs[1];
    outputs[1] = copy;
    return hostOutput;
}

void VardekTolvanic::ProcessPiece(double** inputs, double** outputs, int nFrames, int nChannels, double distortion,
                                  bool bypass, std::array<double, 2>& inPeaks, std::array<double, 2>& outPeaks)
{
    const double gain = inputGain.load();
    const bool saturate = !bypass && distortion > 0.0;
    for (int c = 0; c < nChannels; ++c) {
        // In place, only the gain is applied now: saturation must wait until the models have heard
        // the gained, unsaturated input. Out of place, gain and saturation go to the output in one
        // pass while the input keeps the unsaturated signal.
        if (inputs[c] == outputs[c]) {
            inPeaks[c] = ApplyGainWithPeak(inputs[c], nFrames, gain, inPeaks[c]);
        } else if (saturate) {
            inPeaks[c] = ApplyGainAndSaturateWithPeak(inputs[c], outputs[c], nFrames, gain, distortion, inPeaks[c]);
        } else {
            inPeaks[c] = ApplyGainAndCopyWithPeak(inputs[c], outputs[c], nFrames, gain, inPeaks[c]);
        }
    }

    // Bypass skips learning, saturation and compression, but the makeup gain and output peaks
    // still apply.
    if (!bypass) {
        // While another thread works on the models this piece only compresses.
        if (audioHoldsModelLock) {
            RunLearningSteps(inputs, nFrames, nChannels);
        }
        // The models hear the input unsaturated, so a shared buffer is saturated only now.
        for (int c = 0; c < nChannels && saturate; ++c) {
            if (inputs[c] == outputs[c]) {
                Saturate(outputs[c], nFrames, distortion);
            }
        }
        compressor->process(outputs, nFrames);
    }

    const double makeup = outputGain.load();
    for (int c = 0; c < nChannels; ++c) {
        outPeaks[c] = ApplyGainWithPeak(outputs[c], nFrames, makeup, outPeaks[c]);
    }
}

// Each model that has not yet converged learns from this piece's gained input.
void VardekTolvanic::RunLearningSteps(double** inputs, int nFrames, int nChannels)
{
    // Every convergence test advances the model's tracking, so how many run, and in which order, matters.
    for (AutoSetCompressor* model : Models()) {
        if (model->updateConvergence() < 1.0) {
            model->processBlock(inputs, nFrames, nChannels);
        }
    }
    // Checks fat, then tight, then smooth, stopping at the first that is below 1.
    double progress = fatModel->updateConvergence();
    if (progress >= 1.0) {
        progress = tightModel->updateConvergence();
    }
    if (progress >= 1.0) {
        progress = smoothModel->updateConvergence();
    }
    if (progress < 1.0) {
        return;
    }
    // Once all three have converged, the type and amount handlers run again on every piece. The
    // report is printed only once per reset, because OnAudioReset clears convergenceReported.
    OnParameterChanged(kParamCompressionType, kParamSourceUnknown, 0);
    OnParameterChanged(kParamCompressionAmount, kParamSourceUnknown, 0);
    if (!convergenceReported.exchange(true)) {
        WriteConvergenceReport();
    }
}

void VardekTolvanic::WriteConvergenceReport() const
{
    std::cout << std::endl << "=== AutoSetCompressor Convergence Complete ===" << std::endl;
    const struct {
        const char* title;
        const AutoSetCompressor& model;
    } reports[] = {{"Smooth Model:", *smoothModel}, {"Tight Model:", *tightModel}, {"Fat Model:", *fatModel}};
    for (const auto& report : reports) {
        std::cout << report.title << std::endl;
        std::cout << "  Attack: " << report.model.getRecommendedAttack() << " ms" << std::endl;
        std::cout << "  Release: " << report.model.getRecommendedRelease() << " ms" << std::endl;
        std::cout << "  Ratio: " << report.model.getRecommendedRatio() << ":1" << std::endl;
        std::cout << "  Threshold: " << report.model.getRecommendedThreshold() << " dB" << std::endl;
    }
    std::cout << "==============================================" << std::endl << std::endl;
}

void VardekTolvanic::OnAudioReset()
{
    const double rate = GetSampleRate();
    const int blockSize = GetBlockSize();
    // A rate that is not finite or not positive, or a block size below 1, leaves the cached format
    // unchanged.
    if (!std::isfinite(rate) || rate <= 0.0 || blockSize < 1) {
        return;
    }
    if (rate == cachedSampleRate.load() && blockSize == cachedBlockSize.load() &&
        NInChansConnected() != numChannels.load()) {
        return;
    }
    cachedSampleRate.store(rate);
    cachedBlockSize.store(blockSize);
    sharedInputCopy.resize(static_cast<size_t>(blockSize));

    // The engine takes the rate truncated, so 44100.7 becomes 44100; ConfigureModelsForFormat
    // truncates it the same way.
    compressor->setSampleRate(std::trunc(rate));
    compressor->setNumChannels(numChannels.load());
    compressor->setBlockSize(blockSize);
    // Hosts may reset on their real-time thread outside the block callback: never wait here either.
    RunModelWork(&VardekTolvanic::ConfigureModelsForFormat, modelsNeedFormat, LockWait::Never);

    for (int c = 0; c < std::min(numChannels.load(), 2); ++c) {
        inputPeak[c].store(0.0);
        outputPeak[c].store(0.0);
    }
    convergenceReported.store(false);
    if (GetHost() == kHostLogic) {
        SetTailSize(0xFFFFFF);
    }
}

void VardekTolvanic::ConfigureModelsForFormat()
{
    const double engineRate = std::trunc(cachedSampleRate.load());
    for (AutoSetCompressor* model : Models()) {
        model->setSampleRateAndBlockSize(engineRate, cachedBlockSize.load());
        model->setNumChannels(numChannels.load());
    }
}

// Work runs in one of three ways. On the audio thread inside a block that already holds the lock,
// it runs with no locking. Off the audio thread with Allowed, it waits for the lock. Otherwise it
// only tries the lock, and on failure sets the deferred flag for TakePendingModelWork. Models are
// published only when this call took the lock itself.
void VardekTolvanic::RunModelWork(void (VardekTolvanic::*work)(), std::atomic<bool>& deferred, LockWait wait)
{
    const bool onAudioThread = IsInAudioCallback();
    std::unique_lock<std::mutex> lock(modelLock, std::defer_lock);
    // Within a block that holds the lock already, the block publishes when it is done.
    if (!(onAudioThread && audioHoldsModelLock)) {
        if (!onAudioThread && wait == LockWait::Allowed) {
            lock.lock();
        } else if (!lock.try_lock()) {
            deferred.store(true);
            return;
        }
    }
    (this->*work)();
    if (onAudioThread) {
        pendingCompressorCalls.ApplyTo(*compressor);
    }
    if (lock.owns_lock()) {
        PublishStoredModels();
    }
}

// Order matters: the format comes first, then type and amount, then any queued compressor calls.
void VardekTolvanic::TakePendingModelWork()
{
    if (modelsNeedFormat.exchange(false)) {
        ConfigureModelsForFormat();
    }
    if (typeAndAmountNeedApplying.exchange(false) || pendingCompressorCalls.Overflowed()) {
        // Too many changes piled up to replay them one by one: the current type and amount stand for them all.
        pendingCompressorCalls.Clear();
        ApplyCompressionType();
        ApplyCompressionAmount();
    }
    pendingCompressorCalls.ApplyTo(*compressor);
}
