// The window's "Load Video" and its zoom actions on the canvas's zoom table.
#include "DocumentUiTestSupport.h"

#include "../canvas/FakeMediaPlayer.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZTVideoPlayer.h"
#include "canvas/ZTVideoWindow.h"
#include "platform/ca/Layer.h"
#include "platform/ui/ResponderChain.h"

#include <QComboBox>
#include <QPointer>

namespace {

// Sends video and zoom actions to a new document window and checks the player, the video's window,
// the canvas scale and the zoom field. The player factory is set on the ZVDocumentWindow class,
// not on one window, so SetUp() installs it before a test opens its window and TearDown() takes it
// out again. Answers for the file panel are queued in panels_ before the action that asks for a
// file.
class ZVDocumentWindowVideoAndZoom : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The same fake is handed out at every call, so a test can reach the assets it holds
        // whichever player asked for it.
        ZVDocumentWindow::setMediaPlayerFactory([this] { return fake; });
    }
    void TearDown() override {
        // The factory captures this fixture, so it must not outlive it.
        ZVDocumentWindow::setMediaPlayerFactory({});
        DocumentWindowTest::TearDown();
    }
    std::shared_ptr<canvastest::FakeMediaPlayer> fake = std::make_shared<canvastest::FakeMediaPlayer>();
};

TEST_F(ZVDocumentWindowVideoAndZoom, LoadVideoAsksForAFileAndShowsTheVideoWindow) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    panels_->cancel();
    ASSERT_TRUE(window->responderChain().sendAction(QStringLiteral("loadHelperVideo:")));
    ASSERT_EQ(panels_->asked().size(), 1u);
    const ui::FilePanelOptions& asked = panels_->asked().front();
    EXPECT_EQ(asked.title, QStringLiteral("Load Video"));
    EXPECT_EQ(asked.prompt, QStringLiteral("Load"));
    EXPECT_TRUE(asked.canChooseFiles);
    EXPECT_FALSE(asked.canChooseDirectories) << "a panel that takes folders takes no files";
    EXPECT_TRUE(asked.canCreateDirectories);
    EXPECT_EQ(asked.allowedFileTypes,
              (QStringList{QStringLiteral("avi"), QStringLiteral("qt"), QStringLiteral("mp4"), QStringLiteral("mkv")}));
    // A cancelled panel still leaves a player behind, with no file and its window hidden. The
    // second load below has to reuse that player.
    ASSERT_TRUE(window->videoPlayer());
    EXPECT_TRUE(window->videoPlayer()->fileURL().isEmpty());
    EXPECT_FALSE(window->videoHelperWindow()->isVisible());

    const auto player = window->videoPlayer();
    panels_->answer(path(QStringLiteral("clip.mp4")));
    window->loadHelperVideo();
    EXPECT_EQ(window->videoPlayer(), player) << "one player for the document's life";
    EXPECT_EQ(player->fileURL(), QUrl::fromLocalFile(path(QStringLiteral("clip.mp4"))));
    EXPECT_TRUE(window->videoHelperWindow()->isVisible());
    EXPECT_EQ(player->playerView(), window->canvas());
}

// Closing the video's window takes the video off the canvas and lets its player go; the next
// "Load Video" starts with a new player and window.
TEST_F(ZVDocumentWindowVideoAndZoom, ClosingTheVideoWindowTakesTheVideoAway) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    panels_->answer(path(QStringLiteral("clip.mp4")));
    window->loadHelperVideo();
    // The fake finishes loading only when told to. The loop is then run without moving its time,
    // and the player layer is expected right after.
    fake->assets.back()->finishLoading();
    loop_.advance(0);
    // Held weakly so that the test does not keep the player alive itself; with a shared pointer,
    // expired() below could not become true.
    const std::weak_ptr<ZTVideoPlayer> player = window->videoPlayer();
    ASSERT_TRUE(window->videoPlayer() && window->videoPlayer()->playerLayer());
    // Held strongly, so its superlayer can still be asked for once the player is gone.
    const std::shared_ptr<ca::Layer> layer = window->videoPlayer()->playerLayer();
    ASSERT_EQ(layer->superlayer(), window->canvas()->backingLayer());
    QPointer<ZTVideoWindow> videoWindow = window->videoHelperWindow();
    ASSERT_TRUE(videoWindow && videoWindow->isVisible());

    EXPECT_TRUE(videoWindow->close());
    // Objects given to deleteLater() are destroyed only when their deferred delete event is
    // delivered. Sending those events here lets the checks below see the result without returning
    // to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(layer->superlayer()) << "off the canvas";
    EXPECT_FALSE(window->videoPlayer());
    EXPECT_TRUE(player.expired()) << "the player went with its window";
    EXPECT_FALSE(videoWindow);

    panels_->answer(path(QStringLiteral("other.mp4")));
    window->loadHelperVideo();
    ASSERT_TRUE(window->videoPlayer());
    EXPECT_EQ(window->videoPlayer()->fileURL(), QUrl::fromLocalFile(path(QStringLiteral("other.mp4"))));
    EXPECT_TRUE(window->videoHelperWindow() && window->videoHelperWindow()->isVisible());
}

TEST_F(ZVDocumentWindowVideoAndZoom, ZoomActionsFollowTheTableAndTheViewFollows) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    auto canvas = window->canvas();
    // Starts from a known scale, whatever zoom the new window chose, and resizes the widget to
    // match.
    canvas->_setScale(1);
    window->canvasWidget()->updateSizeFromCanvas();
    ASSERT_TRUE(window->responderChain().sendAction(QStringLiteral("zoomIn:")));
    EXPECT_EQ(canvas->scale(), 1.5);
    EXPECT_EQ(window->zoomPopupButton()->currentText(), QStringLiteral("150"));
    // The canvas's width and height do not include the zoom, so the widget's size is each of them
    // times 1.5, rounded.
    EXPECT_EQ(window->canvasWidget()->size(),
              QSize(int(std::lround(canvas->width() * 1.5)), int(std::lround(canvas->height() * 1.5))));
    ASSERT_TRUE(window->responderChain().sendAction(QStringLiteral("zoomOut:")));
    ASSERT_TRUE(window->responderChain().sendAction(QStringLiteral("zoomOut:")));
    // Two steps down the table from 1.5: first 1.0, then 0.5.
    EXPECT_EQ(canvas->scale(), 0.5);
    // The pop-up: item 2 is 200 %.
    window->zoomPopupButton()->activated(2);
    // Only the signal was emitted, with 2 as its argument, and the jump from 0.5 goes straight to
    // the chosen value instead of stepping through the table.
    EXPECT_EQ(canvas->scale(), 2.0);
}

} // namespace
