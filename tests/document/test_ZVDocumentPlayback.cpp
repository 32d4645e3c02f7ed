// A document's animations through its window: read from the file, handed to the animation
// list with the canvas (timelines find their layers), played on the virtual clock, taken back
// when saving and put back on revert. The run loop's clock and the live layers' media clock are
// one clock, moved by hand.
#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

std::shared_ptr<ZVKeyPathTimeline> linearTimeline(const std::shared_ptr<ZVPathGroup>& owner, const QString& keypath,
                                                  double from, double to, const ns::Value& v0, const ns::Value& v1) {
    auto t = ZVKeyPathTimeline::timelineWithKeypath(keypath, owner);
    auto attribute = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, to, v0, v1, t);
    attribute->setTimingFunction(ZVTimingFunctionLinear);
    t->setKeyframes({attribute});
    return t;
}

class DocumentPlaybackTest : public ::testing::Test {
protected:
    DocumentPlaybackTest() {
        ca::MediaClock::setSource([this] { return 800.0 + loop.currentTime(); });
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    }
    ~DocumentPlaybackTest() override {
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
        ca::MediaClock::setSource({});
    }

    // The bytes of a document whose box (centre 25, 25) slides to x = 225 over 0–2 s in
    // "slide" and fades over 1–3 s in "fade"; "fade" is selected, played at 2x, replaying.
    QByteArray writtenDocument() {
        auto canvas = KMPathView::make({0, 0, 400, 300});
        ZVDocument document;
        document.setCanvas(canvas);
        auto box = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({10, 10, 30, 30}), {0, 0, 400, 300});
        box->setNameWithoutNotification(QStringLiteral("box"));
        canvas->_setPathContainers({box});
        auto slide = ZVAnimation::animationTitled(QStringLiteral("slide"));
        slide->addTimeline(linearTimeline(box, QStringLiteral("position"), 0, 2, ns::Value(cg::Point{25, 25}),
                                          ns::Value(cg::Point{225, 25})));
        auto fade = ZVAnimation::animationTitled(QStringLiteral("fade"));
        fade->addTimeline(linearTimeline(box, QStringLiteral("opacity"), 1, 3, ns::Value(1.0), ns::Value(0.0)));
        std::shared_ptr<ZVDocumentOptions> options = document.documentOptions();
        options->setAnimations({ns::Value(slide), ns::Value(fade)});
        options->setSelectedAnimationIndex(1);
        options->setSelectedAnimationSpeedStr(QStringLiteral("2x"));
        options->setReplayAnimationAutomatically(true);
        return *document.dataOfType(ZVDocument::kNativeType);
    }

    // A window for `bytes`: a fresh canvas and document, read and installed.
    struct Window {
        std::shared_ptr<KMPathView> canvas = KMPathView::make({0, 0, 400, 300});
        ZVDocument document;
        std::shared_ptr<ZVAnimationListController> list() const { return document.animationListController(); }
        std::shared_ptr<ZVPathGroup> box() const {
            return std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots().at(0));
        }
    };
    std::unique_ptr<Window> open(const QByteArray& bytes) {
        auto window = std::make_unique<Window>();
        window->document.setCanvas(window->canvas);
        ns::Error error;
        EXPECT_TRUE(window->document.readFromData(bytes, ZVDocument::kNativeType, &error)) << error.description.toStdString();
        window->document.installInCanvas();
        loop.advance(0.5); // the list's first total
        loop.endOfEvent();
        return window;
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
};

TEST_F(DocumentPlaybackTest, InstalledAnimationsFindTheirLayersAndPlayOnTheCanvas) {
    auto window = open(writtenDocument());
    std::shared_ptr<ZVAnimationListController> list = window->list();
    ASSERT_TRUE(list);
    EXPECT_EQ(window->canvas->animationListController(), list);
    ASSERT_EQ(list->animations().size(), 2u);
    EXPECT_EQ(list->currentAnimation()->title(), QStringLiteral("fade"));
    EXPECT_EQ(list->selectedAnimationSpeedStr(), QStringLiteral("2x"));
    EXPECT_DOUBLE_EQ(list->animationSpeed(), 2.0);
    EXPECT_TRUE(list->replayAnimationAutomatically());
    std::shared_ptr<ZVPathGroup> box = window->box();
    for (const auto& a : list->animations())
        EXPECT_EQ(a->timelines().front()->ownerPathGroup(), box) << a->title().toStdString();
    // The layer reaches its timelines through its canvas.
    EXPECT_TRUE(box->hasAnimationKeypath(QStringLiteral("opacity")));
    EXPECT_FALSE(box->hasAnimationKeypath(QStringLiteral("position")));

    // "slide" at speed 1: half-way after 1 s, the backing layer runs the preview's speed.
    list->setSelectedAnimationIndex(0);
    list->setSelectedAnimationSpeedStr(QStringLiteral("1x"));
    list->setPlayingAnimation(true);
    EXPECT_TRUE(window->canvas->playbackClockActive());
    EXPECT_FALSE(window->canvas->canShowPathGroupsHandle());
    EXPECT_DOUBLE_EQ(window->canvas->layer()->speed(), 1.0);
    const int displaysBefore = window->canvas->displayRequests();
    loop.advance(1.0);
    EXPECT_NEAR(box->layer()->presentationLayer()->position().x, 125, 0.5);
    EXPECT_GT(window->canvas->displayRequests(), displaysBefore); // a frame is drawn per tick
    // The run ends (2 s plus the replay pause) and starts again from 0.
    loop.advance(1.25);
    EXPECT_TRUE(list->playingAnimation());
    EXPECT_TRUE(list->animationReplayed());
    list->setPlayingAnimation(false);
    EXPECT_FALSE(window->canvas->playbackClockActive());
    EXPECT_TRUE(window->canvas->canShowPathGroupsHandle());
}

TEST_F(DocumentPlaybackTest, TheCanvasCodeHasAMethodPerAnimation) {
    auto window = open(writtenDocument());
    window->canvas->setCodeTextViewVisible(true);
    window->canvas->updateCodeTextForceUpdate(true, false);
    const QString code = window->canvas->codeAttributedText();
    for (const char* title : {"slide", "fade"})
        EXPECT_TRUE(code.contains(QString::fromLatin1(title), Qt::CaseInsensitive)) << title;
    // An animation added in the list reaches the next code.
    window->list()->handleAddNewAnimation()->setTitle(QStringLiteral("spinAround"));
    window->canvas->updateCodeTextForceUpdate(true, false);
    EXPECT_TRUE(window->canvas->codeAttributedText().contains(QStringLiteral("spinAround")));
    EXPECT_FALSE(code.contains(QStringLiteral("spinAround")));
}

TEST_F(DocumentPlaybackTest, SavingTakesTheListBackAndASecondSaveIsTheSameBytes) {
    auto window = open(writtenDocument());
    std::shared_ptr<ZVAnimationListController> list = window->list();
    list->setPlayingAnimation(true);
    loop.advance(0.7);
    list->setPlayingAnimation(false);
    // Edits made through the list reach the file.
    list->duplicate(0);
    list->setSelectedAnimationIndex(2);
    list->setSelectedAnimationSpeedStr(QStringLiteral("4x"));
    list->setReplayAnimationAutomatically(false);
    loop.endOfEvent();

    const QByteArray saved = *window->document.dataOfType(ZVDocument::kNativeType);
    EXPECT_EQ(*window->document.dataOfType(ZVDocument::kNativeType), saved);

    auto reopened = open(saved);
    std::shared_ptr<ZVAnimationListController> again = reopened->list();
    ASSERT_EQ(again->animations().size(), 3u);
    EXPECT_EQ(again->animations()[2]->title(), QStringLiteral("slideCopy"));
    EXPECT_EQ(again->currentAnimation(), again->animations()[2]);
    EXPECT_EQ(again->selectedAnimationSpeedStr(), QStringLiteral("4x"));
    EXPECT_FALSE(again->replayAnimationAutomatically());
    auto copied = again->animations()[2]->timelines().front();
    EXPECT_EQ(copied->ownerPathGroup(), reopened->box());
    EXPECT_EQ(copied->keypath(), QStringLiteral("position"));
    EXPECT_DOUBLE_EQ(copied->firstKeyframeAttribute()->toTime(), 2.0);
    // Read, installed and saved again: the very same file.
    EXPECT_EQ(*reopened->document.dataOfType(ZVDocument::kNativeType), saved);
}

TEST_F(DocumentPlaybackTest, RevertPutsTheSavedAnimationsBackOnTheNewLayers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scene.zv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(writtenDocument());
    }
    auto window = std::make_unique<Window>();
    window->document.setCanvas(window->canvas);
    window->document.installInCanvas(); // a new document first
    EXPECT_TRUE(window->list()->animations().empty());
    ASSERT_TRUE(window->document.revertToContentsOfURL(path, ZVDocument::kNativeType));
    std::shared_ptr<ZVAnimationListController> list = window->list();
    list->setPlayingAnimation(true);
    loop.advance(0.3);
    list->removeAnimation(list->animations().front());
    ASSERT_EQ(list->animations().size(), 1u);

    ASSERT_TRUE(window->document.revertToContentsOfURL(path, ZVDocument::kNativeType));
    EXPECT_EQ(window->list(), list); // the window keeps its list
    EXPECT_FALSE(list->playingAnimation());
    ASSERT_EQ(list->animations().size(), 2u);
    EXPECT_EQ(list->currentAnimation()->title(), QStringLiteral("fade"));
    for (const auto& a : list->animations())
        EXPECT_EQ(a->timelines().front()->ownerPathGroup(), window->box());
    EXPECT_FALSE(window->canvas->undoManager()->canUndo());
}

} // namespace
