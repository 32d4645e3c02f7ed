/*
 * Checks the generator's options: what a setter signals, what a getter answers while another
 * option masks it, how the language picks templates, and how a record saves and restores the
 * choices. Signals are seen from outside through Counters, registered once the fixture exists. A
 * record is filled from the generator's getters, can be archived and decoded, and is put back with
 * restoreCodeGeneratorOptions. The last cases cover the dictionary form and the notices that
 * animation settings post.
 */
#include "codegen/CodegenFakes.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using namespace codegen_test;

namespace {

// Both callbacks capture this, so the object must stay where it was built. The tests declare it
// after the fixture, so it is destroyed first, together with its two registrations. signalCount
// follows the propertyUpdated key, posted the codeTypeChanged notification.
struct Counters {
    explicit Counters(GeneratorFixture& f) {
        signal = f.generator->observe(s("propertyUpdated"), 0,
                                      [this](const QString&, ns::Object*, const ns::Change&) { ++signalCount; });
        codeType = f.center.addObserver(s("codeTypeChanged"), {}, [this](const ns::Notification&) { ++posted; });
    }
    int signalCount = 0;
    int posted = 0;
    std::shared_ptr<ns::Object::Observation> signal;
    ns::NotificationCenter::Token codeType;
};

TEST(ZVCodeGeneratorSettings, CodeTypeSignalsOnlyOnChange) {
    GeneratorFixture f;
    Counters c(f);
    // The fixture starts on iOS, so this sets the value it already has.
    f.generator->setCodeType(ZVCodeTypeIOS);
    EXPECT_EQ(c.signalCount + c.posted, 0);
    f.generator->setCodeType(ZVCodeTypeMacOS);
    EXPECT_EQ(c.posted, 1);
    EXPECT_EQ(c.signalCount, 1);
    EXPECT_TRUE(f.generator->propertyUpdated());
}

TEST(ZVCodeGeneratorSettings, SettersSignalAsTheirTableSays) {
    GeneratorFixture f;
    Counters c(f);
    ZVCodeGenerator& g = *f.generator;
    g.setAlignCode(false); // same value: no signal
    g.setUseRelativeFrame(false);
    EXPECT_EQ(c.signalCount, 0);
    g.setUseCompletionBlock(true); // "store, signal" even when equal
    g.setRoundGeneratedFrame(false);
    EXPECT_EQ(c.signalCount, 2);
    g.setExportImageResources(true); // no signal
    g.setUseShortRelativeFrame(false);
    EXPECT_EQ(c.signalCount, 2);
    g.setPerspectiveEnabled(false); // nothing
    EXPECT_EQ(c.signalCount, 2);
    g.setPerspectiveEnabled(true); // switches off and signalCount
    EXPECT_FALSE(g.perspectiveEnabled());
    EXPECT_EQ(c.signalCount, 3);
    // This choice also goes to the user defaults, under a key shorter than the option's name.
    g.setDeclareLayerWithAnimationsOnly(true);
    EXPECT_TRUE(f.defaults->boolForKey(s("ZVDeclareLayerWithAnim")));
    EXPECT_EQ(c.signalCount, 4);
}

TEST(ZVCodeGeneratorSettings, DerivedGettersAndTheirSavedValues) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    g.setUseBracketForGroup(true);
    g.setUseProgressAnimationMethod(true);
    // The progress method masks the bracket option: the getter answers false although true was
    // stored.
    EXPECT_FALSE(g.useBracketForGroup());
    g.setDeclareLayerWithAnimationsOnly(true);
    g.setUseRelativeFrame(true);
    EXPECT_FALSE(g.declareLayerWithAnimationsOnly());
    ZVCodeGeneratorOptions record;
    // The record takes the getters' answers and not the stored choices, so both masked options are
    // saved as off.
    record.setupWithCodeGenerator(g);
    EXPECT_FALSE(record.useBracketForGroup);
    EXPECT_FALSE(record.declareLayerWithAnimationsOnly);
    // Excepting the root lifts the mask, and the earlier choice shows again without being set
    // anew.
    g.setIfUseRelativeFrameAllExceptRoot(true);
    EXPECT_TRUE(g.declareLayerWithAnimationsOnly());
}

TEST(ZVCodeGeneratorSettings, LanguageChoosesBackEndTemplatesAndNames) {
    QStringList asked;
    GeneratorFixture f([&](const QString& name) {
        asked << name;
        return ZVCodeGenerator::bundleTemplate(name);
    });
    ZVCodeGenerator& g = *f.generator;
    g.setPrefixVarnameType(1);
    EXPECT_EQ(g.prefixVarnameType(), 1);
    asked.clear();
    g.setLanguageType(ZVCodeLanguageSwift);
    EXPECT_EQ(g.curLang().languageName(), s("swift"));
    EXPECT_EQ(g.prefixVarnameType(), 0);
    // The versioned name is asked for as well as the plain one; with the version option off,
    // further down, mainSwift4 is no longer tried.
    EXPECT_TRUE(asked.contains(s("mainSwift4")));
    EXPECT_TRUE(asked.contains(s("mainSwift")));
    EXPECT_TRUE(g.templateImplementationText().contains(s("class CustomView: UIView")));
    // In Swift the getter answers 0 both for the value set earlier and for a new one.
    g.setPrefixVarnameType(2);
    EXPECT_EQ(g.prefixVarnameType(), 0);

    // The Swift version reloads the templates even though the language stays.
    asked.clear();
    g.setUseSwiftVersionAlternate(false);
    EXPECT_TRUE(asked.contains(s("mainSwift")));
    EXPECT_FALSE(asked.contains(s("mainSwift4")));
    EXPECT_FALSE(g.curLang().useSwiftVersionAlternate());

    // C# has no back-end or template of its own: the choice is not taken.
    g.setLanguageType(ZVCodeLanguageXamarin);
    EXPECT_EQ(g.languageType(), ZVCodeLanguageSwift);
    EXPECT_EQ(g.curLang().languageName(), s("swift"));
    g.setLanguageType(ZVCodeLanguageObjC);
    EXPECT_EQ(g.curLang().languageName(), s("objc"));
    EXPECT_TRUE(g.templateImplementationText().contains(s("@implementation CustomView")));
}

TEST(ZVCodeGeneratorSettings, RestoringARecordNeverPostsCodeTypeChanged) {
    GeneratorFixture f;
    Counters c(f);
    int codeTypeAnnouncements = 0;
    // Watches the codeType key itself, apart from the notification that Counters counts: observers
    // of the key hear of a restore, while the notification stays silent.
    auto watch = f.generator->observe(s("codeType"), 0,
                                      [&](const QString&, ns::Object*, const ns::Change&) { ++codeTypeAnnouncements; });
    ZVCodeGeneratorOptions record; // a new record: Swift, iOS, property declare type 1 …
    record.codeType = ZVCodeTypeMacOS;
    // The restored name passes through the same cleaning as one given to the setter, so the space
    // goes and SavedView results.
    record.generatedClassName = s("Saved View");
    f.generator->restoreCodeGeneratorOptions(record);
    EXPECT_EQ(c.posted, 0);
    // The announced store, then the set of the same value (every set is announced).
    EXPECT_EQ(codeTypeAnnouncements, 2);
    EXPECT_EQ(f.generator->codeType(), ZVCodeTypeMacOS);
    EXPECT_EQ(f.generator->languageType(), ZVCodeLanguageSwift);
    EXPECT_EQ(f.generator->propertyDeclareType(), 1);
    EXPECT_EQ(f.generator->generatedClassName(), s("SavedView"));
    // These two come from a new record's initial values; a decoded record that lacks the keys
    // reads them as off instead.
    EXPECT_TRUE(f.generator->alignCode());
    EXPECT_TRUE(f.generator->useIBDesignable());
    EXPECT_GT(c.signalCount, 0);
}

TEST(ZVCodeGeneratorSettings, RecordArchiveRoundTripAndOldFiles) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    g.setCodeType(ZVCodeTypeMacOS);
    g.setGeneratedClassName(s("Banner"));
    g.setUseCompletionBlock(false);
    // The index is stored as given, without a check against the canvas, which has no animations
    // here, and 3 comes back from the copy.
    g.setSelectedProgressAnimIdx(3);
    auto record = std::make_shared<ZVCodeGeneratorOptions>();
    record->setupWithCodeGenerator(g);
    const auto copy = std::dynamic_pointer_cast<ZVCodeGeneratorOptions>(record->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->codeType, ZVCodeTypeMacOS);
    EXPECT_EQ(copy->language, ZVCodeLanguageObjC);
    EXPECT_EQ(copy->generatedClassName, s("Banner"));
    EXPECT_FALSE(copy->useCompletionBlock);
    EXPECT_EQ(copy->selectedProgressAnimIdx, 3);
    EXPECT_TRUE(copy->useResetLayerProperties);

    // A record written before most keys existed: 0, off or no text, completion blocks on.
    struct OldRecord : ZVCodeGeneratorOptions {
        // Writes one key and does not call the base encoder, so reading back shows what the absent
        // keys fall back to.
        void encodeWithCoder(ns::KeyedArchiver& coder) const override {
            coder.encodeObject(QStringLiteral("Old"), QStringLiteral("ZVGeneratedClassNameKey"));
        }
    };
    const QByteArray stripped = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::make_shared<OldRecord>()));
    ASSERT_FALSE(stripped.isEmpty());
    auto read = std::dynamic_pointer_cast<ZVCodeGeneratorOptions>(ns::KeyedUnarchiver::unarchiveObjectWithData(stripped));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->useCompletionBlock);
    EXPECT_FALSE(read->alignCode);
    EXPECT_FALSE(read->useIBDesignable);
    EXPECT_EQ(read->language, 0);
    EXPECT_EQ(read->propertyDeclareType, 0);
    EXPECT_EQ(read->generatedClassName, s("Old"));
}

TEST(ZVCodeGeneratorSettings, DictionaryFormIgnoresUnknownKeys) {
    GeneratorFixture f;
    f.generator->restoreProperties({{s("generatedClassName"), s("Dict")},
                                    {s("usePathFromMethodIfSuitable"), false},
                                    {s("noSuchOption"), 5}});
    EXPECT_EQ(f.generator->generatedClassName(), s("Dict"));
    EXPECT_FALSE(f.generator->usePathFromMethodIfSuitable());
    const ns::Dictionary current = f.generator->currentProperties();
    EXPECT_EQ(current.at(s("generatedClassName")).toString(), s("Dict"));
    // A fixed set of seven entries comes back, and the unknown key has not been added to it.
    EXPECT_EQ(current.size(), 7u);
}

TEST(ZVCodeGeneratorSettings, AnimationSettingChangesOfThisCanvasSignal) {
    GeneratorFixture f;
    Counters c(f);
    // The UUID in the user info is matched against the id of the generator's own canvas, so a
    // change made in one canvas does not mark another as updated.
    f.center.postNotificationName(s("ZVAnimationSettingValueChangedNotf"), {}, {{s("UUID"), s("another-canvas")}});
    EXPECT_EQ(c.signalCount, 0);
    f.center.postNotificationName(s("ZVAnimationSettingValueChangedNotf"), {}, {{s("UUID"), f.canvas->id}});
    EXPECT_EQ(c.signalCount, 1);
}

} // namespace
