#pragma once
// A picture reader for tests that reads slowly on purpose, without depending on time: each
// picture waits at a gate until the test opens it, or until its reading is asked to stop.
// An opened gate gives a 40 x 20 red picture; a stopped reader gives none.
#include "platform/ns/ValueCoding.h"
#include "platform/ui/PictureReading.h"

#include <QImage>

#include <condition_variable>
#include <mutex>

namespace slowpicture {

// The reader the test holds: each picture waits at the gate until the test opens it or the
// reading is asked to stop.
class Gate {
public:
    ui::PictureReading::Decoder decoder() {
        return [this](const ui::PictureReading::Item&, double, QString* why, std::stop_token stop) -> std::optional<cg::Image> {
            std::unique_lock lock(mutex_);
            ++entered_;
            changed_.notify_all();
            changed_.wait(lock, stop, [this] { return open_; });
            const bool stopped = stop.stop_requested();
            ++left_;
            stoppedSeen_ = stoppedSeen_ || stopped;
            changed_.notify_all();
            if (stopped) {
                *why = QStringLiteral("Stopped.");
                return std::nullopt;
            }
            QImage pixels(40, 20, QImage::Format_ARGB32);
            pixels.fill(Qt::red);
            return cg::Image(pixels);
        };
    }
    // The same reader for the pictures a document holds.
    ns::coding::ArchivedPictureDecoder archivedDecoder() {
        return [read = decoder()](const QByteArray& data, QString* why, std::stop_token stop) {
            return read(ui::PictureReading::Item{QString(), data}, 1.0, why, stop);
        };
    }
    // How many pictures reached the gate so far (without waiting).
    int entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    void waitUntilEntered(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    void waitUntilLeft(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return left_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool stoppedSeen() {
        std::lock_guard lock(mutex_);
        return stoppedSeen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    int entered_ = 0, left_ = 0;
    bool open_ = false, stoppedSeen_ = false;
};

} // namespace slowpicture
