// Encoding and decoding a document-shaped archive of 10,000 model objects, next to libplist's
// bare parse (plist_from_bin) and write (plist_to_bin) of the same bytes: the archiver's cost
// over the property-list layer is the ratio of the two.
//
// Then decoding time per input byte, for archives of 1 KB to 10 MB: flat ones (distinct
// objects of scalar fields), ones with heavy sharing (objects referring to a few shared
// arrays, strings and sets) and flat ones written as XML. Reading costs what the input
// holds, so the time per byte ("per_byte") should stay flat across the sizes.
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Object.h"
#include "platform/ns/PropertyList.h"
#include "support/HandMadeArchive.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <memory>
#include <vector>

namespace {

// Measures archiving in two groups joined by the BenchLayer class. The first builds one tree of
// layers in makeDocument, archives it once in documentBytes, and hands the cached tree or bytes to
// the encode, decode and libplist benchmarks, which must leave both unchanged because later
// benchmarks use them again. The second writes archives by hand through handmade::Archive, scales
// them to a target length with sized, and times reading them in decodePerByte or, for bare XML, in
// BM_ReadXmlPropertyList. Inputs are built outside the timed loops.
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
    // A parent holds its children and no child points back, so dropping the root releases the
    // whole tree.
    std::vector<std::shared_ptr<BenchLayer>> sublayers;
};

// Ties each field to its archive key and coding type. flatFields and sharingArchive spell the same
// class name and keys by hand, so a rename here has to be made there too, or their objects no
// longer decode into these fields.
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

// Every value follows from i alone, so each run archives the same content. The moduli give the
// fields different cycles: for i = 45 the opacity is 0.5 + 3/14, about 0.71, hidden is true and
// the bounds are 15 × 35.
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

// The root stands in for one of the 100 groups, so the loop makes 99: 99 × (1 + 99) = 9,900
// layers, and the root's own 99 leaves and the root itself complete the count. n runs on across
// groups, so the layers below the root get distinct identifiers, 0 to 9,998.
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

// The tree is ready before timing starts. The counter asks for documentBytes after the loop, so
// the extra encode this may cause is not timed.
void BM_ArchiveEncode(benchmark::State& state) {
    const auto& doc = document();
    for (auto _ : state) {
        QByteArray bytes = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(doc));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(documentBytes().size());
}

// The decoded root goes out of scope in each iteration, so the time covers releasing the result as
// well as building it.
void BM_ArchiveDecode(benchmark::State& state) {
    const QByteArray& bytes = documentBytes();
    for (auto _ : state) {
        auto root = ns::KeyedUnarchiver::unarchiveObjectWithData(bytes);
        if (!root)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(root.get());
    }
}

// Each parse allocates a new tree, so plist_free has to run inside the loop and its cost is part
// of the figure.
void BM_PlistFromBin(benchmark::State& state) {
    const QByteArray& bytes = documentBytes();
    for (auto _ : state) {
        plist_t tree = nullptr;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &tree);
        benchmark::DoNotOptimize(tree);
        plist_free(tree);
    }
}

// The tree is parsed once before the loop, so only writing is timed. Each output buffer is
// allocated by libplist and must go back through plist_to_bin_free.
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

// ---- Decoding time per byte ----

// Fields of one flat object: distinct text and numbers, nothing shared.
handmade::Archive::Fields flatFields(handmade::Archive& a, int i) {
    // Points and rectangles are stored as text: i = 4 gives the position {6, -1} and the bounds
    // {{0, 0}, {14, 24}}. The hidden flag becomes the integer 0 or 1.
    return {{"PMPathNameKey", a.text(QStringLiteral("Layer %1").arg(i))},
            {"PMPathOpacityKey", a.real(0.5 + (i % 7) / 14.0)},
            {"PMPathHiddenKey", a.integer(i % 5 == 0)},
            {"PMPathIDKey", a.integer(i)},
            {"PMPathRotationKey", a.real(i * 0.01)},
            {"PMPathPositionKey", a.text(QStringLiteral("{%1, %2}").arg(i * 1.5).arg(i * -0.25))},
            {"PMPathBoundsKey", a.text(QStringLiteral("{{0, 0}, {%1, %2}}").arg(10 + i % 40).arg(20 + i % 30))}};
}

QByteArray flatArchive(int objects, ns::PropertyListFormat format) {
    handmade::Archive a;
    std::vector<std::uint64_t> uids;
    for (int i = 0; i < objects; ++i)
        uids.push_back(a.object("BenchLayer", flatFields(a, i)));
    return a.bytes(a.collection("NSArray", uids), format);
}

// Objects that refer to a few shared arrays of points, shared names and, every 32 objects,
// a set of two equal shared chains.
QByteArray sharingArchive(int objects, ns::PropertyListFormat format) {
    handmade::Archive a;
    std::vector<std::uint64_t> arrays, names, sets;
    for (int k = 0; k < 4; ++k) {
        std::vector<std::uint64_t> points;
        for (int p = 0; p < 64; ++p)
            points.push_back(a.object("NSValue", {{"NS.special", a.integer(1)}, {"NS.pointval", a.text(QStringLiteral("{%1, %2}").arg(k).arg(p))}}));
        arrays.push_back(a.collection("NSArray", points));
        names.push_back(a.string(QStringLiteral("Shared name %1").arg(k)));
    }
    // x and y start as two separate arrays with the same content. Each of the 20 rounds refers
    // twice to the previous array, so a chain adds only 20 objects, yet a walk that did not
    // remember shared objects would reach its bottom 2^20 = 1,048,576 times.
    std::uint64_t x = a.collection("NSArray", {arrays[0]}), y = a.collection("NSArray", {arrays[0]});
    for (int d = 0; d < 20; ++d) {
        x = a.collection("NSArray", {x, x});
        y = a.collection("NSArray", {y, y});
    }
    std::vector<std::uint64_t> uids;
    for (int i = 0; i < objects; ++i) {
        // Objects 0, 32, 64 and so on get a new set over the same four members. The others take an
        // array that changes every third object while names change every object, so the pairings
        // vary: i = 4 has name 0 with array 1, i = 8 has name 0 with array 2.
        const std::uint64_t points = i % 32 == 0 ? a.collection("NSSet", {x, y, arrays[1], arrays[2]}) : arrays[(i / 3) % 4];
        uids.push_back(a.object("BenchLayer", {{"PMPathNameKey", a.uid(names[i % 4])},
                                               {"PMPathPointsKey", a.uid(points)},
                                               {"PMPathIDKey", a.integer(i)}}));
    }
    return a.bytes(a.collection("NSArray", uids), format);
}

// About `bytes` bytes of archive from `make`.
QByteArray sized(QByteArray (*make)(int, ns::PropertyListFormat), std::size_t bytes, ns::PropertyListFormat format) {
    const int probe = 2000;
    // The average includes the parts that do not grow with the object count, so the final length
    // only approximates the target. If the probe came to 600,000 bytes, that would be 300 per
    // object, and a target of 1,000,000 would ask for 3,333 objects.
    const double perObject = double(make(probe, format).size()) / probe;
    return make(std::max(1, int(double(bytes) / perObject)), format);
}

// Counters use the real length of the input, not the requested one. A nil root ends the loop at
// once, since the range-for does not stop by itself after SkipWithError.
void decodePerByte(benchmark::State& state, const QByteArray& bytes) {
    for (auto _ : state) {
        ns::Error error;
        const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(bytes, &error);
        if (root.isNil()) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
    // The rate flag multiplies the length by the iterations and divides by the time; kInvert turns
    // that into seconds per byte. 1,000,000 bytes decoded in 10 ms give 10 ns.
    state.counters["per_byte"] =
        benchmark::Counter(double(bytes.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DecodeFlat(benchmark::State& state) {
    decodePerByte(state, sized(&flatArchive, std::size_t(state.range(0)), ns::PropertyListFormat::Binary));
}

void BM_DecodeSharing(benchmark::State& state) {
    decodePerByte(state, sized(&sharingArchive, std::size_t(state.range(0)), ns::PropertyListFormat::Binary));
}

void BM_DecodeXml(benchmark::State& state) {
    decodePerByte(state, sized(&flatArchive, std::size_t(state.range(0)), ns::PropertyListFormat::Xml));
}

// XML property lists read as values (no archive on top).
void BM_ReadXmlPropertyList(benchmark::State& state) {
    // The input has the same shape as in BM_DecodeXml, so the gap between the two is roughly the
    // cost of decoding objects above the XML reader.
    const QByteArray xml = sized(&flatArchive, std::size_t(state.range(0)), ns::PropertyListFormat::Xml);
    for (auto _ : state) {
        const ns::Value v = ns::PropertyList::read(xml);
        if (v.isNil()) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * xml.size());
    state.counters["bytes"] = double(xml.size());
    state.counters["per_byte"] =
        benchmark::Counter(double(xml.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Adds one run per target length; the benchmarks read it back as state.range(0).
void sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t bytes : {1000, 10000, 100000, 1000000, 10000000})
        b->Arg(bytes);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DecodeFlat)->Apply(sizes);
BENCHMARK(BM_DecodeSharing)->Apply(sizes);
BENCHMARK(BM_DecodeXml)->Apply(sizes);
BENCHMARK(BM_ReadXmlPropertyList)->Apply(sizes);

BENCHMARK(BM_ArchiveEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistToBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistFromBin)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
