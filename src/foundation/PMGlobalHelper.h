#pragma once
// PMGlobalHelper: the one process-wide state object. It remembers the canvas of the main
// document window and its identifier, keeps a weak list of every open canvas, reaches the
// animation list and the binding container of the current document, and carries the autosave
// flag (following the user default "ZVAutosaveEnabled"), the timeline's short-lived mouse-down
// flag, cursors, keyframe colours, the characters not allowed in generated variable names and
// the next free shared binding name. Main thread only.
//
// The canvas, document controller and binding classes come later in the build; they reach
// PMGlobalHelper through the small interfaces below, which they implement (tests use fakes).
#include "foundation/CharacterSet.h"
#include "foundation/WeakPointerArray.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/Color.h"
#include "platform/cg/TextAttributes.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"
#include "platform/ns/Value.h"

#include <QCursor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ns {
class Object;
class RunLoop;
class UserDefaults;
} // namespace ns

// Which pane of the main window has the keyboard focus.
enum PMMainFirstResponder : std::int32_t { PMMainFirstResponderCanvas = 0, PMMainFirstResponderTimeline = 1 };

// The playback clock of a document's animation list.
class PMAnimationListInterface {
public:
    virtual ~PMAnimationListInterface() = default;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
};

// The platform generated code targets.
enum ZVCodeType : std::int32_t { ZVCodeTypeIOS = 0, ZVCodeTypeMacOS = 1 };

// What the model reads of a canvas's code generator: the target platform (0 iOS, y axis
// down in generated code; 1 macOS) and whether iOS code keeps the y-up origin.
class PMCodeGeneratorInterface {
public:
    virtual ~PMCodeGeneratorInterface() = default;
    virtual std::int32_t codeType() const = 0;
    virtual bool useSpriteKitOrigin() const = 0;
    // ZVCodeLanguage: 0 Objective-C, 1 Swift, 2 Xamarin C#.
    virtual std::int32_t languageType() const { return 0; }
};

// What PMGlobalHelper and the path model read of a canvas (PMPathView implements it).
class PMPathViewInterface {
public:
    virtual ~PMPathViewInterface() = default;
    virtual PMMainFirstResponder mainFirstResponder() const = 0;
    virtual QString uniqueId() const = 0;
    // The animation list of the canvas's document; null when there is none.
    virtual std::shared_ptr<PMAnimationListInterface> animationListController() const = 0;
    // The zoom factor: model lengths times scale give screen points.
    virtual double scale() const = 0;
    // Height of the canvas in points, for the iOS y inversion.
    virtual double pathViewHeight() const = 0;
    // Null when the canvas has none; the model then counts the code type as 0.
    virtual std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const = 0;
};

// A document's binding container: bindings enumerated by type (0 colour then gradient
// bindings, 1 colour only, 3 gradient only), each by its display name.
//
// The two bindable model classes (layers and keyframe attributes) reach it as well: a copy
// decoded from the pasteboard names its bound values by identifier and is bound again to the
// container's values of those identifiers, and pasted layers are connected to the bound values
// their maps or the layers they were copied from name.
class PMBindContainerInterface {
public:
    virtual ~PMBindContainerInterface() = default;
    virtual void enumerateBindingsForType(int type,
                                          const std::function<void(const QString& name, bool& stop)>& body) const = 0;
    // Binds `owner` at `keypath` (indexed for a keytime value) to the bound value whose
    // identifier is `uniqueId`; false when the container has none, or the owner cannot be bound.
    virtual bool bindOwnerToUniqueId(const std::shared_ptr<ns::Object>& owner, const QString& keypath,
                                     const QString& uniqueId) {
        (void)owner, (void)keypath, (void)uniqueId;
        return false;
    }
    // Pasted owners (layers with their sublayers): every binding their maps hold, and every
    // binding of the layers they were copied from, is bound on them.
    virtual void checkAndSetupBindingForOwners(const std::vector<std::shared_ptr<ns::Object>>& owners) { (void)owners; }
};

// The binding panel controller of a document.
class PMBindContainerControllerInterface {
public:
    virtual ~PMBindContainerControllerInterface() = default;
    virtual std::shared_ptr<PMBindContainerInterface> bindContainer() const = 0;
};

// The application's document controller: the binding panel of its current document.
class PMDocumentControllerInterface {
public:
    virtual ~PMDocumentControllerInterface() = default;
    // Null without a current document.
    virtual std::shared_ptr<PMBindContainerControllerInterface> currentBindContainerController() const = 0;
};

// Observable (key-value observing) under "defaultAttributeDistanceType"; observe the shared
// instance, which is owned by a shared pointer.
class PMGlobalHelper : public ns::Object {
    NS_DECLARE_CLASS(PMGlobalHelper)
public:
    static constexpr double kMouseDownClearDelay = 0.5;
    static inline const QString kAutosaveDefaultsKey = QStringLiteral("ZVAutosaveEnabled");

    // The process-wide instance, made on first use.
    static PMGlobalHelper& sharedInstance();
    // A private instance (tests) following `defaults` (the standard user defaults when null);
    // the application uses sharedInstance().
    explicit PMGlobalHelper(std::shared_ptr<ns::UserDefaults> defaults = nullptr);
    ~PMGlobalHelper() override;
    PMGlobalHelper(const PMGlobalHelper&) = delete;
    PMGlobalHelper& operator=(const PMGlobalHelper&) = delete;

    // ---- Autosave ----
    bool canAutosave() const { return canAutosave_; }
    void setCanAutosave(bool v) { canAutosave_ = v; }
    // A change of a user default; "ZVAutosaveEnabled" sets canAutosave, other keys are ignored.
    void userDefaultDidChange(const QString& key, const ns::Value& newValue);

    // ---- Timeline mouse-down flag ----
    // Setting YES cancels a pending clear and schedules endMouseDown 0.5 s later on the run
    // loop (default mode), so the flag falls back to NO even when no explicit NO arrives.
    bool currentlyMouseDown() const { return currentlyMouseDown_; }
    void setCurrentlyMouseDown(bool down);
    void endMouseDown() { currentlyMouseDown_ = false; }
    // The loop the clear is scheduled on: the main loop unless replaced (tests pass a loop
    // with a virtual clock).
    void setRunLoop(ns::RunLoop* loop);
    // The loop the model's deferred work runs on: the one set above, else the main loop.
    ns::RunLoop& runLoop() const;

    // ---- Canvases and focus ----
    std::shared_ptr<PMPathViewInterface> mainPathView() const { return mainPathView_.lock(); }
    // The identifier follows the main canvas (empty without one).
    void setMainPathView(const std::shared_ptr<PMPathViewInterface>& canvas) {
        mainPathView_ = canvas;
        mainPathViewUUID_ = canvas ? canvas->uniqueId() : QString();
    }
    const QString& mainPathViewUUID() const { return mainPathViewUUID_; }
    void setMainPathViewUUID(const QString& uuid) { mainPathViewUUID_ = uuid; }
    const WeakPointerArray<PMPathViewInterface>& allPathviews() const { return allPathviews_; }
    void addPathViewToList(const std::shared_ptr<PMPathViewInterface>& canvas);
    // The main canvas's focus pane; the canvas when there is no main canvas.
    PMMainFirstResponder mainFirstResponder() const;
    QObject* maybeFirstResponder() const { return maybeFirstResponder_; }
    void setMaybeFirstResponder(QObject* field) { maybeFirstResponder_ = field; }
    std::shared_ptr<ns::Object> currentSelectedProperty() const { return currentSelectedProperty_.lock(); }
    void setCurrentSelectedProperty(const std::shared_ptr<ns::Object>& p) { currentSelectedProperty_ = p; }
    QObject* codeToolController() const { return codeToolController_; }
    void setCodeToolController(QObject* controller) { codeToolController_ = controller; }
    cg::Rect globalFrame() const { return globalFrame_; }
    void setGlobalFrame(cg::Rect frame) { globalFrame_ = frame; }
    std::int32_t defaultAttributeDistanceType() const { return defaultAttributeDistanceType_; }
    // Observable: document windows follow it.
    void setDefaultAttributeDistanceType(std::int32_t type);
    std::optional<ns::Date> lastSelectorViewBoundChangeDate() const { return lastSelectorViewBoundChangeDate_; }
    void setLastSelectorViewBoundChangeDate(std::optional<ns::Date> date) { lastSelectorViewBoundChangeDate_ = date; }

    // ---- Document services (evaluated on every call) ----
    std::shared_ptr<PMAnimationListInterface> animationController() const;
    // 0 without an animation list.
    double currentAnimationTime() const;
    void setDocumentController(const std::shared_ptr<PMDocumentControllerInterface>& controller) {
        documentController_ = controller;
    }
    std::shared_ptr<PMBindContainerControllerInterface> bindController() const;
    std::shared_ptr<PMBindContainerInterface> bindContainer() const;
    // The next free name for a shared binding: the stem of the base ("color" for bind type 1,
    // "gradient" for 3 when no base is given) followed by one more than the highest number of
    // an existing binding with exactly that stem; the bare stem when none has it. nullopt
    // without a base for other types.
    std::optional<QString> sharedVarNameForCurrentBindContainer(const std::optional<QString>& base,
                                                                int bindType) const;

    // ---- Appearance, cursors, text ----
    // Whether the application shows its dark appearance (from the palette unless overridden).
    static bool isDarkMode();
    static void setDarkModeOverride(std::optional<bool> dark);

    const QCursor& rotateBottomRightCursor();
    const QCursor& rotateBottomLeftCursor();
    const QCursor& rotateTopRightCursor();
    const QCursor& rotateTopLeftCursor();
    const QCursor& resizeHorizontalCursor();
    const QCursor& resizeVerticalCursor();
    const QCursor& resizeDiagonalUpLeftDownRightCursor();
    const QCursor& resizeDiagonalDownLeftUpRightCursor();
    void setRotateBottomRightCursor(const QCursor& c) { rotateBottomRight_ = c; }
    void setRotateBottomLeftCursor(const QCursor& c) { rotateBottomLeft_ = c; }
    void setRotateTopRightCursor(const QCursor& c) { rotateTopRight_ = c; }
    void setRotateTopLeftCursor(const QCursor& c) { rotateTopLeft_ = c; }
    void setResizeHorizontalCursor(const QCursor& c) { resizeHorizontal_ = c; }
    void setResizeVerticalCursor(const QCursor& c) { resizeVertical_ = c; }
    void setResizeDiagonalUpLeftDownRightCursor(const QCursor& c) { resizeUpLeftDownRight_ = c; }
    void setResizeDiagonalDownLeftUpRightCursor(const QCursor& c) { resizeDownLeftUpRight_ = c; }
    // A new image of the same size with the image drawn turned about its centre
    // (counter-clockwise on screen for positive angles).
    static QImage rotateImage(const QImage& image, double degrees);

    // Made on first read from "#C7DBD8", "#87E4A0", "#E79696".
    const cg::Color& keyframeColor();
    const cg::Color& keyframeBoolYesColor();
    const cg::Color& keyframeBoolNoColor();
    void setKeyframeColor(const cg::Color& c) { keyframeColor_ = c; }
    void setKeyframeBoolYesColor(const cg::Color& c) { keyframeBoolYesColor_ = c; }
    void setKeyframeBoolNoColor(const cg::Color& c) { keyframeBoolNoColor_ = c; }
    // "GillSans" at 10 points, black, centred.
    const cg::TextAttributes& keyframeStringAttribute();
    void setKeyframeStringAttribute(const cg::TextAttributes& a) { keyframeStringAttribute_ = a; }
    // Everything but letters, digits (of every script) and "_".
    const CharacterSet& invalidVarnameCharSet();
    void setInvalidVarnameCharSet(const CharacterSet& set) { invalidVarnameCharSet_ = set; }
    // The family name set in that family, fitted to 300 × 28 points and at least 10 points;
    // cached by name. nullopt for a family that is not installed.
    std::optional<cg::AttributedString> attributedFontForFontFamilyName(const QString& familyName);

private:
    const QCursor& cursor(std::optional<QCursor>& slot, bool rotate, double degrees);

    std::shared_ptr<ns::UserDefaults> defaults_;
    std::shared_ptr<ns::Object::Observation> autosaveObservation_;
    bool canAutosave_ = false;
    bool currentlyMouseDown_ = false;
    ns::RunLoop* runLoop_ = nullptr; // not owned; null means the main loop
    std::int32_t defaultAttributeDistanceType_ = 0;
    QString mainPathViewUUID_;
    std::weak_ptr<PMPathViewInterface> mainPathView_;
    QPointer<QObject> maybeFirstResponder_;
    std::weak_ptr<ns::Object> currentSelectedProperty_;
    WeakPointerArray<PMPathViewInterface> allPathviews_;
    std::optional<QCursor> rotateBottomRight_, rotateBottomLeft_, rotateTopRight_, rotateTopLeft_;
    std::optional<QCursor> resizeHorizontal_, resizeVertical_, resizeUpLeftDownRight_, resizeDownLeftUpRight_;
    std::optional<ns::Date> lastSelectorViewBoundChangeDate_;
    std::optional<CharacterSet> invalidVarnameCharSet_;
    QPointer<QObject> codeToolController_;
    std::optional<cg::Color> keyframeColor_, keyframeBoolYesColor_, keyframeBoolNoColor_;
    std::optional<cg::TextAttributes> keyframeStringAttribute_;
    std::map<QString, cg::AttributedString> attributedTextFonts_;
    cg::Rect globalFrame_;
    std::weak_ptr<PMDocumentControllerInterface> documentController_;
};
