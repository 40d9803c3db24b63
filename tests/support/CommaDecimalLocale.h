#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

// Switches the process (C and C++ locale) to German number formatting, where printf writes 1,500000; generates the
// locale into a private folder first, since build machines rarely have it. Restores the "C" locale at the end.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                   "/vardek-locale";
        const std::string command = "mkdir -p " + folder + " && localedef -i de_DE -f UTF-8 " + folder +
                                    "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        setenv("LOCPATH", folder.c_str(), 1);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        std::locale::global(std::locale("de_DE.UTF-8"));
        char probe[32];
        std::snprintf(probe, sizeof probe, "%f", 1.5);
        active_ = std::string(probe) == "1,500000";
    }
    ~CommaDecimalLocale() {
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

#define REQUIRE_COMMA_LOCALE(locale)                                                             \
    if (!(locale).active()) GTEST_SKIP() << "no comma-decimal locale (needs localedef and the locales package)"
