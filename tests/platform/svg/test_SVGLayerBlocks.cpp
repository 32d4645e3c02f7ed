#include "platform/svg/SVGLayerBlocks.h"
#include "platform/svg/SVGReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using svg::LayerBlocks;

// The blocks of a drawing larger than those kept for good stay while reads follow one another,
// so reading it again takes no page anew, and go back to the heap once reads stop.
TEST(SVGLayerBlocks, ALargeDrawingsBlocksAreKeptWhileReadsFollowAndGivenBackAfter) {
    QByteArray file = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>";
    for (int i = 0; i < 30000; ++i)
        file += "<rect x='" + QByteArray::number(i % 90) + "' width='3' height='4' fill='#08f'/>";
    file += "</svg>";
    auto read = [&] {
        const svg::ReadResult result =
            svg::SVGReader::readData(file, svg::SVGReader::defaultLimits(), svg::ReadAhead::Never);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        ASSERT_EQ(result.root->sublayers().size(), 30000u);
    };
    // A sanitizer build on a loaded machine can take longer between two reads than the surplus
    // is kept for; what is tested is the keeping, not how long a read takes.
    LayerBlocks::setSurplusKept(std::chrono::minutes(10));
    read();
    const std::size_t kept = LayerBlocks::keptBlocks();
    EXPECT_GT(kept, LayerBlocks::kMaxSpareBlocks);
    // Read again at once: the second read takes the blocks the first gave up, and needs no more.
    read();
    EXPECT_EQ(LayerBlocks::keptBlocks(), kept);

    LayerBlocks::setSurplusKept(LayerBlocks::kSurplusKept);
    const auto start = std::chrono::steady_clock::now();
    while (LayerBlocks::keptBlocks() > LayerBlocks::kMaxSpareBlocks &&
           std::chrono::steady_clock::now() - start < 10 * LayerBlocks::kSurplusKept)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(LayerBlocks::keptBlocks(), LayerBlocks::kMaxSpareBlocks);
}

} // namespace
