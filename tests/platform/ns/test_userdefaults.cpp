/*
 * Checks that defaults answer from stored values first and registered fallbacks second, convert
 * between types, tell observers only about real changes, and survive on disk. Persistence is read
 * back through a second UserDefaults or a second process, because the object that wrote a value
 * could answer from memory. The two-process test starts this same test program twice, once to
 * write and once to read, and an environment variable tells the child test which half to do.
 */
#include "platform/ns/UserDefaults.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ns::UserDefaults;

TEST(UserDefaultsTest, RegisteredFallbacksTypedGettersAndWriteIfAbsent) {
    UserDefaults d;
    d.registerDefaults({{"ZVDecimalPoint", 3}, {"ZVAutosaveEnabled", true}});
    EXPECT_EQ(d.integerForKey("ZVDecimalPoint"), 3);
    // A registered fallback answers the getter but does not count as stored.
    EXPECT_FALSE(d.hasPersistentValueForKey("ZVDecimalPoint"));
    d.setInteger(2, "ZVDecimalPoint");
    EXPECT_EQ(d.integerForKey("ZVDecimalPoint"), 2);
    d.removeObjectForKey("ZVDecimalPoint");
    // Removing the stored 2 uncovers the registered 3 again.
    EXPECT_EQ(d.integerForKey("ZVDecimalPoint"), 3);

    EXPECT_TRUE(d.setObjectIfAbsent(false, "ZVAutoHideLocked"));
    // A stored false counts as present, so the second write is refused and the value stays false.
    EXPECT_FALSE(d.setObjectIfAbsent(true, "ZVAutoHideLocked"));
    EXPECT_FALSE(d.boolForKey("ZVAutoHideLocked"));

    // A size is kept as text, so it can be read as a string too, and the parser also accepts the
    // form without a space.
    d.setSize({320, 480.5}, "defaultSize");
    EXPECT_EQ(d.stringForKey("defaultSize"), "{320, 480.5}");
    EXPECT_EQ(d.sizeForKey("defaultSize"), (cg::Size{320, 480.5}));
    d.setString("{12,34}", "other");
    EXPECT_EQ(d.sizeForKey("other"), (cg::Size{12, 34}));
    EXPECT_EQ(d.sizeForKey("missing"), (cg::Size{0, 0}));
    d.setDouble(1.5, "n");
    EXPECT_EQ(d.stringForKey("n"), "1.5");
    EXPECT_FALSE(d.setObject(cg::Point{1, 2}, "point")); // no property-list form
    EXPECT_TRUE(d.objectForKey("point").isNil());
}

TEST(UserDefaultsTest, KeysAreObservableAndAnnouncedOnlyOnChange) {
    auto d = std::make_shared<UserDefaults>();
    d->registerDefaults({{"ZVAutosaveEnabled", false}});
    std::vector<ns::Value> seen;
    auto token = d->observe("ZVAutosaveEnabled", ns::ObservingOptionNew,
                            [&](const QString&, ns::Object*, const ns::Change& c) { seen.push_back(c.newValue); });
    // Of the four changes below, two are reported: fallback false to true, and true to false. The
    // repeated true and the removal leave the visible value as it was.
    d->setBool(true, "ZVAutosaveEnabled");
    d->setBool(true, "ZVAutosaveEnabled");
    d->setValueForKey(false, "ZVAutosaveEnabled"); // key-value coding reaches the defaults
    d->removeObjectForKey("ZVAutosaveEnabled");      // back to the registered false: no change
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].toBool());
    EXPECT_FALSE(seen[1].toBool());
    EXPECT_EQ(d->valueForKey("ZVAutosaveEnabled").toBool(), false);
}

TEST(UserDefaultsTest, UnreadableFileStartsEmptyAndIsReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/defaults.plist");
    QDir().mkpath(dir.filePath("sub"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a property list");
    f.close();
    UserDefaults d(UserDefaults::fileStore(path));
    // Unparsable content counts as no settings at all and does not stop the object from being used
    // or saved.
    EXPECT_TRUE(d.persistentDomain().empty());
    d.setString("x", "k");
    EXPECT_TRUE(d.synchronize());
    UserDefaults again(UserDefaults::fileStore(path));
    EXPECT_EQ(again.stringForKey("k"), "x");
}

// The standard defaults of two separate processes sharing one configuration folder.
TEST(UserDefaultsTest, StandardDefaultsSurviveANewProcess) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    auto runChild = [&](const char* step) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both children get the same temporary folder, so the second finds what the first wrote
        // and the user's own settings stay out of it.
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("KELVANE_DEFAULTS_CHILD", step);
        child.setProcessEnvironment(env);
        // The filter also prevents recursion: without it the child would run the parent test again
        // and start children of its own.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=UserDefaultsChildProcess.*")});
        EXPECT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        return out;
    };
    runChild("write");
    EXPECT_TRUE(QFile::exists(config.filePath("kelvane/defaults.plist")));
    // The exit code alone is not enough, since a skipped test also exits with 0. The summary line
    // shows that the reading half ran and passed.
    EXPECT_TRUE(runChild("read").contains("[  PASSED  ] 1 test"));
}

TEST(UserDefaultsChildProcess, Step) {
    const QByteArray step = qgetenv("KELVANE_DEFAULTS_CHILD");
    if (step.isEmpty())
        GTEST_SKIP() << "runs only as the child of StandardDefaultsSurviveANewProcess";
    const auto& d = UserDefaults::standardUserDefaults();
    if (step == "write") {
        d->setInteger(5, "ZVDecimalPoint");
        d->setSize({640, 480}, "defaultSize");
        d->setObject(ns::Array{"a", 2, true}, "list");
        // Written out before the process ends, since the reading child has only the file to go by.
        ASSERT_TRUE(d->synchronize());
    } else {
        EXPECT_EQ(d->integerForKey("ZVDecimalPoint"), 5);
        EXPECT_EQ(d->sizeForKey("defaultSize"), (cg::Size{640, 480}));
        EXPECT_EQ(d->arrayForKey("list"), (ns::Array{"a", 2, true}));
    }
}

} // namespace
