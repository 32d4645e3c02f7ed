/*
 * Lets the layer model read and edit a keyframe attribute through the abstract track interface.
 * Nearly every call is forwarded to the one attribute the adapter holds, so edits and the selected
 * keytime live in that attribute and are seen by each adapter made for it. The adapter itself adds
 * a range check on value reads and a filter that picks out gradients.
 */
#include "animation/ZVLayerKeyframeTrackAdapter.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "layers/ZVGradientHolder.h"

namespace {

class AttributeTrack final : public ZVLayerKeyframeTrack {
public:
    // The attribute must not be null: the methods dereference it unchecked, and the factory below
    // refuses null before it gets here.
    explicit AttributeTrack(std::shared_ptr<ZVKeyFrameAttribute> attribute) : a_(std::move(attribute)) {}
    QString keyPath() const override { return a_->keypath(); }
    double fromTime() const override { return a_->fromTime(); }
    double toTime() const override { return a_->toTime(); }
    std::int32_t animationType() const override { return a_->animationType(); }
    bool firstValueEnabled() const override { return a_->isSlotEnabled(0); }
    std::int64_t positionType() const override { return a_->positionType(); }
    std::int64_t pathRotationMode() const override { return a_->pathRotationMode(); }
    std::int64_t keytimeCount() const override { return a_->keytimeCount(); }
    ns::Value valueAtIndex(std::int64_t index) const override {
        const ns::Array values = a_->values();
        // An index out of range gives a nil value. The sign is tested first because a negative
        // index cast to size_t would become a huge number.
        return index >= 0 && std::size_t(index) < values.size() ? values[std::size_t(index)] : ns::Value();
    }
    std::int64_t keytimeIndexAtTimeOnlyFirstOrLastKeytime(double t, double tolerance) const override {
        return a_->keytimeIndexAtTimeOnlyFirstOrLastKeytime(t, tolerance);
    }
    void setSelectedKeytimeIndex(std::int64_t index) override { a_->setSelectedKeytimeIndex(index); }
    bool isSelectedKeytimeFirstOrLastKeytime() const override { return a_->isSelectedKeytimeFirstOrLastKeytime(); }
    void setSelectedKeytimeValue(const ns::Value& value) override { a_->setSelectedKeytimeValue(value); }
    void setDisableUndo(bool disable) override { a_->setDisableUndo(disable); }
    bool setValueForKeytimeAtIndex(const ns::Value& value, std::int64_t index) override {
        return a_->setValueForKeytimeAtIndex(value, index);
    }
    // Two adapters of one attribute are the same track.
    const void* attributeIdentity() const override { return a_.get(); }
    std::int64_t selectedKeytimeIndex() const override { return a_->selectedKeytimeIndex(); }
    std::shared_ptr<ZVGradientHolder> selectedKeytimeGradient() const override { return a_->selectedKeytimeGradient(); }
    std::vector<std::shared_ptr<ZVGradientHolder>> gradientValues() const override {
        std::vector<std::shared_ptr<ZVGradientHolder>> out;
        // Values that hold no gradient are left out, so a position in the result need not match a
        // keytime index.
        for (const ns::Value& v : a_->values())
            if (auto holder = v.toObjectOf<ZVGradientHolder>())
                out.push_back(std::move(holder));
        return out;
    }

private:
    std::shared_ptr<ZVKeyFrameAttribute> a_;
};

} // namespace

std::shared_ptr<ZVLayerKeyframeTrack> zvLayerKeyframeTrack(const std::shared_ptr<ZVKeyFrameAttribute>& attribute) {
    if (!attribute)
        return nullptr;
    return std::make_shared<AttributeTrack>(attribute);
}
