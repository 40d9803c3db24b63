#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

// Build machines rarely have a German locale installed, so it is generated once per test program into a folder
// of its own (programs running side by side must not write into each other's), removed when the program ends.
// Empty when it cannot be made.
inline const std::string& CommaDecimalLocaleFolder() {
    static const ScratchFolder folder;
    static const std::string usable = [] {
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + folder.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? folder.path() : std::string();
    }();
    return usable;
}

// Switches the process (C and C++ locale) to German number formatting, where printf writes 1,500000. Puts back the
// "C" locale at the end.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        if (CommaDecimalLocaleFolder().empty() || !std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        std::locale::global(std::locale("de_DE.UTF-8"));
        char probe[32];
        std::snprintf(probe, sizeof probe, "%f", 1.5);
        active_ = std::string(probe) == "1,500000";
    }
    ~CommaDecimalLocale() {
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
    bool active() const { return active_; }

private:
    ScopedEnvironmentVariable localePath_{"LOCPATH", CommaDecimalLocaleFolder()};
    bool active_ = false;
};

#define REQUIRE_COMMA_LOCALE(locale)                                                             \
    if (!(locale).active()) GTEST_SKIP() << "no comma-decimal locale (needs localedef and the locales package)"
