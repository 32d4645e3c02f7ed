// A page picture (PDF, EPS) that takes long to draw never holds up the window: it is drawn
// once, with the pixels documents keep, while the picture is read off the window's thread;
// saving and autosaving use those pixels and never wait for a page. The slow page is a page
// drawing held at the drawing observer until the test lets it go.
#include "DocumentUiTestSupport.h"

#include "platform/cg/Image.h"
#include "platform/cg/PagePictures.h"
#include "platform/ui/PictureReading.h"
#include "support/PictureFixtures.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

namespace fx = picturefixtures;

// Counts the page drawings and holds every one after the first `free` until opened. A watchdog
// opens it when the window has not gone on within a minute (a window that waits for a held
// page would otherwise wait for ever) and says so.
class PageGate {
public:
    explicit PageGate(int free) : free_(free) {
        cg::setPageDrawingObserver([this](double scale) {
            std::unique_lock lock(mutex_);
            scales_.push_back(scale);
            if (int(scales_.size()) <= free_)
                return;
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        });
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; })) {
                openedByWatchdog_ = true;
                open_ = true;
                changed_.notify_all();
            }
        });
    }
    ~PageGate() {
        open();
        watchdog_.join();
        cg::setPageDrawingObserver(nullptr);
    }
    PageGate(const PageGate&) = delete;
    PageGate& operator=(const PageGate&) = delete;

    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Whether a drawing is held (waits for one, until the gate opens).
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_ > 0 || open_; });
        return held_ > 0 && !open_;
    }
    bool isHolding() {
        std::lock_guard lock(mutex_);
        return held_ > 0 && !open_;
    }
    bool openedByWatchdog() {
        std::lock_guard lock(mutex_);
        return openedByWatchdog_;
    }
    std::vector<double> scales() {
        std::lock_guard lock(mutex_);
        return scales_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const int free_;
    int held_ = 0;
    bool open_ = false;
    bool openedByWatchdog_ = false;
    std::vector<double> scales_;
    std::thread watchdog_;
};

class ZVDocumentWindowPagePictures : public DocumentWindowTest {
protected:
    void TearDown() override {
        gate_.open();
        DocumentWindowTest::TearDown();
        QThreadPool::globalInstance()->waitForDone();
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }
    // The first page drawing goes; the others are held.
    PageGate gate_{1};
};

// While a page is drawn (held), the autosave of a document holding a page picture read before
// is read and written with the window's run loop turning all the while; the picture was drawn
// once, at the scale documents keep, and neither the autosave nor a save draws it again.
TEST_F(ZVDocumentWindowPagePictures, AnAutosaveWhileAPageIsDrawnNeverWaitsForIt) {
    ZVDocumentWindow* window = newShownWindowAtZoom1();
    const auto canvas = window->canvas();
    panels_->answer(write(QStringLiteral("art.pdf"), fx::pdf({200, 100})));
    window->insertImages();
    canvas->waitForPictures();
    loop_.endOfEvent();
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(canvas->roots().front()->contentsImage()->pixelsWide(), 200) << "shown as the canvas shows it";

    // Another page comes in, and takes long to draw.
    panels_->answer(write(QStringLiteral("slow.pdf"), fx::pdf({300, 100})));
    window->insertImages();
    loop_.endOfEvent();
    ASSERT_TRUE(gate_.waitUntilHeld());

    // The autosave comes while it is drawn; a zero timer of the window counts its turns.
    int turns = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&turns] { ++turns; });
    heartbeat.start(0);
    loop_.advance(ZVDocumentController::kAutosaveDelay + 0.1);
    while (window->isAutosaving() && gate_.isHolding()) {
        QApplication::processEvents();
        loop_.advance(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int turnsWhileHeld = turns;
    EXPECT_TRUE(gate_.isHolding()) << "the window waited for the page";
    EXPECT_FALSE(gate_.openedByWatchdog());
    EXPECT_FALSE(window->isAutosaving());
    EXPECT_GT(turnsWhileHeld, 0);
    const QString copy = window->recoveryPath();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(copy));
    // Read at the end: reading draws the page again.
    ASSERT_TRUE(QFile::copy(copy, path(QStringLiteral("recovered.zv"))));

    gate_.open();
    canvas->waitForPictures();
    loop_.endOfEvent();
    ASSERT_EQ(canvas->roots().size(), 2u);
    panels_->answer(path(QStringLiteral("pages.zv")));
    ASSERT_TRUE(window->save());
    // Each page drawn once, with the pixels documents keep.
    EXPECT_EQ(gate_.scales(), (std::vector<double>{cg::Image::kPageDrawingScale, cg::Image::kPageDrawingScale}));

    // What was saved holds those pixels, and the recovery copy the first picture.
    cg::setPageDrawingObserver(nullptr);
    std::vector<int> widths;
    for (const auto& root : canvas->roots())
        widths.push_back(root->contentsImage()->storedImage().pixelsWide());
    EXPECT_EQ(widths, (std::vector<int>{600, 900}));
    QFile recovered(path(QStringLiteral("recovered.zv")));
    ASSERT_TRUE(recovered.open(QIODevice::ReadOnly));
    ZVDocument read;
    ASSERT_TRUE(read.readFromData(recovered.readAll(), ZVDocument::kNativeType));
    EXPECT_EQ(read.pathContainers()->size(), 1u);
}

} // namespace
