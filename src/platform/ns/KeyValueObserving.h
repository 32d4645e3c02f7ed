#pragma once
// The per-object observation table behind Object's key-value observing.
#include "platform/ns/Object.h"

namespace ns {

class ObservationInfo {
public:
    explicit ObservationInfo(Object& owner) : owner_(owner) {}

private:
    Object& owner_;
};

class Object::Observation {
public:
    virtual ~Observation() = default;
};

} // namespace ns
