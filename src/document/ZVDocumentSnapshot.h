#pragma once
// ZVDocumentSnapshot: the document's file taken from the live scene without holding up the
// editor, for autosaving.
//
// What must be read from the live model is read on the main thread, by step(), a few root
// layers, then a few animations, at a time: each call returns once its time is up, so the
// window answers between calls. The bytes are then finished and written by writeTo on another
// thread, while the editor goes on; the snapshot holds nothing of the live model by then.
//
// The scene must not change between steps: a caller that sees an edit drops the snapshot and
// takes a new one later.
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class ZVDocument;

namespace ns {
class KeyedArchiver;
}

class ZVDocumentSnapshot {
public:
    using Clock = std::chrono::steady_clock;
    enum class State { Reading, Read, Failed };
    // The time a step is given: the longest the window is held up by one (it ends after the
    // root layer, or the settings, that pass it).
    static constexpr std::chrono::milliseconds kStepTime{15};

    // Takes the canvas's root layer list (nothing of the layers is read yet).
    explicit ZVDocumentSnapshot(ZVDocument& document);
    ~ZVDocumentSnapshot();
    ZVDocumentSnapshot(const ZVDocumentSnapshot&) = delete;
    ZVDocumentSnapshot& operator=(const ZVDocumentSnapshot&) = delete;

    // On the main thread: reads on until `deadline` (at least one root layer, or the settings,
    // per call); answers where the snapshot stands.
    State step(Clock::time_point deadline);
    // All of it at once.
    State readAll() { return step(Clock::time_point::max()); }
    State state() const { return state_; }
    // Why it failed (the document error), once Failed.
    const ns::Error& error() const { return error_; }

    // Once Read, on any thread (once): the file written to `path` whole or not at all; the
    // document's own file is not touched. False with the system's reason in *why; the hash
    // of what was written in *hash (see ZVDocumentFileStamp) when asked for.
    bool writeTo(const QString& path, QString* why, QByteArray* hash = nullptr);

private:
    ZVDocument& document_;
    State state_ = State::Reading;
    ns::Error error_;
    enum class Phase { Layers, Settings, Animations };
    Phase phase_ = Phase::Layers;
    ns::Array roots_; // the root layers, kept alive while read
    std::size_t nextRoot_ = 0;
    std::unique_ptr<ns::KeyedArchiver> paths_;
    // The settings' archive, its animations read a few at a time.
    std::unique_ptr<ns::KeyedArchiver> options_;
    std::size_t animationCount_ = 0;
    std::size_t nextAnimation_ = 0;
    QByteArray frame_, codeOptions_;
    double scale_ = 1;
    QString exportName_, exportPath_;
};
