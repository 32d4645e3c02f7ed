#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Gradient.h"
#include "platform/ns/ReleaseAside.h"
#include "platform/ns/Value.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(ValueDrawingObjectsTest, CompareAndHashByContents) {
    const auto rect = [](double w) {
        return std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{0, 0}, {w, 10}}));
    };
    const ns::Value a(rect(5)), b(rect(5)), c(rect(6));
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqual(c));

    const cg::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const ns::Value g1(std::make_shared<cg::Gradient>(red, blue));
    const ns::Value g2(std::make_shared<cg::Gradient>(red, blue));
    EXPECT_TRUE(g1.isEqual(g2));
    EXPECT_EQ(g1.hash(), g2.hash());
    EXPECT_FALSE(g1.isEqual(a)); // another kind
    EXPECT_EQ(ns::Value(ns::Array{a}), ns::Value(ns::Array{b}));

    const ns::Value t1(std::make_shared<cg::AttributedString>("text"));
    const ns::Value t2(std::make_shared<cg::AttributedString>("text"));
    EXPECT_TRUE(t1.isEqual(t2));
    EXPECT_EQ(t1.hash(), t2.hash());
    EXPECT_FALSE(t1.isEqual(ns::Value(std::make_shared<cg::AttributedString>("other"))));

    const ns::Value f1(std::make_shared<cg::Font>(cg::Font::systemFontOfSize(12)));
    const ns::Value f2(std::make_shared<cg::Font>(cg::Font::systemFontOfSize(12)));
    EXPECT_TRUE(f1.isEqual(f2));
    EXPECT_EQ(f1.hash(), f2.hash());
    EXPECT_FALSE(f1.isEqual(ns::Value(std::make_shared<cg::Font>(cg::Font::systemFontOfSize(13)))));
}

} // namespace

namespace {

// Freeing a large value happens on a worker thread; the caller's thread only hands it over.
// Each element here records the thread that frees it; nothing else holds them.
TEST(ReleaseAsideTest, ACollectionIsFreedOnAnotherThreadAndAnythingElseHere) {
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::thread::id> freedOn;
    auto recorded = [&] {
        return std::shared_ptr<cg::BezierPath>(new cg::BezierPath(), [&](cg::BezierPath* path) {
            delete path;
            const std::lock_guard lock(mutex);
            freedOn.push_back(std::this_thread::get_id());
            freed.notify_all();
        });
    };
    const auto waitFor = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        // A wait for the event, not a limit on its speed: the minute only keeps a broken
        // build from hanging.
        return freed.wait_for(lock, std::chrono::minutes(1), [&] { return freedOn.size() >= count; });
    };
    const std::thread::id here = std::this_thread::get_id();

    ns::releaseAside(ns::Value(ns::Array{ns::Value(recorded()), ns::Value(recorded())}));
    ns::releaseAside(ns::Value(ns::Dictionary{{QStringLiteral("path"), ns::Value(recorded())}}));
    ASSERT_TRUE(waitFor(3));
    for (const std::thread::id& on : freedOn)
        EXPECT_NE(on, here);

    // A single object is no collection worth a thread.
    ns::releaseAside(ns::Value(recorded()));
    ASSERT_TRUE(waitFor(4));
    EXPECT_EQ(freedOn.back(), here);
}

} // namespace
