#pragma once
// What the path model reads of its canvas beyond PMPathViewInterface: the calls that need
// path-model types. The canvas implements both; a layer reaches this one by casting its
// pathView.
#include "foundation/PMGlobalHelper.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PMBezierElement;
class PMPathGroup;
class PMSelectBezierElementArray;

// The selection-handle drawing component the canvas hands to its layers.
class PMKnobsInterface {
public:
    // Knob types: 1 an off-path point (a curve handle), 2 an on-path point; the flag below
    // marks a point of a locked layer.
    static constexpr std::int32_t kKnobOffPath = 1;
    static constexpr std::int32_t kKnobOnPath = 2;
    static constexpr std::int32_t kKnobLockedFlag = 0x10000;

    virtual ~PMKnobsInterface() = default;
    virtual cg::Size controlKnobSize() const = 0;
    // `userInfo` holds "scale": the backing scale times the canvas zoom.
    virtual void drawKnobAtPoint(cg::Point p, std::int32_t type, const ns::Dictionary& userInfo) = 0;
    virtual void drawControlBarFromPoint(cg::Point from, cg::Point to) = 0;
    // The knobs of one path are all asked for: a set that gathers them draws them now.
    virtual void endDrawing() {}
};

class PMPathViewModelInterface {
public:
    virtual ~PMPathViewModelInterface() = default;
    // The root list of top-level layers, in order.
    virtual std::vector<std::shared_ptr<PMPathGroup>>& pathContainers() = 0;
    // The canvas's selected element (kept weak by the canvas); null clears it.
    virtual void setSelectedBezierElement(const std::shared_ptr<PMBezierElement>& element) = 0;
    virtual std::shared_ptr<PMSelectBezierElementArray> selectBezierElementArray() = 0;
    // Null when the canvas draws no knobs.
    virtual std::shared_ptr<PMKnobsInterface> knobs() = 0;

    // The canvas's view frame: the reference frame of new shapes.
    virtual cg::Rect frame() const { return {}; }
    // NO while the canvas performs a batch of tree changes and posts one summary itself.
    virtual bool pathGroupNotificationEnabled() const { return true; }
    // YES while the canvas suppresses rename notifications.
    virtual bool disableNameChangeNotf() const { return false; }
    virtual void setDisableNameChangeNotf(bool) {}
    // The canvas's numbered form of a default name ("oval", then "oval2" …).
    virtual QString sharedNumberedVarName(const QString& name) { return name; }
    // YES while the canvas gives layers their numbered names: the names it hands out are free
    // by its own count, so a rename need not look through the whole tree for a holder.
    virtual bool isNumberingNames() const { return false; }
    // The handle behaviours chosen in the vertex inspector.
    virtual std::int32_t vertexHandleMoveBehaviour() const { return 0; }
    virtual std::int32_t vertexHandleaAngleBehaviour() const { return 0; }
    virtual void setNeedsDisplay(bool) {}
    // Refreshes the generated code now.
    virtual void updateCodeText() {}
};
