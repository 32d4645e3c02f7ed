// Fuzzes the reading of binding containers (a document's named colours): the raw bytes as an
// archive, and a container generated from the bytes — named values of every kind with records
// of odd owner kinds, identifiers and key paths — archived, damaged at one byte and read back.
// Whatever is read is connected to a small scene of layers and keyframe attributes (records
// whose owners are missing are dropped) and saved again: no crash, leak or hang.
#include "FuzzApp.h"
#include "FuzzBytes.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindOwner.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <cstddef>
#include <cstdint>

namespace {

// Stands in for the document: three layers, each with a timeline and one keyframe attribute, which
// records can be bound to. The same scene supplies owners while a container is generated and
// answers the owner lookup when one is read back.
struct Scene : ZVBindContainerDelegate {
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> attributes;
    std::shared_ptr<ns::UndoManager> undo = std::make_shared<ns::UndoManager>();
    Scene() {
        for (int i = 0; i < 3; ++i) {
            auto g = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{0, 0}, {10, 10}}, {});
            // Fixed identifiers p0, p1 and p2 let generated records find a layer: "p0" and "p1"
            // match one here, while "pX" matches none.
            g->setUniqueIdentifier(QStringLiteral("p%1").arg(i));
            layers.push_back(g);
            auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("fillColor"), g);
            auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(cg::Color::blackColor()),
                                                                        ns::Value(cg::Color::whiteColor()), t);
            // One attribute spans the whole timeline, and its two key times pair with two values,
            // black at 0 and white at 1.
            t->setKeyframes({a});
            a->setKeytimes({0, 1});
            a->setValues({ns::Value(cg::Color::blackColor()), ns::Value(cg::Color::whiteColor())});
            timelines.push_back(t);
            attributes.push_back(a);
        }
    }
    // Type 0 looks the record's identifier up among the layers, any other type among the
    // attributes. A record without a match gets no owner from here.
    void handleSetOwnersForBindObjects(ZVBindContainer&, const std::vector<std::shared_ptr<ZVBindedObject>>& records,
                                       std::int32_t type) override {
        for (const auto& r : records) {
            if (type == 0) {
                for (const auto& l : layers)
                    if (l->uniqueIdentifier() == r->uniqueId())
                        r->_setOwner(l);
            } else {
                for (const auto& a : attributes)
                    if (a->uniqueIdentifier() == r->uniqueId())
                        r->_setOwner(a);
            }
        }
    }
    std::shared_ptr<ns::UndoManager> undoManagerForBindContainer(ZVBindContainer&) override { return undo; }
};

// Draws one index more than there are words, and that extra index selects free text. With three
// words, 0 to 2 pick a word and 3 reads text from the input.
QString pick(fuzzbytes::Bytes& in, const QStringList& words) {
    const std::uint32_t i = in.below(std::uint32_t(words.size()) + 1);
    return i < std::uint32_t(words.size()) ? words[int(i)] : in.text(12);
}

QByteArray generated(fuzzbytes::Bytes& in, const Scene& scene) {
    auto container = std::make_shared<ZVBindContainer>();
    ZVBindContainer::List colours, gradients;
    const int values = int(in.below(5));
    for (int v = 0; v < values; ++v) {
        const std::int32_t type = std::int32_t(in.below(5));
        // One draw in three gives a colour; the rest split between a number and text. The kind is
        // drawn apart from the type, so the two may disagree.
        ns::Value object = in.below(3) == 0 ? ns::Value(cg::Color::colorWithSRGBRed(in.byte() / 255.0, 0, 1))
                                            : in.below(2) ? ns::Value(double(in.byte())) : ns::Value(in.text(6));
        auto p = ZVBindProperty::bindPropertyWithBindType(type, object, in.text(8));
        std::vector<std::shared_ptr<ZVBindedObject>> records;
        const int n = int(in.below(4));
        for (int r = 0; r < n; ++r) {
            // The owner is drawn independently of the identifier and key path below, so a record
            // can name "p0" while being made with another layer or an attribute.
            std::shared_ptr<ns::Object> owner = in.below(2) ? std::shared_ptr<ns::Object>(scene.layers[in.below(3)])
                                                            : std::shared_ptr<ns::Object>(scene.attributes[in.below(3)]);
            auto record = ZVBindedObject::bindedObjectWithUniqueId(
                pick(in, {QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("pX")}),
                pick(in, {QStringLiteral("fillColor"), QStringLiteral("fillColor_1"), QStringLiteral("fillColor_9"),
                          QStringLiteral("borderColor"), QStringLiteral("name"), QStringLiteral("a_b")}),
                owner);
            // The factory can return null for a combination it does not accept; such a record is
            // skipped before it is dereferenced.
            if (!record)
                continue;
            // The owner served only to make the record. After reading, the delegate has to find
            // one by identifier.
            record->setOwner(nullptr);
            if (in.below(2))
                record->addKeypath(in.text(10));
            records.push_back(record);
        }
        p->setBindedObjects(records);
        (in.below(2) ? colours : gradients).push_back(p);
    }
    container->setColorBindings(colours);
    container->setGradientBindings(gradients);
    QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(container));
    // The emptiness check comes first because an empty array has no byte to overwrite. About half
    // of the archives stay intact, so undamaged reading is exercised too.
    if (!data.isEmpty() && in.below(2)) {
        const std::uint32_t at = in.below(std::uint32_t(data.size()));
        data[int(at)] = char(in.byte());
    }
    return data;
}

void readAndConnect(const QByteArray& data, Scene& scene) {
    ns::Error error;
    // A null result covers both a failed read and a root object of another class; either ends the
    // pass.
    auto container = std::dynamic_pointer_cast<ZVBindContainer>(ns::KeyedUnarchiver::unarchiveObjectWithData(data, &error));
    if (!container)
        return;
    // The scene lives on the caller's stack, so the empty deleter keeps this pointer from freeing
    // it.
    auto delegate = std::shared_ptr<Scene>(&scene, [](Scene*) {});
    // The delegate must be in place before setup, since owners are resolved through it.
    container->setDelegate(delegate);
    container->setReadyAndSetupBindings();
    // Changing a colour after setup exercises the update of whatever was connected.
    if (!container->colorBindings().empty())
        container->colorBindings().front()->setObject(ns::Value(cg::Color::colorWithSRGBRed(0.5, 0.5, 0.5)));
    // The archive is discarded; only saving the connected container without a crash matters.
    ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(container));
    // The caller uses one scene for two passes, so these bindings are detached before the next
    // container connects to the same layers.
    for (const auto& p : container->allBindings())
        p->detachBindPropertyFromOwners();
}

} // namespace

FUZZAPP_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scene scene;
    // Wraps the input without copying, so the array is usable only while the fuzzer's buffer
    // lives, which covers this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    readAndConnect(bytes, scene);
    // Reading starts again at the first byte: the same input serves as an archive above and as
    // generator choices here.
    fuzzbytes::Bytes in(data, size);
    readAndConnect(generated(in, scene), scene);
    // The updates the keyframes scheduled run (as the next turn of the event loop would run
    // them), and the scene they hold goes with them.
    fuzzapp::loop().advance(2.0);
    return 0;
}
