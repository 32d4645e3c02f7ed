// The document window: its canvas becomes the application's main canvas, plays its document's
// animations and gives up the main place when it closes.
#include "animation/ZVAnimationListController.h"
#include "canvas/KMPathView.h"
#include "shell/ZVDocumentWindow.h"
#include "document/ZVDocument.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Event.h"

#include <gtest/gtest.h>

// Opens one document window on a run loop with a virtual clock and checks what it hands to the
// shared helper: its canvas as the main one and its document's animation list controller. Space
// sent to the canvas starts playback and a second Space stops it, and deleting the window leaves
// no main canvas.
TEST(ZVDocumentWindow, ANewWindowsCanvasIsTheMainOneAndSpacePlays) {
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    {
        ZVDocumentWindow* window = ZVDocumentWindow::newDocument();
        std::shared_ptr<KMPathView> canvas = window->canvas();
        std::shared_ptr<ZVAnimationListController> list = window->document().animationListController();
        ASSERT_TRUE(list);
        EXPECT_EQ(PMGlobalHelper::sharedInstance().mainPathView(), std::static_pointer_cast<PMPathViewInterface>(canvas));
        EXPECT_EQ(PMGlobalHelper::sharedInstance().animationController(), list);
        canvas->keyDown(ui::Event::keyDown(ui::key::Space));
        EXPECT_TRUE(list->playingAnimation());
        canvas->keyDown(ui::Event::keyDown(ui::key::Space));
        EXPECT_FALSE(list->playingAnimation());
        delete window;
        EXPECT_FALSE(PMGlobalHelper::sharedInstance().mainPathView());
    }
    // The helper is a shared instance that outlives this test, so it gives up its pointer before
    // the local loop is destroyed.
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}
