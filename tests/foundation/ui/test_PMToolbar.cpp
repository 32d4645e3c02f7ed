// The toolbar leaves validation to each item's target, visible items only, in order.
#include "foundation/ui/PMToolbar.h"

#include <QAction>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Logs the text of each item it is asked about, in order, and disables the one called "off", so a
// test sees both who was asked and that the answer took effect.
class RecordingTarget : public PMToolbarItemValidating {
public:
    void validateToolbarItem(QAction* item) override {
        asked.push_back(item->text());
        item->setEnabled(item->text() != QStringLiteral("off"));
    }
    std::vector<QString> asked;
};

TEST(PMToolbar, EachVisibleItemIsValidatedByItsTargetOnly) {
    PMToolbar bar;
    RecordingTarget target;
    QAction* on = bar.addAction(QStringLiteral("on"));
    QAction* off = bar.addAction(QStringLiteral("off"));
    QAction* hidden = bar.addAction(QStringLiteral("hidden"));
    QAction* untargeted = bar.addAction(QStringLiteral("untargeted"));
    for (QAction* item : {on, off, hidden})
        PMToolbar::setItemTarget(item, &target);
    // This item has a target like the first two, so only its being hidden can explain its absence
    // from the log.
    hidden->setVisible(false);
    // Disabled by hand: if the toolbar enabled items without a target by default, this one would
    // come back on.
    untargeted->setEnabled(false);
    bar.validateVisibleItems();
    EXPECT_EQ(target.asked, (std::vector<QString>{QStringLiteral("on"), QStringLiteral("off")}));
    EXPECT_TRUE(on->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(untargeted->isEnabled()) << "no validation of the toolbar's own";
}

} // namespace
