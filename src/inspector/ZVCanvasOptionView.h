#pragma once
// ZVCanvasOptionView: the document window's panel for the canvas size and colour.
//
// The user picks a device preset (the bundle resource "CanvasSizes"), the remembered default
// size ("Default") or a free size ("Custom"), turns a preset with the orientation control
// (segment 0 as listed, segment 1 with width and height swapped), types a width and height,
// makes the shown size the default of new documents (user default "defaultSize", a "{w, h}"
// size string) and picks the canvas colour. `canvasSize` is observable and also handed to the
// size handler, through which the document applies it to the canvas; the canvas follows
// "canvasColor" by a binding.
//
// The size description (`currentSizeDict`, kept in the document's options) is {"name", "width",
// "height", "orientation"}; for a preset it is the preset's own entry with "orientation" added.
// Restoring it selects the name, applies the orientation and only then computes a preset's
// size, so a landscape preset comes back landscape; when nothing is selected the description
// is of what the fields show.
//
// Presets: rows of "CanvasSizes" that are not dictionaries with a non-empty "name" and two
// positive, finite numbers "width" and "height" are skipped. Typed sizes are compared with the
// presets in single precision, as the presets are read.
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QButtonGroup;

class ZVCanvasOptionView : public ns::Object {
    NS_DECLARE_CLASS(ZVCanvasOptionView)
public:
    static inline const QString kDefaultSizeKey = QStringLiteral("defaultSize");
    static inline const QString kCanvasSizesResource = QStringLiteral("CanvasSizes");
    static inline const QString kDefaultTitle = QStringLiteral("Default");
    static inline const QString kCustomTitle = QStringLiteral("Custom");

    // The presets of the bundle, or `presets` (tests) read by the same rules.
    explicit ZVCanvasOptionView(std::optional<ns::Array> presets = std::nullopt);
    ~ZVCanvasOptionView() override;

    // The panel's widget (owned here until a window takes it).
    QWidget* view() const { return view_; }

    // ---- Presets and names ----
    const ns::Array& deviceSizes() const { return deviceSizes_; }
    // The rows of a "CanvasSizes" list that can be used (see the class comment).
    static ns::Array usablePresets(const ns::Value& list);
    const QStringList& nameList() const { return nameList_; }
    // A non-empty list is stored with "Default" and "Custom" appended (and fills the pop-up).
    void setNameList(const QStringList& names);

    // ---- Outlets ----
    QComboBox* namePopup() const { return namePopup_; }
    PMStepTextField* widthTextField() const { return widthTextField_; }
    PMStepTextField* heightTextField() const { return heightTextField_; }
    QCheckBox* defaultCheckbox() const { return defaultCheckbox_; }
    ZTGradientColorWell* colorWell() const { return colorWell_; }
    QWidget* typeSegmented() const { return typeSegmentedView_; }
    int selectedSegment() const;
    void setSelectedSegment(int segment);

    // ---- Colour ----
    cg::Color canvasColor() const { return canvasColor_; }
    void setCanvasColor(const cg::Color& color);
    void colorClicked(const cg::Color& picked);

    // ---- Sizes ----
    cg::Size defaultSize();
    void setDefaultSize(cg::Size size);
    cg::Size canvasSize() const { return canvasSize_; }
    void setCanvasSize(cg::Size size);
    // Called with every new canvas size (the document applies it).
    void setCanvasSizeHandler(std::function<void(cg::Size)> handler) { sizeHandler_ = std::move(handler); }

    // ---- Actions of the controls ----
    void popupClicked();
    void typeSegmentClicked();
    // The typed size selects the preset of exactly that size, or "Custom".
    void sizeEdited();
    void defaultCheckboxClicked();
    void checkAndHandleDefaultCheckbox();
    void updateSize();
    bool setName(const QString& name);
    void setCurrentSizeDict(const std::optional<ns::Dictionary>& description);
    // The canvas's own size, changed by something other than this view (an SVG import, a
    // pasted canvas, an undo): the preset of exactly that size (turned, when it matches turned),
    // "Default" while that is shown and still fits, else "Custom". The size is announced as
    // "canvasSize" but not handed to the size handler: the canvas has it already.
    void showCanvasSize(cg::Size size);
    ns::Dictionary currentSizeDict() const;

private:
    void buildView();
    // The preset named `title` (first match), null when none.
    const ns::Dictionary* presetNamed(const QString& title) const;
    cg::Size typedSize() const;
    void showSize(cg::Size size);

    ns::Array deviceSizes_;
    QStringList nameList_;
    cg::Color canvasColor_ = cg::Color::whiteColor();
    cg::Size defaultSize_{0, 0};
    cg::Size canvasSize_{0, 0};
    std::function<void(cg::Size)> sizeHandler_;

    QPointer<QWidget> view_;
    QPointer<QComboBox> namePopup_;
    QPointer<PMStepTextField> widthTextField_;
    QPointer<PMStepTextField> heightTextField_;
    QPointer<QCheckBox> defaultCheckbox_;
    QPointer<ZTGradientColorWell> colorWell_;
    QPointer<QWidget> typeSegmentedView_;
    QButtonGroup* typeSegmented_ = nullptr; // a child of the view
};
