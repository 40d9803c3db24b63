#pragma once

// Labels of the tagged messages exchanged with the page.
enum EMsgTag : int {
    kMsgTagJson = -1,              // to the page: the parameter list
    kMsgTagPlugInfo = -2,          // to the page: the plug-in information
    kMsgTagUserPresetList = 200,   // to the page: the user preset names
    kMsgTagLoadFactoryPreset = 100,
    kMsgTagLoadUserPreset = 101,
    kMsgTagSaveUserPreset = 102,
    kMsgTagResetLearning = 666,
    kMsgTagSetPreferences = 999,
    kMsgTagResizeEditor = -99,
};

// Displays of the page that control values are sent to.
enum ECtrlTag : int {
    kCtrlTagInputMeterLeft = 101,
    kCtrlTagInputMeterRight = 102,
    kCtrlTagOutputMeterLeft = 103,
    kCtrlTagOutputMeterRight = 104,
    kCtrlTagSmoothReadiness = 105,
    kCtrlTagTightReadiness = 106,
    kCtrlTagFatReadiness = 107,
    kCtrlTagGainReduction = 108,
};
