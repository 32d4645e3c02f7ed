#pragma once
// The main of a benchmark of the models: a GUI application (fonts, images, text layout) and the
// models' shared run loop, installed for the run and taken away after it.
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/RunLoop.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

inline int runModelBenchmarks(int argc, char** argv, ns::RunLoop& loop) {
    QGuiApplication app(argc, argv);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    return 0;
}
