#pragma once
// The offscreen platform's screen for the tests of this folder: 1440 × 900, its windows framed
// as a window manager frames them. Given before the application is made (the tests' main makes
// it), so these tests run in an executable of their own.
#include <QtGlobal>

inline const bool kScreen1440x900Configured = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KELVANE_TEST_DATA_DIR "/screen-1440x900.json");
    return true;
}();
