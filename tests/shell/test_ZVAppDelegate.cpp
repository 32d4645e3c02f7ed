// Start-up: the defaults of a first and a later launch, the release notes and notices read as
// UTF-8, mail links escaped, and examples opened as untitled copies.
#include "DocumentUiTestSupport.h"
#include "ExampleDocuments.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerPlayback.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "shell/ZVAppDelegate.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace {

class ZVAppDelegateTest : public DocumentWindowTest {};

TEST_F(ZVAppDelegateTest, AFirstLaunchRegistersTheDefaultsAndALaterOneKeepsWhatWasStored) {
    auto defaults = std::make_shared<ns::UserDefaults>();
    {
        ZVAppDelegate first(defaults);
        first.applicationWillFinishLaunching();
        EXPECT_TRUE(defaults->boolForKey(QStringLiteral("ZVAutosaveEnabled")));
        EXPECT_FALSE(defaults->boolForKey(QStringLiteral("ZVTimelineInOutSelect")));
        EXPECT_FALSE(defaults->objectForKey(QStringLiteral("ZVTimelineInOutSelect")).isNil());
        EXPECT_TRUE(defaults->boolForKey(QStringLiteral("ZVAutoHideLocked")));
        EXPECT_TRUE(defaults->boolForKey(QStringLiteral("codeCompletionEnabled")));
        EXPECT_EQ(first.releaseStr(), QStringLiteral("dont3"));
    }
    defaults->setBool(false, QStringLiteral("ZVAutosaveEnabled"));
    defaults->setBool(true, QStringLiteral("ZVTimelineInOutSelect"));
    defaults->setBool(false, QStringLiteral("ZVAutoHideLocked"));
    defaults->setBool(false, QStringLiteral("codeCompletionEnabled"));
    defaults->setBool(false, QStringLiteral("NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints"));
    ZVAppDelegate later(defaults);
    later.applicationWillFinishLaunching();
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("ZVAutosaveEnabled")));
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("ZVTimelineInOutSelect")));
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("ZVAutoHideLocked")));
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("codeCompletionEnabled")));
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints")));
    // The release-note check box.
    later.dontshowagain(true);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("dont3")), 1);
    later.dontshowagain(false);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("dont3")), 0);
}

TEST_F(ZVAppDelegateTest, NoticesAndReleaseNotesReadAsUtf8) {
    EXPECT_TRUE(ZVAppDelegate::licenseText().contains(QStringLiteral("©")));
    EXPECT_FALSE(ZVAppDelegate::releaseNoteText().isEmpty());
    auto defaults = std::make_shared<ns::UserDefaults>();
    ZVAppDelegate delegate(defaults);
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.thirdPartyLicenseTV());
    EXPECT_EQ(delegate.thirdPartyLicenseTV()->toPlainText(), ZVAppDelegate::licenseText());
    EXPECT_TRUE(delegate.thirdPartyLicenseTV()->isReadOnly());
}

TEST_F(ZVAppDelegateTest, MailLinksEscapeWhatAQueryGivesMeaningTo) {
    struct Case {
        const char* subject;
        const char* body;
    };
    const Case cases[] = {{"Kelvane Support", ""},
                          {"A & B = C?", "line one\nline two #2 100%"},
                          {"plus+sign", "ünïcödé"}};
    for (const Case& c : cases) {
        const QUrl url = ZVAppDelegate::mailURL(QStringLiteral("support@kelvane.org"), QString::fromUtf8(c.subject),
                                                QString::fromUtf8(c.body));
        SCOPED_TRACE(url.toString(QUrl::FullyEncoded).toStdString());
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(), QStringLiteral("support@kelvane.org"));
        // Read back as a mail program does: exactly two fields with the original texts.
        const QUrlQuery query(url.query(QUrl::FullyEncoded));
        EXPECT_EQ(query.queryItems().size(), 2);
        EXPECT_EQ(QUrl::fromPercentEncoding(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyEncoded).toUtf8()),
                  QString::fromUtf8(c.subject));
        EXPECT_EQ(QUrl::fromPercentEncoding(query.queryItemValue(QStringLiteral("body"), QUrl::FullyEncoded).toUtf8()),
                  QString::fromUtf8(c.body));
        EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(QLatin1Char(' ')));
    }
}

TEST_F(ZVAppDelegateTest, SupportMailGoesThroughTheWorkspace) {
    auto workspace = std::make_shared<ui::RecordingWorkspace>();
    std::shared_ptr<ui::WorkspaceService> previous = ui::setWorkspace(workspace);
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    delegate.provideFeedback();
    ui::setWorkspace(previous);
    ASSERT_EQ(workspace->opened.size(), 1u);
    EXPECT_TRUE(workspace->opened.front().toString(QUrl::FullyEncoded).contains(QStringLiteral("Kelvane%20Support")));
}

TEST_F(ZVAppDelegateTest, ExamplesOpenAsUntitledCopiesEachTime) {
    // An example file: the bundle's are read the same way.
    ZVDocumentWindow* source = ZVDocumentController::sharedController().newDocument();
    source->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    panels_->answer(path(QStringLiteral("Intro.zv")));
    ASSERT_TRUE(source->save());
    const QString example = path(QStringLiteral("Intro.zv"));
    delete source;
    QFile file(example);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ZVDocumentController& controller = ZVDocumentController::sharedController();
    ZVDocumentWindow* first = controller.openUntitledCopy(example);
    ZVDocumentWindow* second = controller.openUntitledCopy(example);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->document().fileURL().isEmpty());
    EXPECT_EQ(first->canvas()->roots().size(), 1u);
    EXPECT_TRUE(first->displayName().startsWith(QStringLiteral("Untitled")));
    // Saving asks for a place; the example stays as it was.
    first->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    panels_->answer(path(QStringLiteral("mine.zv")));
    ASSERT_TRUE(first->save());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The bundle's examples are listed by name, sorted.
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    QStringList titles;
    for (const QString& p : delegate.exampleDocuments())
        titles << QFileInfo(p).completeBaseName();
    QStringList sorted = titles;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(titles, sorted);
    EXPECT_FALSE(delegate.loadExample(QStringLiteral("No Such Example")));
}

TEST_F(ZVAppDelegateTest, TheBundledExamplesOpenWithTheirLayersAndAnimations) {
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    QStringList titles;
    for (const QString& p : delegate.exampleDocuments())
        titles << QFileInfo(p).completeBaseName();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Bouncing Ball"), QStringLiteral("Loading Spinner"),
                                   QStringLiteral("Shapes and Text")}));
    for (const QString& title : titles) {
        const std::size_t before = ZVDocumentController::sharedController().documents().size();
        ASSERT_TRUE(delegate.loadExample(title)) << title.toStdString();
        const auto documents = ZVDocumentController::sharedController().documents();
        ASSERT_EQ(documents.size(), before + 1);
        ZVDocumentWindow* window = documents.back();
        EXPECT_TRUE(window->document().fileURL().isEmpty()) << "an example opens untitled";
        EXPECT_FALSE(window->canvas()->roots().empty()) << title.toStdString();
        ASSERT_TRUE(window->document().animationListController());
        EXPECT_EQ(window->document().animationListController()->animations().size(), 1u) << title.toStdString();
        EXPECT_FALSE(window->isDocumentEdited());
        EXPECT_TRUE(window->document().repairDescriptions().isEmpty()) << title.toStdString();
        // A motion that loops says so: its repeat count reads infinite (the timeline shows
        // "INF"), never a large number standing in for forever.
        int looping = 0;
        for (const auto& timeline : window->document().animationListController()->animations().front()->timelines()) {
            const double count = timeline->firstKeyframeAttribute()->repeatCount();
            EXPECT_TRUE(count <= 1 || std::isinf(count)) << title.toStdString() << " " << count;
            looping += std::isinf(count);
        }
        EXPECT_EQ(looping > 0, title != QStringLiteral("Shapes and Text")) << title.toStdString();
    }
}

// The pixels of a picture that differ from its background (the colour of its corner).
std::vector<std::vector<bool>> inkOf(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = argb.pixel(0, 0);
    std::vector<std::vector<bool>> ink(std::size_t(argb.height()), std::vector<bool>(std::size_t(argb.width())));
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            ink[y][x] = std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
                            std::abs(qBlue(c) - qBlue(background)) >
                        24;
        }
    return ink;
}

// The number of pixels in which two pictures of one size differ by more than a trace (every
// pixel when the sizes differ).
std::size_t differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return std::size_t(std::max(a.width() * a.height(), b.width() * b.height()));
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    std::size_t differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            differing += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                             std::abs(qAlpha(p) - qAlpha(q)) >
                         24;
        }
    return differing;
}

// Whether the picture (of the canvas less its 1-point border, y down) shows `colour` at the
// canvas point `p` (y up).
bool drawnIn(const QImage& picture, cg::Point p, const cg::Color& colour) {
    const int x = int(std::floor(p.x - 1)), y = int(std::floor(picture.height() - (p.y - 1)));
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return false;
    const QColor shown = picture.pixelColor(x, y), wanted = colour.toQColor();
    return std::abs(shown.red() - wanted.red()) + std::abs(shown.green() - wanted.green()) +
               std::abs(shown.blue() - wanted.blue()) <=
           12;
}

// The canvas's pictures at `times` (seconds) of its current animation, in the order asked.
std::vector<QImage> picturesAt(KMPathView& canvas, const std::vector<double>& times) {
    std::vector<QImage> pictures(times.size());
    canvas.renderSceneFrames(canvas.frame(), 1, times, [&](int index, const QImage& image) {
        if (index >= 0 && std::size_t(index) < pictures.size())
            pictures[std::size_t(index)] = image;
    });
    return pictures;
}

// The scene itself: the window's canvas drawn with no animation on its layers. The layers are
// then put back at the playhead.
QImage modelPicture(ZVDocumentWindow& window) {
    std::shared_ptr<KMPathView> canvas = window.canvas();
    for (const auto& root : canvas->roots())
        if (auto layer = std::dynamic_pointer_cast<ZVPathGroup>(root))
            ZVLayerPlayback::recursiveRemoveAnimation(*layer);
    QImage picture = canvas->getCurrentFrameImageOfSelfWithFrame(canvas->frame(), 1, std::nullopt);
    if (auto list = window.document().animationListController())
        list->setCurrentTime(list->currentTime());
    return picture;
}

// When an example's motions have all begun and ended (or, looping, when they have all begun),
// and the length of one cycle of its longest motion.
struct ExampleTimes {
    double settled = 0, period = 0;
    bool looping = false;
};
ExampleTimes timesOf(ZVDocumentWindow& window) {
    ExampleTimes span;
    double begun = 0, ended = 0;
    for (const auto& timeline : window.document().animationListController()->currentAnimation()->timelines()) {
        const auto attribute = timeline->firstKeyframeAttribute();
        const double cycle = attribute->duration() * (attribute->autoReverse() ? 2 : 1);
        span.looping = span.looping || std::isinf(attribute->repeatCount());
        span.period = std::max(span.period, cycle);
        begun = std::max(begun, attribute->fromTime());
        ended = std::max(ended, attribute->fromTime() + cycle * std::max(1.0, attribute->repeatCount()));
    }
    span.settled = (span.looping ? begun + span.period : ended) + 0.25;
    return span;
}

std::shared_ptr<ZVPathGroup> layerNamed(const KMPathView& canvas, const QString& name) {
    for (const auto& root : canvas.roots())
        if (root->name() == name)
            return std::dynamic_pointer_cast<ZVPathGroup>(root);
    return nullptr;
}

QString codeOf(ZVDocumentWindow& window) {
    window.canvas()->setCodeTextViewVisible(true);
    window.canvas()->updateCodeTextForceUpdate(true, false);
    return window.canvas()->codeAttributedText();
}

bool savedBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each example draws something and moves: its pictures at the start and part way through its
// animation differ. The spinner's bars lie on a ring about the canvas's centre: nothing is drawn
// at the centre or beyond the ring, and the drawing turned by an eighth of a turn about the
// centre covers itself (eight bars, each pointing at the centre).
TEST_F(ZVAppDelegateTest, TheBundledExamplesShowWhatTheyAreNamedAndPlay) {
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    for (const QString& path : delegate.exampleDocuments()) {
        const QString title = QFileInfo(path).completeBaseName();
        SCOPED_TRACE(title.toStdString());
        ASSERT_TRUE(delegate.loadExample(title));
        ZVDocumentWindow* window = ZVDocumentController::sharedController().documents().back();
        std::shared_ptr<KMPathView> canvas = window->canvas();
        const cg::Rect frame = canvas->frame();
        // What the canvas shows once opened, its playhead at the start.
        const QImage opened = canvas->getCurrentFrameImageOfSelfWithFrame(frame, 1, std::nullopt);
        const ExampleTimes span = timesOf(*window);
        // The start, part way, a whole cycle (or past the end) later.
        const std::vector<double> times{0, 0.35, 0.7, 1.5, span.settled, span.settled + span.period};
        const std::vector<QImage> pictures = picturesAt(*canvas, times);
        ASSERT_EQ(pictures.size(), times.size());
        const QImage model = modelPicture(*window);
        ASSERT_EQ(model.size(), pictures[0].size());
        ASSERT_EQ(opened.size(), model.size());
        if (qEnvironmentVariableIsSet("PICTURE_DEBUG")) {
            model.save(QStringLiteral("/tmp/example-%1-model.png").arg(title));
            opened.save(QStringLiteral("/tmp/example-%1-opened.png").arg(title));
            for (std::size_t i = 0; i < pictures.size(); ++i)
                pictures[i].save(QStringLiteral("/tmp/example-%1-%2.png").arg(title).arg(i));
        }
        std::size_t drawn = 0;
        for (const auto& row : inkOf(pictures[0]))
            drawn += std::size_t(std::count(row.begin(), row.end(), true));
        EXPECT_GT(drawn, 500u) << "the example draws nothing";
        EXPECT_TRUE(pictures[0] != pictures[1] || pictures[1] != pictures[2] || pictures[2] != pictures[3])
            << "the example does not move";
        // Opened, the canvas shows the scene itself (its playhead at the start): every timeline
        // starts from its layer's own value.
        EXPECT_LE(differingPixels(opened, model), 4u) << "the start of the animation is not the scene";
        if (span.looping) {
            EXPECT_LE(differingPixels(pictures[4], pictures[5]), 4u) << "the motion does not repeat";
        } else {
            EXPECT_LE(differingPixels(pictures[4], model), 4u) << "the animation does not end on the scene";
            EXPECT_FALSE(window->document().animationListController()->replayAnimationAutomatically())
                << "a finite animation ends";
        }
        if (title == QStringLiteral("Shapes and Text")) {
            // The card fills its bounds and the star lies on it, both drawn in their colours.
            const auto card = layerNamed(*canvas, QStringLiteral("card"));
            const auto star = layerNamed(*canvas, QStringLiteral("star"));
            ASSERT_TRUE(card && star);
            const cg::Rect c = card->bezierPath().bounds(), s = star->bezierPath().bounds();
            EXPECT_TRUE(cg::rectContainsRect(c, s)) << "the star is not on the card";
            for (const QImage* picture : {&opened, &model}) {
                for (cg::Point corner : {cg::Point{cg::rectGetMinX(c) + 8, cg::rectGetMinY(c) + 8},
                                         cg::Point{cg::rectGetMaxX(c) - 8, cg::rectGetMinY(c) + 8},
                                         cg::Point{cg::rectGetMaxX(c) - 8, cg::rectGetMaxY(c) - 8},
                                         cg::Point{cg::rectGetMinX(c) + 8, cg::rectGetMaxY(c) - 8}})
                    EXPECT_TRUE(drawnIn(*picture, corner, card->fillColor()))
                        << "the card does not reach its corner " << corner.x << ", " << corner.y;
                EXPECT_TRUE(drawnIn(*picture, {cg::rectGetMidX(s), cg::rectGetMidY(s)}, star->fillColor()))
                    << "the star is not drawn where it lies";
            }
        }
        if (title != QStringLiteral("Loading Spinner"))
            continue;
        // The pictures are of the frame less its 1-point border, y down.
        const QImage& picture = pictures[0];
        const auto ink = inkOf(picture);
        const double cx = cg::rectGetMidX(frame) - 1, cy = picture.height() - (cg::rectGetMidY(frame) - 1);
        std::size_t inked = 0, inside = 0, outside = 0, covered = 0;
        double farthest = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (ink[y][x])
                    farthest = std::max(farthest, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                if (!ink[y][x])
                    continue;
                ++inked;
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double r = std::hypot(dx, dy);
                inside += r < farthest / 3;
                outside += r > farthest;
                const double a = std::atan2(dy, dx) + M_PI / 4;
                const int tx = int(std::floor(cx + r * std::cos(a))), ty = int(std::floor(cy + r * std::sin(a)));
                bool near = false;
                for (int oy = -1; oy <= 1 && !near; ++oy)
                    for (int ox = -1; ox <= 1 && !near; ++ox) {
                        const int qx = tx + ox, qy = ty + oy;
                        near = qx >= 0 && qy >= 0 && qx < picture.width() && qy < picture.height() && ink[qy][qx];
                    }
                covered += near;
            }
        ASSERT_GT(inked, 0u);
        EXPECT_LT(farthest, 120) << "the ring is about the canvas's centre";
        EXPECT_EQ(inside, 0u) << "the ring has an empty middle";
        EXPECT_GT(double(covered) / double(inked), 0.95) << "the bars do not lie on a ring";
    }
}

// Saved again, an example reads back as it was: the bytes of a copy saved from the reopened copy
// are the copy's.
TEST_F(ZVAppDelegateTest, TheBundledExamplesReadBackExactly) {
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : delegate.exampleDocuments()) {
        const QString title = QFileInfo(path).completeBaseName();
        SCOPED_TRACE(title.toStdString());
        ASSERT_TRUE(delegate.loadExample(title));
        ZVDocumentWindow* opened = ZVDocumentController::sharedController().documents().back();
        const std::optional<QByteArray> saved = opened->document().dataOfType(ZVDocument::kNativeType);
        ASSERT_TRUE(saved);
        const QString copy = dir.filePath(title + QStringLiteral(".zv"));
        ASSERT_TRUE(savedBytes(copy, *saved));
        ZVDocumentWindow* reopened = ZVDocumentController::sharedController().openUntitledCopy(copy);
        ASSERT_TRUE(reopened);
        EXPECT_TRUE(reopened->document().repairDescriptions().isEmpty());
        EXPECT_EQ(reopened->document().dataOfType(ZVDocument::kNativeType), saved);
        EXPECT_EQ(codeOf(*reopened), codeOf(*opened));
    }
}

// The examples made by program are the bundled ones: the same scene (the generated code names
// every layer, place, colour and motion), drawn the same. With
// KELVANE_WRITE_EXAMPLES set to a folder, the examples are first written there.
TEST_F(ZVAppDelegateTest, TheBundledExamplesAreTheOnesTheirGeneratorMakes) {
    const QString writeTo = qEnvironmentVariable("KELVANE_WRITE_EXAMPLES");
    ZVAppDelegate delegate(std::make_shared<ns::UserDefaults>());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(generatedExampleTitles().isEmpty());
    for (const QString& title : generatedExampleTitles()) {
        SCOPED_TRACE(title.toStdString());
        const QByteArray bytes = generatedExampleDocument(title);
        ASSERT_FALSE(bytes.isEmpty());
        if (!writeTo.isEmpty())
            ASSERT_TRUE(savedBytes(QDir(writeTo).filePath(title + QStringLiteral(".zv")), bytes));
        const QString made = dir.filePath(title + QStringLiteral(".zv"));
        ASSERT_TRUE(savedBytes(made, bytes));
        ZVDocumentWindow* generated = ZVDocumentController::sharedController().openUntitledCopy(made);
        ASSERT_TRUE(generated);
        EXPECT_TRUE(generated->document().repairDescriptions().isEmpty());
        ASSERT_TRUE(delegate.loadExample(title));
        ZVDocumentWindow* bundled = ZVDocumentController::sharedController().documents().back();
        ASSERT_NE(bundled, generated);
        const QString code = codeOf(*bundled);
        EXPECT_TRUE(code.contains(QStringLiteral("star")) || code.contains(QStringLiteral("ball")));
        EXPECT_EQ(code, codeOf(*generated));
        // The scenes are drawn alike (pictures of moving scenes would depend on when each
        // document's animations were started on the shared clock).
        EXPECT_EQ(differingPixels(modelPicture(*generated), modelPicture(*bundled)), 0u);
    }
}

} // namespace
