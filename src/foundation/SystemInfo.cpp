/*
 * Reads the running system's version parts through Qt and turns a negative one, Qt's mark for an
 * unknown part, into the largest signed integer.
 */
#include "foundation/SystemInfo.h"

#include <QOperatingSystemVersion>

#include <limits>

namespace {
std::int64_t orNotFound(int v) { return v < 0 ? std::numeric_limits<std::int64_t>::max() : v; }
} // namespace

std::int64_t majorOSVersion() { return orNotFound(QOperatingSystemVersion::current().majorVersion()); }
std::int64_t minorOSVersion() { return orNotFound(QOperatingSystemVersion::current().minorVersion()); }
std::int64_t bugfix() { return orNotFound(QOperatingSystemVersion::current().microVersion()); }
