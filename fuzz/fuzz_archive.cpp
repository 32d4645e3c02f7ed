// Fuzzes the property-list reader and the keyed unarchiver with the same bytes: any input
// must give a value or an error, never a crash, a sanitizer report or a leak.
#include "FuzzModel.h"

#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    ns::Error error;
    const ns::Value plist = ns::PropertyList::read(bytes, &error);
    if (!plist.isNil()) {
        // Whatever was read must be writable again.
        ns::PropertyList::write(plist, ns::PropertyListFormat::Binary);
    }
    ns::Error archiveError;
    const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(bytes, &archiveError);
    (void)root;
    fuzzmodel::FZNode::breakCycles();
    return 0;
}
