/*
 * The first value and later changes alike go through deliver(), which reads the key path afresh
 * instead of using what the notification carries.
 */
#include "bindings/ZVKeyPathStream.h"

#include "platform/ns/KeyValueObserving.h"

std::shared_ptr<ZVKeyPathStream> ZVKeyPathStream::start(const std::shared_ptr<ns::Object>& object,
                                                        const QString& keyPath, Predicate whileTrue, Sink sink) {
    std::shared_ptr<ZVKeyPathStream> stream(new ZVKeyPathStream);
    stream->object_ = object;
    stream->keyPath_ = keyPath;
    stream->whileTrue_ = std::move(whileTrue);
    stream->sink_ = std::move(sink);
    if (!object) {
        stream->ended_ = true;
        return stream;
    }
    // Held weakly: a strong reference in the callback could keep the stream alive, and its
    // destructor would then not run to end the observation.
    std::weak_ptr<ZVKeyPathStream> weak = stream;
    stream->observation_ = object->observe(keyPath, 0, [weak](const QString&, ns::Object*, const ns::Change& change) {
        // A prior notification comes before the change, when reading the key path would still give
        // the old value.
        if (change.isPrior)
            return;
        if (std::shared_ptr<ZVKeyPathStream> s = weak.lock())
            s->deliver();
    });
    stream->deliver();
    return stream;
}

ZVKeyPathStream::~ZVKeyPathStream() { end(); }

bool ZVKeyPathStream::isEnded() const { return ended_ || object_.expired(); }

void ZVKeyPathStream::end() {
    ended_ = true;
    // Only invalidated: end() may run inside the observation's own callback.
    if (observation_)
        observation_->invalidate();
}

void ZVKeyPathStream::deliver() {
    if (ended_)
        return;
    std::shared_ptr<ns::Object> object = object_.lock();
    if (!object || (whileTrue_ && !whileTrue_())) {
        end();
        return;
    }
    // The sink may end this stream (or drop the last reference to it).
    Sink sink = sink_;
    // The value is read before the sink runs, and no member is touched afterwards, since the
    // stream may be gone by then.
    sink(object->valueForKeyPath(keyPath_));
}
