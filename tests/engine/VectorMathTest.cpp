// Every kernel this processor runs, not only the one the engine picks, so the fallbacks are checked here too.
#include "engine/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<VectorMath::Kernel> kernels() {
    const VectorMath::KernelList list = VectorMath::availableKernels();
    return std::vector<VectorMath::Kernel>(list.kernels, list.kernels + list.count);
}

// Values spread over the range the engine feeds in, plus the exact cases.
std::vector<double> expArguments() {
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 1e-300, -700.0, 700.0};
    for (int i = 0; i < 997; ++i) values.push_back(-60.0 + 0.07713 * i);
    return values;
}

std::vector<double> logArguments() {
    std::vector<double> values = {1.0, 1e-6, 1e100, 1e-300, 1e300, 0.5, 2.0};
    for (int i = 0; i < 997; ++i) values.push_back(std::pow(10.0, -8.0 + 0.0123 * i));
    return values;
}

TEST(VectorMath, PortableKernelIsAlwaysThereAndLast) {
    const std::vector<VectorMath::Kernel> all = kernels();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(std::string(all.back().name), "portable");
}

// Read here from the processor itself, not from the engine's own check.
std::string fastestKernelForThisProcessor() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? "sleef-avx2" : "sleef-sse2";
#else
    return "portable";
#endif
}

// The kernels round some exponentials differently in the last bit (the AVX2 one fuses its multiply-adds), so the
// engine's results tell which kernel produced them.
TEST(VectorMath, EngineRunsTheFastestKernelThisProcessorSupports) {
    const std::string fastest = fastestKernelForThisProcessor();
    const std::vector<VectorMath::Kernel> all = kernels();
    ASSERT_EQ(std::string(all.front().name), fastest);

    std::vector<double> engine = expArguments();
    VectorMath::exp(engine.data(), static_cast<int>(engine.size()));
    for (const VectorMath::Kernel& kernel : all) {
        std::vector<double> own = expArguments();
        kernel.exp(own.data(), static_cast<int>(own.size()));
        int differing = 0;
        for (std::size_t i = 0; i < own.size(); ++i) differing += own[i] != engine[i];
        if (kernel.name == fastest) {
            EXPECT_EQ(differing, 0) << kernel.name;
        } else {
            EXPECT_GT(differing, 0) << kernel.name << " gives the same results: they cannot tell the kernels apart";
        }
    }
    std::vector<double> logs = logArguments(), fastestLogs = logArguments();
    VectorMath::log(logs.data(), static_cast<int>(logs.size()));
    all.front().log(fastestLogs.data(), static_cast<int>(fastestLogs.size()));
    EXPECT_TRUE(logs == fastestLogs);
}

// Within 1 ULP of the exact result on either side, so within 2 ULP of the standard library's.
TEST(VectorMath, EveryKernelAgreesWithTheStandardFunctions) {
    constexpr double kTwoUlp = 4.5e-16;
    for (const VectorMath::Kernel& kernel : kernels()) {
        std::vector<double> values = expArguments();
        kernel.exp(values.data(), static_cast<int>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double expected = std::exp(expArguments()[i]);
            ASSERT_NEAR(values[i], expected, kTwoUlp * expected) << kernel.name << " exp " << expArguments()[i];
        }
        EXPECT_EQ(values[0], 1.0) << kernel.name;

        values = logArguments();
        kernel.log(values.data(), static_cast<int>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double expected = std::log(logArguments()[i]);
            ASSERT_NEAR(values[i], expected, kTwoUlp * std::fabs(expected)) << kernel.name << " log "
                                                                            << logArguments()[i];
        }
        EXPECT_EQ(values[0], 0.0) << kernel.name;
    }
}

// A value's result does not depend on where it stands or how long its array is: cut into arrays of 1 to 9
// values, every value gives what it gives in the whole, tails shorter than a vector included. Nothing past the
// count is touched.
TEST(VectorMath, ResultsDependOnTheValueAloneNotOnPositionOrLength) {
    for (const VectorMath::Kernel& kernel : kernels()) {
        const std::pair<void (*)(double*, int), std::vector<double>> cases[] = {{kernel.exp, expArguments()},
                                                                                {kernel.log, logArguments()}};
        for (const auto& [function, arguments] : cases) {
            std::vector<double> whole = arguments;
            function(whole.data(), static_cast<int>(whole.size()));
            for (int length = 1; length <= 9; ++length) {
                for (std::size_t first = 0; first < arguments.size(); first += length) {
                    const int count = static_cast<int>(std::min<std::size_t>(length, arguments.size() - first));
                    std::vector<double> part(arguments.begin() + first, arguments.begin() + first + count);
                    part.push_back(-7.0);  // a guard past the end
                    function(part.data(), count);
                    for (int i = 0; i < count; ++i) {
                        ASSERT_EQ(part[i], whole[first + i]) << kernel.name << " length " << length << " value "
                                                             << arguments[first + i];
                    }
                    ASSERT_EQ(part[count], -7.0) << kernel.name << " count " << count;
                }
            }
        }
    }
}

}  // namespace
