#pragma once
// ZVKeySelectorViewController: the keyframe inspector, the panel below the right-hand column
// that shows and edits the keyframe attribute selected on the timeline at its selected
// keytime. It reads everything through its canvas: the canvas's selectedKeyframeAttribute is
// an ordinary attribute, a layer's summary attribute, the "All" row's or the timeline's
// multi-selection attribute.
//
// The rows follow the attribute's kind and value type (rowsForAttribute): a title, a header
// row for the kind of timeline, the attribute's own options, the selected keytime with its
// previous / next buttons and "Copy Value...", the per-keytime timing, and one value row for
// the value type (a point, colour, gradient, shadow, number, boolean, path, transform, dash
// pattern or rectangle). The controls of a row are bound to key paths of this controller
// beginning "pathView.selectedKeyframeAttribute.", so they read and write the attribute
// through key-value coding; its setters decide about undo and announcements. The wells, the
// timing editor in its popover, the layer pop-ups and the copy menu report here and this
// controller calls the attribute's setters.
//
// The inspector observes its own key paths through the canvas (see startObserving): a change
// of the selected attribute, or of what decides its rows, rebuilds them; gradient changes
// refresh the gradient wells in place.
#include "inspector/PMAbstractSelectorViewController.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/ZVColorBindedWell.h"
#include "inspector/ZVTimingFunctionView.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ui/Popover.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class ZVBindProperty;
class ZVKeyFrameAttribute;
class ZVTimingFunctionPopoverController;

class ZVKeySelectorViewController : public PMAbstractSelectorViewController {
    NS_DECLARE_CLASS(ZVKeySelectorViewController)
public:
    static constexpr int kColorWellTag = 10;
    static constexpr int kGradientWellTag = 11;

    ZVKeySelectorViewController();
    ~ZVKeySelectorViewController() override;
    // As the interface file makes it: the initial rows, observing itself.
    static std::shared_ptr<ZVKeySelectorViewController> make();

    static QStringList initialRows();
    QStringList allHeaderIdentifiers() const override;
    // The rows an attribute shows ("selectionName" alone for none).
    static QStringList rowsForAttribute(const ZVKeyFrameAttribute* attribute);
    // Observable as "pathView", so that key paths through the canvas follow it.
    void setPathView(const std::shared_ptr<PMPathView>& view) override;
    std::shared_ptr<ZVKeyFrameAttribute> selectedKeyframeAttribute() const;

    // ---- Rows ----
    void observed(const QString& keyPath);
    void rebuildRows();
    QWidget* tableViewViewForRow(int row) override;
    // The row view of an identifier when the table made it.
    PMSelectorTableCellView* cellForIdentifier(const QString& identifier) const;
    ZTGradientColorWell* currentGradientColorWell() const { return currentGradientColorWell_; }
    ZVColorBindedWell* currentColorWell() const { return currentColorWell_; }
    PMSelectorTableCellView* gradientCell() const { return gradientCell_; }
    void refreshFromGradientWell();
    void refreshToGradientWell();
    void refreshCurrentGradientWell();
    void showSelectedGradientStopColor();

    // ---- Actions ----
    void fromColorWellClicked(ZTColorSource& sender);
    void shadowColorWellClicked(ZTColorSource& sender);
    void fromGradientWellClicked(ZTColorSource& sender);
    void toGradientWellClicked(ZTColorSource& sender);
    void nextKeytimeClicked();
    void prevKeytimeClicked();
    // A layer picked by name in a layer pop-up.
    void pathPopupClicked(const QString& layerName);
    // `single`: the per-keytime button ("keyframeTiming"), else the attribute's own timing.
    void editTimingClicked(QWidget* sender, bool single);
    void timingFunctionDidOk();
    void timingFunctionPopupClicked() {}
    bool timingPopupIsForSingleKeyframe() const { return timingPopupIsForSingleKeyframe_; }
    ZVTimingFunctionView* timingFunctionView() const { return timingFunctionView_; }
    ui::Popover* timingFunctionPopover() const { return timingFunctionPopover_; }
    // The popover's content: the curve editor, its values and the confirm button.
    ZVTimingFunctionPopoverController* timingFunctionPopoverCtrl() const { return timingFunctionPopoverCtrl_.get(); }
    // Made with the popover; confirming a timing edit closes it.
    QWidget* timingFunctionWindow() const { return timingFunctionWindow_; }
    bool isTimingPopoverShown() const;
    // "Copy Value...": the menu for the selected keytime, shown at (0, 30) of the sender.
    QMenu* copyKeyframeMenu();
    void copyKeyframeClicked(QWidget* sender);
    void copyKeyframe(const QString& itemTitle);
    // Menus are shown through this (tests replace it).
    using MenuPresenter = std::function<void(QMenu* menu, QWidget* sender, QPoint at)>;
    void setMenuPresenter(MenuPresenter presenter) { menuPresenter_ = std::move(presenter); }

    // ---- The colour well's named colours ----
    void colorWellHandleToBindProperty(ZVColorBindedWell& well, const std::shared_ptr<ZVBindProperty>& property);
    std::shared_ptr<ZVBindProperty> colorWellHandleNameChanged(ZVColorBindedWell& well, const QString& name);
    void colorWellHandleRemoveBindProperty(ZVColorBindedWell& well);

protected:
    PMSelectorTableCellView* makeCellFromPrototype(const QString& prototype) override;

private:
    std::shared_ptr<ZVKeySelectorViewController> selfKey() {
        return std::static_pointer_cast<ZVKeySelectorViewController>(shared_from_this());
    }
    void startObserving();
    void reload();
    // Whether the selected attribute has no keytime selected.
    bool noKeytimeSelected() const;
    // Empties and disables the keytime's fields while no keytime is selected.
    void showKeytimeFields();
    // The same once the current event's announcements are all made (the fields' bindings show
    // values while they go round).
    void showKeytimeFieldsAtEndOfEvent();
    void makeTimingPopover();
    void fillLayerPopup(PMSelectorTableCellView* cell);
    // The first row's text: the selected attribute's display name, or what stands for none.
    QString selectionTitle() const;
    // The keytime a binding addresses: the one really selected last, none without one.
    std::int64_t bindingKeytimeIndex() const;

    QPointer<ZVTimingFunctionView> timingFunctionView_;
    QPointer<ui::Popover> timingFunctionPopover_;
    std::shared_ptr<ZVTimingFunctionPopoverController> timingFunctionPopoverCtrl_;
    QPointer<QWidget> timingFunctionWindow_;
    std::vector<std::shared_ptr<ns::Object::Observation>> timingWindowObservations_;
    bool timingPopupIsForSingleKeyframe_ = false;
    QPointer<PMSelectorTableCellView> gradientCell_;
    QPointer<ZTGradientColorWell> currentGradientColorWell_;
    QPointer<ZVColorBindedWell> currentColorWell_;
    std::weak_ptr<ZVKeyFrameAttribute> prevSelectedAttrForGradient_;
    std::int64_t prevSelectedKeytimeIndexForGradient_ = -1;
    bool showsNoKeytime_ = false;
    MenuPresenter menuPresenter_;
    std::vector<std::shared_ptr<ns::Object::Observation>> observations_;
    ns::NotificationCenter::Token nameChangedToken_;
};
