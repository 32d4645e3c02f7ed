#pragma once
// A block run with an object on the main loop after a delay (not cancellable). The pending
// call keeps the object alive; the delay is cut to whole nanoseconds as a dispatch time is.
#include "platform/ns/RunLoop.h"

#include <cmath>
#include <functional>
#include <utility>

template <class T>
void performBlockWithObject(T object, double delay, std::function<void(const T&)> block,
                            ns::RunLoop& loop = ns::RunLoop::main()) {
    const double seconds = std::trunc(std::max(0.0, delay) * 1e9) / 1e9;
    loop.dispatchAfter(seconds, [object = std::move(object), block = std::move(block)] { block(object); });
}
