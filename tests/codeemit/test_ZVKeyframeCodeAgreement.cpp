// The generated code plays what the preview plays. For a table of keyframe attributes (basic,
// keyframe, timing curves, shadow and gradient groups) the statements the code writes are read
// back by a small parser into live-layer animations; the preview animations of the same
// attributes are built by the model. Both are compared as written (key paths, key times,
// timing function, duration, begin time, repetition, reversal, the group's fill mode) and as
// played: both run on identical layers and their presentation values are sampled over time.
//
// macOS targets: the preview and macOS code share the y-up coordinates (iOS code flips them).
#include "SceneCodeTestSupport.h"

#include "animation/ZVAnimationDurations.h"
#include "codeemit/ZVKeyframeCode.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/cg/Gradient.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace {

using scenecode::s;

// ---- Reading the statements back ----

// One animation as the statements build it: its class, key path and assigned properties
// (value texts as written).
struct WrittenAnimation {
    // The Core Animation class name, which Objective-C and Swift spell alike, so one expected
    // string serves for both languages when the class is compared with the preview's.
    QString cls;
    QString keyPath;
    // Keyed by property name without the variable. A second assignment to the same property
    // replaces the first, as it would when the statements run, so the map holds the state after
    // the last statement.
    std::map<QString, QString> properties;
};

// The animations that a list of statements declares and sets, by variable. An unknown
// statement form is reported (the parser must understand everything the emitters write).
std::map<QString, WrittenAnimation> readStatements(const QStringList& statements, QStringList* unknown) {
    // The backreference \1 demands that the class allocated is the class the variable is declared
    // with. A mismatch falls through every pattern and ends in the unknown list instead of being
    // read as one class or the other.
    static const QRegularExpression objcCreation(
        QString::fromLatin1(R"re(^(CABasicAnimation|CAKeyframeAnimation) \* (\w+) = \[\1 animationWithKeyPath:@"([^"]*)"\];$)re"));
    static const QRegularExpression swiftCreation(
        QString::fromLatin1(R"re(^let (\w+) = (CABasicAnimation|CAKeyframeAnimation)\(keyPath:"([^"]*)"\)$)re"));
    // The lazy value group followed by an optional semicolon keeps the Objective-C terminator out
    // of the value: "a.duration = 2;" and "a.duration = 2" both give "2". The dot matches newlines
    // here because a list of values may be written over several lines.
    static const QRegularExpression assignment(
        QString::fromLatin1(R"re(^(\w+)\.(\w+)\s*=\s*(.*?);?$)re"), QRegularExpression::DotMatchesEverythingOption);
    // Some properties may be set through key-value coding instead of an assignment. Both spellings
    // land in the same property map, so later lookups need not know which form was written.
    static const QRegularExpression objcKeyValue(QString::fromLatin1(R"re(^\[(\w+) setValue:(.*) forKeyPath:@"(\w+)"\];$)re"));
    static const QRegularExpression swiftKeyValue(QString::fromLatin1(R"re(^(\w+)\.setValue\((.*), forKeyPath:"(\w+)"\)$)re"));
    std::map<QString, WrittenAnimation> out;
    for (const QString& statement : statements) {
        const QString text = statement.trimmed();
        if (auto m = objcCreation.match(text); m.hasMatch()) {
            // The capture order differs by language: Objective-C names the class first and the
            // variable second, Swift the reverse. Declaring a variable again starts it afresh with
            // no properties.
            out[m.captured(2)] = {m.captured(1), m.captured(3), {}};
        } else if (auto m = swiftCreation.match(text); m.hasMatch()) {
            out[m.captured(1)] = {m.captured(2), m.captured(3), {}};
        } else if (auto m = objcKeyValue.match(text); m.hasMatch() && out.count(m.captured(1))) {
            // A statement counts only if its variable was declared earlier in the list. One that
            // sets an undeclared variable fails the count test in each setter branch and is
            // reported as unknown, so the order of statements is checked too.
            out[m.captured(1)].properties[m.captured(3)] = m.captured(2);
        } else if (auto m = swiftKeyValue.match(text); m.hasMatch() && out.count(m.captured(1))) {
            out[m.captured(1)].properties[m.captured(3)] = m.captured(2);
        } else if (auto m = assignment.match(text); m.hasMatch() && out.count(m.captured(1))) {
            out[m.captured(1)].properties[m.captured(2)] = m.captured(3).trimmed();
        } else {
            // Nothing is thrown or skipped silently: the text goes to the caller, which must check
            // the list, because the returned map alone gives no sign that a statement was left
            // out.
            unknown->append(text);
        }
    }
    return out;
}

// The numbers of a value text in order: literals, the constants the code uses (pi and its
// half, infinity, YES/NO) and their products and quotients ("90 * M_PI/180" is one number);
// digits inside identifiers ("CATransform3D") are not numbers.
std::vector<double> numbersIn(const QString& text) {
    std::vector<double> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Side channel from operand() to the main loop. An operand returns a single number, but a
    // named colour stands for four, so operand() parks them here, advances the position and
    // returns nullopt; the main loop then appends the four and resets this.
    std::optional<std::array<double, 4>> pendingColor;
    // A dot is left out on purpose: the main loop skips a dotted name piece by piece, while
    // operand() accepts dots itself so that "CGFloat.pi" can be looked up as one word.
    const auto isIdentifierChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    // One operand at i: a literal or a constant; nullopt when there is none.
    const auto operand = [&](qsizetype& at) -> std::optional<double> {
        // Works on a copy of the position and writes it back only once something was recognised,
        // so after a plain failure the caller still stands where it was and can skip ahead by its
        // own rules.
        qsizetype j = at;
        while (j < n && text[j] == u' ')
            ++j;
        bool negative = false;
        // The sign is consumed before the kind of operand is known, so it applies to constants as
        // well as literals: "-M_PI_2" gives minus half of pi.
        if (j < n && text[j] == u'-') {
            negative = true;
            ++j;
        }
        if (j < n && (text[j].isDigit() || (text[j] == u'.' && j + 1 < n && text[j + 1].isDigit()))) {
            qsizetype k = j;
            // A sign belongs to the literal only directly after an exponent letter. "1e-3" is read
            // whole, while "5-3" stops at the minus. Since k starts on a digit or a dot, looking
            // back at k - 1 stays inside the literal whenever a sign is met.
            while (k < n && (text[k].isDigit() || text[k] == u'.' || text[k] == u'e' || text[k] == u'E' ||
                             ((text[k] == u'-' || text[k] == u'+') && (text[k - 1] == u'e' || text[k - 1] == u'E'))))
                ++k;
            bool ok = false;
            const double v = text.mid(j, k - j).toDouble(&ok);
            if (!ok)
                return std::nullopt;
            at = k;
            return negative ? -v : v;
        }
        if (j < n && (text[j].isLetter() || text[j] == u'_')) {
            qsizetype k = j;
            while (k < n && (isIdentifierChar(text[k]) || text[k] == u'.'))
                ++k;
            const QString word = text.mid(j, k - j);
            // A platform colour by name ("[NSColor brownColor]", "NSColor.brown") is four numbers.
            static const std::map<QString, std::array<double, 4>> colors{
                {QStringLiteral("red"), {1, 0, 0, 1}},       {QStringLiteral("green"), {0, 1, 0, 1}},
                {QStringLiteral("blue"), {0, 0, 1, 1}},      {QStringLiteral("cyan"), {0, 1, 1, 1}},
                {QStringLiteral("yellow"), {1, 1, 0, 1}},    {QStringLiteral("magenta"), {1, 0, 1, 1}},
                {QStringLiteral("orange"), {1, 0.5, 0, 1}},  {QStringLiteral("purple"), {0.5, 0, 0.5, 1}},
                {QStringLiteral("brown"), {0.6, 0.4, 0.2, 1}}, {QStringLiteral("white"), {1, 1, 1, 1}},
                {QStringLiteral("black"), {0, 0, 0, 1}}};
            const QStringList parts = word.split(u'.');
            // Two spellings lead to one colour name. In "[NSColor brownColor]" the word
            // "brownColor" loses its suffix; in "NSColor.brown.cgColor" the part after the class
            // name is taken as it stands. "NSColor" alone is cut to "NS", matches no colour and
            // moves the search on.
            for (qsizetype p = 0; p < parts.size(); ++p) {
                QString part = parts[p];
                const bool afterClass = p > 0 && (parts[p - 1] == u"NSColor" || parts[p - 1] == u"UIColor");
                if (part.endsWith(QStringLiteral("Color")) && !afterClass)
                    part.chop(5);
                else if (!afterClass)
                    continue;
                if (const auto c = colors.find(part); c != colors.end()) {
                    // The position moves past the whole dotted word although nullopt is returned,
                    // so trailing parts such as ".cgColor" are not scanned again once the four
                    // components have been added.
                    at = k;
                    pendingColor = c->second;
                    return std::nullopt;
                }
            }
            // Booleans count as numbers so that a flag such as autoreverses can be read through
            // the same path as a duration: YES and true become 1, NO and false become 0.
            static const std::map<QString, double> constants{
                {QStringLiteral("M_PI"), M_PI},
                {QStringLiteral("M_PI_2"), M_PI_2},
                {QStringLiteral("CGFloat.pi"), M_PI},
                {QStringLiteral("INFINITY"), std::numeric_limits<double>::infinity()},
                {QStringLiteral("Float.infinity"), std::numeric_limits<double>::infinity()},
                {QStringLiteral("YES"), 1},
                {QStringLiteral("true"), 1},
                {QStringLiteral("NO"), 0},
                {QStringLiteral("false"), 0}};
            const auto found = constants.find(word);
            if (found == constants.end())
                return std::nullopt;
            at = k;
            return negative ? -found->second : found->second;
        }
        return std::nullopt;
    };
    while (i < n) {
        // Skip identifiers whole (their digits are no numbers), unless they are constants.
        if ((text[i].isLetter() || text[i] == u'_') && (i == 0 || !isIdentifierChar(text[i - 1]))) {
            qsizetype at = i;
            if (const auto v = operand(at)) {
                out.push_back(*v);
                i = at;
                continue;
            }
            // Must come after the operand() attempt, since that call is what fills pendingColor,
            // and before the plain skip, which would drop the colour. Resetting it keeps the
            // components from being added again at the next identifier.
            if (pendingColor) {
                out.insert(out.end(), pendingColor->begin(), pendingColor->end());
                pendingColor.reset();
                i = at;
                continue;
            }
            // Moves over the name in one go, digits included. In "CATransform3DMakeRotation(" the
            // 3 is passed here and never reaches the number branch below.
            while (i < n && isIdentifierChar(text[i]))
                ++i;
            continue;
        }
        // A minus starts a number only when a digit or letter follows directly. This accepts "-20"
        // and "-M_PI_2" but not the spaced minus of a subtraction.
        const bool startsNumber =
            text[i].isDigit() || (text[i] == u'-' && i + 1 < n && (text[i + 1].isDigit() || text[i + 1].isLetter()));
        // A digit or minus that touches an identifier or a dot belongs to that name, so it is
        // stepped over rather than read as a value.
        if (!startsNumber || (i > 0 && (isIdentifierChar(text[i - 1]) || text[i - 1] == u'.'))) {
            ++i;
            continue;
        }
        qsizetype at = i;
        std::optional<double> value = operand(at);
        if (!value) {
            ++i;
            continue;
        }
        // Products and quotients bind into one number.
        for (;;) {
            qsizetype j = at;
            while (j < n && text[j] == u' ')
                ++j;
            if (j >= n || (text[j] != u'*' && text[j] != u'/'))
                break;
            const QChar op = text[j];
            qsizetype k = j + 1;
            const auto rhs = operand(k);
            if (!rhs)
                break;
            value = op == u'*' ? *value * *rhs : *value / *rhs;
            at = k;
        }
        out.push_back(*value);
        i = at;
    }
    return out;
}

// The timing function a timing text names or builds; the linear one for no text (a nil timing
// function plays linearly).
ca::TimingFunctionRef timingFromText(const std::optional<QString>& text) {
    if (!text)
        return ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionLinear);
    // The missing first letter lets one test cover both "functionWithControlPoints" and
    // "controlPoints", which differ in the case of the c.
    if (text->contains(QStringLiteral("ontrolPoints"))) {
        const auto n = numbersIn(*text);
        // A curve needs exactly four coordinates. Any other count gives null, which the caller
        // turns into a failure that prints the text, instead of a curve built from misplaced
        // numbers.
        if (n.size() != 4)
            return nullptr;
        return ca::MediaTimingFunction::functionWithControlPoints(float(n[0]), float(n[1]), float(n[2]), float(n[3]));
    }
    // The order matters because the search is by substring. "EaseInEaseOut" also contains "EaseIn"
    // and "EaseOut", so the combined names have to be tried before the single ones or that curve
    // would be read as a plain ease in.
    static const std::pair<const char*, QString> names[] = {
        {"EaseInEaseOut", ca::kTimingFunctionEaseInEaseOut}, {"easeInEaseOut", ca::kTimingFunctionEaseInEaseOut},
        {"EaseIn", ca::kTimingFunctionEaseIn},               {"easeIn", ca::kTimingFunctionEaseIn},
        {"EaseOut", ca::kTimingFunctionEaseOut},             {"easeOut", ca::kTimingFunctionEaseOut},
        {"Linear", ca::kTimingFunctionLinear},               {"linear", ca::kTimingFunctionLinear},
        {"Default", ca::kTimingFunctionDefault},             {"default", ca::kTimingFunctionDefault}};
    for (const auto& [word, name] : names)
        if (text->contains(QLatin1String(word)))
            return ca::MediaTimingFunction::functionWithName(name);
    // Null means the text was present but not understood, which is kept apart from absent text,
    // where the linear function is returned above.
    return nullptr;
}

// The timing functions of a list text, in order.
std::vector<ca::TimingFunctionRef> timingListFromText(const QString& text) {
    // Each alternative ends where its own item does: a name at the last word character,
    // Objective-C control points at the closing bracket, the Swift form at its closing
    // parenthesis. That keeps neighbouring functions in a list from running into one match.
    static const QRegularExpression item(QString::fromLatin1(
        R"re(functionWithName:\w+|functionWithControlPoints:[^\]]*|CAMediaTimingFunction\((?:name|controlPoints):[^)]*\))re"));
    std::vector<ca::TimingFunctionRef> out;
    for (auto it = item.globalMatch(text); it.hasNext();)
        out.push_back(timingFromText(it.next().captured(0)));
    return out;
}

// A value with the shape of `like` (the preview's value at the same place) made from numbers.
ns::Value shaped(const ns::Value& like, const std::vector<double>& n, std::size_t& at, bool* ok) {
    // The cursor is the caller's and is shared by every recursive call, so array elements take
    // consecutive numbers. Running out sets ok to false and yields 0, which lets the value be
    // finished without reading past the end; ok is never set back to true here, so the caller must
    // start it as true.
    const auto take = [&]() {
        if (at >= n.size()) {
            *ok = false;
            return 0.0;
        }
        return n[at++];
    };
    switch (like.kind()) {
    case ns::ValueKind::Point: {
        const double x = take();
        return ns::Value(cg::Point{x, take()});
    }
    case ns::ValueKind::Size: {
        const double w = take();
        return ns::Value(cg::Size{w, take()});
    }
    case ns::ValueKind::Rect: {
        const double x = take(), y = take(), w = take();
        return ns::Value(cg::Rect{{x, y}, {w, take()}});
    }
    case ns::ValueKind::Color: {
        // The first three components are drawn as separate declarations because C++ leaves the
        // evaluation order of function arguments unspecified. With several take() calls inside one
        // argument list, the channels could be swapped.
        const double r = take(), g = take(), b = take();
        return ns::Value(cg::Color::colorWithCalibratedRed(r, g, b, take()));
    }
    case ns::ValueKind::Array: {
        ns::Array out;
        // The length comes from `like`, not from the numbers, so the caller has to size the
        // pattern first. Numbers left over are not noticed here but show as a cursor that stops
        // short of the end.
        for (const ns::Value& element : like.toArray())
            out.push_back(shaped(element, n, at, ok));
        return ns::Value(std::move(out));
    }
    default:
        // Scalars and booleans both come back as a number. A kind that has no numeric shape, such
        // as an object or nil, clears ok rather than inventing a value.
        if (like.isNumber() || like.kind() == ns::ValueKind::Bool)
            return ns::Value(take());
        *ok = false;
        return {};
    }
}

// Every number of a value (colour components as red, green, blue, alpha).
void flatten(const ns::Value& v, std::vector<double>& out) {
    switch (v.kind()) {
    case ns::ValueKind::Point:
        out.insert(out.end(), {v.toPoint().x, v.toPoint().y});
        return;
    case ns::ValueKind::Size:
        out.insert(out.end(), {v.toSize().width, v.toSize().height});
        return;
    case ns::ValueKind::Rect: {
        const cg::Rect r = v.toRect();
        out.insert(out.end(), {r.origin.x, r.origin.y, r.size.width, r.size.height});
        return;
    }
    case ns::ValueKind::Color: {
        // Opaque black is the starting content, so the components have defined values before
        // getComponents writes to them.
        double c[4] = {0, 0, 0, 1};
        v.toColor().getComponents(c);
        out.insert(out.end(), {c[0], c[1], c[2], c[3]});
        return;
    }
    case ns::ValueKind::Array:
        for (const ns::Value& e : v.toArray())
            flatten(e, out);
        return;
    default:
        // A value with no numeric form adds nothing. Callers therefore compare the vector sizes
        // before they index two flattened values side by side.
        if (v.isNumber() || v.kind() == ns::ValueKind::Bool)
            out.push_back(v.toDouble());
    }
}

// The property animations inside an animation, each with the begin time of its enclosing
// groups added and the repetition and reversal of the level that carries them.
struct Leaf {
    // Shares ownership with the animation tree, so a leaf stays valid independently of the groups
    // it was collected from.
    std::shared_ptr<ca::PropertyAnimation> animation;
    // Offset from the start of the outermost animation: a member beginning at 0.25 s in a group
    // beginning at 0.5 s has 0.75 here.
    double begin = 0;
    double repeat = 0;
    bool autoreverses = false;
};
// Walks the tree depth first and hands inherited timing down. A null animation adds nothing, and
// one that is neither a group nor a property animation is dropped, so the caller checks that the
// result is not empty.
void leaves(const std::shared_ptr<ca::Animation>& a, double begin, double repeat, bool reverse, std::vector<Leaf>& out) {
    if (!a)
        return;
    // The innermost level that sets a positive repeat count wins, and a level with 0 inherits from
    // above. Reversal instead accumulates: once an enclosing level reverses, every leaf below it
    // is marked as reversing.
    const double r = a->repeatCount() > 0 ? a->repeatCount() : repeat;
    const bool back = reverse || a->autoreverses();
    if (auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(a)) {
        for (const auto& m : group->animations())
            leaves(m, begin + a->beginTime(), r, back, out);
        return;
    }
    if (auto p = std::dynamic_pointer_cast<ca::PropertyAnimation>(a))
        out.push_back({p, begin + a->beginTime(), r, back});
}

// ---- The fixture ----

// A canvas the keyframe model reads (its root live layer is the scene's), so that the preview
// converts canvas points into layer space as the code does.
struct PreviewCanvas : layerstest::FakeCanvas, ZVKeyframeCanvas {
    using FakeCanvas::FakeCanvas;
    // Has to be set before the canvas is used, because the lookups and the geometry below
    // dereference it without a check. The fixture does so first thing in its constructor.
    std::shared_ptr<scenecode::SceneCanvas> scene;
    std::shared_ptr<ZVPathGroup> pathGroupWithUniqueId(const QString& id) const override {
        return scene->pathGroupWithUniqueId(id);
    }
    cg::Rect frame() const override { return scene->root->bounds(); }
    std::shared_ptr<ca::Layer> layer() const override { return scene->root; }
    // This and the similar questions below get constant answers, so the preview animations do not
    // depend on any interactive state and each run builds the same ones.
    bool isLeftMouseDragInProgress() const override { return false; }
    bool useTorvikEasingFunction() const override { return false; }
    bool modifyingGradientUsingMouse() const override { return false; }
    void hideThenShowPathHandleAfterDelayTime(double) override {}
};

// One row of the table. The builder returns a fresh attribute on each call, which matters because
// every row is built once per target language. The inline `class AgreementTest` also declares the
// fixture, which is defined only further down.
struct Case {
    // Used as the trace label, so a failed comparison names the row it came from.
    const char* name;
    // Builds the attribute on the fixture's layers.
    std::function<std::shared_ptr<ZVKeyFrameAttribute>(class AgreementTest&)> build;
};

class AgreementTest : public scenecode::SceneCodeTest {
public:
    // The canvas gets its scene before any layer is attached to it, and the group exists before
    // the chip that is placed inside it. The group's frame does not start at the origin, so points
    // on the canvas and points inside the group have different coordinates.
    AgreementTest() {
        preview->scene = scene;
        group = place(ZVPathGroup::pathWithBasicLayerFrame({{40, 30}, {200, 150}}, {}), s("box"));
        onCanvas(group);
        ball = onCanvas(oval(s("ball"), {{0, 0}, {60, 40}}));
        child = onCanvas(shape(s("chip"), {{50, 40}, {20, 10}}, group));
        glow = onCanvas(shape(s("glow"), {{100, 120}, {50, 50}}));
        glow->setFillColorType(1);
        anim = animation(s("show"), 4);
    }
    std::shared_ptr<ZVPathGroup> onCanvas(const std::shared_ptr<ZVPathGroup>& layer) {
        // The layer is switched to the preview canvas, through which the keyframe model asks for
        // the root layer and for other layers by id. It is returned so that creation and
        // attachment fit in one expression.
        layer->setPathView(preview);
        return layer;
    }
    // A keyframe attribute of `keyPath` on `layer`, on a timeline the layer owns.
    std::shared_ptr<ZVKeyFrameAttribute> make(const std::shared_ptr<ZVPathGroup>& layer, const QString& keyPath, double from,
                                              double to, const ns::Array& values, std::int32_t type,
                                              std::int32_t valueType = -1) {
        // Every attribute goes onto the one shared `anim`, whose add method expectAgreement
        // generates later. The times are start and end, not start and length: 0.5 and 2.5 mean two
        // seconds beginning at half a second.
        auto a = attribute(*anim, layer, keyPath, from, to, values, type, true);
        // The default of -1 leaves the value type as the helper set it. Shadow and gradient rows
        // pass their own type, since that decides which preview animation is read and how the
        // layers are prepared.
        if (valueType >= 0)
            a->setKeyframeValueType(valueType);
        return a;
    }

    // Both sides of one attribute, compared.
    void expectAgreement(ZVKeyFrameAttribute& a, const char* name) {
        // Returns void because the ASSERT macros return from the enclosing function. A fatal
        // mismatch therefore ends the comparison of this attribute alone, and the test loop goes
        // on with the next row.
        SCOPED_TRACE(name);
        const std::shared_ptr<ZVPathGroup> owner = a.pathGroup();
        ASSERT_TRUE(owner);
        // The preview: the timeline's animation (gradients animate the gradient sublayer).
        const auto timeline = a.ownerTimeline();
        ASSERT_TRUE(timeline);
        // A gradient row must read its own animation from the timeline, because it plays on a
        // gradient layer; all other value types use the timeline's general one.
        const std::shared_ptr<ca::Animation> previewAnimation =
            a.keyframeValueType() == ZVKeyframeValueTypeGradient ? timeline->gradientAnimation() : timeline->animation();
        ASSERT_TRUE(previewAnimation);
        std::vector<Leaf> previewLeaves;
        // Collecting starts with zero begin, zero repetitions and no reversal, so whatever a leaf
        // carries afterwards comes from the preview tree itself.
        leaves(previewAnimation, 0, 0, false, previewLeaves);
        ASSERT_FALSE(previewLeaves.empty());

        // The code: the attribute's statements read back, and the add method's group fill mode.
        statements();
        ZVKeyframeBodyState body;
        ZVKeyframeCode code(*generator, a, *owner, setting(*anim).get(), &body);
        QStringList unknown;
        const auto written = readStatements(code.animationsStringForKeyframeAttribute(), &unknown);
        // A non-fatal check: statements the parser could not read are printed, and the rest is
        // still compared so that further differences show in the same run.
        EXPECT_TRUE(unknown.isEmpty()) << unknown.join(u'\n').toStdString();
        const QString method = writer->stringForAnimation(*anim).value_or(QString());
        // Accepts an Objective-C assignment as well as a Swift declaration with a type between the
        // name and the equals sign. The first match in the method text is used, and with no match
        // the capture is empty.
        static const QRegularExpression fillDeclaration(QString::fromLatin1(R"re(fillMode\s*(?::[^=\n]*)?=\s*([^;\n]+))re"));
        const QString fillText = fillDeclaration.match(method).captured(1);
        // The cut-off first letters make the tests independent of case, so "kCAFillModeForwards"
        // and ".forwards" give the same result. Text naming neither mode becomes an empty string,
        // which must then equal the preview's fill mode.
        const QString codeFill = fillText.contains(QStringLiteral("oth")) ? ca::kFillModeBoth
                                 : fillText.contains(QStringLiteral("orwards")) ? ca::kFillModeForwards
                                                                                 : QString();

        // Written the same: one code animation per preview animation, by key path.
        ASSERT_EQ(written.size(), previewLeaves.size());
        std::vector<std::shared_ptr<ca::Animation>> codeMembers;
        for (const Leaf& leaf : previewLeaves) {
            const ca::PropertyAnimation& p = *leaf.animation;
            SCOPED_TRACE(p.keyPath().toStdString());
            const auto found = std::find_if(written.begin(), written.end(),
                                             [&](const auto& w) { return w.second.keyPath == p.keyPath(); });
            ASSERT_NE(found, written.end()) << "no code animation for the preview's key path";
            const WrittenAnimation& w = found->second;
            // Keeps "not written" distinct from "written". The comparison relies on this for
            // absent timing functions and for the from, to and by values.
            const auto prop = [&](const char* key) -> std::optional<QString> {
                const auto it = w.properties.find(QString::fromLatin1(key));
                return it == w.properties.end() ? std::nullopt : std::optional<QString>(it->second);
            };
            // Takes the first number of the text, or the fallback if the property is missing or
            // holds none. The zero fallbacks used below match Core Animation's defaults for
            // duration, begin time, repeat count and reversal.
            const auto number = [&](const char* key, double fallback) {
                const auto t = prop(key);
                const auto n = t ? numbersIn(*t) : std::vector<double>{};
                return n.empty() ? fallback : n.front();
            };
            // Exactly one of the two casts is expected to succeed. The keyframe cast picks the
            // branch below, and its else branch dereferences the basic pointer.
            const auto* previewKeyframe = dynamic_cast<const ca::KeyframeAnimation*>(&p);
            const auto* previewBasic = dynamic_cast<const ca::BasicAnimation*>(&p);
            EXPECT_EQ(w.cls, previewKeyframe ? s("CAKeyframeAnimation") : s("CABasicAnimation"));

            // Time: the code's statements against the preview's effective ones.
            const double duration = number("duration", 0);
            const double begin = number("beginTime", 0);
            const double repeat = number("repeatCount", 0);
            const bool reverses = number("autoreverses", 0) != 0;
            // True when this member is shorter than the whole attribute. In the shadow row with
            // three keytimes, for instance, the radius changes only between the first two and the
            // opacity only between the last two. Begin, duration and key times are then not
            // compared one by one, but repetition, reversal, fill mode and curve still are.
            const bool previewHoldsSpan = leaf.animation->duration() < a.duration() - 1e-6;
            if (!previewHoldsSpan) {
                // A holder member that changes only during part of the attribute plays that
                // part; its timing is compared by playing it below.
                EXPECT_NEAR(duration, p.duration(), 1e-3);
                EXPECT_NEAR(begin, leaf.begin, 1e-3);
            }
            // A count of 0 and a count of 1 both play once, so the two are treated as equal. An
            // infinite count passes through unchanged and equals only another infinite one.
            EXPECT_EQ(std::max(repeat, 1.0), std::max(leaf.repeat, 1.0));
            EXPECT_EQ(reverses, leaf.autoreverses);
            EXPECT_EQ(codeFill, p.fillMode());

            const ca::TimingFunctionRef timing = timingFromText(prop("timingFunction"));
            ASSERT_TRUE(timing) << prop("timingFunction").value_or(QString()).toStdString();
            // A preview without a timing function gets the linear one, mirroring how
            // timingFromText treats absent text, so "unset" on one side agrees with "linear" on
            // the other.
            const ca::TimingFunctionRef previewTiming =
                p.timingFunction() ? p.timingFunction() : ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionLinear);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(timing->controlPoint(i), previewTiming->controlPoint(i), 1e-3) << "control point " << i;

            // The code's animation as a live-layer animation, its values shaped like the preview's.
            std::shared_ptr<ca::PropertyAnimation> built;
            // Shared by all valueOf calls for this member and never raised again after it falls,
            // so one check after both branches covers every value that was read.
            bool ok = true;
            const auto valueOf = [&](const char* key, const ns::Value& like) {
                const auto t = prop(key);
                // An unwritten property gives a nil value, which leaves that end of the animation
                // unset instead of setting it to zero.
                if (!t)
                    return ns::Value();
                std::size_t at = 0;
                const auto n = numbersIn(*t);
                ns::Value v = shaped(like, n, at, &ok);
                // Both directions are checked: ok falls when there are too few numbers, and the
                // cursor stops before the end when there are too many.
                EXPECT_TRUE(ok && at == n.size()) << key << ": " << t->toStdString();
                return v;
            };
            if (previewKeyframe) {
                auto k = ca::KeyframeAnimation::animationWithKeyPath(w.keyPath);
                // The code lists a value per keytime; a preview member that plays only the span
                // where its property changes lists fewer: every element is shaped like the first.
                ns::Array like;
                if (const auto t = prop("values"); t && !previewKeyframe->values().empty()) {
                    std::vector<double> one;
                    flatten(previewKeyframe->values().front(), one);
                    // Derives the element count from the text. Three points give six numbers, each
                    // point flattens to two, so the pattern gets 6 / 2 = 3 elements. A remainder
                    // is lost in the integer division but caught afterwards by the cursor check.
                    // An element without numbers gives 0 instead of a division by zero.
                    const std::size_t count = one.empty() ? 0 : numbersIn(*t).size() / one.size();
                    like.assign(count, previewKeyframe->values().front());
                }
                const ns::Value values = valueOf("values", ns::Value(like));
                // Fails when the values property was never written, since valueOf then returns nil
                // rather than an array.
                ASSERT_EQ(values.kind(), ns::ValueKind::Array) << "no values";
                k->setValues(values.toArray());
                const auto keyTimes = prop("keyTimes") ? numbersIn(*prop("keyTimes")) : std::vector<double>{};
                if (!previewHoldsSpan) {
                    ASSERT_EQ(keyTimes.size(), previewKeyframe->keyTimes().size());
                    for (std::size_t i = 0; i < keyTimes.size(); ++i)
                        EXPECT_NEAR(keyTimes[i], previewKeyframe->keyTimes()[i], 1e-3) << "key time " << i;
                }
                k->setKeyTimes(keyTimes);
                // Segments timed one by one.
                const auto segments = prop("timingFunctions") ? timingListFromText(*prop("timingFunctions"))
                                                              : std::vector<ca::TimingFunctionRef>{};
                // This check does not stop the test, so the loop after it is bounded by both lists
                // and stays in range when their lengths differ.
                EXPECT_EQ(segments.size(), previewKeyframe->timingFunctions().size());
                for (std::size_t i = 0; i < segments.size() && i < previewKeyframe->timingFunctions().size(); ++i)
                    for (int c = 0; c < 4; ++c)
                        EXPECT_NEAR(segments[i]->controlPoint(c), previewKeyframe->timingFunctions()[i]->controlPoint(c), 1e-3)
                            << "segment " << i;
                k->setTimingFunctions(segments);
                built = k;
            } else {
                auto b = ca::BasicAnimation::animationWithKeyPath(w.keyPath);
                // Either end may be missing, so the shape comes from the to value or, failing
                // that, the from value. All three ends share it because they describe the same
                // property.
                const ns::Value like = !previewBasic->toValue().isNil() ? previewBasic->toValue() : previewBasic->fromValue();
                // Presence is compared separately from the numbers: an absent end makes Core
                // Animation use the layer's current value, so a missing and a written value can
                // play differently even if they look alike on one layer.
                EXPECT_EQ(prop("fromValue").has_value(), !previewBasic->fromValue().isNil());
                EXPECT_EQ(prop("toValue").has_value(), !previewBasic->toValue().isNil());
                EXPECT_EQ(prop("byValue").has_value(), !previewBasic->byValue().isNil());
                b->setFromValue(valueOf("fromValue", like));
                b->setToValue(valueOf("toValue", like));
                b->setByValue(valueOf("byValue", like));
                built = b;
            }
            // Stops before anything is played, because a value completed with zeros would only
            // produce misleading differences in the samples.
            ASSERT_TRUE(ok) << "a value text has fewer numbers than the preview's value";
            built->setDuration(duration);
            built->setBeginTime(begin);
            built->setRepeatCount(repeat);
            built->setAutoreverses(reverses);
            built->setTimingFunction(timing);
            built->setFillMode(codeFill);
            // Together with the fill mode this keeps the end state on the layer after the
            // animation is over, and the samples taken past the end compare exactly that state.
            built->setRemovedOnCompletion(false);
            codeMembers.push_back(built);
        }

        // Played the same: the code's animations in the group the add method makes (its fill
        // mode, the longest member's end), the preview held as the layer holds it.
        auto codeGroup = ca::AnimationGroup::animation();
        codeGroup->setAnimations(codeMembers);
        codeGroup->setDuration(zvMaxDurationFromAnimations(codeMembers));
        codeGroup->setFillMode(codeFill);
        codeGroup->setRemovedOnCompletion(false);
        // The preview is wrapped in a group as well, so both sides can be given the same explicit
        // start time and are held after their end.
        const auto previewGroup = zvHeldGroup({previewAnimation});
        const bool gradient = a.keyframeValueType() == ZVKeyframeValueTypeGradient;
        // Two identical layers. A shadow or gradient preview animates each property only over
        // the keytimes where it changes and lets the layer's own value show elsewhere, so the
        // layers hold the first keytime's shadow or gradient, as a layer does whose first
        // keytime was taken from it.
        const bool holder = a.keyframeValueType() == ZVKeyframeValueTypeShadow || gradient;
        // Keyframe attributes keep their start in the values list, basic ones in the from value.
        // An empty list falls back to the from value, so front() is not called on it.
        const ns::Value first = a.animationType() == ZVKeyframeAnimationTypeKeyframe && !a.values().empty()
                                    ? a.values().front()
                                    : a.fromValue();
        // Called twice, so each side gets a layer of its own with the same model state. Inside
        // this function the name hides the fixture's target(), which selects the platform and
        // language.
        const auto target = [&] {
            std::shared_ptr<ca::Layer> layer = gradient ? std::make_shared<ca::GradientLayer>() : ca::Layer::layer();
            layer->setBounds(owner->layer()->bounds());
            layer->setPosition(owner->layer()->position());
            // Only the key paths that are really animated are copied from the first holder, and a
            // nil answer leaves the layer's default. Both layers receive the same values, so a
            // difference in playback cannot come from here.
            if (const auto object = first.toObject(); holder && object)
                for (const Leaf& leaf : previewLeaves)
                    if (const ns::Value v = object->valueForKey(leaf.animation->keyPath()); !v.isNil())
                        layer->setValueForKeyPath(v, leaf.animation->keyPath());
            return layer;
        };
        const auto codeLayer = target();
        const auto previewLayer = target();
        // An explicit start shared by both groups makes kStart + t mean t seconds into each of
        // them, independent of the real clock. No waiting is involved, as presentation values are
        // asked for directly by time.
        constexpr double kStart = 100;
        codeGroup->setBeginTime(kStart);
        previewGroup->setBeginTime(kStart);
        codeLayer->addAnimation(codeGroup, s("code"));
        previewLayer->addAnimation(previewGroup, s("preview"));
        // The extra half second looks at the held state after the end: with both groups lasting
        // 2.5 s, sampling runs to 3 s. The cap of 12 s keeps the loop finite for a row that
        // repeats without end.
        const double end = std::min(12.0, std::max(codeGroup->duration(), previewGroup->duration()) + 0.5);
        for (double t = 0; t <= end; t += 0.05) {
            const auto codeNow = codeLayer->presentationLayer(kStart + t);
            const auto previewNow = previewLayer->presentationLayer(kStart + t);
            for (const Leaf& leaf : previewLeaves) {
                const QString& key = leaf.animation->keyPath();
                std::vector<double> c, p;
                flatten(codeNow->valueForKeyPath(key), c);
                flatten(previewNow->valueForKeyPath(key), p);
                // Fatal, because the element loop indexes both vectors with the size of the first.
                ASSERT_EQ(c.size(), p.size()) << key.toStdString() << " at " << t;
                for (std::size_t i = 0; i < c.size(); ++i)
                    ASSERT_NEAR(c[i], p[i], 2e-3) << key.toStdString() << "[" << i << "] at " << t << " s";
            }
        }
    }

    // Initialised from the inherited loop, which exists by then because base classes are
    // constructed before members.
    std::shared_ptr<PreviewCanvas> preview = std::make_shared<PreviewCanvas>(&loop);
    std::shared_ptr<ZVPathGroup> group, ball, child, glow;
    std::shared_ptr<scenecode::SceneAnimation> anim;
};

// Takes degrees, so the half turn row passes 0, 90 and 180, while generated code may write the
// angle as a product such as 90 * M_PI/180. numbersIn folds that into the radian value the preview
// is compared with.
std::shared_ptr<ZV3DTransform> rotation(double degrees) {
    auto t = std::make_shared<ZV3DTransform>();
    t->setZRotation(degrees);
    return t;
}

// Creates a new holder on every call, so keyframes never share one, even where two of them differ
// in a single property.
std::shared_ptr<ZVShadowHolder> shadow(cg::Color color, double opacity, double radius, cg::Size offset) {
    auto h = std::make_shared<ZVShadowHolder>();
    h->setShadowColorNS(color);
    h->setShadowOpacity(opacity);
    h->setShadowRadius(radius);
    h->setShadowOffset(offset);
    return h;
}

// Only the first colour and the end point vary. The second colour, the locations 0 and 1 and the
// start point are fixed, so the gradient row changes just the colours and the end point.
ns::Value stops(const cg::Color& first, cg::Point end) {
    return ns::Value(ZVGradientHolder::initWithGradient(
        cg::Gradient({first, cg::Color::colorWithCalibratedRed(0.1, 0.2, 0.9)}, {0, 1}), {0.5, 0}, end));
}

// Rows of the basic type list two values, the start and the end; keyframe rows list one per
// keytime.
const Case kCases[] = {
    {"basic opacity, ease in, starting at 0.5 s",
     [](AgreementTest& t) {
         auto a = t.make(t.ball, s("opacity"), 0.5, 2.5, {0.0, 1.0}, ZVKeyframeAnimationTypeBasic);
         a->setTimingFunction(ZVTimingFunctionEaseIn);
         return a;
     }},
    {"basic position, default timing, repeated and reversed",
     [](AgreementTest& t) {
         // Reversal doubles each pass in Core Animation: 1.5 s forward and 1.5 s back, played
         // twice, make 6 s, which fits under the 12 s sampling cap.
         auto a = t.make(t.ball, s("position"), 0, 1.5, {cg::Point{10, 20}, cg::Point{200, 150}},
                         ZVKeyframeAnimationTypeBasic);
         a->setTimingFunction(ZVTimingFunctionDefault);
         a->setRepeatCount(2);
         a->setAutoReverse(true);
         return a;
     }},
    {"keyframe opacity at uneven key times, linear",
     [](AgreementTest& t) {
         auto a = t.make(t.ball, s("opacity"), 0, 2, {0.0, 1.0, 0.5}, ZVKeyframeAnimationTypeKeyframe);
         // Uneven on purpose: over 2 s the peak lies at 0.3 * 2 = 0.6 s rather than at the 1 s
         // that even spacing would give, so key times that were dropped would show in the samples.
         a->setKeytimes({0, 0.3, 1});
         a->setTimingFunction(ZVTimingFunctionLinear);
         return a;
     }},
    {"keyframe position of a layer inside a group, ease in and out, from 1 s",
     [](AgreementTest& t) {
         // These points are on the canvas, while the layer's position is relative to its group.
         // Preview and code must make the same conversion, or the paths would be offset from each
         // other.
         auto a = t.make(t.child, s("position"), 1, 3, {cg::Point{60, 45}, cg::Point{120, 90}, cg::Point{80, 160}},
                         ZVKeyframeAnimationTypeKeyframe);
         a->setTimingFunction(ZVTimingFunctionEaseInEaseOut);
         return a;
     }},
    {"keyframe opacity timed segment by segment: ease in, then ease out",
     [](AgreementTest& t) {
         auto a = t.make(t.ball, s("opacity"), 0, 2, {0.0, 1.0, 0.4}, ZVKeyframeAnimationTypeKeyframe);
         a->setTimingFunction(ZVTimingFunctionKeyframe);
         // Three values have two segments between them, so two functions are given, one for each
         // segment in order.
         a->setKeyframeTimingFunctions({ZVTimingFunctionEaseIn, ZVTimingFunctionEaseOut});
         return a;
     }},
    {"keyframe background colour, ease out",
     [](AgreementTest& t) {
         // The middle colour is half transparent, so alpha has to be carried through as a fourth
         // component and interpolated along with the other three.
         auto a = t.make(t.ball, s("backgroundColor"), 0, 2,
                         {cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6), cg::Color::colorWithCalibratedRed(0.9, 0.3, 0.1, 0.5),
                          cg::Color::colorWithCalibratedRed(0.25, 0.75, 0.5)},
                         ZVKeyframeAnimationTypeKeyframe);
         a->setTimingFunction(ZVTimingFunctionEaseOut);
         return a;
     }},
    {"keyframe z rotation through a half turn",
     [](AgreementTest& t) {
         return t.make(t.ball, s("transform"), 0, 2, {ns::Value(rotation(0)), ns::Value(rotation(90)), ns::Value(rotation(180))},
                       ZVKeyframeAnimationTypeKeyframe);
     }},
    {"basic opacity on a custom curve (easing), repeated without end",
     [](AgreementTest& t) {
         auto a = t.make(t.ball, s("opacity"), 0, 1, {0.2, 0.9}, ZVKeyframeAnimationTypeBasic);
         a->setTimingFunction(ZVTimingFunctionCustom);
         a->setFirstTimingFunctionPoint({0.25, 0.1});
         a->setSecondTimingFunctionPoint({0.25, 1});
         // With runs of 1 s and no end, the sampling cap is what stops this row, after about
         // twelve runs.
         a->setRepeatCountIsInfinity(true);
         return a;
     }},
    {"keyframe bounds, ease in",
     [](AgreementTest& t) {
         auto a = t.make(t.group, s("bounds"), 0, 1, {cg::Rect{{0, 0}, {200, 150}}, cg::Rect{{0, 0}, {80, 20}}},
                         ZVKeyframeAnimationTypeKeyframe);
         a->setTimingFunction(ZVTimingFunctionEaseIn);
         return a;
     }},
    {"shadow group: colour, opacity, radius and offset change",
     [](AgreementTest& t) {
         // All four shadow properties differ between the two holders, so each of them has
         // something to animate, and the start at 0.5 s also exercises the begin time.
         return t.make(t.ball, s("shadow"), 0.5, 2.5,
                       {ns::Value(shadow(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6), 0, 3, {0, -3})),
                        ns::Value(shadow(cg::Color::colorWithCalibratedRed(0.6, 0.2, 0.4), 0.8, 6, {4, -4}))},
                       ZVKeyframeAnimationTypeBasic, ZVKeyframeValueTypeShadow);
     }},
    {"shadow group over three keytimes, one property changing late",
     [](AgreementTest& t) {
         // The colour and the offset stay the same in all three holders. The radius goes from 3 to
         // 8 in the first stretch and the opacity from 0.5 to 1 in the second, which makes the
         // members cover different parts of the attribute.
         auto a = t.make(t.ball, s("shadow"), 0, 3,
                         {ns::Value(shadow(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6), 0.5, 3, {0, -3})),
                          ns::Value(shadow(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6), 0.5, 8, {0, -3})),
                          ns::Value(shadow(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6), 1, 8, {0, -3}))},
                         ZVKeyframeAnimationTypeKeyframe, ZVKeyframeValueTypeShadow);
         a->setRepeatCount(2);
         return a;
     }},
    {"gradient group: colours and end point",
     [](AgreementTest& t) {
         // The end point moves in both coordinates and the first colour changes at every keytime,
         // so colours and points are both read back as lists of several values.
         auto a = t.make(t.glow, s("gradient"), 0, 2,
                         {stops(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6), {0.5, 1}),
                          stops(cg::Color::colorWithCalibratedRed(0.6, 0.4, 0.2), {1, 1}),
                          stops(cg::Color::colorWithCalibratedRed(0.3, 0.3, 0.7), {0.5, 0.5})},
                         ZVKeyframeAnimationTypeKeyframe, ZVKeyframeValueTypeGradient);
         a->setTimingFunction(ZVTimingFunctionEaseIn);
         return a;
     }},
};

TEST_F(AgreementTest, GeneratedAnimationsPlayWhatThePreviewPlays) {
    for (const std::int32_t language : {ZVCodeLanguageObjC, ZVCodeLanguageSwift}) {
        SCOPED_TRACE(language == ZVCodeLanguageObjC ? "Objective-C" : "Swift");
        // The language is chosen before any row is built or any code generated, so both steps work
        // for the same target.
        target(ZVCodeTypeMacOS, language);
        for (const Case& c : kCases) {
            // All rows share one animation, and its whole add method is generated for each
            // comparison. Emptying the entries first keeps attributes of earlier rows, and of the
            // previous language, out of that method.
            anim->entries.clear();
            const auto a = c.build(*this);
            expectAgreement(*a, c.name);
        }
    }
}

// The parser understands what it reads: products of constants are one number, digits inside
// identifiers are none, and a boxed point gives its two coordinates.
TEST(AgreementParser, NumbersOfValueTexts) {
    // The rows cover a boxed product, a leading minus, a constant with a sign behind a name
    // containing a digit, a boxed point, a list of boxed literals and a bare constant.
    struct Row {
        const char* text;
        std::vector<double> numbers;
    } rows[] = {
        {"@(90 * M_PI/180)", {M_PI / 2}},
        {"-90 * CGFloat.pi/180", {-M_PI / 2}},
        {"[NSValue valueWithCATransform3D:CATransform3DMakeRotation(-M_PI_2, 0, 0, 1)]", {-M_PI_2, 0, 0, 1}},
        {"[NSValue valueWithPoint:NSMakePoint(10.5, -20)]", {10.5, -20}},
        {"@[@0, @0.3, @1]", {0, 0.3, 1}},
        {"INFINITY", {std::numeric_limits<double>::infinity()}},
    };
    // The vectors are compared for exact equality, including their length, so a stray extra number
    // fails as surely as a wrong one.
    for (const Row& r : rows)
        EXPECT_EQ(numbersIn(QString::fromLatin1(r.text)), r.numbers) << r.text;
}

} // namespace
