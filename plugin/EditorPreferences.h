#pragma once

// The editor's colour mode and display values, kept in the settings folder between sessions.
struct EditorPreferences {
    int dark = 0;  // 0 automatic, 1 light, 2 dark
    double tilt = 0.0;
    int dbRange = -120;
};
