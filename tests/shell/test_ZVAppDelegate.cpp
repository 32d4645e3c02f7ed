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
#include <QPlainTextEdit>
#include <QUrlQuery>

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

} // namespace
