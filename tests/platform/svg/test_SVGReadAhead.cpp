#include "platform/svg/SVGReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

using Policy = svg::ReadAheadPolicy;
using Spent = svg::ReadAheadJob::Spent;
constexpr qsizetype kLarge = Policy::kMeasuredBytes;
constexpr qint64 kMs = 1000000;

// Starts each test from a policy that has measured nothing, and leaves it so.
class ReadAheadPolicyTest : public ::testing::Test {
protected:
    void SetUp() override { policy().reset(); }
    void TearDown() override { policy().reset(); }
    static Policy& policy() { return Policy::instance(); }
    // How many reads of a large file in a row go on one thread before one goes on two.
    static int readsAlone() {
        int alone = 0;
        while (!policy().twoThreads(kLarge) && alone < 1000)
            ++alone;
        return alone;
    }
};

TEST_F(ReadAheadPolicyTest, AThreadWaitingForAProcessorSendsTheNextReadsToOneThread) {
    struct Case {
        const char* what;
        Spent xml, layers;
        int spell;
    };
    const Case cases[] = {
        {"neither waited", {100 * kMs, 0}, {110 * kMs, 0}, 0},
        {"the XML thread waited a third of its read", {100 * kMs, 33 * kMs}, {110 * kMs, 0}, Policy::kFirstSpell},
        {"the thread making layers waited a fifth", {100 * kMs, 0}, {110 * kMs, 22 * kMs}, Policy::kFirstSpell},
        {"an eighth exactly is not crowded", {80 * kMs, 10 * kMs}, {80 * kMs, 10 * kMs}, 0},
        {"just past an eighth is", {80 * kMs, 10 * kMs + 1}, {80 * kMs, 0}, Policy::kFirstSpell},
        // Without the kernel's count from both threads there is nothing to judge by.
        {"the XML thread not counted", {100 * kMs, -1}, {110 * kMs, 90 * kMs}, 0},
        {"the layer thread not counted", {100 * kMs, 90 * kMs}, {110 * kMs, -1}, 0},
    };
    for (const Case& c : cases) {
        policy().reset();
        policy().judge(c.xml, c.layers);
        EXPECT_EQ(policy().spell(), c.spell) << c.what;
        EXPECT_EQ(readsAlone(), c.spell) << c.what;
    }
}

TEST_F(ReadAheadPolicyTest, TheSpellDoublesWhileCrowdedUpToItsBoundAndALookThatFindsThemFreeEndsIt) {
    const Spent crowded{100 * kMs, 50 * kMs}, free{100 * kMs, 0};
    std::vector<int> spells;
    for (int look = 0; look < 7; ++look) {
        policy().judge(crowded, free);
        spells.push_back(readsAlone());
    }
    EXPECT_EQ(spells, (std::vector<int>{4, 8, 16, 32, 64, 64, 64}));
    policy().judge(free, free);
    EXPECT_EQ(policy().spell(), 0);
    EXPECT_TRUE(policy().twoThreads(kLarge));
    EXPECT_TRUE(policy().twoThreads(kLarge / 4));
    // Crowded again later, the spell starts over from its first length.
    policy().judge(free, crowded);
    EXPECT_EQ(readsAlone(), Policy::kFirstSpell);
}

TEST_F(ReadAheadPolicyTest, SmallerFilesFollowTheSpellWithoutCountingItDown) {
    policy().judge({100 * kMs, 50 * kMs}, {100 * kMs, 0});
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(policy().twoThreads(kLarge - 1));
    EXPECT_EQ(readsAlone(), Policy::kFirstSpell);
    // The look a large file takes is due; smaller files stay alone until it is judged.
    EXPECT_FALSE(policy().twoThreads(kLarge - 1));
    EXPECT_EQ(policy().spell(), Policy::kFirstSpell);
}

TEST_F(ReadAheadPolicyTest, TheVerdictComesFromWhicheverThreadTellsSecond) {
    const QByteArray bytes(16, 'x');
    svg::ReadAheadJob job(bytes, svg::defaultXmlLimits(), true);
    job.xml = {100 * kMs, 60 * kMs};
    policy().tell(job);
    EXPECT_EQ(policy().spell(), 0);  // the layer thread has not told yet
    job.layers = {120 * kMs, 0};
    policy().tell(job);
    EXPECT_EQ(policy().spell(), Policy::kFirstSpell);
}

#ifdef __linux__
// The policy relies on the kernel counting a thread's waits for a processor, and only those.
TEST(ThreadRunDelay, CountsTheWaitForAProcessorButNotASleep) {
    if (svg::threadRunDelay() < 0)
        GTEST_SKIP() << "the kernel does not count the waiting of threads here";

    // Waking may wait a moment for a processor on a busy machine, far less than the sleep.
    const qint64 beforeSleep = svg::threadRunDelay();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const qint64 afterSleep = svg::threadRunDelay();
    EXPECT_GE(afterSleep, beforeSleep);
    EXPECT_LT(afterSleep - beforeSleep, 100 * kMs);

    // This thread and a busy one on one processor take turns: this one waits for about half
    // of the time it spins.
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed))
        ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> stop{false}, started{false};
    std::thread busy([&] {
        sched_setaffinity(0, sizeof one, &one);
        started = true;
        while (!stop.load(std::memory_order_relaxed)) {
        }
    });
    while (!started)
        std::this_thread::yield();
    const qint64 before = svg::threadRunDelay();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
    }
    const qint64 waited = svg::threadRunDelay() - before;
    stop = true;
    busy.join();
    sched_setaffinity(0, sizeof allowed, &allowed);
    EXPECT_GT(waited, 200 * kMs / Policy::kCrowdedOneIn);
}
#endif

} // namespace
