// Start-up: the defaults of a first and a later launch, the release notes and notices read as
// UTF-8, mail links escaped, and examples opened as untitled copies.
#include "DocumentUiTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "shell/ZVAppDelegate.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UserDefaults.h"

#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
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
        std::vector<QImage> pictures;
        canvas->renderSceneFrames(frame, 1, {0.0, 0.35, 0.7, 1.5},
                                  [&](int, const QImage& image) { pictures.push_back(image); });
        ASSERT_EQ(pictures.size(), 4u);
        if (qEnvironmentVariableIsSet("PICTURE_DEBUG"))
            for (std::size_t i = 0; i < pictures.size(); ++i)
                pictures[i].save(QStringLiteral("/tmp/example-%1-%2.png").arg(title).arg(i));
        std::size_t drawn = 0;
        for (const auto& row : inkOf(pictures[0]))
            drawn += std::size_t(std::count(row.begin(), row.end(), true));
        EXPECT_GT(drawn, 500u) << "the example draws nothing";
        EXPECT_TRUE(pictures[0] != pictures[1] || pictures[1] != pictures[2] || pictures[2] != pictures[3])
            << "the example does not move";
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

} // namespace
