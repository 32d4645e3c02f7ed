#pragma once
// ZVDocumentWindow: the window of one document — the canvas centred in its clip view with the
// button bar over it, and docks around it:
//  - left: a split view of "Layers" (the layer outline) and "Animations" (the animation list);
//  - right: the inspector panel (style inspector, export panel or vertex inspector, by
//    showRightPanel) with the keyframe inspector below it;
//  - bottom: the timeline; the code view (generated only while it shows).
// The panels of other libraries come from the panel registry (ZVPanelRegistry.h); a role with
// no factory leaves its dock empty and the actions that need it disabled.
//
// Menus: File, Edit, View, Layer and Help (found by object name) carry action names and tags;
// an action travels the responder chain — the focused pane, the window, the document, the
// application delegate — and an item nobody answers is disabled.
//
// Document handling: the title names the document and the application and marks unsaved
// changes (the undo manager's steps, and edits made with undo registration off, count; the
// window's own composing and reading do not). Closing a changed document asks to save it;
// a failed save keeps the window open and the document changed. While autosaving is on, the
// changes go to a recovery copy beside the user's settings, never to the user's file.
#include "canvas/ZVPanelRegistry.h"
#include "foundation/ui/ZVSplitView.h"
#include "platform/cg/Geometry.h"
#include "platform/ui/ResponderChain.h"

#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class KMPathCanvasWidget;
class KMPathView;
class QBoxLayout;
class QComboBox;
class QDockWidget;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QMenu;
class PMToolbar;
class QPlainTextEdit;
class QTextEdit;
class QPropertyAnimation;
class QTimer;
class QPushButton;
class QScrollArea;
class QToolButton;
class ZVAnimationListPanel;
class ZVAnimatorPanelInterface;
class ZVCodeGeneratorOptions;
class ZVCodeGeneratorWindow;
namespace ui {
class Popover;
struct Event;
}
class ZVDocument;
class ZVDocumentOptions;
class PMReleaseNoteWindowController;
namespace ns {
class Object;
class Observation;
}

class ZTVideoPlayer;
class ZTVideoWindow;
namespace av {
class MediaPlayer;
}

class ZVDocumentWindow : public QMainWindow, public ZVSplitViewDelegate {
    Q_OBJECT
public:
    static inline const QString kApplicationName = QStringLiteral("Kelvane");
    // The side docks' first widths.
    static constexpr int kLeftDockWidth = 240;
    static constexpr int kRightDockWidth = 320;
    static constexpr int kLayerSplitSectionMinimum = 80;
    // The size a window opens at: room for the side docks and the whole button bar (smaller
    // where the screen is: the frame stays on the screen).
    static constexpr QSize kInitialSize{1440, 900};

    // A window composed around `document` (read already, or new). Prefer the document
    // controller's newDocument / openDocument, which keep the list of open documents.
    // `betweenParts`, when given, is called a few times between the parts of the composition,
    // which for a large document takes long: the caller lets the other windows draw there (an
    // opened document's window). Nothing of this window shows or answers until it is composed.
    explicit ZVDocumentWindow(std::unique_ptr<ZVDocument> document, QWidget* parent = nullptr,
                              std::function<void()> betweenParts = {});
    ~ZVDocumentWindow() override;

    // Through the shared document controller.
    static ZVDocumentWindow* newDocument();
    static ZVDocumentWindow* openDocument(const QString& path, QWidget* errorParent = nullptr);

    // ---- Parts ----
    // "Insert Images...": a picture or SVG file chosen in a sheet, centred on (200, 200).
    void insertImages();
    const std::shared_ptr<KMPathView>& canvas() const { return canvas_; }
    ZVDocument& document() { return *document_; }
    KMPathCanvasWidget* canvasWidget() const { return canvasWidget_; }
    QScrollArea* scrollView() const { return scroll_; }
    ZVAnimationListPanel* animationListPanel() const { return animationListPanel_; }
    ZVSplitView* layerSplitView() const { return layerSplitView_; }
    QPlainTextEdit* codeTextView() const { return codeTextView_; }
    QWidget* pathViewToolbar() const { return pathViewToolbar_; }
    // The tools, structure and path commands (validated along the responder chain).
    PMToolbar* mainToolbar() const { return mainToolbar_; }
    void validateToolbar();
    // The split view of the layer outline and the animation list ("Layers" and "Animations",
    // with the list's add button): its sections are set up here, filled and measured later in
    // the composition.
    void setupLayerSplitView();
    // The document's own binding container, made empty on first use; the options of a
    // document that has none take it.
    std::shared_ptr<ns::Object> bindContainer();
    // The window's main split: the layout of the docks around the canvas. Each time it lays
    // them out again it posts the split views' "did resize subviews" notification.
    QObject* splitView() { return this; }
    // The notification's reaction: for the main split, the button bar spans the scroll view.
    void splitViewSizeChanged(QObject* splitView);
    // The keyframe inspector's colours ("#383838", light text).
    void setupColors();
    // A hook of the composition; the animation list stays as it is.
    void collapseAnimateControllerView() {}
    QComboBox* zoomPopupButton() const { return zoomPopupButton_; }
    QComboBox* codeTypeButton() const { return codeTypeButton_; }
    QComboBox* offsetTypeButton() const { return offsetTypeButton_; }
    // The generated code's language (Objective-C, Swift), a code option of the document.
    QComboBox* languageButton() const { return languageButton_; }
    QLineEdit* classNameTextField() const { return classNameTextField_; }
    QToolButton* exportHelperButton() const { return exportHelperButton_; }
    // The vertex and bounds display toggles of the button bar, and their switches without a
    // sender (the button's state is sent along).
    QToolButton* vertexButton() const;
    QToolButton* boundButton() const;
    void showHideVertex();
    void showHideBound();
    QWidget* rightInspectorPanel() const { return rightInspectorPanel_; }
    QDockWidget* dock(ZVPanelRole role) const;
    QDockWidget* codeDock() const { return codeDock_; }
    // The panel made for the role, or null (no library provides one).
    std::shared_ptr<ZVPanelInterface> panel(ZVPanelRole role) const;
    ZVAnimatorPanelInterface* animatorPanel() const;
    ui::ResponderChain& responderChain() { return *chain_; }
    // The document's actions (forwards to the canvas and the timeline, and its own).
    ui::ActionTable& documentActions() { return documentActions_; }
    QMenu* menuNamed(const QString& objectName) const;
    // The reference video: "Load Video" opens a panel; the chosen file plays in the canvas
    // and the video window comes to the front. The player is made on first use; closing the
    // video window takes the video off the canvas and lets the player go.
    void loadHelperVideo();
    const std::shared_ptr<ZTVideoPlayer>& videoPlayer() const { return videoPlayer_; }
    ZTVideoWindow* videoHelperWindow() const;
    // The media player new windows' video players use (tests give a fake one).
    static void setMediaPlayerFactory(std::function<std::shared_ptr<av::MediaPlayer>()> factory);

    // ---- Settings between the document and the window ----
    // Gives saved settings to the window (also a new document's copy, and after reverting).
    void setupDocumentFromOptions(const std::shared_ptr<ZVDocumentOptions>& options);
    void setupCodeGeneratorFromOptions(const std::shared_ptr<ZVCodeGeneratorOptions>& options);
    std::shared_ptr<ZVDocumentOptions> resaveDocumentSettings();
    std::shared_ptr<ZVCodeGeneratorOptions> resaveCodeGeneratorSettings();

    // ---- Right panel ----
    // 0 style (or script) inspector, 1 export panel, 2 vertex inspector.
    void showRightPanel(int type);
    // A document read with repairs says what was mended, in one warning sheet on its window.
    void showRepairSheet();
    int rightPanelType() const { return rightPanelType_; }
    void setRightPanelType(int type);
    // The toolbar's Export button: the export panel in place of the inspector, or back.
    void generalExportButtonClicked();
    // File > Export Images…: the export panel in the right dock (the dock opened if it was
    // closed); a panel already showing stays.
    void showExportPanel();

    // ---- Panels ----
    // The panels View > Panels lists: each can be closed and brought back from there.
    // "Layers" and "Animations" are the two sections of the left dock's split view, and the
    // dock closes with the last of them; "Inspector" and "Export" share the right dock (the
    // export panel shows in place of the inspector).
    enum class Panel { Layers, Animations, Bindings, Inspector, Keyframe, Timeline, Code, Export };
    static constexpr int kPanelCount = 8;
    static QString panelTitle(Panel panel);
    bool isPanelShown(Panel panel) const;
    void setPanelShown(Panel panel, bool shown);
    // Whether the panel's library provides it (an item for a missing one is disabled).
    bool hasPanel(Panel panel) const;
    // F6 and Shift+F6: the keyboard focus to the next (previous) panel that shows, in the order
    // canvas, Layers, Animations, Bindings, Inspector, Keyframe, Timeline; the focused panel
    // is framed (ZVDocumentWindowPanelFocus.cpp).
    void focusNextPanel(bool backwards = false);
    // The panel of that ring holding the keyboard focus, or null.
    QWidget* focusedPanel() const;
    QWidget* panelFocusFrame() const { return panelFocusFrame_; }

    // ---- Code export (ZVDocumentWindowExport.cpp) ----
    // The class name typed is applied first; a folder is asked for (it becomes the document's
    // export folder) and the code files, helper class and images are written into it.
    void exportCodeFile();
    // The code files again into the export folder without asking for one; a folder that came
    // from the document file is used only once the user confirmed it. No folder: the
    // generated-code window comes up.
    void exportCodeAgain();
    // "RectHelper.h" and "RectHelper.m" into a chosen folder.
    void exportHelperFile();
    // Folders the user chose or confirmed since the application started.
    static bool isTrustedExportFolder(const QString& folder);
    static void trustExportFolder(const QString& folder);
    static void forgetTrustedExportFoldersForTesting();

    // ---- Chrome ----
    // The button bar's height: 20 while the window is composed, 22 from its first layout on.
    static constexpr int kToolbarComposedHeight = 20;
    static constexpr int kToolbarHeight = 22;
    // Lays the button bar over the scroll view's width: one row of kToolbarHeight when all its
    // controls fit at their natural sizes, two otherwise; answers the bar's height.
    int layoutPathViewToolbar();
    void toggleAlignToolbar();
    // Shown, or sliding in; not while sliding out.
    bool isAlignToolbarShown() const;
    // The arrow at the canvas origin, in canvas points (made on the first placement), and its
    // picture for either platform.
    cg::Rect originArrowFrame() const;
    // The arrow's place on screen: its frame, from the canvas's corner.
    void layoutOriginArrow();
    QWidget* originArrowImageView() const { return originArrow_; }
    // The editor over a text layer while one is edited (null otherwise).
    QTextEdit* textOverlay() const;
    static QImage originArrowImage(bool ios);
    // The generated-code window (made on first use), the font panel, the canvas popover.
    void showCodeGeneratorWindow();
    void showFontMenu();
    // Every font panel control applies (family, face, size, colours, effects).
    static constexpr unsigned kValidModesForFontPanel = 65535;
    static unsigned validModesForFontPanel() { return kValidModesForFontPanel; }
    // The window itself (the document's first window).
    ZVDocumentWindow* theWindow() { return this; }
    // The user's documents folder, or empty when the system names none.
    static QString applicationDocumentsDirectory();
    // Whether the bottom dock holds the timeline (always, for a new document).
    bool bottomPanelIsAnimatorPanel() const { return bottomPanelIsAnimatorPanel_; }
    // The release notes in a window of this window's own, made on first use.
    void setupReleaseNoteController();
    PMReleaseNoteWindowController* releaseNoteWindowCtrl() const { return releaseNoteWindowCtrl_.get(); }
    void canvasClicked();
    // The selected layers as SVG text (the preview's frame or the canvas's bounds of them), its
    // save panel and its preview window, drawn from memory.
    QString selectionSVG(bool preview);
    void saveSelectionAsSVG();
    void previewSelectionAsSVG();
    QLabel* svgPreview() const { return svgPreview_; }
    ui::Popover* canvasPopover() const;
    // The font dialog View > Fonts shows (null until then); each font chosen in it goes to the
    // selected text layers.
    QFontDialog* fontDialog() const { return fontDialog_; }
    void zoomIn();
    void zoomOut();
    // Ctrl with the wheel over the canvas: a step of the zoom table per notch (up zooms in),
    // about the point under the pointer (`viewportPosition`, in the scroll view's viewport);
    // the zoom field follows. `angleDelta` in eighths of a degree (a notch is 120).
    void wheelZoom(int angleDelta, QPointF viewportPosition);
    // The zoom pop-up's title: the canvas scale in percent, truncated.
    void refreshZoomPopup();
    // Zooms to a percentage typed into the zoom field; text that is not a number does nothing.
    void applyTypedZoom(const QString& text);
    void setCodeViewShown(bool shown);
    bool codeViewShown() const;
    // splitView:pressedAddButtonAtIndex:view: — the animation list's section adds an animation.
    void splitViewPressedAddButton(ZVSplitView& splitView, int index, QWidget* view) override;

    // A change of the modifier keys that no pane took: Option down is noted in the system log.
    static inline const std::string kSystemLoggerName = "kelvane.system";
    void flagsChanged(const ui::Event& event);

    // Moves and shrinks the window the least that keeps its frame inside the screen's
    // available area (done at its first placement; the user may move it anywhere later).
    void keepFrameOnScreen();

    // ---- Playback ----
    void togglePlayback();
    // windowDidResignMain: a preview still running 60 s later is stopped.
    void windowDidBecomeMain();
    void windowDidResignMain();
    void stopAnimation();

    // ---- Document handling ----
    // "Untitled", "Untitled 2"… for new documents, the file name otherwise.
    QString displayName() const;
    bool isDocumentEdited() const { return changeCount_ != 0; }
    // An edit that has no undo step (or any edit: +1), a save (clean).
    void noteEdit() { setChangeCount(changeCount_ + 1); }
    void markClean() { setChangeCount(0); }
    // Save asks before writing over a file another program changed since the document read
    // or wrote it (Save Anyway, Revert, Cancel), follows a file renamed or moved, writes a
    // deleted one again at its place with a notice, and asks where when the file cannot be
    // followed. A failed save says why and offers Save As… in the same alert.
    bool save();
    bool saveAs();
    bool saveTo(const QString& path);
    // Asks first when the window has changes ("Revert", "Cancel"), then reads the file again.
    bool revert();
    // Reads the file again, without asking: the window shows what the file holds, in every
    // panel, and the undo history is cleared.
    bool reloadFromDisk();
    // ---- The file on disk (ZVDocumentWindowDisk.cpp) ----
    // Compares the file with what the document last read or wrote: a moved file is followed
    // (the title too); a changed one is offered for reloading while the window has no changes
    // of its own, once for each new version. Runs when the window becomes active and shortly
    // after the file or its folder changes.
    void fileOnDiskMayHaveChanged();
    // The close prompt ("Save", "Don't Save", "Cancel") when the document has changes:
    // true when the window may close. "Don't Save" discards the changes (discardChanges).
    bool canClose();
    // The same prompt, answered without acting on "Don't Save" (Quit asks about every document
    // before it discards any): Close when unchanged or saved.
    enum class CloseChoice { Close, DontSave, Cancel };
    CloseChoice askToClose();
    // "Don't Save": the document is no longer changed, and its recovery copy goes (nothing
    // would offer the thrown-away work again).
    void discardChanges();
    // Closes without asking (after canClose, or when the application quits).
    void closeWithoutAsking();
    // Closed: the window has gone from the screen and is deleted at the next turn of the
    // event loop (it is no open document any more).
    bool isClosed() const { return closed_; }

    // The recovery copy written while autosaving is on: it never replaces the user's file.
    QString recoveryPath() const { return recoveryPath_; }
    // A recovery copy that holds exactly what this document shows (the one it was reopened
    // from) becomes its own: kept until the document is saved or closed, replaced whole by its
    // next copy.
    void adoptRecoveryCopy(const QString& path);
    // The recovery copy, while autosaving is on.
    bool autosave();
    // The same without holding up the window (what the autosave timer does): the scene is read
    // a few layers at a time between events, and the copy is written on another thread. An
    // edit while the scene is read drops that reading (the edit schedules the next autosave);
    // one while the copy is written lets it finish, and an autosave asked for meanwhile
    // follows it.
    void autosaveInBackground();
    // Whether a background autosave is reading the scene or writing the copy.
    bool isAutosaving() const;
    // Waits for a copy being written and notes it; a reading under way is dropped. Whatever
    // writes or removes the copy, and the window's end, go through here first.
    void finishAutosave();
    // The recovery copy of a changed document, whether autosaving is on or not (the process
    // is ending without the user's word).
    bool writeRecoveryCopy();
    void removeRecoveryCopy();

signals:
    void documentEditedChanged(bool edited);
    void documentClosed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window passes keys no pane took to its document (KMWindowEvent); a key typed into a
    // text field stays the field's.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A fresh run of the generator, shown in the generated-code window.
    void showGeneratedCodeInWindow();
    // What the window holds before it is composed: the canvas in its scroll view, the docks
    // with their containers, the code view and the panels of other libraries.
    void loadInterface();
    void compose();
    void betweenCompositionParts();
    // The scroll view keeps the button bar's strip clear of the canvas.
    void updateToolbarMargin();
    void setupPathViewToolbarButtons();
    void syncDisplayToggles();
    void setupCanvasServices();
    void setupRightBottomPanel();
    void setupPanels();
    // The two halves of setupDocumentFromOptions: the canvas's and the panels'.
    void setupCanvasFromOptions(const std::shared_ptr<ZVDocumentOptions>& options);
    void setupPanelsFromOptions(const std::shared_ptr<ZVDocumentOptions>& options);
    void setupDocumentActions();
    void setupExportActions(ui::ActionTable& actions);
    void buildMenus();
    void setupMainToolbar();
    void startObserving();
    void stopObserving();
    void observeEdits();
    void placeOriginArrow();
    void selectionDidChange();
    void showCode();
    void setChangeCount(int count);
    void updateTitle();
    void becomeMainCanvas();
    void showError(const QString& action, const QString& description, const QString& reason);
    // Before saving over the document's own file.
    enum class DiskCheck { Proceed, Cancelled, Reverted, AskWhere, WriteAgain };
    DiskCheck checkBeforeSaving();
    void followMovedFile(const QString& path);
    // Watches the document's file and folder (again after each save, move or reload).
    void watchFile();
    QDockWidget* addPanelDock(ZVPanelRole role, Qt::DockWidgetArea area);
    std::vector<QWidget*> panelFocusRing() const;
    void setupPanelFocus();
    void markFocusedPanel();

    std::unique_ptr<ZVDocument> document_;
    std::shared_ptr<KMPathView> canvas_;
    std::shared_ptr<ZTVideoPlayer> videoPlayer_;
    QPointer<ZTVideoWindow> videoHelperWindow_;
    KMPathCanvasWidget* canvasWidget_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* pathViewToolbar_ = nullptr;
    QBoxLayout* toolbarRows_ = nullptr;
    QComboBox* zoomPopupButton_ = nullptr;
    QComboBox* codeTypeButton_ = nullptr;
    QComboBox* offsetTypeButton_ = nullptr;
    QComboBox* languageButton_ = nullptr;
    QLineEdit* classNameTextField_ = nullptr;
    QToolButton* exportHelperButton_ = nullptr;
    QPointer<QToolButton> vertexButton_;
    QPointer<QToolButton> boundButton_;
    QWidget* originArrow_ = nullptr;
    cg::Rect originArrowFrame_{};
    bool originArrowIsIOS_ = false;
    QPropertyAnimation* toolbarAnimation_ = nullptr;
    QTimer* toolbarHideTimer_ = nullptr;
    ZVSplitView* layerSplitView_ = nullptr;
    ZVAnimationListPanel* animationListPanel_ = nullptr;
    QWidget* rightInspectorPanel_ = nullptr;
    QWidget* rightBottomInspectorPanel_ = nullptr;
    QDockWidget* codeDock_ = nullptr;
    QPlainTextEdit* codeTextView_ = nullptr;
    std::map<ZVPanelRole, QDockWidget*> docks_;
    std::map<ZVPanelRole, std::shared_ptr<ZVPanelInterface>> panels_;
    int rightPanelType_ = -1;
    QWidget* rightPanelShown_ = nullptr;
    bool lastPlayingAnimationStatus_ = false;
    bool bottomPanelIsAnimatorPanel_ = true;
    bool composing_ = false;
    // While the canvas options are shown the canvas's own new size: their announcement of it
    // is no size for the canvas to take.
    bool followingCanvasFrame_ = false;
    std::function<void()> betweenParts_;
    int changeCount_ = 0;
    // Counts every change of the change count (an edit, its undo, a save): a background
    // autosave sees from it whether the scene changed while it read.
    std::uint64_t changeSerial_ = 0;
    int untitledNumber_ = 0;
    QString recoveryPath_;
    struct BackgroundAutosave;
    std::unique_ptr<BackgroundAutosave> backgroundAutosave_;
    bool autosaveAgain_ = false;
    // Numbers the background autosaves, so that word of one that finished earlier (waited for
    // meanwhile) is not taken for the one under way.
    std::uint64_t autosaveNumber_ = 0;
    void autosaveStep();
    void autosaveWritten(std::uint64_t number);
    bool closingConfirmed_ = false;
    bool closed_ = false;
    bool saving_ = false;
    QFileSystemWatcher* fileWatcher_ = nullptr;
    QTimer* fileCheckTimer_ = nullptr;
    // The file's state on disk when the user last chose to keep this window's version.
    QByteArray declinedDiskSignature_;
    bool checkingFile_ = false;
    // The frame's place was checked with the window manager's frame known.
    bool framePlaced_ = false;
    // What the wheel turned short of a notch (smooth wheels and touchpads send parts).
    int wheelZoomRemainder_ = 0;

    ui::ResponderChain* chain_ = nullptr;
    class ToolbarValidator;
    PMToolbar* mainToolbar_ = nullptr;
    std::unique_ptr<ToolbarValidator> toolbarValidator_;
    std::unique_ptr<ui::Responder> canvasActions_;
    QPointer<ZVCodeGeneratorWindow> codeGeneratorWindow_;
    QPointer<ui::Popover> canvasPopover_;
    QToolButton* canvasButton_ = nullptr;
    std::unique_ptr<class ZVPopoverHelpViewController> canvasExplanation_;
    std::unique_ptr<class PMReleaseNoteWindowController> releaseNoteWindowCtrl_;
    QPointer<QLabel> svgPreview_;
    QFont fontPanelFont_;
    QPointer<QTextEdit> textOverlay_;
    QPointer<QFontDialog> fontDialog_;
    ui::ActionTable windowActions_;
    ui::ActionTable documentActions_;
    std::vector<std::shared_ptr<void>> observations_;
    std::shared_ptr<ns::Object> bindContainer_;
    QMetaObject::Connection splitViewObservation_;
    QDockWidget* timelineDock_ = nullptr;
    QDockWidget* bindingDock_ = nullptr;
    QWidget* panelFocusFrame_ = nullptr;
    QPointer<QWidget> markedPanel_;
    QMetaObject::Connection panelFocusConnection_;
    // The text field that has the keys and its text when it took them: Escape puts it back.
    QPointer<QLineEdit> editedField_;
    QString editedFieldText_;
    // The key press a text field received first, compared by address only while it travels up
    // to the window (the field may have handed the focus on meanwhile, as Return in some does).
    const QEvent* fieldKey_ = nullptr;
    QPointer<QWidget> fieldOfKey_;
};
