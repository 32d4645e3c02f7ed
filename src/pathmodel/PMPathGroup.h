#pragma once
// PMPathGroup: the node of the layer tree and the editable shape under every canvas item. It
// extends PMPathContainer with a shape type, the path as an ordered list of PMBezierElement
// objects linked in a ring, children with a weak parent, a name, text and font attributes, a
// contents image and mask settings, and the caches of its path, bounds, control points and
// snapping points with the flags that mark them stale.
//
// Construction is two-phase so that a subclass's commonInit runs: make<T>() constructs T and
// then calls the virtual commonInit(). The class registry (used by the unarchiver) constructs
// without commonInit, as decoding starts from a plain object. The shape factories are
// templates on the class to make (`pathRectWithFrame<ZVPathGroup>(…)`); each builds through
// `T::pathWithBezierPath`, so a subclass that declares its own static pathWithBezierPath gets
// its own fields set on every shape.
//
// The group keeps its own fill colour, rotation, control points and their attributes: the
// accessors here never touch the container's fields of the same name.
//
// The sources are split by concern: PMPathGroup.cpp (data model, flags, copying, names),
// …Factories.cpp, …Elements.cpp (element editing, control points, point attributes),
// …Tree.cpp, …Path.cpp (path building, bounds, hit tests), …Geometry.cpp, …Moves.cpp
// (part-code moves and path undo), …Text.cpp, …Archive.cpp, …Drawing.cpp (control-point
// drawing and icons) and …Legacy.cpp (layers of joined legacy containers).
#include "foundation/BezierPathPartcode.h"
#include "pathmodel/PMBezierElement.h"
#include "pathmodel/PMKeyValue.h"
#include "pathmodel/PMPathContainer.h"
#include "pathmodel/PMPathViewModelInterface.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Image.h"
#include "platform/cg/TextAttributes.h"
#include "platform/ns/IndexPath.h"
#include "platform/ns/IndexSet.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PMSelectBezierElementArray;

// 0 free path, 1 rectangle, 2 rounded rectangle, 3 polygon, 4 star, 5 oval or arc, 6 text,
// 7 group, 8 triangle, 9 frame, 10 and 11 layers outlined by their frame (set by the layer
// model only).
enum PMShapeType : std::int32_t {
    PMShapeTypePath = 0,
    PMShapeTypeRect = 1,
    PMShapeTypeRoundedRect = 2,
    PMShapeTypePolygon = 3,
    PMShapeTypeStar = 4,
    PMShapeTypeOval = 5,
    PMShapeTypeText = 6,
    PMShapeTypeGroup = 7,
    PMShapeTypeTriangle = 8,
    PMShapeTypeFrame = 9,
    PMShapeTypeFrameOutlined = 10,
    PMShapeTypeBasicOutlined = 11,
};

// 0 non-zero winding, 1 even-odd.
using PMFillRule = std::int32_t;
// 0 centre, 1 top, 2 bottom, 3 left, 4 right, 5 top left, 6 top right, 7 bottom left,
// 8 bottom right, 9 resize, 10 resize aspect, 11 resize aspect fill.
using PMContentsGravity = std::int32_t;
// 0 left, 1 centre, 2 right, 3 justified, 4 natural.
using PMTextAlignment = std::int64_t;
// 0 none, 1 start, 2 end, 3 middle.
using PMTextTruncationMode = std::int32_t;

// Modifier bits of an event, as the part-code moves read them.
inline constexpr std::uint64_t kPMShiftKeyMask = 1ull << 17;
inline constexpr std::uint64_t kPMOptionKeyMask = 1ull << 19;
inline constexpr std::uint64_t kPMCommandKeyMask = 1ull << 20;

// The layer-tree notifications.
namespace PMPathNotification {
inline const QString ChildAdd = QStringLiteral("PMPathChildAddNotification");
inline const QString ChildRemove = QStringLiteral("PMPathChildRemoveNotification");
inline const QString ChildMoved = QStringLiteral("PMPathChildMovedNotification");
inline const QString ChildrenAdd = QStringLiteral("PMPathChildrenAddNotification");
inline const QString ChildrenWillRemove = QStringLiteral("PMPathChildrenWillRemoveNotf");
inline const QString ChildrenRemove = QStringLiteral("PMPathChildrenRemoveNotification");
inline const QString ChildrenMoved = QStringLiteral("PMPathChildrenMovedNotification");
inline const QString AllItemsRemoved = QStringLiteral("PMPathAllItemsRemovedNotification");
inline const QString NameChanged = QStringLiteral("PMPathNameChangedNotification");
inline const QString LockedChanged = QStringLiteral("PMPathLockedChangedNotf");
inline const QString HiddenChanged = QStringLiteral("PMPathHiddenChangedNotf");
} // namespace PMPathNotification

class PMPathGroup : public PMPathContainer {
    NS_DECLARE_CLASS(PMPathGroup)
public:
    using ElementList = std::vector<std::shared_ptr<PMBezierElement>>;
    using GroupList = std::vector<std::shared_ptr<PMPathGroup>>;

    PMPathGroup();
    ~PMPathGroup() override;

    // ================= Construction and copying =================
    // Constructs T, then runs its commonInit.
    template <class T = PMPathGroup>
    static std::shared_ptr<T> make() {
        auto g = std::make_shared<T>();
        g->commonInit();
        return g;
    }
    // Defaults of a new layer, the container's style defaults, and the one-second readiness.
    void commonInit() override;
    // An equal layer made in memory through the archive form, without narrowing to single
    // precision; the contents image is shared, not re-encoded.
    std::shared_ptr<ns::Object> copy() const override;
    // The copy with the binding extension: bindCopy's tree, each layer marked as a bind copy
    // whose map names its bound values by identifier.
    std::shared_ptr<PMPathGroup> copyGroup() const;
    // The class's own copy, without the binding extension (its map is not carried over).
    std::shared_ptr<PMPathGroup> bindCopy() const;
    // The container's style dictionary; a text layer adds its font keys.
    ns::Dictionary copyAttributesExtraKeys(const QStringList& extraKeys) const override;
    // Rows of the binding inspector: position and size, and the corner radius of a rounded
    // rectangle.
    ns::Array bindDictionaries() const;

    // ================= Shape factories (PMPathGroupFactories.cpp) =================
    // A layer of class T whose elements are those of `path`; a trailing move after a close
    // adds no element. The layer takes the reference frame and saves its point attributes.
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathWithBezierPath(const cg::BezierPath& path, cg::Rect referenceFrame) {
        auto g = make<T>();
        g->buildFromBezierPath(path, referenceFrame);
        return g;
    }
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathRectWithFrame(cg::Rect frame, cg::Rect referenceFrame) {
        auto g = T::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(frame), referenceFrame);
        g->_setSafeToInitLayer(false);
        g->setShapeType(PMShapeTypeRect);
        g->setBorderWidth(1.0);
        g->_setSafeToInitLayer(true);
        return g;
    }
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathFrameWithframe(cg::Rect frame, cg::Rect referenceFrame) {
        auto g = pathRectWithFrame<T>(frame, referenceFrame);
        g->setShapeType(PMShapeTypeFrame);
        return g;
    }
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathRoundRectWithFrame(cg::Rect frame, double cornerRadius, cg::Rect referenceFrame) {
        auto g = T::pathWithBezierPath(cg::BezierPath::bezierPathWithRoundedRect(frame, cornerRadius, cornerRadius),
                                       referenceFrame);
        g->setShapeType(PMShapeTypeRoundedRect);
        g->setBorderWidth(1.0);
        g->storeCornerRadius(cornerRadius);
        return g;
    }
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathCircleWithFrame(cg::Rect frame, cg::Rect referenceFrame) {
        auto g = T::pathWithBezierPath(circlePath(frame), referenceFrame);
        g->setShapeType(PMShapeTypeOval);
        g->setBorderWidth(1.0);
        g->setClosedCircle(true);
        return g;
    }
    // Always a plain PMPathGroup of shape type 0, whatever class asks.
    static std::shared_ptr<PMPathGroup> pathTriangleWithFrame(cg::Rect frame, cg::Rect referenceFrame);
    // Null when the outline is empty.
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathStarWithFrame(cg::Rect frame, cg::Rect referenceFrame, std::int64_t sides,
                                                double innerRadius, double cornerRadius) {
        double stored = 0;
        std::optional<cg::BezierPath> outline = starPath(frame, sides, innerRadius, cornerRadius, &stored);
        if (!outline)
            return nullptr;
        auto g = T::pathWithBezierPath(*outline, referenceFrame);
        g->setShapeType(PMShapeTypeStar);
        g->setBorderWidth(1.0);
        g->storePolygonSideCount(sides);
        g->storeCornerRadius(stored);
        g->storeRadius(innerRadius);
        return g;
    }
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathPolygonWithFrame(cg::Rect frame, cg::Rect referenceFrame, std::int64_t edgeCount) {
        auto g = T::pathWithBezierPath(polygonPath(frame, edgeCount), referenceFrame);
        g->setShapeType(PMShapeTypePolygon);
        g->setBorderWidth(1.0);
        g->storePolygonSideCount(edgeCount);
        return g;
    }
    // The line tool's layer: one legacy line container with both points at `point`.
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathLineWithPoint(cg::Point point, cg::Rect referenceFrame) {
        auto g = make<T>();
        g->buildLine(point, referenceFrame);
        return g;
    }
    template <class T = PMPathGroup>
    static std::shared_ptr<T> pathTextWithText(const QString& text, cg::Rect frame, cg::Rect referenceFrame) {
        auto g = pathRectWithFrame<T>(frame, referenceFrame);
        g->setUpAsText(text);
        return g;
    }
    // New elements owned by this layer and linked, from `path`; this layer's path is unchanged.
    ElementList bezierElementsFromBezierPath(const cg::BezierPath& path);
    // The outlines the factories use.
    static cg::BezierPath circlePath(cg::Rect frame);
    static std::optional<cg::BezierPath> starPath(cg::Rect frame, std::int64_t sides, double innerRadius,
                                                  double cornerRadius, double* storedCornerRadius);
    static cg::BezierPath polygonPath(cg::Rect frame, std::int64_t edgeCount);

    // ================= Node-wide flags and plain setters =================
    void setHidden(bool hidden) override;
    void setLocked(bool locked) override;
    void setDelegate(const std::shared_ptr<PMPathContainerDelegate>& delegate) override;
    void setPathView(const std::shared_ptr<PMPathViewInterface>& view) override;
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& manager) override;
    bool hiddenFromInspector() const { return hidden(); }
    bool lockedFromInspector() const { return locked(); }
    void setHiddenFromInspector(bool hidden);
    void setLockedFromInspector(bool locked);
    bool isVisible() const;
    // The path-model side of the canvas, when the canvas has one.
    std::shared_ptr<PMPathViewModelInterface> pathViewModel() const;

    bool clipToBounds() const { return clipToBounds_; }
    virtual void setClipToBounds(bool v);
    PMFillRule fillRule() const { return fillRule_; }
    virtual void setFillRule(PMFillRule rule);
    bool copyFirstSublayerAttr() const { return copyFirstSublayerAttr_; }
    void setCopyFirstSublayerAttr(bool v);
    bool hideEffectLayerBeforeAnim() const { return hideEffectLayerBeforeAnim_; }
    void setHideEffectLayerBeforeAnim(bool v);

    std::int32_t shapeType() const { return shapeType_; }
    // A plain setter: no undo, no report.
    virtual void setShapeType(std::int32_t type);
    // Primitive shapes become free paths before single points change; text and groups stay.
    void demoteToFreePath();
    static bool isPrimitiveShapeType(std::int32_t type);

    // The group's own fill colour (none after init).
    cg::Color fillColor() const override;
    std::optional<cg::Color> storedFillColor() const { return fillColor_; }
    void setFillColor(const cg::Color& color) override;
    void setFillColorOpacity(double opacity) override;

    // ================= Hooks for the scene layer (empty here) =================
    virtual void _setSafeToInitLayer(bool) {}
    virtual void updateParentGroupBounds() {}
    virtual void tempSaveRotationPoint() {}
    virtual void endSaveRotationPoint() {}
    virtual void tempSavePresentationBezierPath() {}
    virtual void endSavePresentationBezierPath() {}
    virtual void updateContentsRect() {}
    // Sets the live layer's path; empty here.
    virtual void updateLayerPath() {}
    virtual cg::Rect presentationFrame() const { return bezierPathBounds(); }
    virtual cg::Rect bezierPathBoundsWithoutRotation() const { return bezierPathBounds(); }
    virtual double xAnchorPoint() const { return xAnchorPoint_; }
    virtual double yAnchorPoint() const { return yAnchorPoint_; }
    virtual double yAnchorPointInvertIfIOS() const { return yAnchorPointInvertIfIOS_; }
    virtual void setXAnchorPoint(double v) { xAnchorPoint_ = v; }
    virtual void setYAnchorPoint(double v) { yAnchorPoint_ = v; }
    virtual void setYAnchorPointInvertIfIOS(double v) { yAnchorPointInvertIfIOS_ = v; }

    // ================= Readiness =================
    bool objectReadyToBeModified() const { return objectReadyToBeModified_; }
    void setObjectReadyToBeModified(bool v) { objectReadyToBeModified_ = v; }
    void setObjectNotReadyToModify() { objectReadyToBeModified_ = false; }
    void setReadyModifyObject() { objectReadyToBeModified_ = true; }
    // Ready after `delay` seconds on the run loop; put off by a second while the current
    // event is a left-mouse drag.
    void setObjectReadyToBeModifiedWithDelay(double delay);
    // Answers whether the application's current event is a left-mouse drag; the interface
    // layer installs it (none: never).
    static void setLeftMouseDragQuery(std::function<bool()> query);

    // ================= Element editing (PMPathGroupElements.cpp) =================
    // The elements shown: the scene layer answers its animated elements while a path,
    // position or anchor point plays at the playhead.
    virtual const ElementList& pathContainers() const { return pathContainers_; }
    const ElementList& __pathContainers() const { return pathContainers_; }
    // Takes the elements over as this layer's path and relinks them (ring, owner, indexes),
    // so elements taken from another layer never keep a dead owner.
    void setPathContainers(ElementList elements);
    // Inserts elements at positions (ascending, valid for insertion in order), with undo by
    // positions; `changeBack` turns the element at position 1 back into `kind`.
    virtual void insertBezierElements(const ElementList& elements, const std::vector<std::size_t>& positions,
                                      bool changeBack, PMBezierElementKind kind);
    // Deletes the elements whose main points the flat indexes name, with undo.
    virtual void deleteControlPointAtControlPointIndexes(const ns::IndexSet& indexes, bool closePath);
    // Deletes the elements at the given positions, with undo (the inverse of an insertion).
    void deleteBezierElementsAtPositions(const std::vector<std::size_t>& positions);
    void reorderPrevBezierElements();
    ElementList& reorderPrevBezierElementsOfElements(ElementList& elements);
    void addPositionDisplacement(cg::Point d) override;
    // Key-value announcements after `delay`, at most one per window and always one after the
    // last request (a trailing-edge throttle).
    void updateKeys(const QStringList& keys, double delay);
    void _changeKeysWithDelay(const QStringList& keys);
    std::vector<cg::Point> snappingPoints() const override;
    std::optional<std::vector<ns::Dictionary>> snappingPointDictionaries() const;
    void setNeedUpdateSnappingPoint() { needUpdateSnappingPoints_ = true; }
    static std::vector<cg::Point> snappingPointsFromBound(cg::Rect bound);
    void setSelectedBezierElementAtControlPointIndex(std::size_t index);
    void _setNeedUpdateBezierPath();

    // ================= Control points and point attributes =================
    const std::vector<cg::Point>& controlPoints() const override;
    const std::vector<std::shared_ptr<PMPointAttribute>>& controlPointAttributes() const override;
    void setControlPoints(const std::vector<cg::Point>& points) override;
    void setControlPointAttributes(const std::vector<std::shared_ptr<PMPointAttribute>>& attributes) override;
    // The not-set point beyond the last point.
    cg::Point pointAtControlPointIndex(std::size_t index) const;
    // Turns a primitive shape into a free path.
    void setPoint(cg::Point p, std::size_t index) override;
    std::shared_ptr<PMBezierElement> bezierElementAtControlPointIndex(std::size_t index,
                                                                      std::size_t* localIndex = nullptr) const;
    // The flat index of an element's main point; NotFound for a close or a foreign element.
    std::int64_t controlPointIndexOfMainPoint(const PMBezierElement* element) const;
    ElementList bezierElementsForControlPointAtIndexes(const ns::IndexSet& indexes) const;
    void setBezierElementsPointBehaviour(PMPointBehaviour behaviour);
    void startModifyingBatchControlPoints() { isBatchModifyControlPoints_ = true; }
    void endModifyingBatchControlPoints();
    bool isBatchModifyControlPoints() const { return isBatchModifyControlPoints_; }
    void addDisplacement(cg::Point d, const ns::IndexSet& indexes) override;
    void addDisplacementToBezierElements(cg::Point d, const ElementList& elements,
                                         const std::vector<ns::IndexSet>& indexes);
    void addDisplacementToBezierElementMainControlPoints(cg::Point d, const ElementList& elements);
    virtual void addDisplacementToSelectBezierElement(cg::Point d, const ElementList& selected, std::int64_t subpoint);
    // What moving a layer changes in it and in the layers it holds, kept to put back: a move
    // by the opposite distance lands off in the last digits (45 + 0.1 - 0.1 is not 45), so
    // the document would differ from the one saved before the move.
    struct MovedState {
        std::vector<cg::Point> containerPoints;
        std::vector<std::array<cg::Point, 3>> elementPoints;
        // The points of the elements' attributes that exist (a move makes none).
        std::vector<std::array<std::optional<cg::Point>, 3>> attributePoints;
        std::optional<cg::BezierPath> path;
        bool pathNeedsUpdate = true;
        cg::Rect circleFrame;
        // A scene layer's: the keyframes a move may write (and select), by key path.
        struct Keyframes {
            QString keyPath;
            std::vector<ns::Value> values;
            std::int64_t selectedIndex = -1;
        };
        std::vector<Keyframes> keyframes;
        std::vector<MovedState> children;
    };
    virtual MovedState movedState() const;
    // Puts back what movedState gave; the live layers are fitted by the caller, as after a
    // move. A layer whose elements or children changed in number meanwhile takes back what
    // still matches.
    virtual void restoreMovedState(const MovedState& state);
    // A snapshot of every control point: per element its points (a group: its children's).
    ns::Value controlPointRecursiveValue() const;
    virtual void restorePathContainersWithContolPoints(const ns::Value& snapshot);
    using PMPathContainer::saveCurrentPointAttributesWithFrame;
    void saveCurrentPointAttributesWithFrame(cg::Rect frame) override;
    void saveCurrentPointAttributesWithFrame(cg::Rect frame, bool saveAll) override;
    void restoreControlPointFromPointAttributesForFrame(cg::Rect frame) override;
    void saveControlPointFromPointAttributesForTopLeft(cg::Point tl, cg::Point tr, cg::Point bl, cg::Point br,
                                                       PMRectAttribute moveAttribute);
    virtual void restoreControlPointFromPointAttributesForTopLeft(cg::Point tl, cg::Point tr, cg::Point bl, cg::Point br,
                                                                  PMRectAttribute moveAttribute);
    void saveZFactorForFrame(cg::Rect frame);
    virtual void _alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(cg::Rect frame);
    void _alternativeRestoreControlPointFromPointAttributesForRoundRectForCurrentFrame();

    // ================= Name =================
    // The stored name, or the shape type's default (numbered by the canvas) made once.
    virtual QString name() const;
    // Renames with undo and a notification; a name that cannot be an identifier is refused,
    // and one another layer of the canvas holds gets the first free number ("oval2").
    void setName(const QString& name);
    // `name`, or its base with the first free number when a layer under `roots` (other than
    // `except`) holds it.
    static QString uniqueNameAmong(const QString& name, const GroupList& roots, const PMPathGroup* except);
    // Renames (without undo or notification) every layer whose stored name an earlier layer
    // of the trees already holds, in tree order: for documents read and layers pasted.
    static void makeNamesUnique(const GroupList& roots);
    // Stores a valid, different name without undo or notification.
    void setNameWithoutNotification(const QString& name);
    // The string without the characters a variable name cannot hold; nil (empty) unless it
    // then starts with a letter and is no reserved word.
    static std::optional<QString> checkIfVarnameValid(const QString& name);
    void setDisableNameChangedNotf(bool disable);
    static QString defaultNameForShapeType(std::int32_t type);
    QString storedName() const { return name_; }

    // ================= Layer tree (PMPathGroupTree.cpp) =================
    // The deepest nesting of layers a document holds (a root without children is depth 1).
    // Reader, writer and editor all keep to it: files nesting deeper are refused when read,
    // trees nesting deeper are not saved, and edits that would nest deeper are refused, so
    // whatever is saved opens again. The archives' own nesting limit leaves room above it for
    // what a layer holds.
    static constexpr int kMaxTreeDepth = 200;
    // Depth of the tree under `roots` (no roots: 0), without recursion.
    static int treeDepth(const GroupList& roots);
    // Depth of the subtree under this layer (the layer alone: 1).
    int subtreeDepth() const;
    // Depth of this layer in its tree (a root: 1).
    int depthInTree() const;
    // Whether `layers` can go under `parent` (null: among the roots) within kMaxTreeDepth,
    // with `levelsBetween` new levels (a group being made) between the parent and them.
    static bool canNestWithinDepthLimit(const PMPathGroup* parent, const GroupList& layers, int levelsBetween = 0);

    // What makeTree mended.
    struct TreeRepairs {
        std::uint64_t repeats = 0; // later appearances of a layer taken out
        int depth = 0;             // depth of the mended tree
    };
    // Makes the trees under `roots` one tree in which each layer appears once: walked depth
    // first from the first root, a layer met again (listed twice among the roots, both a root
    // and a child, a child of two parents, or its own ancestor) is taken out of that later
    // place. The first place keeps the layer with everything it holds, so nothing the user
    // made is lost. Parents are set to match. Costs the number of listed places; no recursion.
    static TreeRepairs makeTree(GroupList& roots);
    // The repair notes a tree check and the archive reader give (see ns::DecodeRepairs).
    static QString repeatedLayerRepair();
    static QString layerCycleRepair();

    const GroupList& children() const { return children_; }
    bool hasChildren() const { return !children_.empty(); }
    std::shared_ptr<PMPathGroup> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<PMPathGroup>& parent) { parent_ = parent; }
    GroupList recursiveChildren() const;
    GroupList descendants() const;
    bool isDescendantOfItem(const PMPathGroup* item) const;
    // Whether `item` is this layer or one of its ancestors.
    bool isSelfOrAncestor(const PMPathGroup* item) const;
    void insertObject(const std::shared_ptr<PMPathGroup>& child, std::size_t index);
    // Refused (nothing changes) when the layer is this one or one of its ancestors.
    virtual void moveObject(const std::shared_ptr<PMPathGroup>& child, std::size_t index);
    virtual void removeObjectFromChildrenAtIndex(std::size_t index);
    virtual void removeChild(const std::shared_ptr<PMPathGroup>& child);
    bool removeFromParent();
    virtual void removeAllChildren();
    virtual void addChild(const std::shared_ptr<PMPathGroup>& child);
    void addChildren(const GroupList& children);
    std::size_t itemIndexInParent() const;
    // Nil when any level does not resolve.
    std::optional<ns::IndexPath> indexPath() const;
    void _setupParentForChild(const std::shared_ptr<PMPathGroup>& child);
    void savePreviousParentItemAtOutline();
    std::shared_ptr<PMPathGroup> previousParentItemAtOutlineIndex(std::size_t* index) const;
    void setSuperPathFrameInGlobalFrame(cg::Rect r) { PMPathContainer::setPathFrameInGlobalFrame(r); }
    // Whether the tree operations post their notifications.
    bool treeNotificationsEnabled() const;

    // ================= Path, bounds and hit tests (PMPathGroupPath.cpp) =================
    cg::BezierPath bezierPath() const override;
    // Null when the layer has no path.
    const std::optional<cg::BezierPath>& bezierPathWithText(bool withText) const;
    std::optional<cg::BezierPath> bezierPathFromBezierElements(const ElementList& elements) const;
    cg::BezierPath instanceBezierPath() const;
    virtual cg::BezierPath presentationBezierPath() const { return bezierPath(); }
    virtual cg::BezierPath presentationBezierPathWithTransform() const;
    cg::Rect bezierPathBounds() const override;
    virtual cg::Rect bezierPathBoundsWithBorder() const { return bezierPathBounds(); }
    virtual cg::Rect bezierPathBoundsIncludeAdditionalBorder() const;
    virtual double extraBoundWidth() const { return borderWidth() / 2; }
    void startFixBezierPathBounds() { isFixBezierPathBounds_ = true; }
    void endFixBezierPathBounds() { isFixBezierPathBounds_ = false; }
    void savePreviousRoundedRectBound() { lastRoundedRectBound_ = bezierPathBoundsWithoutRotation(); }
    cg::Rect loadPreviousRoundedRectBound() const { return lastRoundedRectBound_; }
    virtual bool containsPoint(cg::Point p) const;
    // The frontmost layer under the point, children before their parent; null for none.
    static std::shared_ptr<PMPathGroup> layerAtPoint(const GroupList& layers, cg::Point p);
    bool childrenContainsPoint(cg::Point p) const;
    bool pathContainPoints(cg::Point p) const override;
    virtual bool isBezierPathIntersectRect(cg::Rect r) const;
    // 0 hidden, -1 locked or nothing, -99 (snap) on the layer but no point, else a part code.
    std::int64_t hitPart(cg::Point p, std::uint64_t modifiers = 0) const;
    std::int64_t hitSelectedPart(cg::Point p, bool forSnapDetection, std::uint64_t modifiers = 0) const;
    bool pointHitsPath(cg::Point p) const;
    std::optional<ns::IndexSet> indexesOfControlPointInRect(cg::Rect r, bool mainControlPointOnly) const;
    virtual bool canSelectChildrenIfDoubleClicked() const { return shapeType_ == PMShapeTypeGroup; }
    virtual bool canSelectChildrenIfDoubleClickedAtPoint(cg::Point) const { return canSelectChildrenIfDoubleClicked(); }
    // Context-menu entries of the layer (dictionaries "name", "selector"); none here.
    virtual std::optional<ns::Array> menuTitles() const { return std::nullopt; }
    virtual bool hasParentTransformAnimKeypath() const { return false; }
    virtual cg::Size totalScalePresentationTransform() const { return {1, 1}; }
    bool needUpdateBezierPathBound() const { return needUpdateBezierPathBound_; }

    // ================= Shape geometry (PMPathGroupGeometry.cpp) =================
    void setFrame(cg::Rect frame) override;
    void setWidth(double width) override;
    void setHeight(double height) override;
    double radius() const { return radius_; }
    void setRadius(double radius);
    double cornerRadius() const { return cornerRadius_; }
    virtual void setCornerRadius(double radius);
    std::int64_t polygonSideCount() const { return polygonSideCount_; }
    virtual void setPolygonSideCount(std::int64_t count);
    // The rotation centre in canvas coordinates.
    virtual cg::Point rotationPoint() const;
    cg::Point storedRotationPoint() const { return rotationPoint_; }
    void setRotationPoint(cg::Point relative) { rotationPoint_ = relative; }
    double rotation() const override { return rotation_; }
    void setRotation(double degrees) override;
    void _setRotation(double degrees) { rotation_ = degrees; }
    void setRotationAtPoint(double degrees, cg::Point p);
    bool reversePath() const { return reversePath_; }
    void setReversePath(bool reverse);
    double startCircleAngle() const { return startCircleAngle_; }
    double endCircleAngle() const { return endCircleAngle_; }
    bool closedCircle() const { return closedCircle_; }
    void setStartCircleAngle(double degrees);
    void setEndCircleAngle(double degrees);
    void setClosedCircle(bool closed);
    virtual void updateCirclePathChanged();
    cg::Rect lastCircleFrame() const { return lastCircleFrame_; }
    void setInverseX(bool x, bool y);
    std::shared_ptr<PMPathGroup> mirrorHorizontalOffsetBy(cg::Point offset) const;
    std::shared_ptr<PMPathGroup> mirrorVerticalOffsetBy(cg::Point offset) const;

    // ================= Part-code moves and path undo (PMPathGroupMoves.cpp) =================
    virtual bool movePathPartcode(PMPartcode partcode, cg::Point to, std::uint64_t modifiers);
    static bool constrainWithEvent(std::uint64_t modifiers) { return (modifiers & kPMShiftKeyMask) != 0; }
    virtual bool addPositionToSelectedPartCodes(cg::Point d, std::uint64_t modifiers);
    static bool firstAndLastControlPointsIsClosedForPartcode(PMPartcode partcode, const cg::BezierPath& path);
    static bool firstAndLastControlPointsIsClosedForPartcodes(const ns::IndexSet& partcodes,
                                                              const cg::BezierPath& path);
    void saveTempPath();
    void registerBezierPathUndoUsingTempPath();
    void changeBezierPathForUndoeTo(const std::optional<cg::BezierPath>& path, double time);
    virtual void changeBezierPathTo(const std::optional<cg::BezierPath>& path);
    void changeBezierElementsTo(ElementList elements);
    void saveBezierPathToElements(const cg::BezierPath& path, bool samePoints);
    bool canChangeControlPoint() const { return canChangeControlPoint_; }
    void _setCanChangeControlPoint(bool v) { canChangeControlPoint_ = v; }
    virtual void startAndSetIfCanChangePathControlPoint() { canChangeControlPoint_ = true; }
    void endCanChangePathControlPoint();
    virtual bool shapeCanModifyPath() const;
    void setNeedsDisplay();
    const ns::IndexSet& selectedPartCodes() const { return selectedPartCodes_; }
    void setSelectedPartCodes(const ns::IndexSet& codes) { selectedPartCodes_ = codes; }
    const std::optional<cg::BezierPath>& tempPath() const { return tempPath_; }
    // The cached path, for the part-code moves that change it in place.
    std::optional<cg::BezierPath>& mutableCachedBezierPath() { return bezierPath_; }

    // ================= Text, font and image content (PMPathGroupText.cpp) =================
    const QString& text() const { return text_; }
    virtual void setText(const QString& text);
    PMTextAlignment textAlignment() const { return textAlignment_; }
    virtual void setTextAlignment(PMTextAlignment alignment);
    bool wrapped() const { return wrapped_; }
    virtual void setWrapped(bool v);
    PMTextTruncationMode textTruncationMode() const { return textTruncationMode_; }
    virtual void setTextTruncationMode(PMTextTruncationMode mode);
    std::int32_t shadowFillType() const { return shadowFillType_; }
    void setShadowFillType(std::int32_t type);
    double textHorizontalInset() const { return textHorizontalInset_; }
    void setTextHorizontalInset(double v);
    double textVerticalInset() const { return textVerticalInset_; }
    void setTextVerticalInset(double v);
    bool textInsetCenterMode() const { return textInsetCenterMode_; }
    void setTextInsetCenterMode(bool v);
    bool advancedTextAttributesEnabled() const { return advancedTextAttributesEnabled_; }
    void setAdvancedTextAttributesEnabled(bool v);
    bool useNormalText() const { return useNormalText_; }
    virtual void setUseNormalText(bool v) { useNormalText_ = v; }
    const QString& fontName() const { return fontName_; }
    void setFontName(const QString& name);
    std::int64_t fontSize() const { return fontSize_; }
    virtual void setFontSize(std::int64_t size);
    const QString& fontFamilyName() const { return fontFamilyName_; }
    const QString& fontTypeName() const { return fontTypeName_; }
    virtual void setFontFamilyName(const QString& family, const QString& type);
    void setFontFamilyName(const QString& family) { setFontFamilyName(family, fontTypeName_); }
    // The font of a family member at a size; the system font of that weight for the
    // "San Francisco" family.
    static cg::Font fontForFamilyName(const QString& family, const QString& type, double size);
    // Sets the vertical inset that centres the laid-out text in the path bounds (or `frame`);
    // a text as tall as the frame or taller leaves it.
    void centerTextFont();
    void centerTextFontForFrame(cg::Rect frame, bool tellDelegate);
    // The text attributes, built on first read: font, foreground colour and paragraph style
    // (kept as its alignment), then whatever the text setters add.
    ns::Dictionary& textAttributes() const;
    // The same as the text system's attributes, for laying the text out and drawing it.
    cg::TextAttributes textAttributesForLayout() const;
    // The text with those attributes.
    cg::AttributedString attributedText() const;
    // Takes over the font, colour, paragraph style and kerning (1 or more) of a font panel's
    // or text view's attributes, in one undo group.
    void setNewTextAttributes(const cg::TextAttributes& attributes);
    // An image of the text's size holding a vertical cyan-to-yellow gradient; null for an
    // empty text.
    std::shared_ptr<cg::Image> gradientImageOfCurrentText() const;
    // Kept for the archive and key-value coding; the model does not read it.
    const std::optional<cg::ParagraphStyle>& textParaghraphStyle() const { return textParaghraphStyle_; }
    void setTextParaghraphStyle(const cg::ParagraphStyle& style) { textParaghraphStyle_ = style; }
    virtual void updateTextAttributeValue(const std::optional<ns::Value>& value, const QString& key);
    cg::Color textStrokeColor() const;
    void setTextStrokeColor(const std::optional<cg::Color>& color);
    double textStrokeOpacity() const;
    void setTextStrokeOpacity(double v);
    double textStrokeWidth() const { return textStrokeWidth_; }
    void setTextStrokeWidth(double v);
    cg::Color textUnderlineColor() const;
    void setTextUnderlineColor(const std::optional<cg::Color>& color);
    double textUnderlineOpacity() const;
    void setTextUnderlineOpacity(double v);
    std::int32_t textUnderlineStyle() const { return textUnderlineStyle_; }
    void setTextUnderlineStyle(std::int32_t v);
    std::int32_t textUnderlinePattern() const { return textUnderlinePattern_; }
    void setTextUnderlinePattern(std::int32_t v);
    std::uint64_t textUnderlineStyleFull() const { return textUnderlineStyleFull_; }
    void setTextUnderlineStyleFull(std::uint64_t v);
    void updateUnderlineStyleFull();
    double textKerning() const { return textKerning_; }
    void setTextKerning(double v);
    std::int64_t textLigature() const { return textLigature_; }
    void setTextLigature(std::int64_t v);
    std::int32_t textDirection() const { return textDirection_; }
    void setTextDirection(std::int32_t v);

    const std::shared_ptr<cg::Image>& contentsImage() const { return contentsImage_; }
    // Equality is identity; hasContentImage follows.
    virtual void setContentsImage(const std::shared_ptr<cg::Image>& image);
    bool hasContentImage() const { return hasContentImage_; }
    void setHasContentImage(bool v) { hasContentImage_ = v; }
    const QString& contentsImageName() const { return contentsImageName_; }
    void setContentsImageName(const QString& name);
    double contentsRectX() const { return contentsRect_.origin.x; }
    double contentsRectY() const { return contentsRect_.origin.y; }
    double contentsRectWidth() const { return contentsRect_.size.width; }
    double contentsRectHeight() const { return contentsRect_.size.height; }
    void setContentsRectX(double v);
    void setContentsRectY(double v);
    void setContentsRectWidth(double v);
    void setContentsRectHeight(double v);
    cg::Rect contentsCenter() const { return contentsRect_; }
    PMContentsGravity contentsGravity() const { return contentsGravity_; }
    virtual void setContentsGravity(PMContentsGravity gravity);
    bool contentImageAsPrototype() const { return contentImageAsPrototype_; }
    void setContentImageAsPrototype(bool v);
    const QString& maskName() const { return maskName_; }
    virtual void setMaskName(const QString& name);
    const QString& maskUniqueIdentifier() const { return maskUniqueIdentifier_; }
    void setMaskUniqueIdentifier(const QString& id) { maskUniqueIdentifier_ = id; }
    bool resizeMaskPathToFrame() const { return resizeMaskPathToFrame_; }
    virtual void setResizeMaskPathToFrame(bool v);
    bool invertMask() const { return invertMask_; }
    void setInvertMask(bool v) { invertMask_ = v; }
    std::int32_t pathMaskPosition() const { return pathMaskPosition_; }
    virtual void setPathMaskPosition(std::int32_t v);

    // ================= Archive and property forms (PMPathGroupArchive.cpp) =================
    // The archive with the binding extension's keys after the class's own.
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    // The class's own keys alone.
    void bindEncodeWithCoder(ns::KeyedArchiver& coder) const;
    bool bindInitWithCoder(ns::KeyedUnarchiver& coder);
    ns::Dictionary properties() const override;
    void initWithProperties(const ns::Dictionary& properties) override;

    // ================= Drawing and icons (PMPathGroupDrawing.cpp) =================
    // The 7 × 7 square centred on a point (a container's knob square is 6 × 6).
    static cg::Rect controlPointRectForPoint(cg::Point p) { return {{p.x - 3.5, p.y - 3.5}, {7, 7}}; }
    // A dot on every element's main point, 7 screen points wide, and the context's current
    // path (the caller's outline of the layer) stroked as a hairline.
    void drawPathControlPointInContext(cg::GraphicsContext& context) const;
    // Vertex editing over the canvas: `path` (the layer's path in canvas coordinates) in grey,
    // its on-path knobs, the handles of the selected point with their bars (none on a locked
    // layer), and a mark on every selected point, into the current context and the knob set.
    void drawControlPointsOfPath(const cg::BezierPath& path, PMKnobsInterface& knobs) const;
    static cg::Color selectionMarkColor();
    // A 24 × 24 icon drawn from a copy of the path; the layer is never touched. Null when
    // the path is empty or degenerate.
    virtual std::shared_ptr<cg::Image> generateIconImage();
    const std::shared_ptr<cg::Image>& icon() const { return icon_; }
    // Observable as "icon": the layer list shows each new one.
    void setIcon(const std::shared_ptr<cg::Image>& icon);
    const std::shared_ptr<cg::Image>& generatedIconImage() const { return generatedIconImage_; }
    bool dontNeedRegenerateIconImage() const { return dontNeedRegenerateIconImage_; }
    bool cannotRestoreFrameForIcon() const { return cannotRestoreFrameForIcon_; }
    void setCannotRestoreFrameForIcon(bool v) { cannotRestoreFrameForIcon_ = v; }
    std::int32_t currentUpdateType() const { return currentUpdateType_; }
    void setCurrentUpdateType(std::int32_t v) { currentUpdateType_ = v; }

    // ================= Plain fields =================
    bool layerTypeIsCALayer() const { return layerTypeIsCALayer_; }
    void setLayerTypeIsCALayer(bool v) { layerTypeIsCALayer_ = v; }
    bool nonSelectable() const { return nonSelectable_; }
    void setNonSelectable(bool v) { nonSelectable_ = v; }
    double strokeStart() const { return strokeStart_; }
    virtual void setStrokeStart(double v) { pmStore(*this, strokeStart_, v, QStringLiteral("strokeStart")); }
    double strokeEnd() const { return strokeEnd_; }
    virtual void setStrokeEnd(double v) { pmStore(*this, strokeEnd_, v, QStringLiteral("strokeEnd")); }
    const QString& extraSignString() const { return extraSignString_; }
    void setExtraSignString(const QString& s) { extraSignString_ = s; }
    bool needUpdateCircleFrame() const { return needUpdateCircleFrame_; }
    void setNeedUpdateCircleFrame(bool v) { needUpdateCircleFrame_ = v; }
    bool needUpdateControlPoints() const { return needUpdateControlPoints_; }
    bool needUpdateControlPointsAttributes() const { return needUpdateControlPointsAttributes_; }
    bool needUpdateSnappingPoints() const { return needUpdateSnappingPoints_; }
    // ---- Bindings of named values (PMBindOwnerCoding.h) ----
    // Bound key path → bound value; in a copy, → the bound value's identifier.
    const ns::Dictionary& bindingObjects() const { return bindingObjects_; }
    void setBindingObjects(const ns::Dictionary& map) { setProperty(bindingObjects_, map, QStringLiteral("bindingObjects")); }
    // The bound value at `keypath`; nil when none.
    ns::Value bindPropertyForKeypath(const QString& keypath) const;
    // Marks an instance made by copy (the mark stays with this instance only).
    bool isBindCopying() const { return bindCopying_; }
    // Binds a layer decoded from a copy's archive once it is whole (the scene layer's decoding
    // calls it after its own keys; a plain layer is never bound).
    void resolveDecodedBindings();
    // New identifiers for this layer and its sublayers (scene layers; nothing here).
    virtual void _recursiveResetUniqueIdentifier() {}
    cg::Point presentationVertexesCorrection() const { return presentationVertexesCorrection_; }
    void setPresentationVertexesCorrection(cg::Point p) { presentationVertexesCorrection_ = p; }

    // ================= Legacy path containers (PMPathGroupLegacy.cpp) =================
    // Layers made of two-point lines and four-point curves joined end to end: the line tool
    // builds them and older documents store them. A layer holds either bezier elements or
    // legacy containers; its control points and point attributes are then the containers'.
    using ContainerList = std::vector<std::shared_ptr<PMPathContainer>>;
    const ContainerList& legacyPathContainers() const { return legacyContainers_; }
    // Takes the containers over (no elements remain) and joins each to the one before it.
    void setLegacyPathContainers(ContainerList containers);
    // A new container of the type from the last container's last point to `point`, joined to
    // the last one.
    std::shared_ptr<PMPathContainer> addPathContainerUsingLastControlPoint(cg::Point point, PMPathType type);
    // Takes the last container away and unjoins it; the first one always stays. Answers
    // whether one was removed.
    bool removeLastPathContainer();
    // The containers drawn as one stroke: a segment that starts where the one before ended
    // continues it, any other starts a subpath of its own, and a loop joined back to its
    // first segment is closed.
    cg::BezierPath legacyContainersPath() const;
    // The same with all its points given; another number of points keeps the initial ones.
    std::shared_ptr<PMPathContainer> addPathContainerUsingControlPoints(const std::vector<cg::Point>& points,
                                                                        PMPathType type);
    void _performCommonInitAndAddPathContainer(const std::shared_ptr<PMPathContainer>& container);
    // First handle, second handle and end of the quarter ellipse from `p` around a corner
    // (9, 12, 33 or 36); any other code answers `p` three times.
    static std::vector<cg::Point> pointsFromPoint(cg::Point p, double xRadius, double yRadius, PMRectAttribute corner);
    static std::vector<cg::Point> pointsFromPoint(cg::Point p, double cornerRadius, PMRectAttribute corner) {
        return pointsFromPoint(p, cornerRadius, cornerRadius, corner);
    }
    // The frame's point for each code, moved by the offset of the same index when given.
    static std::vector<cg::Point> _pointsWithRectAttributes(const std::vector<PMRectAttribute>& codes, cg::Rect frame,
                                                            const std::vector<cg::Point>* offsets);
    // Gives each container the reference frame and the next points of `points` (padded with
    // (0, 0)), then joins them into a closed loop.
    static void _handleSetupCommonInitForPaths(const ContainerList& containers, const std::vector<cg::Point>* points,
                                               cg::Rect referenceFrame);
    static ContainerList rectPathContainersWithFrame(cg::Rect frame, cg::Rect referenceFrame);
    static ContainerList circlePathContainersWithFrame(cg::Rect frame, cg::Rect referenceFrame);
    static ContainerList roundedrectPathContainersWithFrame(cg::Rect frame, double cornerRadius, cg::Rect referenceFrame);
    // A walk over joined containers: first towards the start container's first point, then
    // from it the other way; nil when the walk ends or comes back to its start.
    void startEnumeratePathContainersFromPathContainer(const std::shared_ptr<PMPathContainer>& container);
    std::shared_ptr<PMPathContainer> nextPathContainer();
    void endEnumeratePathContainers();
    bool isEnumeratingPathContainers() const { return isEnumeratingPathContainers_; }
    void setIsEnumeratingPathContainers(bool v) { isEnumeratingPathContainers_ = v; }
    bool isEnumeratingFromFirstPoint() const { return isEnumeratingFromFirstPoint_; }
    // Joins the first point of every container to the last point of the one before it.
    void reconnectAllConnectors();

protected:
    // The scene layer keeps its kind's stock icon as the cached one.
    void setGeneratedIconImage(const std::shared_ptr<cg::Image>& icon) { generatedIconImage_ = icon; }
    // The contract of a plain model setter: nothing for an equal value; otherwise the inverse
    // with the old value on the undo manager, the value stored and announced, and a report
    // (none for a negative code). Answers whether the value changed.
    template <class V, class Arg>
    bool setWithUndo(V& field, const V& value, void (PMPathGroup::*setter)(Arg), const QString& key, int report) {
        PMChangeAnnouncement announce(*this, key);
        if (field == value)
            return false;
        registerUndoSetter<PMPathGroup>(setter, field);
        field = value;
        if (report >= 0)
            tellDelegatePathAttributesDidUpdateWithType(report);
        return true;
    }
    // Stores without undo, rebuild or report (factories and decoding).
    void storeCornerRadius(double v) { cornerRadius_ = v; }
    void storeRadius(double v) { radius_ = v; }
    void storePolygonSideCount(std::int64_t v) { polygonSideCount_ = v; }
    // The group as a shared pointer; null while not owned by one.
    std::shared_ptr<PMPathGroup> selfGroup() const;
    // The "sender" of the layer-tree notifications: the canvas's unique identifier (nil
    // without a canvas), which observers compare with their own canvas's.
    // Posts a tree notification when the canvas allows it.
    void postTreeNotification(const QString& name, const ns::Value& object, ns::Dictionary userInfo) const;
    ns::Value senderValue() const;

private:
    friend class PMPathGroupArchiveAccess;
    void buildFromBezierPath(const cg::BezierPath& path, cg::Rect referenceFrame);
    void buildLine(cg::Point point, cg::Rect referenceFrame);
    void setUpAsText(const QString& text);
    void takeOverElementsOf(const std::shared_ptr<PMPathGroup>& temporary);
    void rebuildControlPoints() const;
    // The elements without the move that closing a path at its end leaves behind.
    std::size_t elementCountWithoutTrailingMove() const;
    void insertElementsAtPositions(const ElementList& elements, const std::vector<std::size_t>& positions);
    std::vector<std::size_t> positionsOfMainPoints(const ns::IndexSet& indexes) const;
    void scheduleChangeKeys();
    void moveSinglePartcode(cg::BezierPath& path, PMPartcode partcode, cg::Point target, std::uint64_t modifiers);
    void applyFontToAttributes();
    void copyFieldsFrom(const PMPathGroup& other);

    // Legacy path containers of older documents and the line tool.
    ContainerList legacyContainers_;

    ElementList pathContainers_;
    GroupList children_;
    std::weak_ptr<PMPathGroup> parent_;
    std::weak_ptr<PMPathGroup> lastParent_;
    std::size_t lastIndexInParent_ = 0;

    mutable std::optional<cg::BezierPath> bezierPath_;
    mutable cg::Rect bezierPathBounds_;
    mutable std::vector<cg::Point> controlPoints_;
    mutable std::vector<std::shared_ptr<PMPointAttribute>> controlPointAttributes_;
    mutable std::vector<cg::Point> snappingPoints_;
    mutable std::optional<std::vector<ns::Dictionary>> snappingPointDictionaries_;
    mutable bool needUpdateControlPoints_ = false;
    mutable bool needUpdateControlPointsAttributes_ = false;
    mutable bool needUpdateSnappingPoints_ = false;
    mutable bool needUpdateBezierPathBound_ = false;
    bool needUpdateCircleFrame_ = false;
    bool isBatchModifyControlPoints_ = false;
    bool isFixBezierPathBounds_ = false;
    bool isEnumeratingPathContainers_ = false;
    bool isEnumeratingFromFirstPoint_ = false;
    std::shared_ptr<PMPathContainer> initialEnumeratedPathContainer_;
    std::shared_ptr<PMPathContainer> previousEnumeratedPathContainer_;
    std::shared_ptr<PMPathContainer> currentEnumeratedPathContainer_;
    cg::Rect lastCircleFrame_;
    cg::Rect lastRoundedRectBound_;
    std::optional<cg::BezierPath> tempPath_;
    ns::IndexSet selectedPartCodes_;
    bool canChangeControlPoint_ = false;

    // Throttled key announcements.
    double lastUpdateKeysTime_ = -1;
    bool updateKeysPending_ = false;
    QStringList pendingKeys_;

    std::int32_t shapeType_ = 0;
    PMFillRule fillRule_ = 0;
    bool clipToBounds_ = false;
    bool copyFirstSublayerAttr_ = false;
    bool hideEffectLayerBeforeAnim_ = false;
    bool reversePath_ = false;
    bool closedCircle_ = false;
    bool layerTypeIsCALayer_ = false;
    bool nonSelectable_ = false;
    bool objectReadyToBeModified_ = false;
    std::optional<cg::Color> fillColor_;
    double rotation_ = 0;
    cg::Point rotationPoint_;
    double cornerRadius_ = 0;
    double radius_ = 0;
    std::int64_t polygonSideCount_ = 0;
    double startCircleAngle_ = 0;
    double endCircleAngle_ = 0;
    QString name_;
    QString extraSignString_;
    double strokeStart_ = 0;
    double strokeEnd_ = 0;
    double xAnchorPoint_ = 0;
    double yAnchorPoint_ = 0;
    double yAnchorPointInvertIfIOS_ = 0;
    cg::Point presentationVertexesCorrection_;
    ns::Dictionary bindingObjects_;
    bool bindCopying_ = false;
    std::optional<ns::Dictionary> decodedBindIdentifiers_;

    // Text.
    QString text_;
    std::optional<ns::Date> lastUndoSetText_;
    PMTextAlignment textAlignment_ = 0;
    bool wrapped_ = false;
    PMTextTruncationMode textTruncationMode_ = 0;
    std::int32_t shadowFillType_ = 0;
    double textHorizontalInset_ = 0;
    double textVerticalInset_ = 0;
    bool textInsetCenterMode_ = false;
    bool advancedTextAttributesEnabled_ = false;
    bool useNormalText_ = false;
    QString fontName_;
    std::int64_t fontSize_ = 0;
    QString fontFamilyName_;
    QString fontTypeName_;
    mutable std::optional<ns::Dictionary> textAttributes_;
    std::optional<cg::ParagraphStyle> textParaghraphStyle_;
    std::optional<cg::Color> textStrokeColor_;
    double textStrokeOpacity_ = 0;
    double textStrokeWidth_ = 0;
    std::optional<cg::Color> textUnderlineColor_;
    double textUnderlineOpacity_ = 0;
    std::int32_t textUnderlineStyle_ = 0;
    std::int32_t textUnderlinePattern_ = 0;
    std::uint64_t textUnderlineStyleFull_ = 0;
    double textKerning_ = 0;
    std::int64_t textLigature_ = 0;
    std::int32_t textDirection_ = 0;

    // Contents and mask.
    std::shared_ptr<cg::Image> contentsImage_;
    bool hasContentImage_ = false;
    QString contentsImageName_;
    cg::Rect contentsRect_;
    PMContentsGravity contentsGravity_ = 0;
    bool contentImageAsPrototype_ = false;
    QString maskName_;
    QString maskUniqueIdentifier_;
    bool resizeMaskPathToFrame_ = false;
    bool invertMask_ = false;
    std::int32_t pathMaskPosition_ = 0;

    // Icons.
    std::shared_ptr<cg::Image> icon_;
    std::shared_ptr<cg::Image> generatedIconImage_;
    bool dontNeedRegenerateIconImage_ = false;
    bool cannotRestoreFrameForIcon_ = false;
    std::int32_t currentUpdateType_ = 0;
};
