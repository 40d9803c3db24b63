// Every sample rate and block size a host may announce, the odd blocks hosts send, and formats that change while
// audio runs: the output stays finite and never subnormal, and the audio thread neither allocates nor waits.
#include <algorithm>
#include <mutex>
#include <vector>

#include "tests/validation/ValidationSupport.h"

namespace {

const double kRates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 44055.94};
const int kBlockSizes[] = {1, 32, 64, 500, 512, 1024, 4096};

struct GridCase {
    double rate;
    int blockSize;
    int channels;
};

std::vector<GridCase> Grid()
{
    std::vector<GridCase> cases;
    for (double rate : kRates) {
        for (int size : kBlockSizes) {
            for (int channels : {1, 2}) {
                cases.push_back({rate, size, channels});
            }
        }
    }
    return cases;
}

// The watch used throughout must see what it is there to catch.
TEST(RealTimeWatch, SeesAnAllocationAndALockWait)
{
    std::mutex mutex;
    long allocations = 0;
    long lockWaits = 0;
    {
        RealTimeWatch watch;
        ::operator delete(::operator new(16));
        if (mutex.try_lock()) {  // not a wait
            mutex.unlock();
        }
        mutex.lock();
        mutex.unlock();
        allocations = watch.Allocations();
        lockWaits = watch.LockWaits();
    }
    EXPECT_EQ(allocations, 1);
    if (LockProbe::Available()) {
        EXPECT_EQ(lockWaits, 1);
    }
}

class FormatGrid : public ::testing::TestWithParam<GridCase> {};

// Announced blocks, empty ones, shorter ones and ones four times longer than announced, over about a fifth of a
// second of programme material (at least 40 blocks).
TEST_P(FormatGrid, EveryBlockShapeGivesCleanOutputWithoutAllocatingOrWaiting)
{
    const GridCase format = GetParam();
    auto session = StartedSession(format.rate, format.blockSize, format.channels);
    const int longest = format.blockSize * 4 + 3;
    AudioBuffers buffers(format.channels, longest);
    const int shapes[] = {format.blockSize, 0, std::max(1, format.blockSize / 3), longest, format.blockSize};
    const int rounds = std::max(40, static_cast<int>(0.2 * format.rate / format.blockSize));

    RealTimeWatch watch;
    int64_t frame = 0;
    for (int round = 0; round < rounds; ++round) {
        const int frames = shapes[round % 5];
        FillProgramme(buffers, frame, format.rate, 3);
        session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), frames);
        ASSERT_TRUE(CleanAudibleOutput(buffers, frames)) << "round " << round << ", " << frames << " frames";
        frame += frames;
    }
    EXPECT_REAL_TIME_SAFE(watch);
}

INSTANTIATE_TEST_SUITE_P(RatesSizesChannels, FormatGrid, ::testing::ValuesIn(Grid()),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             return std::to_string(static_cast<long>(info.param.rate * 100)) + "x" +
                                    std::to_string(info.param.blockSize) + "x" +
                                    std::to_string(info.param.channels) + "ch";
                         });

// A host that changes rate, block size or channels between blocks, announcing it (re-activation off the audio
// thread) or not (the plug-in finds the change with the next block).
TEST(FormatChanges, MidStreamChangesKeepTheOutputClean)
{
    struct Change {
        double rate;
        int blockSize;
        int channels;
    };
    const Change changes[] = {{44100.0, 512, 2}, {96000.0, 64, 2},   {22050.0, 4096, 1}, {44055.94, 500, 2},
                              {192000.0, 1, 1},  {48000.0, 1024, 2}, {88200.0, 32, 2},   {44100.0, 512, 1}};
    for (bool announced : {true, false}) {
        auto session = StartedSession(48000.0, 512, 2);
        AudioBuffers buffers(2, 4096 * 2);
        int64_t frame = 0;
        for (const Change& change : changes) {
            session->ConnectChannels(change.channels, change.channels);
            session->SetFormat(change.rate, change.blockSize);
            if (announced) {
                session->StartProcessing();
            }
            const int blocks = std::max(8, static_cast<int>(0.1 * change.rate / change.blockSize));
            for (int b = 0; b < blocks; ++b) {
                const int frames = b % 3 == 2 ? change.blockSize * 2 : change.blockSize;
                FillProgramme(buffers, frame, change.rate, 5);
                session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), frames);
                frame += frames;
                ASSERT_TRUE(CleanAudibleOutput(buffers, frames))
                    << change.rate << " Hz, " << change.blockSize << " frames, " << change.channels
                    << " channels, announced " << announced;
            }
        }
    }
}

// Once the host has announced the format, the blocks that follow it allocate nothing and wait on nothing.
TEST(FormatChanges, AnnouncedChangesLeaveTheAudioThreadRealTimeSafe)
{
    auto session = StartedSession(48000.0, 512, 2);
    AudioBuffers buffers(2, 4096);
    RunProgramme(*session, 0.5, 512, 48000.0);
    for (const GridCase& change : {GridCase{96000.0, 4096, 2}, GridCase{22050.0, 32, 1}, GridCase{44100.0, 512, 2}}) {
        session->ConnectChannels(change.channels, change.channels);
        session->SetFormat(change.rate, change.blockSize);
        session->StartProcessing();
        RealTimeWatch watch;
        for (int b = 0; b < 20; ++b) {
            FillProgramme(buffers, b * change.blockSize, change.rate, 9);
            session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), change.blockSize);
        }
        EXPECT_REAL_TIME_SAFE(watch);
    }
}

// Buffers a host may hand over before any format or with nothing connected.
TEST(FormatChanges, BlocksBeforeTheFirstResetPassTheInputThrough)
{
    auto session = HostSession::Create();
    session->ConnectChannels(2, 2);
    AudioBuffers buffers(2, 256, 0.25);
    RealTimeWatch watch;
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 256);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), 0);
    session->ProcessBlock(buffers.Inputs(), buffers.Outputs(), -4);
    EXPECT_REAL_TIME_SAFE(watch);
    EXPECT_EQ(buffers.out[0][255], 0.25);
    EXPECT_EQ(buffers.out[1][0], 0.25);
}

}  // namespace
