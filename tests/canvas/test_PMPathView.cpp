// Numbered names, installing a scene, tree queries and the canvas settings.
#include "CanvasTestSupport.h"

#include "codegen/ZVCodeGenerator.h"

#include "canvas/KMPathCanvasWidget.h"

#include <limits>
#include <random>
#include <set>

using namespace canvastest;

using PMPathViewNames = CanvasTest;

// Number 1 is written without digits, so "rectangle" itself holds 1 and the next name is
// "rectangle2". Digits at the end of a request are cut off first and do not ask for that number.
TEST_F(PMPathViewNames, HandsOutTheSmallestFreeNumberOfABase) {
    struct Case {
        const char* what;
        std::vector<QString> requests; // a leading "-" releases the name instead
        std::vector<QString> answers;  // one per request that is not a release
    };
    // In the release case 1, 2 and 3 are taken and 2 is given back. The next request fills the gap
    // with 2, and the one after gets 4 because 1 to 3 are held again.
    const std::vector<Case> cases{
        {"three requests of one base", {"rectangle", "rectangle", "rectangle"}, {"rectangle", "rectangle2", "rectangle3"}},
        {"trailing digits are not part of the base", {"a12", "a12"}, {"a", "a2"}},
        {"a released number is handed out again (no duplicate rectangle3)",
         {"rectangle", "rectangle", "rectangle", "-rectangle2", "rectangle", "rectangle"},
         {"rectangle", "rectangle2", "rectangle3", "rectangle2", "rectangle4"}},
        {"an empty name is numbered from the default base", {"", ""}, {"layer", "layer2"}},
        {"a name of digits only is numbered from the default base", {"12", "7"}, {"layer", "layer2"}},
    };
    for (const Case& c : cases) {
        // Each case needs its own view, since names handed out stay taken for the life of the
        // view's records.
        auto fresh = KMPathView::make();
        std::vector<QString> answers;
        for (const QString& r : c.requests) {
            if (r.startsWith(QLatin1Char('-')))
                fresh->removeNumberedNameOfNamed(r.mid(1));
            else
                answers.push_back(fresh->sharedNumberedVarName(r));
        }
        EXPECT_EQ(answers, c.answers) << c.what;
    }
}

TEST_F(PMPathViewNames, TakesReleasesAndRetakesInAnyOrderKeepTheSmallestFreeNumberRule) {
    // Numbers taken, released and retaken (a layer back in the tree, a rename to "rect57")
    // in a long mixed order, small ones and far ones, against the rule itself: the number
    // handed out is the smallest from 1 that no name of the base holds.
    auto fresh = KMPathView::make();
    // The reference model: the numbers that should be held for "rect". Every branch below changes
    // the view and this set in the same way.
    std::set<int> inUse;
    // The fixed seed makes a failing step number reproducible.
    std::mt19937 random(20261218);
    // Must match the view's own spelling: 1 gives "rect", 2 gives "rect2".
    const auto nameOf = [](int n) { return n == 1 ? QStringLiteral("rect") : QStringLiteral("rect%1").arg(n); };
    for (int step = 0; step < 4000; ++step) {
        const std::uint32_t pick = random() % 100;
        // Of 100 picks, 3 land on the two largest int values, 5 on 100000 to 100002 and 92 on 1 to
        // 40. The small range makes releases and retakes often hit numbers in use. The far values
        // must not disturb the smallest free number, and an answer computed as the largest plus
        // one would overflow on them.
        const int n = pick < 3 ? std::numeric_limits<int>::max() - int(random() % 2)
                      : pick < 8 ? 100000 + int(random() % 3)
                                 : 1 + int(random() % 40);
        switch (random() % 3) {
        case 0: {
            // A plain search from 1 is slow but states the rule directly, so it can judge whatever
            // bookkeeping the view uses.
            int expected = 1;
            while (inUse.contains(expected))
                ++expected;
            inUse.insert(expected);
            ASSERT_EQ(fresh->sharedNumberedVarName(QStringLiteral("rect")), nameOf(expected)) << "step " << step;
            break;
        }
        case 1:
            // The number may not be held at this moment. The release must then change nothing,
            // just as erasing a missing set element does.
            fresh->removeNumberedNameOfNamed(nameOf(n));
            inUse.erase(n);
            break;
        default:
            // Retaking records the number the layer's name already carries instead of choosing a
            // new one. A number that is held already stays recorded once.
            fresh->retakeNumberedNamesOfPathContainers({rectLayer(nameOf(n))});
            inUse.insert(n);
            break;
        }
        // Comparing the whole set after each step reports a wrong record where it arises, not many
        // steps later when a wrong name is handed out.
        ASSERT_EQ(fresh->numbersInUseForBase(QStringLiteral("rect")), inUse) << "step " << step;
    }
}

// A null string differs from the empty one in the table above, which is numbered as "layer". Null
// must not fall through to that default base, so its record is checked as well.
TEST_F(PMPathViewNames, NilNameGivesTheEmptyStringAndRecordsNothing) {
    EXPECT_EQ(canvas->sharedNumberedVarName(QString()), QString(""));
    EXPECT_TRUE(canvas->numbersInUseForBase(QStringLiteral("layer")).empty());
}

TEST_F(PMPathViewNames, InstallingRenumbersDenselyChildrenBeforeTheirParent) {
    struct Case {
        const char* what;
        std::vector<QString> given;
        std::vector<QString> installed;
    };
    // Installing does not keep the given numbers but hands them out afresh: the third rectangle
    // turns from 5 into 3, and "button1" becomes the first of its base, which has no digits.
    const std::vector<Case> cases{
        {"gaps close", {"rectangle", "rectangle2", "rectangle5"}, {"rectangle", "rectangle2", "rectangle3"}},
        {"a lone numbered name loses its number", {"button1"}, {"button"}},
    };
    // The cases share one canvas, so each install must also let go of the names of the roots it
    // replaces.
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        for (const QString& n : c.given)
            roots.push_back(rectLayer(n));
        canvas->_setPathContainers(roots);
        EXPECT_EQ(rootNames(), c.installed) << c.what;
    }

    // Both layers ask for the same name. The child is numbered first and keeps "shape", which
    // leaves 2 for the parent.
    auto parent = rectLayer(QStringLiteral("shape"));
    auto child = rectLayer(QStringLiteral("shape"));
    parent->addChild(child);
    canvas->_setPathContainers({parent});
    EXPECT_EQ(child->storedName(), QStringLiteral("shape"));
    EXPECT_EQ(parent->storedName(), QStringLiteral("shape2"));
}

TEST_F(PMPathViewNames, RemovingALayerFreesItsNumberAndRenamingTakesOne) {
    auto layers = install({"oval", "oval2", "oval3"});
    // Index 1 is "oval2", so its removal leaves 1 and 3 held. The request that follows gets 2 and
    // takes it, so 1 to 3 are held again.
    canvas->removeItemAtIndexPaths({ns::IndexPath{1}});
    EXPECT_EQ(canvas->sharedNumberedVarName(QStringLiteral("oval")), QStringLiteral("oval2"));

    // A rename keeps the number it is given, so "star" holds 7 although 1 is free, unlike an
    // install, which closes gaps. It also frees number 1 of "oval", which the last request then
    // receives.
    layers[0]->setName(QStringLiteral("star7"));
    EXPECT_EQ(canvas->numbersInUseForBase(QStringLiteral("star")), (std::set<int>{7}));
    EXPECT_EQ(canvas->sharedNumberedVarName(QStringLiteral("oval")), QStringLiteral("oval"));
}

using PMPathViewScene = CanvasTest;

TEST_F(PMPathViewScene, EmptyGroupsAreNotInstalled) {
    auto empty = rectLayer(QStringLiteral("group"));
    // The group type matters here: plain shapes without children are installed by the other tests,
    // while a group without children is dropped.
    empty->setShapeType(PMShapeTypeGroup);
    auto full = rectLayer(QStringLiteral("group"));
    full->setShapeType(PMShapeTypeGroup);
    full->addChild(rectLayer(QStringLiteral("inner")));
    canvas->_setPathContainers({empty, full});
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(canvas->roots()[0], full);
    // The cast gives the address of the canvas's delegate base, which is the pointer type that the
    // layer's delegate hands back.
    EXPECT_EQ(full->delegate().get(), static_cast<PMPathContainerDelegate*>(canvas.get()));
    // The undo manager must reach nested layers too, not just the roots.
    EXPECT_EQ(full->children()[0]->undoManager(), canvas->undoManager());
}

TEST_F(PMPathViewScene, TreeQueries) {
    auto a = rectLayer(QStringLiteral("a")), b = rectLayer(QStringLiteral("b"));
    auto a1 = rectLayer(QStringLiteral("aOne")), b1 = rectLayer(QStringLiteral("bOne"));
    a->addChild(a1);
    b->addChild(b1);
    canvas->_setPathContainers({a, b});
    // The order is level by level: both roots come before any child.
    EXPECT_EQ(namesOf(canvas->recursivePathContainers()), (std::vector<QString>{"a", "b", "aOne", "bOne"}));
    EXPECT_EQ(canvas->pathContainerOfIndexPath(ns::IndexPath{1, 0}), b1);
    EXPECT_EQ(canvas->pathContainerOfIndexPath(ns::IndexPath{1, 1}), nullptr);
    // The path {5} leads to no layer and is left out instead of leaving a null entry. The others
    // keep the order in which they were asked for.
    EXPECT_EQ(canvas->pathContainersAtIndexPaths({ns::IndexPath{0, 0}, ns::IndexPath{5}, ns::IndexPath{1}}),
              (std::vector<std::shared_ptr<PMPathGroup>>{a1, b}));
    EXPECT_EQ(canvas->pathGroupNamed(QStringLiteral("bOne")), b1);
    EXPECT_EQ(canvas->pathGroupNamed(QStringLiteral("none")), nullptr);

    // With a shared identifier the later layer in visiting order wins. The order is a, b, aOne,
    // bOne, so a1 in third place beats b in second.
    a1->setUniqueIdentifier(QStringLiteral("pSame"));
    b->setUniqueIdentifier(QStringLiteral("pSame"));
    EXPECT_EQ(canvas->pathGroupWithUniqueId(QStringLiteral("pSame")), a1) << "the last one visited";
}

TEST_F(PMPathViewScene, IdentifierLookupsFollowTheTreeAsItChanges) {
    auto a = rectLayer(QStringLiteral("a")), b = rectLayer(QStringLiteral("b"));
    auto b1 = rectLayer(QStringLiteral("bOne"));
    b->addChild(b1);
    canvas->_setPathContainers({a, b});
    a->setUniqueIdentifier(QStringLiteral("pA"));
    b1->setUniqueIdentifier(QStringLiteral("pB1"));
    // These lookups come before the changes on purpose: anything the canvas remembers from them
    // would be out of date in the steps below.
    ASSERT_EQ(canvas->pathGroupWithUniqueId(QStringLiteral("pB1")), b1);
    ASSERT_EQ(canvas->pathGroupWithUniqueId(QStringLiteral("pA")), a);

    // Each step changes what an earlier lookup found.
    canvas->removeItemAtIndexPaths({ns::IndexPath{1, 0}});
    EXPECT_EQ(canvas->pathGroupWithUniqueId(QStringLiteral("pB1")), nullptr) << "removed";
    // The same layer returns at another depth, first as a child of b and now as the first root, so
    // a remembered position would not find it.
    canvas->insertItemAtIndexPath(b1, ns::IndexPath{0});
    EXPECT_EQ(canvas->pathGroupWithUniqueId(QStringLiteral("pB1")), b1) << "back as a root";
    a->setUniqueIdentifier(QStringLiteral("pRenamed"));
    EXPECT_EQ(canvas->pathGroupWithUniqueId(QStringLiteral("pA")), nullptr) << "identifier changed";
    EXPECT_EQ(canvas->pathGroupWithUniqueId(QStringLiteral("pRenamed")), a);
    canvas->removeAllPathContainers();
    EXPECT_EQ(canvas->pathGroupWithUniqueId(QStringLiteral("pRenamed")), nullptr) << "all removed";
    EXPECT_EQ(canvas->pathGroupWithUniqueId(QString()), nullptr);
}

TEST_F(PMPathViewScene, SettingsKeepSoundValues) {
    // Zero and negative widths are refused, and the width stays at 20 instead of being clamped to
    // some smallest value.
    for (double bad : {0.0, -3.0}) {
        canvas->setGridBlockWidth(bad);
        EXPECT_EQ(canvas->gridBlockWidth(), 20.0);
    }
    canvas->setGridBlockWidth(8);
    endEvent();
    canvas->undoManager()->undo();
    EXPECT_EQ(canvas->gridBlockWidth(), 20.0);

    // The scale enlarges only the frame, 400 x 2 = 800. The canvas size stays in unscaled points
    // at 400 by 300.
    canvas->_setScale(2);
    EXPECT_EQ(canvas->frame().size.width, 800);
    EXPECT_EQ(canvas->width(), 400);
    EXPECT_EQ(canvas->pathViewHeight(), 300);
}

TEST_F(PMPathViewScene, FocusFollowsOnlyThisCanvasesPanes) {
    auto& center = ns::NotificationCenter::defaultCenter();
    auto other = KMPathView::make();
    // Starting from the canvas as responder makes an ignored notification visible, since acting on
    // it would switch to the timeline.
    canvas->setMainFirstResponder(PMMainFirstResponderCanvas);
    // A timeline of another document reports with its own canvas's identifier.
    center.postNotificationName(PMPathView::kMainResponderChangedNotification, ns::Value(),
                                {{QStringLiteral("UUID"), ns::Value(other->uniqueId())}});
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderCanvas);
    // Without a sender, the identifier in the user info decides: the canvas's own identifier moves
    // the focus to the timeline.
    center.postNotificationName(PMPathView::kMainResponderChangedNotification, ns::Value(),
                                {{QStringLiteral("UUID"), ns::Value(canvas->uniqueId())}});
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderTimeline);
    // With a canvas as the sender, the sender itself is compared. Another canvas changes nothing,
    // while this one takes the focus back.
    center.postNotificationName(PMPathView::kMainResponderChangedNotification, ns::Value(other));
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderTimeline);
    center.postNotificationName(PMPathView::kMainResponderChangedNotification, ns::Value(canvas));
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderCanvas);
}

TEST(CenteringClipView, CentresASmallerDocumentView) {
    // The spare room is split evenly on both sides: (1000 - 1200) / 2 = -100 and (800 - 900) / 2 =
    // -50.
    const cg::Rect r = centeringConstrainBoundsRect({0, 0, 1200, 900}, {1000, 800});
    EXPECT_EQ(r.origin.x, -100);
    EXPECT_EQ(r.origin.y, -50);
    // A document larger than the clip on both axes is not centred, so the scrolled origin stays.
    // Only the height shrinks, 400 - 24 = 376.
    const cg::Rect larger = centeringConstrainBoundsRect({30, 40, 500, 400}, {1000, 800});
    EXPECT_EQ(larger.origin.x, 30);
    EXPECT_EQ(larger.size.height, 376) << "the bottom bar's 24 points stay free";
}

TEST_F(PMPathViewScene, ResizingKeepsTheRootsDistanceFromTheTopForIOSCode) {
    struct Case {
        std::int32_t codeType;
        double yAfter;
    };
    // The layer's frame starts at y 10 on a 300-point canvas that grows to 400 points.
    for (const Case& c : std::vector<Case>{{ZVCodeTypeIOS, 110}, {ZVCodeTypeMacOS, 10}}) {
        // Scale and frame are set back for each case, because the previous one left the canvas 400
        // points high.
        canvas->_setScale(1);
        canvas->setFrame({0, 0, 400, 300});
        canvas->sceneCodeGenerator()->setCodeType(c.codeType);
        auto layers = install({"box"});
        // The canvas grows by 100 points at the top. For iOS code the layer moves up by the same
        // amount, 10 + 100 = 110, so its distance from the top stays the same; for macOS code it
        // keeps its distance from the bottom.
        canvas->setCanvasSize({400, 400});
        EXPECT_EQ(canvas->height(), 400);
        EXPECT_NEAR(layers[0]->bezierPathBounds().origin.y, c.yAfter, 1e-9) << "code type " << c.codeType;
    }
}

TEST_F(PMPathViewScene, AClearedSizeFieldKeepsItsValue) {
    canvas->setNilValueForKey(QStringLiteral("width"));
    EXPECT_EQ(canvas->width(), 400);
    // Setting a real value by key resizes the frame as well, one to one at this scale.
    canvas->setValueForKey(ns::Value(250.0), QStringLiteral("height"));
    EXPECT_EQ(canvas->frame().size.height, 250);
}

TEST_F(PMPathViewScene, HitTestsAndQueriesOverTheRoots) {
    auto layers = install({"a", "b", "c"}); // x 0, 40, 80; y 10…40
    layers[2]->setLocked(true);
    // The rectangle spans x 35 to 95 and reaches both b and c, but c is locked and so is left out.
    EXPECT_EQ(canvas->indexesOfGraphicsIntersectingRect({35, 0, 60, 50}), (ns::IndexSet{1}));
    EXPECT_EQ(canvas->pathContainerAtPoint({45, 20}), layers[1]);
    // No indexes give no path at all, which callers can tell apart from an empty path.
    EXPECT_FALSE(canvas->bezierPathForPathContainerIndexes({}).has_value());
    canvas->sceneCodeGenerator()->setCodeType(ZVCodeTypeIOS);
    // With the iOS code type, y is measured from the opposite edge to the rectangle's far side:
    // 300 - 10 - 20 = 270.
    EXPECT_EQ(canvas->flipRectIfIsCodeTypeUI({0, 10, 5, 20}, {0, 0, 400, 300}).origin.y, 270);
}
