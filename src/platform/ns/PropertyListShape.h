#pragma once
// A look at the shape of property-list bytes before libplist parses them.
//
// libplist 2.2 recurses once per nesting level while parsing binary lists and while freeing
// any tree, and expands a binary object each time it is referenced. Hostile bytes can
// therefore overflow the stack (deep nesting) or exhaust memory and time (an object
// referenced twice by each of forty nested arrays stands for 2^40 nodes). These checks walk
// the structure without building anything and refuse what exceeds the limits.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ns {

struct PropertyListShapeLimits {
    int maxDepth = 512;
    std::uint64_t maxNodes = std::uint64_t(1) << 20; // after expanding shared references
};

// Empty when a binary list ("bplist00") is well formed within the limits, else why not.
QString checkBinaryPropertyListShape(const QByteArray& data, const PropertyListShapeLimits& limits = {});
// Empty when the XML's array / dict nesting stays within the depth limit. Conservative:
// comments, CDATA and processing instructions are skipped, every other opening counts.
QString checkXmlPropertyListShape(const QByteArray& data, const PropertyListShapeLimits& limits = {});

} // namespace ns
