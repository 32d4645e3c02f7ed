/*
 * Applies a chosen pop-up index to the code generator or to the process-wide distance type, then
 * has the code generated again. The two generator settings share one path and differ only in their
 * key and setter; the offset setting goes its own way, without touching the generator or redrawing
 * the canvas.
 */
#include "canvas/KMPathViewCodeSettings.h"

#include "canvas/KMPathView.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/UserDefaults.h"

namespace KMPathViewCodeSettings {

namespace {
void store(int index, const char* key) {
    ns::UserDefaults::standardUserDefaults()->setInteger(index, QString::fromLatin1(key));
}
} // namespace

namespace {
// Items 0 and 1 set the generator's value; every index is stored; the canvas redraws and the
// code is generated again.
void chooseGeneratorSetting(KMPathView& canvas, int index, const char* key,
                            void (*apply)(ZVCodeGenerator&, std::int32_t)) {
    if (index == 0 || index == 1)
        apply(*canvas.sceneCodeGenerator(), index);
    store(index, key);
    canvas.setNeedsDisplay(true);
    canvas.updateCodeTextForceUpdate(true, false);
}
} // namespace

void changeCodeDrawingType(KMPathView& canvas, int index) {
    chooseGeneratorSetting(canvas, index, kCodeDrawTypeKey,
                           [](ZVCodeGenerator& generator, std::int32_t v) { generator.setCodeDrawType(v); });
}

void changeCodeType(KMPathView& canvas, int index) {
    chooseGeneratorSetting(canvas, index, kCodeTypeKey,
                           [](ZVCodeGenerator& generator, std::int32_t v) { generator.setCodeType(v); });
}

void changeOffsetType(KMPathView& canvas, int index) {
    // The index is stored as chosen, not as mapped: item 1 is saved as 1 while the distance type
    // becomes 2.
    store(index, kOffsetTypeKey);
    static constexpr std::int32_t kDistanceTypes[] = {0, 2, 1};
    // The range test guards the table, so -1 or 3 gives 0.
    PMGlobalHelper::sharedInstance().setDefaultAttributeDistanceType(index >= 0 && index < 3 ? kDistanceTypes[index] : 0);
    canvas.updateCodeTextForceUpdate(true, false);
}

} // namespace KMPathViewCodeSettings
