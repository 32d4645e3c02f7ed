#pragma once
// Letting go of a large value on a worker thread. A property list read from a file can hold
// millions of elements; freeing them all takes a window's thread half a second or more, after
// a read it stepped so that the window kept answering. What is handed over here is freed on a
// thread of the global pool, while the caller goes on; nothing else may use it afterwards
// (elements shared with other values stay alive through their counts, as anywhere).
#include "platform/ns/Value.h"

namespace ns {

void releaseAside(Value&& value) noexcept;

} // namespace ns
