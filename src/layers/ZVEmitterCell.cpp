/*
 * Mirrors an emitter cell's properties and writes edits back to it. The property macro drives both
 * the registration and the copying, so a property added to it takes part in both. setEmitterCell
 * fills the wrapper from a cell; a keyed change goes the other way, through storeKeyedChange into
 * the cell and then to the owning layer, which are both held weakly.
 */
#include "layers/ZVEmitterCell.h"

#include "layers/ZVLayerAccessors.h"
#include "platform/ca/EmitterLayer.h"

// setValueForKey sends the same key on to the cell, so it must be the name the cell knows.
QString ZVEmitterCell::cellKey(const char* getter) {
    return qstrcmp(getter, "isEnabled") == 0 ? QStringLiteral("enabled") : QString::fromLatin1(getter);
}

NS_DEFINE_CLASS(ZVEmitterCell, ZVLiveWrapper) {
    using W = ZVEmitterCell;
#define ZV_CELL_DECLARE(Type, getter, Setter) cls.property(W::cellKey(#getter), &W::getter, &W::Setter);
    ZV_EMITTER_CELL_PROPERTIES(ZV_CELL_DECLARE)
#undef ZV_CELL_DECLARE
    cls.property("yAccelerationFlipIfNeeded", &W::yAccelerationFlipIfNeeded, &W::setYAccelerationFlipIfNeeded);
}

std::shared_ptr<ZVEmitterCell> ZVEmitterCell::initWithEmitterCell(const std::shared_ptr<ca::EmitterCell>& cell,
                                                                  const std::shared_ptr<ca::EmitterLayer>& ownerLayer,
                                                                  const std::shared_ptr<ZVPathGroup>& ownerPathGroup) {
    auto w = std::make_shared<ZVEmitterCell>();
    w->ownerPathGroup_ = ownerPathGroup;
    w->startUndoManagerLookup();
    zvRetryEverySecond(w, kUpdateCodeGeneratorSelector, &ZVEmitterCell::updateCodeGenerator);
    w->setEmitterCell(cell, ownerLayer);
    return w;
}

void ZVEmitterCell::setEmitterCell(const std::shared_ptr<ca::EmitterCell>& cell,
                                   const std::shared_ptr<ca::EmitterLayer>& ownerLayer) {
    ownerLayer_ = ownerLayer;
    cell_ = cell;
    // Without a cell the values copied earlier stay, and later keyed changes reach no cell.
    if (!cell)
        return;
#define ZV_CELL_COPY(Type, getter, Setter) Setter(cell->getter());
    ZV_EMITTER_CELL_PROPERTIES(ZV_CELL_COPY)
#undef ZV_CELL_COPY
}

bool ZVEmitterCell::updateCodeGenerator() {
    auto canvas = zvMainPathView();
    auto generator = canvas ? canvas->codeGenerator() : nullptr;
    if (!generator)
        return false;
    codeGenerator_ = generator;
    return true;
}

void ZVEmitterCell::resumeLayer(ca::Layer& layer) const { zvResumeLayer(layer); }

void ZVEmitterCell::setValueForKey(const ns::Value& value, const QString& key) {
    std::optional<ns::Value> stored = storeKeyedChange(value, key, true);
    if (!stored)
        return;
    // The flip value belongs to the wrapper and is not passed on. The cell gets what was stored,
    // since a nil value keeps the present one.
    if (auto cell = cell_.lock(); cell && key != u"yAccelerationFlipIfNeeded")
        cell->setValueForKey(*stored, key);
    // The cell changes in place, inside its emitter: whoever shows the emitter draws it again.
    if (auto owner = ownerLayer_.lock())
        owner->noteTreeChange();
    setPropertyAsUpdated();
}

std::shared_ptr<ns::Object> ZVEmitterCell::copy() const {
    // The new wrapper reads the live cell again; if that cell is gone, its properties stay at
    // their defaults.
    auto w = initWithEmitterCell(cell_.lock(), ownerLayer_.lock(), ownerPathGroup_.lock());
    w->setUndoManager(undoManager());
    return w;
}
