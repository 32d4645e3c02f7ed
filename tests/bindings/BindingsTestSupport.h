/*
 * Wires one fixture so that a test can bind, change, undo and archive in a few lines. The
 * constructor gives container and resolver the same undo manager, publishes the container through
 * the shared helper and then subscribes to the two keytime index notifications. Tests create
 * layers through the fixture and step through history with its undo and redo. The archive helper
 * at the end serves tests that need a decoded copy of an object.
 */
#pragma once
// A document's named colours over the animation tests' fake canvas: a binding container with
// the canvas's undo manager, reached by the model through PMGlobalHelper as the current
// document's, and a delegate that resolves owners among the canvas's layers and keyframe
// attributes the way the bindings panel does. Keytime insertions and removals of the canvas's
// attributes reach the container as the panel forwards them.
#include "animation/AnimationTestSupport.h"
#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindOwner.h"
#include "bindings/ZVBindProperty.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <memory>
#include <vector>

namespace bindingstest {

using animationtest::PostedNotifications;

struct Resolver : ZVBindContainerDelegate {
    std::vector<std::shared_ptr<ns::Object>> layers;
    std::vector<std::shared_ptr<ns::Object>> keyframes;
    std::shared_ptr<ns::UndoManager> undo;
    void handleSetOwnersForBindObjects(ZVBindContainer&, const std::vector<std::shared_ptr<ZVBindedObject>>& records,
                                       std::int32_t ownerType) override {
        // Owner type 0 searches the layers and any other value the keyframe attributes.
        const auto& candidates = ownerType == 0 ? layers : keyframes;
        for (const auto& record : records)
            for (const auto& c : candidates)
                if (zvbind::uniqueIdentifierOf(c.get()) == record->uniqueId()) {
                    record->_setOwner(c);
                    break;
                }
    }
    std::shared_ptr<ns::UndoManager> undoManagerForBindContainer(ZVBindContainer&) override { return undo; }
};

struct Documents : PMDocumentControllerInterface, PMBindContainerControllerInterface,
                   std::enable_shared_from_this<Documents> {
    std::shared_ptr<ZVBindContainer> container;
    std::shared_ptr<PMBindContainerControllerInterface> currentBindContainerController() const override {
        // In a const method shared_from_this gives a pointer to const, and the cast restores the
        // type the interface returns. The object must already be owned by a shared_ptr, which the
        // fixture's make_shared ensures.
        return std::const_pointer_cast<Documents>(shared_from_this());
    }
    std::shared_ptr<PMBindContainerInterface> bindContainer() const override { return container; }
};

inline cg::Color rgb(double r, double g, double b) { return cg::Color::colorWithSRGBRed(r, g, b); }

class BindingTest : public animationtest::AnimationTest {
protected:
    BindingTest() {
        container->setUndoManager(canvas->undo);
        resolver->undo = canvas->undo;
        container->setDelegate(resolver);
        documents->container = container;
        PMGlobalHelper::sharedInstance().setDocumentController(documents);
        auto& center = ns::NotificationCenter::defaultCenter();
        // The notification's object is the owner whose keytimes changed, and the position travels
        // in userInfo under "index".
        added = center.addObserver(kZVKeyframeIndexAddedNotification, ns::Value(), [this](const ns::Notification& n) {
            container->handleOwnerWithKeypathIndexAdded(n.userInfo.at(QStringLiteral("index")).toInteger(), n.object.toObject(), 1);
        });
        removed = center.addObserver(kZVKeyframeIndexRemovedNotification, ns::Value(), [this](const ns::Notification& n) {
            container->handleOwnerWithKeypathIndexRemoved(n.userInfo.at(QStringLiteral("index")).toInteger(), n.object.toObject());
        });
    }
    // The helper is shared between tests, so the controller is taken out to keep the next test
    // from finding this document.
    ~BindingTest() override { PMGlobalHelper::sharedInstance().setDocumentController(nullptr); }

    std::shared_ptr<ZVPathGroup> addLayer(const QString& id, cg::Color fill) {
        auto g = canvas->addLayer(id, QStringLiteral("oval"), {100, 100}, canvas);
        g->setFillColor(fill);
        // A container read from an archive finds its owners here by identifier, so a layer has to
        // be listed to be connected again.
        resolver->layers.push_back(g);
        return g;
    }
    // One undo step per call.
    void undo() {
        // The open event is closed first, so that the latest changes form a finished step before
        // the undo manager walks back.
        endEvent();
        canvas->undo->undo();
    }
    void redo() {
        endEvent();
        canvas->undo->redo();
    }

    // These initialisers run before the constructor body, which links the objects to each other
    // and to the canvas inherited from the base fixture.
    std::shared_ptr<ZVBindContainer> container = std::make_shared<ZVBindContainer>();
    std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
    std::shared_ptr<Documents> documents = std::make_shared<Documents>();
    ns::NotificationCenter::Token added, removed;
};

// Null means that decoding failed or that the root object is not a T.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object) {
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(object));
    return std::dynamic_pointer_cast<T>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
}

} // namespace bindingstest
