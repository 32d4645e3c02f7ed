#pragma once
// Version numbers of the running operating system; NotFound (the largest signed integer)
// when a number is not available.
#include <cstdint>

std::int64_t majorOSVersion();
std::int64_t minorOSVersion();
std::int64_t bugfix();
