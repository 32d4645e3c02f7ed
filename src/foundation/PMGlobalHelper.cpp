/*
 * Holds the application-wide state and shared resources of the editor. The autosave flag follows a
 * user default through an observation, and the mouse-down flag is cleared by a delayed call on the
 * run loop. Questions about the canvas, its animation time or the bindings are passed along a
 * chain of objects, and each step answers a neutral value when its link is absent. Cursors,
 * colours, text attributes and font samples are made on first request and kept, so later requests
 * return the stored value.
 */
#include "foundation/PMGlobalHelper.h"


#include "foundation/AttributedStringHelpers.h"
#include "foundation/ColorHexString.h"
#include "foundation/StringHelpers.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UserDefaults.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>


namespace {

// A static inside a function is created on first use, so the override does not depend on the
// initialisation order of other globals. Reader and setter share it through the reference.
std::optional<bool>& darkModeOverride() {
    static std::optional<bool> dark;
    return dark;
}

// Scheduling and cancelling must use the same name and argument for a pending clear to be found.
const QString kEndMouseDownSelector = QStringLiteral("endMouseDown");

// The shipped cursor artwork: a black double arrow with a white outline, and a quarter-turn
// arrow; drawn here so the cursors exist without image files.
QImage resizeCursorImage() {
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The arrow is symmetric about (9, 9), the image centre, which cursor() also uses as hot spot.
    QPainterPath arrow;
    arrow.moveTo(1, 9);
    arrow.lineTo(6, 4);
    arrow.lineTo(6, 7.5);
    arrow.lineTo(12, 7.5);
    arrow.lineTo(12, 4);
    arrow.lineTo(17, 9);
    arrow.lineTo(12, 14);
    arrow.lineTo(12, 10.5);
    arrow.lineTo(6, 10.5);
    arrow.lineTo(6, 14);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    return image;
}

QImage rotateCursorImage() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arc;
    arc.moveTo(3, 13);
    arc.quadTo(13, 13, 13, 3);
    QPainterPath heads;
    heads.moveTo(13, 0.5);
    heads.lineTo(15.5, 4.5);
    heads.lineTo(10.5, 4.5);
    heads.closeSubpath();
    heads.moveTo(0.5, 13);
    heads.lineTo(4.5, 10.5);
    heads.lineTo(4.5, 15.5);
    heads.closeSubpath();
    // The wide white pass goes first and the narrower black one covers its middle: with widths 4
    // and 2 a white rim of 1 stays on each side of the arc.
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
        p.setPen(QPen(color, width));
        // Qt fills an open path as if it were closed, so the brush is off for the arc and switched
        // on only for the arrowheads.
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        p.setBrush(Qt::black);
        p.setPen(QPen(color, width / 2));
        p.drawPath(heads);
    }
    return image;
}

// The result is dereferenced without a check, so pass only literals that colorWithHexString can
// parse.
cg::Color hexColor(const char* text) { return *colorWithHexString(QString::fromLatin1(text)); }

} // namespace

ns::RunLoop& PMGlobalHelper::runLoop() const { return runLoop_ ? *runLoop_ : ns::RunLoop::main(); }

NS_DEFINE_CLASS(PMGlobalHelper, ns::Object) {
    using V = PMGlobalHelper;
    cls.abstract();
    cls.property("defaultAttributeDistanceType", &V::defaultAttributeDistanceType, &V::setDefaultAttributeDistanceType)
        .manual();
}

PMGlobalHelper& PMGlobalHelper::sharedInstance() {
    // Lives until the process ends and is never destroyed, so no exit-time destructor runs
    // after the main run loop it schedules on is gone. A shared pointer owns it so that it can
    // be observed.
    static const std::shared_ptr<PMGlobalHelper>* const instance =
        new std::shared_ptr<PMGlobalHelper>(std::make_shared<PMGlobalHelper>());
    return **instance;
}

PMGlobalHelper::PMGlobalHelper(std::shared_ptr<ns::UserDefaults> defaults)
    : defaults_(defaults ? std::move(defaults) : ns::UserDefaults::standardUserDefaults()) {
    autosaveObservation_ =
        defaults_->observe(kAutosaveDefaultsKey, ns::ObservingOptionNew,
                           [this](const QString& keyPath, ns::Object*, const ns::Change& change) {
                               userDefaultDidChange(keyPath, change.newValue);
                           });
    // The observation delivers new values only, so the starting value is read here.
    canAutosave_ = defaults_->boolForKey(kAutosaveDefaultsKey);
}

PMGlobalHelper::~PMGlobalHelper() {
    // A pending clear must not outlive the instance it clears.
    runLoop().cancelPreviousPerformRequests(this);
}

void PMGlobalHelper::userDefaultDidChange(const QString& key, const ns::Value& newValue) {
    if (key == kAutosaveDefaultsKey)
        canAutosave_ = newValue.toBool();
}

void PMGlobalHelper::setCurrentlyMouseDown(bool down) {
    currentlyMouseDown_ = down;
    // An explicit NO leaves the pending clear in place: clearing again is harmless.
    if (!down)
        return;
    ns::RunLoop& loop = runLoop();
    // Another press replaces the pending clear instead of adding one, so the full delay counts
    // from the latest press.
    loop.cancelPreviousPerformRequests(this, kEndMouseDownSelector, ns::Value());
    loop.perform(this, kEndMouseDownSelector, ns::Value(), kMouseDownClearDelay, [this] { endMouseDown(); });
}

void PMGlobalHelper::setRunLoop(ns::RunLoop* loop) {
    // This has to happen before the switch: a clear left on the old loop would be out of reach of
    // later cancels, which ask the current loop. Passing null returns to the main loop.
    runLoop().cancelPreviousPerformRequests(this);
    runLoop_ = loop;
}

void PMGlobalHelper::addPathViewToList(const std::shared_ptr<PMPathViewInterface>& canvas) {
    if (canvas)
        allPathviews_.addObject(canvas);
}

PMMainFirstResponder PMGlobalHelper::mainFirstResponder() const {
    if (auto canvas = mainPathView())
        return canvas->mainFirstResponder();
    return PMMainFirstResponderCanvas;
}

std::shared_ptr<PMAnimationListInterface> PMGlobalHelper::animationController() const {
    if (auto canvas = mainPathView())
        return canvas->animationListController();
    return nullptr;
}

double PMGlobalHelper::currentAnimationTime() const {
    if (auto controller = animationController())
        return controller->currentTime();
    return 0;
}

std::shared_ptr<PMBindContainerControllerInterface> PMGlobalHelper::bindController() const {
    // The document controller is held weakly and may be gone, in which case there is no binding
    // controller and no container.
    if (auto documents = documentController_.lock())
        return documents->currentBindContainerController();
    return nullptr;
}

std::shared_ptr<PMBindContainerInterface> PMGlobalHelper::bindContainer() const {
    if (auto controller = bindController())
        return controller->bindContainer();
    return nullptr;
}

std::optional<QString> PMGlobalHelper::sharedVarNameForCurrentBindContainer(const std::optional<QString>& base,
                                                                            int bindType) const {
    QString name;
    // A given base wins over the type; without one only types 1 and 3 have a default name.
    if (base)
        name = *base;
    else if (bindType == 1)
        name = QStringLiteral("color");
    else if (bindType == 3)
        name = QStringLiteral("gradient");
    else
        return std::nullopt;
    const QString stem = firstStringWithoutNumberGetNumber(name, nullptr);
    std::int64_t best = 0;
    if (auto container = bindContainer()) {
        // Colour and gradient bindings share one name space, so both are searched whatever
        // the type asked for.
        container->enumerateBindingsForType(0, [&](const QString& bindingName, bool&) {
            if (!bindingName.startsWith(stem))
                return;
            std::int64_t n = 0;
            // The prefix test alone would let "colorful" count for "color", so the stems must be
            // equal. The limit on n keeps n + 1 from overflowing.
            if (firstStringWithoutNumberGetNumber(bindingName, &n) == stem && n < INT64_MAX)
                best = std::max(best, n + 1);
        });
    }
    // The number is one above the highest in use, so gaps are not filled. If bindings with the
    // stem "color" carry the numbers 0 and 4, the answer is "color5"; with no match, or no
    // container, it is the bare stem.
    return best >= 1 ? stem + QString::number(best) : stem;
}

bool PMGlobalHelper::isDarkMode() {
    if (darkModeOverride())
        return *darkModeOverride();
    // The palette needs a GUI application object; without one, as in a console process, the answer
    // is light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    // Dark means that the window background is darker than the text on it. The palette is read on
    // each call, so a theme change shows at once.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void PMGlobalHelper::setDarkModeOverride(std::optional<bool> dark) { darkModeOverride() = dark; }

QImage PMGlobalHelper::rotateImage(const QImage& image, double degrees) {
    // The result keeps the size of the source, so whatever turns past the edge is cut off. The
    // resize arrow's tips lie 8 from the centre of an 18-pixel image and stay inside at 45
    // degrees.
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    // Painter transforms act on the drawing in reverse order: the centre moves to the origin, the
    // image turns there, and then it moves back.
    p.translate(centre);
    p.rotate(-degrees); // widget coordinates are y-down: negative turns counter-clockwise
    p.translate(-centre);
    p.drawImage(0, 0, image);
    return result;
}

const QCursor& PMGlobalHelper::cursor(std::optional<QCursor>& slot, bool rotate, double degrees) {
    // Only the first call for a slot uses `rotate` and `degrees`, so each slot must belong to one
    // fixed pair of them.
    if (!slot) {
        const QImage base = rotate ? rotateCursorImage() : resizeCursorImage();
        // Half the image size, 8 of 16 or 9 of 18, is the point the rotation leaves in place, so
        // the hot spot is right for every angle.
        const int hot = rotate ? 8 : 9;
        const QImage turned = degrees == 0 ? base : rotateImage(base, degrees);
        slot = QCursor(QPixmap::fromImage(turned), hot, hot);
    }
    return *slot;
}

// The base arc bows towards the bottom right. Positive degrees turn counter-clockwise, so 90
// brings it to the top right, -90 to the bottom left and 180 to the top left.
const QCursor& PMGlobalHelper::rotateBottomRightCursor() { return cursor(rotateBottomRight_, true, 0); }
const QCursor& PMGlobalHelper::rotateBottomLeftCursor() { return cursor(rotateBottomLeft_, true, -90); }
const QCursor& PMGlobalHelper::rotateTopRightCursor() { return cursor(rotateTopRight_, true, 90); }
const QCursor& PMGlobalHelper::rotateTopLeftCursor() { return cursor(rotateTopLeft_, true, 180); }
const QCursor& PMGlobalHelper::resizeHorizontalCursor() { return cursor(resizeHorizontal_, false, 0); }
const QCursor& PMGlobalHelper::resizeVerticalCursor() { return cursor(resizeVertical_, false, -90); }
// The base arrow is horizontal; turning it clockwise by 45 degrees lowers its right tip, which
// gives the up-left to down-right direction.
const QCursor& PMGlobalHelper::resizeDiagonalUpLeftDownRightCursor() {
    return cursor(resizeUpLeftDownRight_, false, -45);
}
const QCursor& PMGlobalHelper::resizeDiagonalDownLeftUpRightCursor() {
    return cursor(resizeDownLeftUpRight_, false, 45);
}

const cg::Color& PMGlobalHelper::keyframeColor() {
    if (!keyframeColor_)
        keyframeColor_ = hexColor("#C7DBD8");
    return *keyframeColor_;
}

const cg::Color& PMGlobalHelper::keyframeBoolYesColor() {
    if (!keyframeBoolYesColor_)
        keyframeBoolYesColor_ = hexColor("#87E4A0");
    return *keyframeBoolYesColor_;
}

const cg::Color& PMGlobalHelper::keyframeBoolNoColor() {
    if (!keyframeBoolNoColor_)
        keyframeBoolNoColor_ = hexColor("#E79696");
    return *keyframeBoolNoColor_;
}

const cg::TextAttributes& PMGlobalHelper::keyframeStringAttribute() {
    if (!keyframeStringAttribute_) {
        cg::ParagraphStyle centred = cg::ParagraphStyle::defaultParagraphStyle();
        centred.alignment = cg::TextAlignment::Center;
        cg::TextAttributes attributes;
        // If the font is not installed the attributes simply carry no font entry.
        if (auto font = cg::Font::fontWithName(QStringLiteral("GillSans"), 10))
            attributes[cg::attr::kFont] = *font;
        attributes[cg::attr::kForegroundColor] = cg::Color::blackColor();
        attributes[cg::attr::kParagraphStyle] = centred;
        keyframeStringAttribute_ = std::move(attributes);
    }
    return *keyframeStringAttribute_;
}

const CharacterSet& PMGlobalHelper::invalidVarnameCharSet() {
    // Taking the underscore out of the inverted set makes it permitted: "my_var1" contains no
    // character of the set, while "my var" does because of the space.
    if (!invalidVarnameCharSet_)
        invalidVarnameCharSet_ = CharacterSet::alphanumericCharacterSet().invertedSet().removingCharactersInString(
            QStringLiteral("_"));
    return *invalidVarnameCharSet_;
}

std::optional<cg::AttributedString> PMGlobalHelper::attributedFontForFontFamilyName(const QString& familyName) {
    auto sample = [&](const cg::Font& font) {
        cg::TextAttributes attributes;
        attributes[cg::attr::kFont] = font;
        return cg::AttributedString(familyName, attributes);
    };
    // This name is answered with the system font before the cache and the family lookup are
    // consulted.
    if (familyName.toLower() == u"san francisco")
        return sample(cg::Font::systemFontOfSize(12));
    if (auto it = attributedTextFonts_.find(familyName); it != attributedTextFonts_.end())
        return it->second;
    const auto family = cg::Font::fontWithFamily(familyName, QString(), 12);
    // A failed lookup is not cached, so an unknown family is searched for again on the next call.
    if (!family)
        return std::nullopt;
    cg::Font font = fontSizedForAreaSize(cg::Size{300, 28}, familyName, *family);
    // Readability comes before fit: a name that would need size 7 to fit 300 by 28 is shown at 10
    // and may exceed that area.
    if (font.pointSize() < 10.0)
        font = family->withSize(10);
    const cg::AttributedString text = sample(font);
    attributedTextFonts_.emplace(familyName, text);
    return text;
}

void PMGlobalHelper::setDefaultAttributeDistanceType(std::int32_t type) {
    // Every set is announced, the same type too: a window composed while the type is already
    // set learns it from its own pop-up's choice.
    auto announcement = announceChange(QStringLiteral("defaultAttributeDistanceType"));
    // The announcement object is a named local so that it spans this assignment.
    defaultAttributeDistanceType_ = type;
}
