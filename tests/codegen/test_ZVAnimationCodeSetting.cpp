/*
 * Checks which code options an animation carries and when a choice that was made also reads as on.
 * A choice is stored apart from the conditions that mask it, so the cases switch options on first,
 * then change the duration, the greying or the generator's completion block option, and read the
 * getters again. The archive case goes through fromRecords, which writes hand-made records and
 * reads them back as a setting. The last case counts the notifications that a change posts.
 */
#include "codegen/CodegenFakes.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <limits>

using namespace codegen_test;

namespace {

QStringList titles(ZVAnimationCodeSetting& setting) {
    QStringList out;
    for (const auto& r : setting.properties())
        out << r->title();
    return out;
}

// A setting whose archive holds exactly these records.
std::shared_ptr<ZVAnimationCodeSetting> fromRecords(const ns::Array& records) {
    // Overriding encodeWithCoder puts the given records into the archive unaltered, so a test can
    // store entries that a setting would not list itself, such as unknown titles or duplicates.
    // The cast below gives null if decoding yields no setting, hence the ASSERT_TRUE in the
    // caller.
    struct Stored : ZVAnimationCodeSetting {
        ns::Array records;
        void encodeWithCoder(ns::KeyedArchiver& coder) const override { coder.encodeObject(records, kArchiveKey); }
    };
    auto stored = std::make_shared<Stored>();
    stored->records = records;
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(stored));
    return std::dynamic_pointer_cast<ZVAnimationCodeSetting>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
}

ns::Value record(const char* title, bool enabled, bool cannotSelect = false) {
    return ns::Dictionary{{s("title"), s(title)}, {s("enabled"), enabled}, {s("cannotSelect"), cannotSelect}};
}

TEST(ZVAnimationCodeSetting, NewSettingListsFourDisabledOptions) {
    ZVAnimationCodeSetting setting;
    EXPECT_EQ(titles(setting),
              (QStringList{s("reverseAnimation"), s("animationDuration"), s("endTime"), s("resetLayerProperties")}));
    for (const auto& r : setting.properties()) {
        EXPECT_FALSE(r->enabled());
        EXPECT_FALSE(r->cannotSelect());
    }
    for (int code = 0; code <= 8; ++code)
        EXPECT_FALSE(setting.propertyValue(code)) << code;
    // The variable name can differ from the option title: code 3 is animationDuration in the list
    // but totalDuration here.
    EXPECT_EQ(ZVAnimationCodeSetting::varTitlesForProperty(3), s("totalDuration"));
    EXPECT_EQ(ZVAnimationCodeSetting::varTitlesForProperty(7), QString());
    // Options without a record cannot be switched on.
    setting.setBeginTime(true);
    setting.setCompletionBlock(true);
    EXPECT_FALSE(setting.beginTime());
    EXPECT_FALSE(setting.completionBlock());
}

TEST(ZVAnimationCodeSetting, ArchiveKeepsOrderAndChoicesAndMends) {
    // Seven entries give four options: beginTime, bogus and the plain string are dropped, the
    // second reverseAnimation loses to the first, and endTime, absent here, is added at the end.
    // The surviving records keep their stored order.
    auto read = fromRecords({record("resetLayerProperties", true), record("beginTime", true), record("bogus", true),
                             ns::Value(s("not a record")), record("reverseAnimation", true),
                             record("reverseAnimation", false), record("animationDuration", false, true)});
    ASSERT_TRUE(read);
    EXPECT_EQ(titles(*read),
              (QStringList{s("resetLayerProperties"), s("reverseAnimation"), s("animationDuration"), s("endTime")}));
    EXPECT_TRUE(read->resetLayerProperties());
    EXPECT_TRUE(read->reverseAnimation());
    EXPECT_FALSE(read->properties()[2]->cannotSelect()); // stored greyed, read back selectable
    EXPECT_FALSE(read->endTime());

    auto copy = std::dynamic_pointer_cast<ZVAnimationCodeSetting>(read->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(titles(*copy), titles(*read));
    EXPECT_TRUE(copy->reverseAnimation());
}

TEST(ZVAnimationCodeSetting, EndlessAnimationsAndGreyedOptionsReadNo) {
    ZVAnimationCodeSetting setting;
    // Codes 1, 3, 6 and 7 stand for the four listed options, in list order.
    for (int code : {1, 3, 6, 7})
        setting.setPropertyValue(code, true);
    setting.setTempAnimationDuration(std::numeric_limits<double>::infinity());
    EXPECT_FALSE(setting.reverseAnimation());
    EXPECT_FALSE(setting.animationDuration());
    EXPECT_FALSE(setting.endTime());
    EXPECT_TRUE(setting.resetLayerProperties());
    // A finite duration brings endTime back without setting it again, so the infinite one only hid
    // the stored choice.
    setting.setTempAnimationDuration(2);
    EXPECT_TRUE(setting.endTime());
    setting.setCannotSelect(true, s("endTime"));
    EXPECT_FALSE(setting.endTime());
}

TEST(ZVAnimationCodeSetting, GeneratorPreparesSettingsBeforeEachRun) {
    GeneratorFixture f;
    auto fade = f.canvas->animations->add(s("fade"), 2.5);
    auto endlessAnimation = f.canvas->animations->add(s("forever"), 10000.0);
    f.generator->setUseCompletionBlock(false);
    f.generator->setupAnimationSettings();
    auto setting = std::dynamic_pointer_cast<ZVAnimationCodeSetting>(fade->externalObject());
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->tempAnimationDuration(), 2.5);
    // The choice is stored although it reads as off; the second setupAnimationSettings lifts the
    // greying on this same object, and the choice shows.
    setting->setEndTime(true);
    EXPECT_FALSE(setting->endTime()); // greyed while completion blocks are off
    f.generator->setUseCompletionBlock(true);
    f.generator->setupAnimationSettings();
    EXPECT_TRUE(setting->endTime());
    // A duration of 10000 is taken as endless, so the setup passes on infinity instead of the
    // number.
    auto endless = std::dynamic_pointer_cast<ZVAnimationCodeSetting>(endlessAnimation->externalObject());
    ASSERT_TRUE(endless);
    EXPECT_TRUE(std::isinf(endless->tempAnimationDuration()));
}

TEST(ZVAnimationCodeSetting, ChoicesPostAChangeGreyingDoesNot) {
    // Declared first so that it outlives the setting, which is built on its address.
    ns::NotificationCenter center;
    int posted = 0;
    auto token = center.addObserver(s("ZVAnimationSettingValueChangedNotf"), {}, [&](const ns::Notification&) { ++posted; });
    ZVAnimationCodeSetting setting(&center);
    setting.setReverseAnimation(true);
    EXPECT_EQ(posted, 1);
    setting.setReverseAnimation(true); // no change
    EXPECT_EQ(posted, 1);
    setting.setCannotSelect(true, s("reverseAnimation"));
    EXPECT_EQ(posted, 1);
    // Index 1 is animationDuration. The edit is made on the record itself, not through a setter of
    // the setting, and still posts.
    setting.properties()[1]->setTitle(s("renamed"));
    EXPECT_EQ(posted, 2);
}

} // namespace
