// Opening a document when memory runs out: every allocation from some point on fails (the
// program's own allocations, which go through operator new), and the reader must answer with
// the document error, never let std::bad_alloc out, and never answer success with less than
// the file holds.
#include "animation/ZVAnimation.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// Allocations on this thread left before they start failing; negative: none fail.
thread_local long allocationsBeforeFailure = -1;
thread_local bool allocationFailed = false;
// Only the one allocation fails (a large block refused), the later ones succeed.
thread_local bool onlyOneFails = false;

// From `n` allocations on, every allocation of this thread fails until the scope ends.
class MemoryRunsOutAfter {
public:
    explicit MemoryRunsOutAfter(long n) {
        allocationFailed = false;
        allocationsBeforeFailure = n;
    }
    ~MemoryRunsOutAfter() {
        allocationsBeforeFailure = -1;
        onlyOneFails = false;
    }
    MemoryRunsOutAfter(const MemoryRunsOutAfter&) = delete;
    MemoryRunsOutAfter& operator=(const MemoryRunsOutAfter&) = delete;
};

void* allocateOrThrow(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationFailed = true;
        if (onlyOneFails)
            allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0)
        --allocationsBeforeFailure;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The forms that answer null instead of throwing pair with the same allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocateOrThrow(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::shared_ptr<ZVPathGroup> outOfMemoryBox(const QString& name, double x) {
    auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({x, 10, 30, 20}), {0, 0, 400, 300});
    layer->setNameWithoutNotification(name);
    return layer;
}

// The layer names, depth first.
QStringList namesOf(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    QStringList out;
    std::vector<std::shared_ptr<PMPathGroup>> work(roots.rbegin(), roots.rend());
    while (!work.empty()) {
        const std::shared_ptr<PMPathGroup> g = work.back();
        work.pop_back();
        out << g->storedName();
        work.insert(work.end(), g->children().rbegin(), g->children().rend());
    }
    return out;
}

} // namespace

class ZVDocumentOutOfMemoryTest : public ::testing::Test {
protected:
    ZVDocumentOutOfMemoryTest() { PMGlobalHelper::sharedInstance().setRunLoop(&loop); }
    ~ZVDocumentOutOfMemoryTest() override { PMGlobalHelper::sharedInstance().setRunLoop(nullptr); }

    // Two roots, one holding a child, and an animation of the child's opacity.
    QByteArray savedScene() {
        auto canvas = KMPathView::make({0, 0, 400, 300});
        ZVDocument document;
        document.setCanvas(canvas);
        auto a = outOfMemoryBox(QStringLiteral("a"), 10);
        auto b = outOfMemoryBox(QStringLiteral("b"), 60);
        auto c = outOfMemoryBox(QStringLiteral("c"), 70);
        b->addChild(c);
        canvas->_setPathContainers({a, b});
        auto animation = ZVAnimation::animationTitled(QStringLiteral("fade"));
        auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), c);
        timeline->setKeyframes(
            {ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(1.0), ns::Value(0.0), timeline)});
        animation->addTimeline(timeline);
        document.documentOptions()->setAnimations({ns::Value(animation)});
        return *document.dataOfType(ZVDocument::kNativeType);
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
};

// Memory runs out after 0, 1, 2 … allocations, up to the number the whole reading takes:
// each time the reader either refuses the file with the document error or opens all of it.
TEST_F(ZVDocumentOutOfMemoryTest, ReadingRefusesTheFileWhenMemoryRunsOut) {
    const QByteArray saved = savedScene();
    QStringList whole;
    {
        ZVDocument reader;
        ASSERT_TRUE(reader.readFromData(saved, ZVDocument::kNativeType));
        whole = namesOf(*reader.pathContainers());
    }
    ASSERT_EQ(whole, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    int refusals = 0;
    // Every point early on, then points a hundredth of the way further apart.
    for (long n = 0;; n += n < 300 ? 1 : n / 100) {
        ASSERT_LT(n, 1000000) << "reading never finished";
        bool opened = false;
        bool failed = false;
        ns::Error error;
        {
            ZVDocument reader;
            bool threw = false;
            {
                // Nothing in the scope allocates but the reading itself.
                MemoryRunsOutAfter scope(n);
                try {
                    opened = reader.readFromData(saved, ZVDocument::kNativeType, &error);
                } catch (...) {
                    threw = true;
                }
                failed = allocationFailed;
            }
            EXPECT_FALSE(threw) << "after " << n;
            if (opened) {
                ASSERT_TRUE(reader.pathContainers());
                EXPECT_EQ(namesOf(*reader.pathContainers()), whole) << "after " << n;
                EXPECT_EQ(reader.documentOptions()->animations().size(), 1u) << "after " << n;
            }
        }
        if (!opened) {
            ++refusals;
            EXPECT_EQ(error.code, ZVDocument::kErrorUnreadable) << "after " << n;
            EXPECT_EQ(error.domain, ZVDocument::kErrorDomain);
            EXPECT_FALSE(error.failureReason.isEmpty()) << "after " << n;
        }
        if (!failed) {
            EXPECT_TRUE(opened) << "nothing failed, yet the file was refused";
            break;
        }
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(refusals, 0);
}

// The same from the file: reading the bytes themselves is covered too.
TEST_F(ZVDocumentOutOfMemoryTest, OpeningAFileRefusesItWhenMemoryRunsOut) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("scene.zv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(savedScene());
    }
    for (long n : {0L, 1L, 5L, 40L}) {
        ZVDocument reader;
        ns::Error error;
        bool opened = true;
        bool threw = false;
        {
            MemoryRunsOutAfter scope(n);
            try {
                opened = reader.readFromURL(path, ZVDocument::kNativeType, &error);
            } catch (...) {
                threw = true;
            }
        }
        EXPECT_FALSE(threw) << "after " << n;
        EXPECT_FALSE(opened) << "after " << n;
        EXPECT_EQ(error.code, ZVDocument::kErrorUnreadable) << "after " << n;
        EXPECT_TRUE(reader.fileURL().isEmpty());
    }
}

// Memory running out while the code view's code is generated (one allocation refused, at
// points all through the run): the refresh answers with a notice in the code view instead of
// ending the program, and the next refresh generates the code again.
TEST_F(ZVDocumentOutOfMemoryTest, TheCodeRefreshShowsANoticeWhenMemoryRunsOut) {
    auto canvas = KMPathView::make({0, 0, 400, 300});
    ZVDocument document;
    document.setCanvas(canvas);
    ASSERT_TRUE(document.readFromData(savedScene(), ZVDocument::kNativeType));
    document.installInCanvas();
    canvas->setCodeTextViewVisible(true);
    canvas->updateCodeTextForceUpdate(true, false);
    const QString whole = canvas->codeAttributedText();
    ASSERT_TRUE(whole.contains(QStringLiteral("CustomView"))) << whole.toStdString();

    // The allocations of one refresh.
    allocationsBeforeFailure = 1L << 40;
    canvas->updateCodeTextForceUpdate(true, false);
    const long count = (1L << 40) - allocationsBeforeFailure;
    allocationsBeforeFailure = -1;
    ASSERT_GT(count, 100);

    const QString notice = QStringLiteral("The code could not be generated: not enough memory.");
    int notices = 0;
    for (long n = count / 20; n < count - count / 20; n += count / 25) {
        SCOPED_TRACE(n);
        {
            MemoryRunsOutAfter scope(n);
            onlyOneFails = true;
            EXPECT_NO_THROW(canvas->updateCodeTextForceUpdate(true, false));
            EXPECT_TRUE(allocationFailed);
        }
        const QString shown = canvas->codeAttributedText();
        EXPECT_TRUE(shown == notice || shown == whole) << shown.left(200).toStdString();
        notices += shown == notice;
        canvas->updateCodeTextForceUpdate(true, false);
        EXPECT_EQ(canvas->codeAttributedText(), whole) << "the next refresh generates the code again";
    }
    EXPECT_GT(notices, 0);
}
