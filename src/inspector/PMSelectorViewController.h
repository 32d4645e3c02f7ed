#pragma once
// PMSelectorViewController: the property inspector, the right-hand column of a document
// window that shows and edits the properties of the layers selected on the canvas.
//
// Rows. The identifiers follow the inspected object: one layer shows the rows of its kind
// (basic, replicator, emitter, effect, view, mask layers) or the common rows followed by the
// rows of its shape (every group, and shape, text, transform, script-drawn and plain layers);
// a multiple selection is inspected through the multi-selection proxy, whose rows come from
// the selected layers; nothing selected shows the empty rows. The rows are chosen again when
// the selection changes, or a property that decides which rows apply (fill type, advanced text
// attributes) does. The proxy always stands for the layers selected now: it takes the canvas's
// selected layers at every rebuild and is dropped once fewer than two are selected.
//
// Cells. Each identifier has a prototype (PMSelectorCellFactory.cpp, the inspector's interface
// file) whose controls are bound to "selectedPathContainer.<key>"; configuring a row binds what
// depends on the inspected object (wells, the arc editor, the font pop-ups) and links the rows'
// controls in Tab order.
//
// Actions (PMSelectorViewControllerActions.cpp): the wells, fill type, font pop-ups, emitter
// cells, lock ratio, help popovers, sublayer renaming and dropped images.
//
// Named controls: the rows' prototypes hand the inspector the selection's name label, the
// width field and the lock-ratio button when they are made; the help buttons of the
// "pathSetting" and "popoverHelpCell" rows when those rows are configured. The two help
// popovers are made with the inspector: the path-animation help in a read-only text view, the
// other one the view of its own controller.
#include "inspector/PMAbstractSelectorViewController.h"
#include "inspector/PMCircleArcView.h"
#include "inspector/ZTGradientColorWell.h"
#include "inspector/ZTGradientStopsView.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ui/Popover.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTextEdit>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

class PMCircleArcState;
class PMCircleArcView;
class PMPathGroupArray;
class PMStepTextField;
class ZVPopoverHelpViewController;
class ZTColorSource;
class ZTGradientColorWell;
class QAbstractButton;
class QComboBox;
namespace ui {
class Popover;
}

// The text of a small RTF document (the bundle's help texts), paragraphs as line breaks.
QString plainTextOfRtf(const QString& rtf);

class PMSelectorViewController : public PMAbstractSelectorViewController {
    NS_DECLARE_CLASS(PMSelectorViewController)
public:
    static inline const QString kAnimatePathHelpResource = QStringLiteral("animatePathHelp");
    static inline const QString kIOSFontsResource = QStringLiteral("iOSFonts");
    static inline const QString kLockRatioKey = QStringLiteral("PMLockRatioKey");
    static inline const QString kSanFrancisco = QStringLiteral("San Francisco");

    PMSelectorViewController();
    ~PMSelectorViewController() override;
    // Observations and notification handlers need the shared owner: call once after making.
    static std::shared_ptr<PMSelectorViewController> make();

    QStringList allHeaderIdentifiers() const override;

    // ---- Row lists ----
    static QStringList identifiersForLayerType(int layerKind, bool isGroupLayer);
    static QStringList identifiersForShapeType(int shapeType, int fillColorType, int lineJoinStyle,
                                               bool advancedTextAttributesEnabled, bool isAGroup);
    static QStringList identifiersFromPathGroups(const std::vector<std::shared_ptr<ZVPathGroup>>& layers);
    static QStringList fillRows();
    static QStringList emptySelectionRows();
    static QStringList initialRows();
    // Chooses the rows for the current state and reloads the table.
    void rebuild();
    // While the proxy stands for two or more selected layers it stays inspected: the canvas
    // announces "no single layer" before the new multiple selection, and inspecting nothing in
    // between would make every control read the former layers once more for nothing.
    void setSelectedPathContainer(const std::shared_ptr<ZVPathGroup>& layer) override;

    // ---- Table ----
    QWidget* tableViewViewForRow(int row) override;
    void updateInstanceGradientCell();
    ZTGradientColorWell* gradientWell() const { return gradientWell_; }
    ZTGradientStopsView* gradientStopsView() const { return gradientStopsView_; }
    PMPathGroupArray* pathGroupArray() const { return pathGroupArray_.get(); }
    PMCircleArcView* currentArcView() const { return currentArcView_; }
    std::shared_ptr<PMCircleArcState> currentArcState() const;
    const QString& lastColorWellIdentifier() const { return lastColorWellIdentifier_; }
    const QString& prevColorWellIdentifier() const { return prevColorWellIdentifier_; }
    void boundDidChange();

    // ---- Fonts ----
    // The families the family pop-up lists for a code type (0 iOS, otherwise macOS).
    static QStringList fontFamiliesForCodeType(int codeType);
    static QStringList fontFacesForFamily(const QString& family);
    // The face a layer of that family and face is drawn in, as the face list names it.
    static QString drawnFaceName(const QString& family, const QString& face);
    void updateFontPopups(class PMSelectorTableCellView* cell);

    // ---- Actions (PMSelectorViewControllerActions.cpp) ----
    void colorWellClicked();
    void colorWellFillClicked();
    void fillColorWellClicked(ZTColorSource& sender);
    void borderColorWellClicked(ZTColorSource& sender);
    void textColorWellClicked(ZTColorSource& sender);
    void strokeColorWellClicked(ZTColorSource& sender);
    void underlineColorWellClicked(ZTColorSource& sender);
    void shadowColorWellClicked(ZTColorSource& sender);
    void instanceColorWellClicked(ZTColorSource& sender);
    void gradientWellClicked(ZTGradientColorWell& sender);
    // The text shadow's fill pop-up: its binding writes the layer; the action adds nothing.
    void shadowGradientTypeChanged(QComboBox* sender);
    void fillColorRadioClicked(QAbstractButton* sender);
    void fillColorGradientClicked(QAbstractButton* sender);
    void fillColorTypeClicked(int selectedRow);
    void fontNameChanged(QComboBox* familyPopup);
    void fontTypeChanged(QComboBox* facePopup);
    void updateFontChangeFromCell(class PMSelectorTableCellView* cell);
    void addEmitterCell();
    void deleteEmitterCell();
    // The gradient editor's stops: each edit of the inspected layer (or of every selected layer
    // with a gradient fill) is one named undo step; the stop chosen is the canvas's and the
    // layers' selected stop, and its colour is the gradient well's, so the colour panel
    // recolours it.
    void selectGradientStop(int index);
    void addGradientStop(double location);
    // Adds a stop midway between the selected stop and the next (the previous for the last).
    void addGradientStopBesideSelected();
    bool removeGradientStop(int index);
    void beginGradientStopDrag();
    void moveGradientStop(int index, double location);
    void endGradientStopDrag();
    // The stop the editor shows as chosen: the canvas's while its gradient handles are on for
    // the layer, else the layer's own.
    std::int64_t selectedGradientStopIndex() const;
    void updateGradientStopsView();
    // The fill row's gradient well shows `layer`'s gradient (none for null).
    void showGradientInWell(const std::shared_ptr<ZVPathGroup>& layer);
    // The chosen stop of each edited layer that has it takes the colour (one step).
    void recolourGradientStop(const cg::Color& color, std::int64_t index);
    // What the gradient editor edits: the inspected layer with a gradient fill, or for several
    // selected layers each of them with one (the editor shows the first's stops).
    std::vector<std::shared_ptr<ZVPathGroup>> gradientEditorLayers() const;
    // The lock-ratio button: the layer keeps its proportions while it is on, and new layers
    // start so (the user default).
    void lockRatioClicked(QAbstractButton* sender);
    // Each toggles its popover, shown beside its help button (nothing without one).
    void showAnimatePathHelp();
    void showPopoverHelp();
    // Opens the rename-sublayers sheet for the layer over the inspector's window; false
    // without a layer of the main canvas.
    bool renameSublayers();
    void imageDropped(const ns::Notification& n);
    void colorWellActivated(const ns::Notification& n);
    const QString& animatePathHelpText() const { return animatePathHelpText_; }
    ui::Popover* animatePathPopover() const { return animatePathPopover_; }
    ui::Popover* popover() const { return popover_; }
    ZVPopoverHelpViewController* popoverViewCtrl() const { return popoverViewCtrl_.get(); }
    QTextEdit* animateHelpTextView() const { return animateHelpTextView_; }

    // ---- Named controls of the rows ----
    QLabel* selectorNameLabel() const { return selectorNameLabel_; }
    PMStepTextField* widthTextField() const;
    QAbstractButton* lockRatioButton() const { return lockRatioButton_; }
    QAbstractButton* animateHelpButton() const { return animateHelpButton_; }
    QAbstractButton* popoverHelpButton() const { return popoverHelpButton_; }

protected:
    PMSelectorTableCellView* makeCellFromPrototype(const QString& prototype) override;

private:
    void startObserving();
    void makeHelpPopovers();
    void observed(const QString& keyPath);
    void chooseRows();
    // Inspects `layer` (the proxy included) and announces it.
    void inspect(const std::shared_ptr<ZVPathGroup>& layer);
    void configureCell(PMSelectorTableCellView* cell, const QString& identifier);
    void scheduleGradientRefresh();

public:
    bool isProxy(const ZVPathGroup* layer) const;
    // After the Text field changed the inspected text layers' text: each box that no longer
    // holds its text grows to hold it, in the same undo step as the edit.
    void growTextBoxesToHoldText();
    // The layer an action writes to (the inspected layer or the proxy), null for none.
    std::shared_ptr<ZVPathGroup> layer() const { return selectedPathContainer(); }

private:
    // A text colour picked in the panel, given to the text layers among the inspected ones.
    void applyToTextLayers(ZTColorSource& sender, void (ZVPathGroup::*setter)(const std::optional<cg::Color>&));
    // The emitter layer edits, each one undoable.
    void setEmitterCellsWithUndo(const std::shared_ptr<ZVPathGroup>& layer, const ns::Value& cells,
                                 const QString& selectedName);

    std::shared_ptr<PMPathGroupArray> pathGroupArray_;
    QPointer<ZTGradientColorWell> gradientWell_;
    QPointer<ZTGradientStopsView> gradientStopsView_;
    QPointer<QAbstractButton> removeGradientStopButton_;
    // The undo manager a stop drag opened its step in, and its registrations then.
    std::weak_ptr<ns::UndoManager> gradientStopDragUndo_;
    std::uint64_t gradientStopDragRegistrations_ = 0;
    QPointer<PMCircleArcView> currentArcView_;
    std::weak_ptr<ZVPathGroup> prevSelectionForArcView_;
    QString lastColorWellIdentifier_;
    QString prevColorWellIdentifier_;
    QPointer<QWidget> prevCell_;
    QPointer<QAbstractButton> fillColorRadioButton_;
    QPointer<QAbstractButton> fillGradientRadioButton_;
    std::vector<std::weak_ptr<ZVPathGroup>> prevSelectedPathGroups_;
    bool prevSelectedPathGroupsSet_ = false;
    bool prevPathContainerAlreadyNil_ = false;
    bool rebuilding_ = false;
    // While the inspected object is replaced (nested for the proxy that follows "no single
    // layer"), and whether the rows were chosen for the new one yet.
    int replacingInspected_ = 0;
    bool rowsChosenForReplacement_ = false;
    // What the table last showed, to spare a reload that would show the same again.
    QStringList shownIdentifiers_;
    std::weak_ptr<ZVPathGroup> shownObject_;
    bool shownOnce_ = false;
    QString animatePathHelpText_;
    QPointer<ui::Popover> animatePathPopover_;
    QPointer<ui::Popover> popover_;
    std::unique_ptr<ZVPopoverHelpViewController> popoverViewCtrl_;
    QPointer<QTextEdit> animateHelpTextView_;
    QPointer<QLabel> selectorNameLabel_;
    QPointer<PMStepTextField> widthTextField_;
    QPointer<QAbstractButton> lockRatioButton_;
    QPointer<QAbstractButton> animateHelpButton_;
    QPointer<QAbstractButton> popoverHelpButton_;
    std::vector<std::shared_ptr<ns::Object::Observation>> observations_;
    std::vector<ns::NotificationCenter::Token> tokens_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    int arcDragDepth_ = 0;
};
