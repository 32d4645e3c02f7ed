// The page program started ahead of the next PDF page: each page drawn by a process of its
// own, whatever became of the one before; one process waits, replaced when it is used, fails
// or is ended from outside; none is left when it is ended.
#include <gtest/gtest.h>

#include <QFile>
#include <QThreadPool>
#include <chrono>
#include <thread>

#include <csignal>

#include "platform/cg/Image.h"
#include "platform/cg/PagePictures.h"
#include "support/HostilePdf.h"
#include "support/PictureFixtures.h"

using namespace cg;
namespace fx = picturefixtures;

namespace {

const PixelBudget kBudget{std::int64_t(64) << 20, 8192};

// The state of the process `pid` as the system lists it ('R', 'S', 'Z' …); 0 when there is none.
char processState(std::int64_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && end + 2 < text.size() ? text[end + 2] : 0;
}

bool runsThePageProgram(std::int64_t pid) {
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return command.open(QIODevice::ReadOnly) && command.readAll().contains("kelvane-page") && processState(pid) != 'Z';
}

} // namespace

class WaitingPageProgramTest : public testing::Test {
protected:
    void SetUp() override {
        // No page of another test is being drawn on a worker.
        QThreadPool::globalInstance()->waitForDone();
        endWaitingPageProgram();
    }
    void TearDown() override { endWaitingPageProgram(); }
};

TEST_F(WaitingPageProgramTest, EachPageIsDrawnByAProcessOfItsOwnAndOneWaitsForTheNext) {
    ASSERT_FALSE(waitingPageProgramId());
    QString why;
    ASSERT_TRUE(drawPdfPage(fx::pdf({200, 100}), 1, kBudget, &why)) << why.toStdString();
    const std::optional<std::int64_t> first = waitingPageProgramId();
    ASSERT_TRUE(first) << "the first page leaves one waiting";
    EXPECT_TRUE(runsThePageProgram(*first));

    struct Case {
        const char* what;
        QByteArray pdf;
        bool drawn;
    } cases[] = {
        {"a page", fx::pdf({80, 40}), true},
        {"a damaged document", "%PDF-1.4\ngarbage", false},
        {"a page whose box is empty", hostilepdf::onePage("/MediaBox [0 0 0 0]"), false},
        {"a page after them", fx::pdf({80, 40}), true},
    };
    for (const Case& c : cases) {
        const std::optional<std::int64_t> before = waitingPageProgramId();
        ASSERT_TRUE(before) << c.what;
        EXPECT_EQ(bool(drawPdfPage(c.pdf, 1, kBudget, &why)), c.drawn) << c.what << ": " << why.toStdString();
        const std::optional<std::int64_t> after = waitingPageProgramId();
        ASSERT_TRUE(after) << c.what;
        EXPECT_NE(*after, *before) << c.what << ": the process that read the document is not kept";
        EXPECT_FALSE(runsThePageProgram(*before)) << c.what << ": it has ended";
    }
}

TEST_F(WaitingPageProgramTest, AProcessEndedFromOutsideIsReplaced) {
    QString why;
    ASSERT_TRUE(drawPdfPage(fx::pdf({200, 100}), 1, kBudget, &why)) << why.toStdString();
    const std::optional<std::int64_t> killed = waitingPageProgramId();
    ASSERT_TRUE(killed);
    ASSERT_EQ(::kill(pid_t(*killed), SIGKILL), 0);
    // Once the system has ended it (it stays listed until it is reaped).
    while (processState(*killed) != 'Z')
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::optional<PagePicture> page = drawPdfPage(fx::pdf({200, 100}), 1, kBudget, &why);
    ASSERT_TRUE(page) << why.toStdString();
    EXPECT_EQ(page->bitmap.size(), QSize(200, 100));
    EXPECT_EQ(processState(*killed), 0) << "reaped";
    const std::optional<std::int64_t> replaced = waitingPageProgramId();
    ASSERT_TRUE(replaced);
    EXPECT_NE(*replaced, *killed);
    EXPECT_TRUE(runsThePageProgram(*replaced));
}

TEST_F(WaitingPageProgramTest, APageOverItsLimitsEndsItsProcessOnly) {
    QString why;
    ASSERT_TRUE(drawPdfPage(fx::pdf({200, 100}), 1, kBudget, &why)) << why.toStdString();
    const std::optional<std::int64_t> stopped = waitingPageProgramId();
    ASSERT_TRUE(stopped);
    {
        const PageDrawingLimits saved = pageDrawingLimits();
        setPageDrawingLimits({1000, saved.memoryBytes});
        EXPECT_FALSE(drawPdfPage(hostilepdf::pageTreeContainingItself(), 1, kBudget, &why));
        setPageDrawingLimits(saved);
    }
    EXPECT_EQ(why, QStringLiteral("The PDF picture took longer than 1 second to draw and was stopped."));
    EXPECT_FALSE(runsThePageProgram(*stopped));
    ASSERT_TRUE(drawPdfPage(fx::pdf({200, 100}), 1, kBudget, &why)) << why.toStdString();
}

TEST_F(WaitingPageProgramTest, NoneIsLeftWhenItIsEnded) {
    QString why;
    ASSERT_TRUE(drawPdfPage(fx::pdf({200, 100}), 1, kBudget, &why)) << why.toStdString();
    const std::optional<std::int64_t> waiting = waitingPageProgramId();
    ASSERT_TRUE(waiting);
    endWaitingPageProgram();
    EXPECT_FALSE(waitingPageProgramId());
    EXPECT_EQ(processState(*waiting), 0) << "ended and reaped";
}
