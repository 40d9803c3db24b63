// The main of every C++ test program. Each test runs with a settings root of its own, so no test reads or writes
// the user's real preferences and presets, and must leave the environment as it found it. With VARDEK_FAIL_ON_SKIP
// set (CI does), a skipped test fails: a check that silently did not run proves nothing.
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

extern char** environ;

namespace {

std::map<std::string, std::string> EnvironmentNow() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    return variables;
}

class IsolatedTests : public ::testing::EmptyTestEventListener {
public:
    explicit IsolatedTests(bool failOnSkip) : failOnSkip_(failOnSkip) {}

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        settings_ = std::make_unique<ScratchSettingsRoot>();
        environmentAtStart_ = EnvironmentNow();
    }

    void OnTestEnd(const ::testing::TestInfo& test) override {
        const auto environmentAtEnd = EnvironmentNow();
        for (const auto& [name, value] : environmentAtStart_) {
            const auto now = environmentAtEnd.find(name);
            if (now == environmentAtEnd.end()) {
                ADD_FAILURE() << "the test removed the environment variable " << name;
            } else if (now->second != value) {
                ADD_FAILURE() << "the test left the environment variable " << name << " changed";
            }
        }
        for (const auto& [name, value] : environmentAtEnd) {
            if (environmentAtStart_.count(name) == 0) {
                ADD_FAILURE() << "the test left the environment variable " << name << " set";
            }
        }
        if (failOnSkip_ && test.result()->Skipped()) {
            ADD_FAILURE() << "skipped, which counts as a failure here (VARDEK_FAIL_ON_SKIP)";
        }
        settings_.reset();
    }

    const bool failOnSkip_;
    std::unique_ptr<ScratchSettingsRoot> settings_;
    std::map<std::string, std::string> environmentAtStart_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* failOnSkip = std::getenv("VARDEK_FAIL_ON_SKIP");
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new IsolatedTests(failOnSkip != nullptr && std::string(failOnSkip) != "0"));
    // Set-up outside any test (suite set-up, the first instance of a shared fixture) gets a scratch root too.
    const ScratchSettingsRoot programSettings;
    return RUN_ALL_TESTS();
}
