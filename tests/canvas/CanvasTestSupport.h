#pragma once
// A scene canvas on a virtual-clock run loop, layers to put in it, animated documents saved
// and read back into it, and a recorder of the layer-tree notifications the canvas posts.
#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/Event.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace canvastest {

inline std::shared_ptr<ZVPathGroup> rectLayer(const QString& name, cg::Rect frame = {10, 10, 40, 30}) {
    auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(frame), {0, 0, 400, 300});
    layer->setNameWithoutNotification(name);
    return layer;
}

// A rectangle filled red, as pictures of the scene find it.
inline std::shared_ptr<ZVPathGroup> redRectLayer(const QString& name, cg::Rect frame) {
    auto layer = rectLayer(name, frame);
    layer->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0));
    return layer;
}

// The keyed archive of the canvas's root layers, as a document holds them.
inline QByteArray sceneArchive(const KMPathView& canvas) {
    ns::Array roots;
    for (const auto& root : canvas.roots())
        roots.emplace_back(std::static_pointer_cast<ns::Object>(root));
    return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::move(roots)));
}

// The canvas's root layers as they read back from that archive.
inline std::vector<std::shared_ptr<PMPathGroup>> rootsReadBack(const KMPathView& canvas) {
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    const ns::Value read = ns::KeyedUnarchiver::unarchivedValueWithData(sceneArchive(canvas));
    for (const ns::Value& v : read.toArray())
        roots.push_back(std::dynamic_pointer_cast<PMPathGroup>(v.toObject()));
    return roots;
}

// A 40 x 40 picture, a pixel a point: its left half clear, its right half blue.
inline QImage halfClearPicture() {
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(20, 0, 20, 40, Qt::blue);
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    return picture;
}

// The overlay alone, as the widget draws it over the scene: canvas units, y up, the zoom.
inline QImage overlayImage(const PMPathView& canvas) {
    const double s = canvas.scale();
    QImage image(int(canvas.width() * s), int(canvas.height() * s), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(0, image.height());
    painter.scale(s, -s);
    canvas.pathDrawView(painter, {0, 0, canvas.width(), canvas.height()});
    return image;
}

inline std::vector<QString> namesOf(const std::vector<std::shared_ptr<PMPathGroup>>& layers) {
    std::vector<QString> out;
    for (const auto& l : layers)
        out.push_back(l->storedName());
    return out;
}

// One posted tree notification: its name, its index paths and its "names".
struct Posted {
    QString name;
    std::vector<ns::IndexPath> paths;
    std::vector<QString> names;
};

class TreeRecorder {
public:
    TreeRecorder() {
        token_ = ns::NotificationCenter::defaultCenter().addObserver(QString(), ns::Value(), [this](const ns::Notification& n) {
            if (!n.name.startsWith(QStringLiteral("PMPath")))
                return;
            Posted p{n.name, {}, {}};
            if (n.object.kind() == ns::ValueKind::IndexPath)
                p.paths.push_back(n.object.toIndexPath());
            else if (n.object.isCollection())
                for (const auto& v : n.object.toArray())
                    p.paths.push_back(v.toIndexPath());
            auto it = n.userInfo.find(QStringLiteral("names"));
            if (it != n.userInfo.end())
                for (const auto& v : it->second.toArray())
                    p.names.push_back(v.toString());
            posted.push_back(p);
        });
    }
    std::vector<QString> names() const {
        std::vector<QString> out;
        for (const auto& p : posted)
            out.push_back(p.name);
        return out;
    }
    std::vector<Posted> posted;

private:
    ns::NotificationCenter::Token token_;
};

// A "position" timeline of `layer` running linearly from `from` to `to` over 0–2 s.
inline std::shared_ptr<ZVKeyPathTimeline> linearPositionTimeline(const std::shared_ptr<ZVPathGroup>& layer, cg::Point from,
                                                                 cg::Point to) {
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), layer);
    auto key = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 2, ns::Value(from), ns::Value(to), timeline);
    key->setTimingFunction(ZVTimingFunctionLinear);
    timeline->setKeyframes({key});
    return timeline;
}

// `document` saved with one animation, titled `title`, of `timeline`.
inline QByteArray savedWithAnimation(ZVDocument& document, const QString& title,
                                     const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    auto animation = ZVAnimation::animationTitled(title);
    animation->addTimeline(timeline);
    document.documentOptions()->setAnimations({ns::Value(animation)});
    return document.dataOfType(ZVDocument::kNativeType).value_or(QByteArray());
}

// A run loop on a virtual clock that also drives the media clock, so that animations stand
// where the test's time says.
class PlayheadClockTest : public ::testing::Test {
protected:
    PlayheadClockTest() {
        ca::MediaClock::setSource([this] { return 500.0 + loop.currentTime(); });
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    }
    ~PlayheadClockTest() override {
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
        ca::MediaClock::setSource({});
    }
    // `bytes` read into `document`, shown by `canvas`, and installed, the clock running half a
    // second as a window's does: the document's animation list, none when it did not read.
    std::shared_ptr<ZVAnimationListController> readInstalled(ZVDocument& document, const std::shared_ptr<KMPathView>& canvas,
                                                             const QByteArray& bytes) {
        document.setCanvas(canvas);
        if (!document.readFromData(bytes, ZVDocument::kNativeType))
            return nullptr;
        document.installInCanvas();
        loop.advance(0.5);
        loop.endOfEvent();
        return document.animationListController();
    }
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
};

class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
    }
    ~CanvasTest() override {
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    // Ends the event, once the pictures asked for in it (read off the thread) are in.
    void endEvent() {
        canvas->waitForPictures();
        loop.endOfEvent();
    }
    // Installs layers named as given, as roots.
    std::vector<std::shared_ptr<ZVPathGroup>> install(std::initializer_list<const char*> names) {
        std::vector<std::shared_ptr<ZVPathGroup>> layers;
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        double x = 0;
        for (const char* n : names) {
            layers.push_back(rectLayer(QString::fromLatin1(n), {x, 10, 30, 30}));
            roots.push_back(layers.back());
            x += 40;
        }
        canvas->_setPathContainers(roots);
        return layers;
    }
    std::vector<QString> rootNames() const { return namesOf(canvas->roots()); }
    // The scene drawn at a point (y up), as the window shows it.
    QColor sceneColorAt(cg::Point p) {
        endEvent();
        ca::Renderer renderer;
        const QImage drawn = renderer.render(*canvas->backingLayer(), 0, 1, {int(canvas->width()), int(canvas->height())});
        return QColor(drawn.pixel(int(p.x), int(canvas->height() - p.y)));
    }
    // The half-clear picture, the only root with its lower-left corner at `origin` on a white
    // canvas: the canvas shows through its clear half, now and once the scene is read back.
    void expectCanvasThroughClearHalf(cg::Point origin) {
        for (const char* when : {"made", "read back"}) {
            EXPECT_EQ(sceneColorAt({origin.x + 10, origin.y + 20}), QColor(Qt::white)) << "the clear half, " << when;
            EXPECT_EQ(sceneColorAt({origin.x + 30, origin.y + 20}), QColor(Qt::blue)) << "the opaque half, " << when;
            canvas->_setPathContainers(rootsReadBack(*canvas));
        }
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
};

// A canvas whose trackers read a script: press() queues the drags and the release, presses,
// drops what a tracker that did not start left unread, and ends the event.
class ScriptedCanvasTest : public CanvasTest {
protected:
    ScriptedCanvasTest() : source(std::make_shared<ui::ScriptedEventSource>()) { canvas->setEventSource(source); }
    void press(cg::Point at, std::vector<cg::Point> path = {}, std::uint64_t modifiers = 0, int clicks = 1) {
        for (cg::Point p : path)
            source->drag(p, modifiers);
        source->up(path.empty() ? at : path.back(), modifiers);
        canvas->mouseDown(ui::Event::mouse(ui::EventType::LeftMouseDown, at, modifiers, clicks));
        source->clear();
        endEvent();
    }
    std::vector<ns::IndexPath> selection() const { return canvas->selectedIndexPaths(); }

    std::shared_ptr<ui::ScriptedEventSource> source;
};

} // namespace canvastest
