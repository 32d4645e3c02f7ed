#pragma once
// What every target that builds scenes needs: a GUI application that draws offscreen, the
// model's run loop on a virtual clock (timers and delayed calls run when a target advances
// it), warnings shown to nobody, and a check that turns a broken invariant into a crash the
// fuzzer reports with its input.
#include "FuzzAlerts.h"

#include "foundation/PMGlobalHelper.h"
#include "platform/ns/RunLoop.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace fuzzapp {

inline ns::RunLoop& loop() {
    static ns::RunLoop virtualLoop(ns::RunLoop::Clock::Virtual);
    return virtualLoop;
}

// Call from LLVMFuzzerInitialize.
inline void start(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop());
    fuzzalerts::silence();
    // Leaks are checked after every input. At exit Qt drops the font caches that text layout
    // filled without freeing them, which the exit-time check would report on every run: end
    // before the application is torn down.
    std::atexit([] { std::_Exit(0); });
}

} // namespace fuzzapp

// Defines libFuzzer's start-up hook of a target that builds scenes (once per file, at file
// scope): it starts the application above.
#define FUZZAPP_INITIALIZE()                                                                       \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                                 \
        fuzzapp::start(argc, argv);                                                                \
        return 0;                                                                                  \
    }

namespace fuzzapp {

// Crashes, saying which check of which target broke, when `holds` is false.
inline void require(bool holds, const char* what = "", int line = __builtin_LINE(), const char* file = __builtin_FILE()) {
    if (holds)
        return;
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
    std::abort();
}

} // namespace fuzzapp
