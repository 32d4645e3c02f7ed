#pragma once
// Version numbers of the running operating system; NotFound (the largest signed integer)
// when a number is not available. Where the platform names no version (Linux), every number
// is NotFound, so a gate such as "major >= 10 && minor >= 14" counts the system as current.
#include <cstdint>

std::int64_t majorOSVersion();
std::int64_t minorOSVersion();
std::int64_t bugfix();
