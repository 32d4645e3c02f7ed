#pragma once
// ui::PictureReading: pictures read off the window's thread.
//
// A picture can take long to read (a large page drawn by its child program, a slow disk), and
// the window must never wait on it: the pictures of one request are read one after the other
// on a worker thread while the window keeps drawing and taking input. After busyDelay (half a
// second) a busy state over the window names the file and offers Cancel. When every picture
// is read, `finish` runs on the window's thread with what was read, all in one event (so what
// it adds to a document is one undo step). Cancelling — the busy state's button, the owner
// going away (a document closed), the application quitting — asks the readers to stop and
// drops whatever they read: `finish` never runs.
#include "platform/cg/Image.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace ui {

class PictureReading : public std::enable_shared_from_this<PictureReading> {
public:
    // One picture to read: a file, or bytes (a paste); `skip` items are handed to `finish` as
    // they are (an SVG file the owner reads itself, in order with the pictures).
    struct Item {
        QString path;
        QByteArray data;
        bool skip = false;
        std::optional<cg::Image> image;  // what was read
        QString why;                     // why it could not be
    };
    // How a picture is read, on the worker thread; it should stop soon once `stop` is asked to.
    using Decoder = std::function<std::optional<cg::Image>(const Item& item, double pageScale, QString* why,
                                                           std::stop_token stop)>;
    using Finish = std::function<void(std::vector<Item>& items)>;

    // Starts reading `items` (pages drawn at `pageScale` pixels a point). The busy state shows
    // over `window` (none when null) and names `busyName`.
    static std::shared_ptr<PictureReading> start(QWidget* window, const QString& busyName, std::vector<Item> items,
                                                 double pageScale, Finish finish);
    ~PictureReading();
    PictureReading(const PictureReading&) = delete;
    PictureReading& operator=(const PictureReading&) = delete;

    // Whether the reading is neither finished nor cancelled.
    bool isRunning() const { return !finished_ && !cancelled_; }
    bool isCancelled() const { return cancelled_; }
    // Asks the readers to stop; `finish` will not run; the busy state goes; the cancel
    // handler runs.
    void cancel();
    void setCancelHandler(std::function<void()> handler) { onCancel_ = std::move(handler); }
    // Waits for the reading on this thread and finishes it at once (a caller that has nothing
    // to do meanwhile: a benchmark, a test).
    void waitAndFinish();

    // The busy state while shown (its Cancel button is named "pictureReadingCancel").
    QWidget* busyWidget() const { return busy_; }
    const QString& busyText() const { return busyText_; }

    // How pictures are read (tests put a reader in that waits for them); null restores the
    // platform's decoder.
    static void setDecoder(Decoder decoder);
    // How long a reading runs before its busy state shows (0.5 s unless set).
    static void setBusyDelay(double seconds);
    static double busyDelay();
    // Cancels every reading (the application quits).
    static void cancelAll();

private:
    struct Shared;
    PictureReading() = default;
    void showBusy();
    void hideBusy();
    void finishIfRead();

    std::shared_ptr<Shared> shared_;
    Finish finish_;
    std::function<void()> onCancel_;
    QPointer<QWidget> window_;
    QPointer<QWidget> busy_;
    QString busyText_;
    bool finished_ = false;
    bool cancelled_ = false;
};

} // namespace ui
