#include "platform/ns/KeyTable.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyTableTest, FindsKeysByTextAndKeepsValuesInPlace) {
    ns::KeyTable<int> table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find("width"), nullptr);
    int& width = table["width"];
    width = 1;
    // The same text from a string built elsewhere finds the same value.
    const QString built = QStringLiteral("wid") + QStringLiteral("th");
    ASSERT_NE(table.find(built), nullptr);
    EXPECT_EQ(table.find(built), &width);
    EXPECT_EQ(&table[built], &width);

    // Values stay where they are while the table grows and while other keys go.
    std::vector<int*> others;
    for (int i = 0; i < 40; ++i) {
        int& v = table[QStringLiteral("key%1").arg(i)];
        v = i;
        others.push_back(&v);
    }
    EXPECT_EQ(table.find("width"), &width);
    table.eraseIf([](const int& v) { return v % 2 == 1; });
    EXPECT_EQ(table.find("key3"), nullptr);
    EXPECT_EQ(table.find("key4"), others[4]);
    EXPECT_EQ(*table.find("key4"), 4);
    table.erase(&width);
    EXPECT_EQ(table.find("width"), nullptr);
    EXPECT_EQ(table.find("key38"), others[38]);

    // Keys differ by text only, also ones of one length and close spelling.
    table["xRotation"] = 100;
    table["yRotation"] = 200;
    EXPECT_EQ(*table.find("xRotation"), 100);
    EXPECT_EQ(*table.find("yRotation"), 200);
    EXPECT_EQ(table.find("zRotation"), nullptr);
    EXPECT_EQ(table.find(""), nullptr);

    std::vector<QString> order;
    table.forEach([&](const QString& key, const int&) { order.push_back(key); });
    EXPECT_EQ(order.front(), "key0");
    EXPECT_EQ(order.back(), "yRotation");
    table.clear();
    EXPECT_TRUE(table.empty());
}

} // namespace
