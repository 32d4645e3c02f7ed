// What the application writes, it reads: scenes of tens of thousands of layers are saved and
// opened again, and what the decode budget estimates for them is what decoding really builds.
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"
#include "foundation/PMGlobalHelper.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_TEST_ASAN 1
#endif
#ifdef KELVANE_TEST_ASAN
// The sanitizer's allocator counts what it holds (not every compiler ships its header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr cg::Rect kFrame{0, 0, 1000, 800};

// The bytes the process holds allocated now (the sanitizer's allocator keeps its own count).
std::int64_t allocatedBytes() {
#ifdef KELVANE_TEST_ASAN
    return std::int64_t(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return std::int64_t(info.uordblks + info.hblkhd);
#endif
}

// `layers` layers as a user builds them: roots of ten layers each (shapes, ovals and a text
// layer), each with a fill colour and a name of its own.
std::vector<std::shared_ptr<PMPathGroup>> scene(int layers) {
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int r = 0; r < layers / 10; ++r) {
        const double x = (r % 25) * 40, y = (r / 25 % 20) * 40;
        auto root = ZVPathGroup::pathWithBasicLayerFrame({x, y, 36, 36}, kFrame);
        root->setNameWithoutNotification(QStringLiteral("group%1").arg(r));
        for (int c = 0; c < 9; ++c) {
            const cg::Rect frame{x + 2 + (c % 3) * 11, y + 2 + (c / 3) * 11, 10, 10};
            std::shared_ptr<ZVPathGroup> child;
            if (c == 4)
                child = ZVPathGroup::pathTextWithText(QStringLiteral("T%1").arg(r), frame, kFrame);
            else if (c % 2)
                child = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect(frame), kFrame);
            else
                child = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, kFrame);
            child->setFillColor(cg::Color::colorWithDeviceRed((c % 3) / 2.0, (r % 7) / 6.0, (r % 11) / 10.0));
            child->setNameWithoutNotification(QStringLiteral("layer%1x%2").arg(r).arg(c));
            root->addChild(child);
        }
        roots.push_back(root);
    }
    return roots;
}

class LargeScenes : public ::testing::TestWithParam<int> {
protected:
    LargeScenes() { PMGlobalHelper::sharedInstance().setRunLoop(&loop); }
    ~LargeScenes() override { PMGlobalHelper::sharedInstance().setRunLoop(nullptr); }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    QTemporaryDir dir;
};

// The scene is saved, opened again whole, and what the budget charged for decoding its layers
// lies within a factor of two of what the decoded layers really hold in memory.
TEST_P(LargeScenes, ASavedSceneOpensAgainAndItsBudgetIsAnHonestEstimate) {
    const int layers = GetParam();
#ifdef KELVANE_TEST_ASAN
    // The sanitizer's allocator is measured on the smaller scene; the larger one takes it
    // minutes and is opened in the optimised build.
    if (layers > 20000)
        GTEST_SKIP() << "opened in the optimised build";
#endif
    const QString path = dir.filePath(QStringLiteral("large.zv"));
    {
        auto canvas = KMPathView::make(kFrame);
        canvas->_setPathContainers(scene(layers));
        ZVDocument document;
        document.setCanvas(canvas);
        ns::Error error;
        ASSERT_TRUE(document.writeToURL(path, ZVDocument::kNativeType, &error)) << error.failureReason.toStdString();
    }

    QByteArray paths;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        paths = ns::PropertyList::read(file.readAll()).toDictionary().at(QStringLiteral("paths")).toData();
    }
    ns::DecodeBudget budget(std::uint64_t(paths.size()));
    const std::int64_t before = allocatedBytes();
    ns::Error error;
    ns::Value roots = ns::KeyedUnarchiver::unarchivedValueWithData(paths, budget, &error);
    const std::int64_t grown = allocatedBytes() - before;
    ASSERT_EQ(roots.kind(), ns::ValueKind::Array) << error.description.toStdString();
    ASSERT_EQ(roots.toArray().size(), std::size_t(layers / 10));
    const double estimate = double(budget.spent());
    RecordProperty("estimate_MB", int(estimate / (1 << 20)));
    RecordProperty("grown_MB", int(grown / (1 << 20)));
    EXPECT_LE(estimate, 2.0 * double(grown)) << "estimate " << estimate << ", grown " << grown;
    EXPECT_GE(estimate, 0.5 * double(grown)) << "estimate " << estimate << ", grown " << grown;
    // What the writer works out before it writes is what decoding then charged, or a little
    // more: nothing it lets through is refused when opened.
    const std::uint64_t predicted = ns::KeyedUnarchiver::estimatedCost(paths);
    RecordProperty("predicted_MB", int(predicted >> 20));
    EXPECT_GE(predicted, budget.spent());
    EXPECT_LE(predicted, 2 * budget.spent());
    roots = ns::Value();

    ZVDocument opened;
    auto canvas = KMPathView::make(kFrame);
    opened.setCanvas(canvas);
    ASSERT_TRUE(opened.readFromURL(path, ZVDocument::kNativeType, &error))
        << error.description.toStdString() << " " << error.failureReason.toStdString();
    opened.installInCanvas();
    EXPECT_EQ(canvas->recursivePathContainers().size(), std::size_t(layers));
}

INSTANTIATE_TEST_SUITE_P(Layers, LargeScenes, ::testing::Values(20000, 50000));

// On a computer with too little memory to open a document again, saving it is refused with a
// clear reason and the file on disk is left as it was; opening it there would be refused alike.
TEST(LargeScenesOnASmallComputer, ADocumentThatCouldNotOpenAgainIsNotWrittenAndTheFileStays) {
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("work.zv")), elsewhere = dir.filePath(QStringLiteral("big.zv"));
    auto canvas = KMPathView::make(kFrame);
    ZVDocument document;
    document.setCanvas(canvas);
    canvas->_setPathContainers(scene(20));
    ASSERT_TRUE(document.writeToURL(path, ZVDocument::kNativeType));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // About 68 MB to decode, twice the smallest budget a decoding is given.
    canvas->_setPathContainers(scene(3000));
    ASSERT_TRUE(document.writeCopyToURL(elsewhere, ZVDocument::kNativeType));

    struct SmallComputer {
        SmallComputer() { ns::DecodeBudget::setCapForTesting(ns::DecodeBudget::kFloor); }
        ~SmallComputer() { ns::DecodeBudget::setCapForTesting(0); }
    } small;
    ns::Error error;
    EXPECT_FALSE(document.writeToURL(path, ZVDocument::kNativeType, &error));
    EXPECT_EQ(error.code, ZVDocument::kErrorCannotSave);
    EXPECT_TRUE(error.failureReason.startsWith(QStringLiteral("Its layers would take about")))
        << error.failureReason.toStdString();
    EXPECT_TRUE(error.failureReason.contains(QStringLiteral("(32 MB)"))) << error.failureReason.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the file on disk is as it was";

    ZVDocument opened;
    EXPECT_FALSE(opened.readFromURL(elsewhere, ZVDocument::kNativeType, &error));
    EXPECT_TRUE(error.failureReason.contains(QStringLiteral("more memory than a document may take on this computer (32 MB)")))
        << error.failureReason.toStdString();
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

} // namespace
