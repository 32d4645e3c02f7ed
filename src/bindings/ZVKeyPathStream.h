#pragma once
// A key path of an object as a stream of values: the current value at once, then every change,
// each handed to a sink. Before each delivery a predicate is asked; once it answers false the
// stream ends without delivering. The stream refers to its object weakly (a deleted layer is
// not kept alive by the bindings that observed it) and ends with its object or when it is
// destroyed. Built on key-value observing.
#include "platform/ns/Object.h"

#include <QString>

#include <functional>
#include <memory>

class ZVKeyPathStream {
public:
    using Predicate = std::function<bool()>;
    using Sink = std::function<void(const ns::Value&)>;

    // Starts observing and delivers the current value (when the predicate allows it).
    static std::shared_ptr<ZVKeyPathStream> start(const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                                                  Predicate whileTrue, Sink sink);
    ~ZVKeyPathStream();
    ZVKeyPathStream(const ZVKeyPathStream&) = delete;
    ZVKeyPathStream& operator=(const ZVKeyPathStream&) = delete;

    bool isEnded() const;
    void end();
    std::shared_ptr<ns::Object> object() const { return object_.lock(); }
    const QString& keyPath() const { return keyPath_; }

private:
    ZVKeyPathStream() = default;
    void deliver();

    std::weak_ptr<ns::Object> object_;
    QString keyPath_;
    Predicate whileTrue_;
    Sink sink_;
    std::shared_ptr<ns::Object::Observation> observation_;
    bool ended_ = false;
};
