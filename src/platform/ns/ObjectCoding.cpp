#include "platform/ns/Object.h"

// First cut: objects archive nothing of their own until the keyed archiver lands.
namespace ns {

void Object::encodeWithCoder(KeyedArchiver&) const {}
bool Object::initWithCoder(KeyedUnarchiver&) {
    return true;
}

} // namespace ns
