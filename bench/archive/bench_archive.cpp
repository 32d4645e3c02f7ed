// Encoding and decoding a document-shaped archive of 10,000 model objects, next to libplist's
// bare parse (plist_from_bin) and write (plist_to_bin) of the same bytes: the archiver's cost
// over the property-list layer is the ratio of the two.
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Object.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <memory>
#include <vector>

namespace {

class BenchLayer : public ns::Object {
    NS_DECLARE_CLASS(BenchLayer)
public:
    QString name;
    float opacity = 1;
    bool hidden = false;
    std::int64_t identifier = 0;
    double rotation = 0;
    cg::Point position;
    cg::Rect bounds;
    ns::Value points;    // an array of point boxes
    ns::Value options;   // a nested archive
    std::vector<std::shared_ptr<BenchLayer>> sublayers;
};

NS_DEFINE_CLASS_NAMED(BenchLayer, ns::Object, "BenchLayer") {
    cls.member("name", &BenchLayer::name).archive("PMPathNameKey", ns::Coder::Object);
    cls.member("opacity", &BenchLayer::opacity).archive("PMPathOpacityKey", ns::Coder::Float);
    cls.member("hidden", &BenchLayer::hidden).archive("PMPathHiddenKey", ns::Coder::Bool);
    cls.member("identifier", &BenchLayer::identifier).archive("PMPathIDKey", ns::Coder::Integer);
    cls.member("rotation", &BenchLayer::rotation).archive("PMPathRotationKey", ns::Coder::Double);
    cls.member("position", &BenchLayer::position).archive("PMPathPositionKey", ns::Coder::Point);
    cls.member("bounds", &BenchLayer::bounds).archive("PMPathBoundsKey", ns::Coder::Rect);
    cls.member("points", &BenchLayer::points).archive("PMPathPointsKey", ns::Coder::Object);
    cls.member("options", &BenchLayer::options).archive("PMPathOptionsKey", ns::Coder::ArchivedData);
    cls.member("sublayers", &BenchLayer::sublayers).archive("PMPathSublayersKey", ns::Coder::Object);
}

constexpr int kGroups = 100;
constexpr int kLayersPerGroup = 99;  // with the groups: 10,000 model objects

std::shared_ptr<BenchLayer> makeLayer(int i) {
    auto layer = std::make_shared<BenchLayer>();
    layer->name = QStringLiteral("Layer %1").arg(i);
    layer->opacity = 0.5f + float(i % 7) / 14;
    layer->hidden = i % 5 == 0;
    layer->identifier = i;
    layer->rotation = i * 0.01;
    layer->position = {i * 1.5, i * -0.25};
    layer->bounds = {{0, 0}, {10.0 + i % 40, 20.0 + i % 30}};
    ns::Array points;
    for (int k = 0; k < 4; ++k)
        points.emplace_back(cg::Point{double(i + k), double(i - k) / 3});
    layer->points = ns::Value(std::move(points));
    if (i % 10 == 0)
        layer->options = ns::Value(cg::Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 0.4));
    return layer;
}

std::shared_ptr<BenchLayer> makeDocument() {
    auto root = std::make_shared<BenchLayer>();
    root->name = QStringLiteral("Document");
    int n = 0;
    for (int g = 0; g < kGroups - 1; ++g) {
        auto group = makeLayer(n++);
        for (int l = 0; l < kLayersPerGroup; ++l)
            group->sublayers.push_back(makeLayer(n++));
        root->sublayers.push_back(group);
    }
    for (int l = 0; l < kLayersPerGroup; ++l)
        root->sublayers.push_back(makeLayer(n++));
    return root;
}

const std::shared_ptr<BenchLayer>& document() {
    static const std::shared_ptr<BenchLayer> doc = makeDocument();
    return doc;
}

const QByteArray& documentBytes() {
    static const QByteArray bytes = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(document()));
    return bytes;
}

void BM_ArchiveEncode(benchmark::State& state) {
    const auto& doc = document();
    for (auto _ : state) {
        QByteArray bytes = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(doc));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(documentBytes().size());
}

void BM_ArchiveDecode(benchmark::State& state) {
    const QByteArray& bytes = documentBytes();
    for (auto _ : state) {
        auto root = ns::KeyedUnarchiver::unarchiveObjectWithData(bytes);
        if (!root)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(root.get());
    }
}

void BM_PlistFromBin(benchmark::State& state) {
    const QByteArray& bytes = documentBytes();
    for (auto _ : state) {
        plist_t tree = nullptr;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &tree);
        benchmark::DoNotOptimize(tree);
        plist_free(tree);
    }
}

void BM_PlistToBin(benchmark::State& state) {
    const QByteArray& bytes = documentBytes();
    plist_t tree = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &tree);
    for (auto _ : state) {
        char* out = nullptr;
        uint32_t length = 0;
        plist_to_bin(tree, &out, &length);
        benchmark::DoNotOptimize(out);
        plist_to_bin_free(out);
    }
    plist_free(tree);
}

BENCHMARK(BM_ArchiveEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistToBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistFromBin)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
