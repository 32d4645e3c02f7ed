#include "shell/ZVDocumentWindow.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVTimelineMarker.h"
#include "canvas/KMPathCanvasWidget.h"
#include "bindings/ZVBindContainer.h"
#include "canvas/KMPathView.h"
#include "canvas/KMPathViewActions.h"
#include "canvas/KMPathViewCodeSettings.h"
#include "canvas/ZVAnimationListPanel.h"
#include "canvas/ZVAnimatorPanelInterface.h"
#include "canvas/ZTVideoPlayer.h"
#include "canvas/ZTVideoWindow.h"
#include "codeemit/ui/CodeTextFormats.h"
#include "codeemit/ui/ZVCodeGeneratorWindow.h"
#include "codegen/ZVCodeGenerator.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "document/SVGWriter.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "shell/ZVAppDelegate.h"
#include "shell/ZVDocumentController.h"
#include "shell/ZVDocumentMenus.h"
#include "shell/ZVWindowPlacement.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/ui/PMToolbar.h"
#include "foundation/ui/ZVPopoverHelpViewController.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/av/QtMediaPlayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/Event.h"
#include "platform/ui/FilePanel.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SplitViewNotifications.h"
#include "platform/ui/WheelGuard.h"
#include "platform/ui/WindowPlacement.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStandardPaths>
#include <QFrame>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <spdlog/spdlog.h>

#include <cmath>

namespace {

const QString kStopAnimationSelector = QStringLiteral("stopAnimation");
const QString kScrollValueKey = QStringLiteral("ZVScrollValueEnabled");
const QString kCanvasColorKey = QStringLiteral("canvasColor");
const QString kSelectedPathContainerKey = QStringLiteral("selectedPathContainer");
const QString kSelectedPathContainersKey = QStringLiteral("selectedPathContainers");
constexpr double kStopAnimationDelay = 60;
const QStringList kZoomTitles = {QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("400")};

// The language pop-up's item of the generator's language (items: Objective-C, Swift).
int languageIndexOf(const ZVCodeGenerator& generator) {
    return generator.languageType() == ZVCodeLanguageSwift ? 1 : 0;
}

// The clip view: its background, the canvas's shadow (colour "#494949", 3 points down, blur 4
// points, all in screen points divided by the canvas scale as the canvas draws them) and the
// part of the canvas's overlay that reaches past it (the frame and handles of a layer lying
// beside the canvas), and the presses and moves around the canvas, which go to the canvas (a
// marquee may start beside it, a handle there may be dragged).
class ClipViewPainter : public QObject {
public:
    ClipViewPainter(QScrollArea* scroll, KMPathCanvasWidget* canvas, std::weak_ptr<KMPathView> view)
        : QObject(scroll), viewport_(scroll->viewport()), canvas_(canvas), view_(std::move(view)) {
        viewport_->setMouseTracking(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A canvas that changes size or place (a zoom step) leaves its old shadow behind.
        if (watched == canvas_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
            viewport_->update();
            return false;
        }
        // (The viewport is compared by address: while the scroll area goes it is no longer one.)
        if (watched != viewport_)
            return false;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
            event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only what reached the clip view itself: the canvas's own events never come here.
            if (event->type() == QEvent::MouseMove && mouse->buttons() != Qt::NoButton)
                return false;
            const QPointF local = canvas_->mapFrom(viewport_, mouse->position().toPoint()) +
                                  (mouse->position() - mouse->position().toPoint());
            QMouseEvent forwarded(mouse->type(), local, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                  mouse->modifiers());
            QCoreApplication::sendEvent(canvas_, &forwarded);
            return true;
        }
        if (event->type() != QEvent::Paint)
            return false;
        QPainter painter(viewport_);
        painter.fillRect(viewport_->rect(), QColor("#EDEDED"));
        std::shared_ptr<KMPathView> view = view_.lock();
        const double scale = view && view->scale() > 0 ? view->scale() : 1;
        const QRect canvasRect(canvas_->mapTo(viewport_, QPoint(0, 0)), canvas_->size());
        const double blur = 4 / scale, dy = 3 / scale;
        painter.setPen(Qt::NoPen);
        for (int i = 4; i >= 1; --i) {
            const double grow = blur * i / 4;
            painter.setBrush(QColor(0x49, 0x49, 0x49, 18));
            painter.drawRoundedRect(QRectF(canvasRect).adjusted(-grow, -grow + dy, grow, grow + dy), grow, grow);
        }
        // A selected layer reaching past the canvas keeps its outline and handles there.
        canvas_->paintOverlayAround(painter);
        return false;
    }

private:
    QWidget* viewport_;
    KMPathCanvasWidget* canvas_;
    std::weak_ptr<KMPathView> view_;
};

// The scroll view around the canvas: the button bar lies over its top edge, in a strip kept
// clear of the canvas while the bar shows.
class CanvasScrollView : public QScrollArea {
public:
    void setToolbarMargin(int top) {
        if (viewportMargins().top() != top)
            setViewportMargins(0, top, 0, 0);
    }
};

bool isTextInput(const QWidget* w) {
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    return false;
}

// The line of text a text input edits: the field itself, or an editable pop-up's or a spin
// box's own line.
QLineEdit* editedLineOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (qobject_cast<QAbstractSpinBox*>(w))
        return w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

QWidget* emptyDockPlaceholder(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    label->setMinimumSize(120, 60);
    return label;
}

} // namespace

// The toolbar's items travel the responder chain like menu items, and the chain validates
// them: an item nobody answers, or whose answerer says no, is disabled.
class ZVDocumentWindow::ToolbarValidator : public PMToolbarItemValidating {
public:
    explicit ToolbarValidator(ui::ResponderChain& chain) : chain_(chain) {}
    void validateToolbarItem(QAction* item) override { item->setEnabled(chain_.validate(item)); }

private:
    ui::ResponderChain& chain_;
};

// ---- Making ----

ZVDocumentWindow::ZVDocumentWindow(std::unique_ptr<ZVDocument> document, QWidget* parent,
                                   std::function<void()> betweenParts)
    : QMainWindow(parent), document_(std::move(document)), canvas_(KMPathView::make({0, 0, 1024, 768})),
      betweenParts_(std::move(betweenParts)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ZVDocument"));
    if (!document_)
        document_ = std::make_unique<ZVDocument>();
    document_->setCanvas(canvas_);
    untitledNumber_ = document_->fileURL().isEmpty() ? ZVDocumentController::sharedController().nextUntitledNumber() : 0;
    compose();
    betweenParts_ = nullptr;
    ZVDocumentController::sharedController().addDocument(this);
}

ZVDocumentWindow::~ZVDocumentWindow() {
    finishAutosave();
    canvas_->cancelPictureReading();
    // The focus moves while the children go: nothing of this window answers it any more.
    disconnect(panelFocusConnection_);
    if (markedPanel_)
        markedPanel_->removeEventFilter(this);
    if (videoPlayer_)
        videoPlayer_->close();
    stopObserving();
    mainToolbar_ = nullptr;
    PMGlobalHelper::sharedInstance().runLoop().cancelPreviousPerformRequests(this);
    ZVDocumentController::sharedController().removeDocument(this);
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    if (helper.mainPathView() == std::static_pointer_cast<PMPathViewInterface>(canvas_))
        helper.setMainPathView(nullptr);
    if (std::shared_ptr<ZVAnimationListController> list = document_->animationListController())
        list->setPlayingAnimation(false);
    for (auto& [role, panel] : panels_)
        if (panel)
            panel->setPathView(nullptr);
    ui::setResponder(canvasWidget_, nullptr);
}

ZVDocumentWindow* ZVDocumentWindow::newDocument() { return ZVDocumentController::sharedController().newDocument(); }

ZVDocumentWindow* ZVDocumentWindow::openDocument(const QString& path, QWidget* errorParent) {
    return ZVDocumentController::sharedController().openDocument(path, errorParent);
}

QDockWidget* ZVDocumentWindow::dock(ZVPanelRole role) const {
    auto it = docks_.find(role);
    return it == docks_.end() ? nullptr : it->second;
}

std::shared_ptr<ZVPanelInterface> ZVDocumentWindow::panel(ZVPanelRole role) const {
    auto it = panels_.find(role);
    return it == panels_.end() ? nullptr : it->second;
}

ZVAnimatorPanelInterface* ZVDocumentWindow::animatorPanel() const {
    return dynamic_cast<ZVAnimatorPanelInterface*>(panel(ZVPanelRole::Timeline).get());
}

QMenu* ZVDocumentWindow::menuNamed(const QString& objectName) const {
    for (QAction* item : menuBar()->actions())
        if (QMenu* menu = item->menu(); menu && menu->objectName() == objectName)
            return menu;
    return nullptr;
}

// ---- Composition ----

QDockWidget* ZVDocumentWindow::addPanelDock(ZVPanelRole role, Qt::DockWidgetArea area) {
    auto* dock = new QDockWidget(ZVPanelRegistry::title(role), this);
    dock->setObjectName(QStringLiteral("dock.%1").arg(int(role)));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    docks_[role] = dock;
    addDockWidget(area, dock);
    // Over every panel the wheel scrolls; only a focused field takes it.
    ui::guardWheel(dock);
    return dock;
}

void ZVDocumentWindow::setupPanels() {
    ZVPanelContext context{canvas_, document_->makeAnimationListController(), this};
    for (int i = 0; i < kPanelRoleCount; ++i) {
        const auto role = ZVPanelRole(i);
        if (std::shared_ptr<ZVPanelInterface> made = ZVPanelRegistry::make(role, context))
            panels_[role] = made;
    }
}

void ZVDocumentWindow::loadInterface() {
    // The canvas in its scroll view, in the middle.
    canvasWidget_ = new KMPathCanvasWidget(canvas_);
    canvasWidget_->setObjectName(QStringLiteral("pathView"));
    scroll_ = new CanvasScrollView;
    scroll_->setObjectName(QStringLiteral("scrollView"));
    scroll_->setFrameShape(QFrame::NoFrame);
    setCentralWidget(scroll_);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // The panels of other libraries, and the animation list.
    setupPanels();
    animationListPanel_ = new ZVAnimationListPanel(document_->makeAnimationListController());

    // Left: "Layers" and "Animations" in one split view, whose own bars title both sections.
    auto* layersDock = addPanelDock(ZVPanelRole::LayerOutline, Qt::LeftDockWidgetArea);
    layersDock->setWindowTitle(tr("Layers"));
    layersDock->setObjectName(QStringLiteral("layersDock"));
    layersDock->setTitleBarWidget(new QWidget(layersDock));
    layerSplitView_ = new ZVSplitView;
    layerSplitView_->setObjectName(QStringLiteral("layerSplitView"));
    layersDock->setWidget(layerSplitView_);

    // Right: the inspector panel with the keyframe inspector below it.
    auto* rightDock = addPanelDock(ZVPanelRole::PropertyInspector, Qt::RightDockWidgetArea);
    rightInspectorPanel_ = new QWidget;
    rightInspectorPanel_->setObjectName(QStringLiteral("rightInspectorPanel"));
    new QStackedLayout(rightInspectorPanel_);
    rightDock->setWidget(rightInspectorPanel_);
    auto* keyframeDock = addPanelDock(ZVPanelRole::KeyframeInspector, Qt::RightDockWidgetArea);
    rightBottomInspectorPanel_ = new QWidget;
    rightBottomInspectorPanel_->setObjectName(QStringLiteral("rightBottomInspectorPanel"));
    new QVBoxLayout(rightBottomInspectorPanel_);
    rightBottomInspectorPanel_->layout()->setContentsMargins(0, 0, 0, 0);
    keyframeDock->setWidget(rightBottomInspectorPanel_);
    splitDockWidget(rightDock, keyframeDock, Qt::Vertical);

    // Bottom: the timeline and the code view beside it; the binding panel on the left.
    timelineDock_ = addPanelDock(ZVPanelRole::Timeline, Qt::BottomDockWidgetArea);
    codeDock_ = new QDockWidget(tr("Code"), this);
    codeDock_->setObjectName(QStringLiteral("codeDock"));
    codeTextView_ = new QPlainTextEdit;
    codeTextView_->setObjectName(QStringLiteral("codeTextView"));
    codeDock_->setWidget(codeTextView_);
    addDockWidget(Qt::BottomDockWidgetArea, codeDock_);
    tabifyDockWidget(timelineDock_, codeDock_);
    timelineDock_->raise();
    bindingDock_ = addPanelDock(ZVPanelRole::BindingPanel, Qt::LeftDockWidgetArea);
    if (std::shared_ptr<ZVPanelInterface> binding = panel(ZVPanelRole::BindingPanel)) {
        bindingDock_->setWidget(binding->view());
    } else {
        bindingDock_->setWidget(emptyDockPlaceholder(tr("No bindings")));
        bindingDock_->hide();
    }
}

void ZVDocumentWindow::betweenCompositionParts() {
    if (betweenParts_)
        betweenParts_();
}

void ZVDocumentWindow::compose() {
    composing_ = true;
    std::shared_ptr<ns::UserDefaults> defaults = ns::UserDefaults::standardUserDefaults();
    loadInterface();
    betweenCompositionParts();
    ZVAnimatorPanelInterface* timeline = animatorPanel();
    std::shared_ptr<ZVAnimationListController> list = document_->makeAnimationListController();

    // 1. The layer split view's sections.
    setupLayerSplitView();
    // 2. The timeline gets the animation list.
    if (timeline)
        timeline->setAnimationController(list);
    // 3. The canvas gets the document's own binding container (the options' one, if they
    // hold one, replaces it in step 13).
    canvas_->setBindContainer(bindContainer());
    // 4. The code view keeps long lines whole.
    codeTextView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    codeTextView_->setReadOnly(true);
    // 5. The shared colour panel shows alpha.
    ui::ColorPanel::shared().setShowsAlpha(true);
    // 6. The scroll-value preference starts on.
    if (defaults->objectForKey(kScrollValueKey).isNil())
        defaults->setBool(true, kScrollValueKey);
    // 7. The default size (1024 x 768 without one, 100 x 100 for a flat one).
    cg::Size size{1024, 768};
    if (!defaults->objectForKey(ZVDocumentOptions::kDefaultSizeDefaultsKey).isNil()) {
        const cg::Size stored = defaults->sizeForKey(ZVDocumentOptions::kDefaultSizeDefaultsKey);
        size = stored.height < 5 ? cg::Size{100, 100} : stored;
    }
    // 8. Nothing of the composition can be undone (until step 30).
    std::shared_ptr<ns::UndoManager> undo = canvas_->undoManager();
    std::optional<ns::UndoRegistrationOff> off(std::in_place, undo);
    // 9. The canvas first takes the default size.
    canvas_->setFrame({0, 0, size.width, size.height});
    // 10. The generated class name the file gave.
    if (!document_->exportClassName().isEmpty())
        canvas_->sceneCodeGenerator()->setGeneratedClassName(document_->exportClassName());
    // 11. The clip view: the canvas centred on "#EDEDED" with its shadow.
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setWidget(canvasWidget_);
    auto* clipPainter = new ClipViewPainter(scroll_, canvasWidget_, canvas_);
    scroll_->viewport()->installEventFilter(clipPainter);
    canvasWidget_->installEventFilter(clipPainter);
    // 12.
    startObserving();
    // 13. The saved settings.
    setupDocumentFromOptions(document_->documentOptions());
    setupCodeGeneratorFromOptions(document_->codeGeneratorOptions());
    // The scene is in the canvas: the longest part.
    betweenCompositionParts();
    // 14. The code pop-ups (made with the button bar), then the canvas follows them.
    setupPathViewToolbarButtons();
    {
        QSignalBlocker blockType(codeTypeButton_), blockOffset(offsetTypeButton_);
        codeTypeButton_->setCurrentIndex(std::clamp(int(document_->codeGeneratorOptions()->codeType), 0, 1));
        offsetTypeButton_->setCurrentIndex(
            std::clamp(int(defaults->integerForKey(QString::fromLatin1(KMPathViewCodeSettings::kOffsetTypeKey))), 0, 2));
    }
    KMPathViewCodeSettings::changeCodeType(*canvas_, codeTypeButton_->currentIndex());
    KMPathViewCodeSettings::changeOffsetType(*canvas_, offsetTypeButton_->currentIndex());
    // The drawing-code form starts where the user last left it.
    canvas_->sceneCodeGenerator()->setCodeDrawType(
        std::clamp(int(defaults->integerForKey(QString::fromLatin1(KMPathViewCodeSettings::kCodeDrawTypeKey))), 0, 1));
    // 15. The button bar's display settings and zoom title.
    canvas_->setShowGrid(defaults->boolForKey(QStringLiteral("PMShowGridKey")));
    if (defaults->boolForKey(QStringLiteral("PMShowVertexKey")))
        canvas_->showVertex(true);
    canvas_->setShowFirstPathPoint(defaults->boolForKey(QStringLiteral("PMShowFirstPointKey")));
    refreshZoomPopup();
    syncDisplayToggles();
    // 16.
    showRightPanel(0);
    setupRightBottomPanel();
    // 17. The layer outline gets the canvas.
    std::shared_ptr<ZVPanelInterface> outline = panel(ZVPanelRole::LayerOutline);
    if (outline)
        outline->setPathView(canvas_);
    // 18-19. The split view takes the outline and the animation list; the binding panel gets
    // the canvas.
    layerSplitView_->addWidget(outline ? outline->view() : emptyDockPlaceholder(tr("No layer list")));
    if (std::shared_ptr<ZVPanelInterface> binding = panel(ZVPanelRole::BindingPanel))
        binding->setPathView(canvas_);
    layerSplitView_->addWidget(animationListPanel_);
    layerSplitView_->setTitles({tr("Layers"), tr("Animations")});
    // 20. Each section keeps 80 points; the layer list may be collapsed, the animation list not.
    layerSplitView_->setDividerColor(ZVSplitView::defaultDividerColor());
    for (int i = 0; i < layerSplitView_->count(); ++i)
        layerSplitView_->widget(i)->setMinimumHeight(kLayerSplitSectionMinimum);
    layerSplitView_->setCollapsible(0, true);
    layerSplitView_->setCollapsible(1, false);
    // 21. The timeline fills the bottom panel.
    if (timeline && bottomPanelIsAnimatorPanel_) {
        timeline->setPathView(canvas_);
        timelineDock_->setWidget(timeline->view());
    } else {
        timelineDock_->setWidget(emptyDockPlaceholder(tr("No timeline")));
    }
    betweenCompositionParts();
    // 22.
    collapseAnimateControllerView();
    setupColors();
    // 23. The button bar over the top of the scroll view, spanning it; the main split's
    // layouts keep it so (splitViewSizeChanged).
    pathViewToolbar_->setParent(scroll_);
    pathViewToolbar_->setGeometry(0, 0, scroll_->width(), kToolbarComposedHeight);
    pathViewToolbar_->show();
    pathViewToolbar_->raise();
    updateToolbarMargin();
    // 24. The saved selection (made already when the canvas received its tree).
    const std::shared_ptr<ZVDocumentOptions> options = document_->documentOptions();
    if (!options->selectedIndexPaths().empty() && canvas_->selectedIndexPathValues() != options->selectedIndexPaths())
        canvas_->changeSelectionIndexPathValues(options->selectedIndexPaths());
    // 25. The canvas reaches the timeline, and is the window's first responder: keys reach
    // it before any click. (The generated-code window is made, with the canvas's generator,
    // on first use.)
    if (timeline)
        canvas_->setAnimatorPanelViewCtrl(std::dynamic_pointer_cast<ZVAnimatorPanelInterface>(panel(ZVPanelRole::Timeline)));
    canvasWidget_->setFocus(Qt::OtherFocusReason);
    setFocusProxy(canvasWidget_);
    // 26. The timeline's ruler shows the options' markers.
    if (timeline && timeline->tableView())
        timeline->tableView()->setMarkerArray(std::dynamic_pointer_cast<ZVTimelineMarkerArray>(options->timelineMarkerArray()));
    // 27. The binding panel makes the container's bindings ready.
    if (auto binding = std::dynamic_pointer_cast<ZVBindingPanelInterface>(panel(ZVPanelRole::BindingPanel)))
        binding->setupAndReadyBinding();
    // 28. The options' animation (the code generator follows the canvas's animation list).
    const std::int64_t selectedAnimation = options->selectedAnimationIndex();
    if (selectedAnimation >= 0 && std::size_t(selectedAnimation) < list->animations().size())
        list->setSelectedAnimationIndex(std::size_t(selectedAnimation));
    // (29. A file before version 3 had its layers' timelines gathered into an animation as
    // the canvas received its tree.)
    // 30.
    off.reset();
    PMGlobalHelper::sharedInstance().addPathViewToList(canvas_);

    // Playback: Space on any pane plays or stops (the canvas handles its own key).
    std::weak_ptr<ZVAnimationListController> weakList = list;
    canvas_->setPlaybackToggle([weakList] {
        if (auto controller = weakList.lock())
            controller->setPlayingAnimation(!controller->playingAnimation());
    });
    qApp->installEventFilter(this);
    setupCanvasServices();
    // Code is generated only while the code view shows.
    connect(codeDock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        canvas_->setCodeTextViewVisible(visible);
        if (visible)
            canvas_->updateCodeTextForceUpdate(true, false);
    });

    // Actions and menus.
    chain_ = new ui::ResponderChain(this, this);
    setupDocumentActions();
    canvasActions_ = std::make_unique<KMPathViewActions>(canvas_);
    ui::setResponder(canvasWidget_, canvasActions_.get());
    chain_->setLinks({[this] { return &windowActions_; }, [this] { return &documentActions_; },
                      [] { return ZVDocumentMenus::applicationResponder(); }});
    // A step a menu item or button made without naming it takes the item's title, so Edit >
    // Undo always says what it undoes.
    chain_->setPerformAround([this](QAction* sender, const std::function<void()>& perform) {
        ns::UndoActionNameScope name(canvas_->undoManager(), ui::undoNameOfItem(sender));
        perform();
    });
    buildMenus();
    setupMainToolbar();
    setupPanelFocus();

    undo->removeAllActions();
    canvasWidget_->updateSizeFromCanvas();
    placeOriginArrow();
    observeEdits();
    composing_ = false;
    changeCount_ = 0;
    updateTitle();
    // Wide enough for the side docks and the whole button bar, its frame within the screen.
    resize(ZVWindowPlacement::fittedSize(kInitialSize, ui::frameMargins(this), ui::availableGeometry(this)));
    // The side docks start at the widths their contents read well in; the canvas takes the rest.
    resizeDocks({dock(ZVPanelRole::LayerOutline), dock(ZVPanelRole::PropertyInspector)}, {kLeftDockWidth, kRightDockWidth},
                Qt::Horizontal);
    becomeMainCanvas();
}

void ZVDocumentWindow::setupLayerSplitView() {
    // Add buttons for the animation list's section only; the document hears of presses.
    layerSplitView_->setEnableButtonViewIndexes({1});
    layerSplitView_->setDelegate2(this);
    // The section's title bar names the list and holds its "+": the list's own heading and
    // button would say it twice. (Buttons never keep the keyboard focus: Space plays.)
    animationListPanel_->addButton()->setFocusPolicy(Qt::NoFocus);
    animationListPanel_->addButton()->hide();
    animationListPanel_->tableView()->horizontalHeader()->hide();
}

std::shared_ptr<ns::Object> ZVDocumentWindow::bindContainer() {
    if (!bindContainer_)
        bindContainer_ = std::make_shared<ZVBindContainer>();
    return bindContainer_;
}

void ZVDocumentWindow::splitViewSizeChanged(QObject* splitView) {
    if (splitView != this->splitView() || !pathViewToolbar_ || pathViewToolbar_->parentWidget() != scroll_)
        return;
    layoutPathViewToolbar();
}

int ZVDocumentWindow::layoutPathViewToolbar() {
    const int width = scroll_->width();
    int needed = 0;
    for (int i = 0; i < toolbarRows_->count(); ++i)
        if (QLayout* group = toolbarRows_->itemAt(i)->layout())
            needed += group->sizeHint().width();
    const QMargins m = toolbarRows_->contentsMargins();
    needed += m.left() + m.right() + toolbarRows_->spacing() * (toolbarRows_->count() - 1);
    const bool oneRow = needed <= width;
    toolbarRows_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int height = oneRow ? kToolbarHeight : 2 * kToolbarHeight;
    // A bar slid away stays away, by its new height.
    const int y = pathViewToolbar_->y() < 0 ? -height : pathViewToolbar_->y();
    pathViewToolbar_->setGeometry(0, y, width, height);
    updateToolbarMargin();
    return height;
}

void ZVDocumentWindow::updateToolbarMargin() {
    // The strip the bar covers, none while it is hidden or slid away.
    const int covered = pathViewToolbar_->isHidden() ? 0 : std::max(0, pathViewToolbar_->geometry().bottom() + 1);
    static_cast<CanvasScrollView*>(scroll_)->setToolbarMargin(covered);
}

void ZVDocumentWindow::setupCanvasServices() {
    // What the pasteboard held could not be pasted: said in a sheet, nothing inserted.
    QPointer<ZVDocumentWindow> self(this);
    canvas_->setPasteErrorHandler([self](const QString& why) {
        if (!self)
            return;
        ui::AlertOptions alert;
        alert.style = ui::AlertOptions::Style::Warning;
        alert.messageText = tr("The contents of the pasteboard cannot be pasted.");
        alert.informativeText = why;
        ui::alerts().beginSheet(alert, self, [](int) {});
    });
}

void ZVDocumentWindow::setupPathViewToolbarButtons() {
    pathViewToolbar_ = new QWidget;
    pathViewToolbar_->setObjectName(QStringLiteral("pathViewToolbar"));
    // The bar lies over the scroll view and spans it (its frame is set, not laid out), so its
    // row of controls never widens the canvas area and squeezes the side docks; a narrow
    // window clips the bar's right end instead.
    pathViewToolbar_->setAutoFillBackground(true);
    // Two groups: zoom and code settings, then the display toggles and align buttons. They
    // share one row while the scroll view is wide enough for both, and take a row each when
    // it is not (layoutPathViewToolbar), so no control is ever squeezed or cut.
    toolbarRows_ = new QBoxLayout(QBoxLayout::LeftToRight, pathViewToolbar_);
    toolbarRows_->setContentsMargins(4, 0, 4, 0);
    toolbarRows_->setSpacing(2);
    toolbarRows_->setSizeConstraint(QLayout::SetNoConstraint);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(2);
    toolbarRows_->addLayout(layout, 1);
    auto button = [this, &layout](const QString& name, const QString& text, const QString& action) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(name);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, action] { chain_->sendAction(action); });
        layout->addWidget(b);
        return b;
    };
    // Zoom at the left: out, the pop-up, in.
    button(QStringLiteral("zoomOut"), QStringLiteral("−"), QStringLiteral("zoomOut:"));
    zoomPopupButton_ = new QComboBox;
    zoomPopupButton_->setObjectName(QStringLiteral("zoomPopupButton"));
    // The field takes a typed percentage: Return applies it, leaving the field any other way
    // shows the current zoom again. A click gives it the keys; Tab does not stop at it.
    zoomPopupButton_->setFocusPolicy(Qt::ClickFocus);
    zoomPopupButton_->setEditable(true);
    zoomPopupButton_->setInsertPolicy(QComboBox::NoInsert);
    zoomPopupButton_->setCompleter(nullptr);
    zoomPopupButton_->lineEdit()->setAlignment(Qt::AlignCenter);
    // The pop-up has the keyboard focus (its line is its focus proxy) and hands its keys to the
    // line: both are watched.
    zoomPopupButton_->installEventFilter(this);
    zoomPopupButton_->lineEdit()->installEventFilter(this);
    connect(zoomPopupButton_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!zoomPopupButton_->lineEdit()->hasFocus())
            refreshZoomPopup();
    });
    zoomPopupButton_->addItems(kZoomTitles);
    zoomPopupButton_->setFixedWidth(64);
    connect(zoomPopupButton_, &QComboBox::activated, this, [this](int index) {
        canvas_->zoom(index);
        canvasWidget_->updateSizeFromCanvas();
        refreshZoomPopup();
    });
    layout->addWidget(zoomPopupButton_);
    button(QStringLiteral("zoomIn"), QStringLiteral("+"), QStringLiteral("zoomIn:"));
    layout->addStretch(1);
    // The code settings.
    codeTypeButton_ = new QComboBox;
    codeTypeButton_->setObjectName(QStringLiteral("codeTypeButton"));
    codeTypeButton_->addItems({tr("iOS"), tr("macOS")});
    codeTypeButton_->setFocusPolicy(Qt::NoFocus);
    connect(codeTypeButton_, &QComboBox::activated, this,
            [this](int index) { KMPathViewCodeSettings::changeCodeType(*canvas_, index); });
    layout->addWidget(codeTypeButton_);
    // The language beside the platform; the window marks the document changed and the code
    // view follows (the generator announces the change).
    languageButton_ = new QComboBox;
    languageButton_->setObjectName(QStringLiteral("languageButton"));
    languageButton_->addItems({tr("Objective-C"), tr("Swift")});
    languageButton_->setFocusPolicy(Qt::NoFocus);
    languageButton_->setCurrentIndex(languageIndexOf(*canvas_->sceneCodeGenerator()));
    connect(languageButton_, &QComboBox::activated, this,
            [this](int index) { canvas_->sceneCodeGenerator()->setLanguageType(index); });
    layout->addWidget(languageButton_);
    offsetTypeButton_ = new QComboBox;
    offsetTypeButton_->setObjectName(QStringLiteral("offsetTypeButton"));
    offsetTypeButton_->addItems({tr("Absolute"), tr("Relative"), tr("Percentage")});
    offsetTypeButton_->setFocusPolicy(Qt::NoFocus);
    connect(offsetTypeButton_, &QComboBox::activated, this,
            [this](int index) { KMPathViewCodeSettings::changeOffsetType(*canvas_, index); });
    layout->addWidget(offsetTypeButton_);
    canvasButton_ = button(QStringLiteral("canvasButton"), tr("Canvas…"), QStringLiteral("canvasClicked:"));
    exportHelperButton_ = button(QStringLiteral("exportHelper"), tr("Helper"), QStringLiteral("exportHelperFile:"));
    exportHelperButton_->hide();
    classNameTextField_ = new QLineEdit;
    classNameTextField_->setObjectName(QStringLiteral("classNameTextField"));
    classNameTextField_->setPlaceholderText(tr("Class name"));
    classNameTextField_->setFixedWidth(140);
    // (The code options were given to the generator before the bar was made.)
    classNameTextField_->setText(canvas_->sceneCodeGenerator()->generatedClassName());
    connect(classNameTextField_, &QLineEdit::editingFinished, this, [this] {
        const QString name = classNameTextField_->text().trimmed();
        if (!name.isEmpty() && name != canvas_->sceneCodeGenerator()->generatedClassName()) {
            canvas_->sceneCodeGenerator()->setGeneratedClassName(name);
            noteEdit();
            canvas_->updateCodeTextForceUpdate(true, false);
        }
        // Return gives the keys back to the canvas; a click into another field keeps them there.
        if (classNameTextField_->hasFocus())
            canvasWidget_->setFocus(Qt::OtherFocusReason);
    });
    layout->addWidget(classNameTextField_);
    layout = new QHBoxLayout;
    layout->setSpacing(2);
    layout->addStretch(1);
    toolbarRows_->addLayout(layout);
    // The vertex and bounds display toggles: the canvas follows the button's state.
    auto toggle = [this, layout](const QString& name, const QString& text, const QString& action) {
        auto* item = new QAction(text, pathViewToolbar_);
        item->setCheckable(true);
        item->setToolTip(text);
        ui::setActionName(item, action);
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setDefaultAction(item);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(item, &QAction::triggered, this, [this, item] {
            chain_->sendAction(ui::actionName(item), item);
            syncDisplayToggles();
        });
        layout->addWidget(b);
        return b;
    };
    vertexButton_ = toggle(QStringLiteral("vertexButton"), tr("Vertices"), QStringLiteral("vertexButtonClicked:"));
    boundButton_ = toggle(QStringLiteral("boundButton"), tr("Bounds"), QStringLiteral("boundModeButtonClicked:"));
    syncDisplayToggles();
    // The seven align buttons at the right, enabled while more than one layer is selected.
    static const char* const kAlign[] = {"alignRight", "alignUp", "alignMidX", "alignMiddle",
                                         "alignMidY", "alignDown", "alignLeft"};
    static const char* const kAlignText[] = {"⇥", "⤒", "↔", "⊕", "↕", "⤓", "⇤"};
    for (int i = 0; i < 7; ++i) {
        const QString name = QString::fromLatin1(kAlign[i]);
        QToolButton* b = button(name, QString::fromUtf8(kAlignText[i]), name + QLatin1Char(':'));
        b->setProperty("alignButton", true);
        b->setEnabled(canvas_->selectedIndexPaths().size() > 1);
    }
}

QToolButton* ZVDocumentWindow::vertexButton() const { return vertexButton_; }
QToolButton* ZVDocumentWindow::boundButton() const { return boundButton_; }
ui::Popover* ZVDocumentWindow::canvasPopover() const { return canvasPopover_; }

void ZVDocumentWindow::syncDisplayToggles() {
    if (vertexButton_)
        vertexButton_->defaultAction()->setChecked(canvas_->vertexMode());
    if (boundButton_)
        boundButton_->defaultAction()->setChecked(canvas_->showBoundSelection());
}

// As if the toggle were clicked: the button turns over and the canvas follows it.
void ZVDocumentWindow::showHideVertex() { vertexButton_->defaultAction()->trigger(); }

void ZVDocumentWindow::showHideBound() { boundButton_->defaultAction()->trigger(); }

void ZVDocumentWindow::setupRightBottomPanel() {
    std::shared_ptr<ZVPanelInterface> keyframe = panel(ZVPanelRole::KeyframeInspector);
    QWidget* view = nullptr;
    if (keyframe) {
        if (!keyframe->pathView())
            keyframe->setPathView(canvas_);
        view = keyframe->view();
    } else {
        view = emptyDockPlaceholder(tr("No keyframe inspector"));
    }
    view->setMinimumSize(200, 100);
    rightBottomInspectorPanel_->layout()->addWidget(view);
}

QString ZVDocumentWindow::applicationDocumentsDirectory() {
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return folders.isEmpty() ? QString() : folders.front();
}

void ZVDocumentWindow::setupColors() {
    // The keyframe inspector is a dark panel in either appearance, like the timeline beside it:
    // its view and everything in it take "#383838" with light text, so the colour never sits
    // behind dark text.
    std::shared_ptr<ZVPanelInterface> keyframe = panel(ZVPanelRole::KeyframeInspector);
    QWidget* view = keyframe ? keyframe->view() : nullptr;
    if (!view)
        return;
    QPalette dark = view->palette();
    const QColor background(0x38, 0x38, 0x38), field(0x2A, 0x2A, 0x2A), text(0xE8, 0xE8, 0xE8);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, background);
        dark.setColor(group, QPalette::Button, background.lighter(130));
        dark.setColor(group, QPalette::Base, field);
        dark.setColor(group, QPalette::AlternateBase, background);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::ButtonText, text);
    }
    dark.setColor(QPalette::Disabled, QPalette::Window, background);
    dark.setColor(QPalette::Disabled, QPalette::Base, field);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(160));
    dark.setColor(QPalette::Disabled, QPalette::Text, text.darker(160));
    view->setPalette(dark);
    view->setAutoFillBackground(true);
}

void ZVDocumentWindow::showRepairSheet() {
    const QStringList repairs = document_->repairDescriptions();
    if (repairs.isEmpty())
        return;
    ui::AlertOptions alert;
    alert.style = ui::AlertOptions::Style::Warning;
    alert.messageText = tr("The document “%1” was damaged and has been repaired.").arg(displayName());
    alert.informativeText = tr("Check the repaired layers and animations before saving over the file:") +
                            QLatin1Char('\n') + repairs.join(QLatin1Char('\n'));
    ui::alerts().beginSheet(alert, this, [](int) {});
}

void ZVDocumentWindow::showRightPanel(int type) {
    std::shared_ptr<ZVPanelInterface> inspector;
    QString missing;
    switch (type) {
    case 0: {
        // The script-layer inspector for a script-drawn first selected layer.
        const auto selected = canvas_->selectedPathContainers();
        // Script-drawn is a layer kind (8), not a shape type (8 is the triangle).
        const auto first = selected.empty() ? nullptr : std::dynamic_pointer_cast<ZVPathGroup>(selected.front());
        const bool script = first && first->layerType() == ZVLayerKindDrawable;
        inspector = panel(script ? ZVPanelRole::ScriptInspector : ZVPanelRole::PropertyInspector);
        missing = tr("No inspector");
        break;
    }
    case 1:
        inspector = panel(ZVPanelRole::ExportPanel);
        missing = tr("No export panel");
        break;
    case 2:
        inspector = panel(ZVPanelRole::VertexInspector);
        missing = tr("No vertex inspector");
        break;
    default: return;
    }
    auto* stack = static_cast<QStackedLayout*>(rightInspectorPanel_->layout());
    QWidget* view = nullptr;
    if (inspector) {
        if (!inspector->pathView())
            inspector->setPathView(canvas_);
        view = inspector->view();
    } else {
        // One placeholder per type, made once.
        const QString name = QStringLiteral("placeholder%1").arg(type);
        view = rightInspectorPanel_->findChild<QWidget*>(name);
        if (!view) {
            view = emptyDockPlaceholder(missing);
            view->setObjectName(name);
        }
    }
    if (type == 0 && view == rightPanelShown_)
        return;
    if (stack->indexOf(view) < 0)
        stack->addWidget(view);
    view->setMinimumSize(200, 100);
    stack->setCurrentWidget(view);
    rightPanelShown_ = view;
    rightPanelType_ = type;
    // The dock is titled for what it shows (as View > Panels names it).
    if (QDockWidget* right = dock(ZVPanelRole::PropertyInspector))
        right->setWindowTitle(panelTitle(type == 1 ? Panel::Export : Panel::Inspector));
    if (type == 0)
        canvas_->setExportMode(false);
}

void ZVDocumentWindow::setRightPanelType(int type) {
    if (type == rightPanelType_)
        return;
    showRightPanel(type);
}

// The export panel's button is the control that turns export-frame mode on: the canvas frames
// what it exports while the panel shows, and turning to the inspector leaves the mode.
void ZVDocumentWindow::generalExportButtonClicked() {
    if (rightPanelType_ == 0)
        showExportPanel();
    else
        setRightPanelType(0);
}

// ---- Settings ----

void ZVDocumentWindow::setupDocumentFromOptions(const std::shared_ptr<ZVDocumentOptions>& options) {
    if (!options)
        return;
    document_->setDocumentOptions(options);
    // The canvas options first: the canvas follows their colour (bound) and size (observed).
    if (std::shared_ptr<ZVCanvasOptionsInterface> canvasOptions =
            std::dynamic_pointer_cast<ZVCanvasOptionsInterface>(panel(ZVPanelRole::CanvasOptions))) {
        canvasOptions->setCurrentSizeDict(options->canvasSizeDictionary());
        canvasOptions->setCanvasColor(options->canvasColor());
    }
    setupCanvasFromOptions(options);
    setupPanelsFromOptions(options);
}

void ZVDocumentWindow::setupCanvasFromOptions(const std::shared_ptr<ZVDocumentOptions>& options) {
    ns::UndoRegistrationOff off(canvas_->undoManager());
    if (canvas_->roots().empty()) {
        // The staged tree (if any), scale, frame, colour, grid, animations and selection.
        document_->installInCanvas();
    } else {
        canvas_->setCanvasColor(options->canvasColor());
        canvas_->setGridBlockWidth(double(options->gridBlockWidth()));
    }
    if (canvasWidget_)
        canvasWidget_->updateSizeFromCanvas();
    if (zoomPopupButton_)
        refreshZoomPopup();
}

void ZVDocumentWindow::setupPanelsFromOptions(const std::shared_ptr<ZVDocumentOptions>& options) {
    if (ZVAnimatorPanelInterface* timeline = animatorPanel()) {
        timeline->setTimelineVisibleType(options->timelineShowType());
        timeline->setSliderReferenceScaleValue(options->sliderReferenceScaleValue());
        timeline->setSecondTimePerCentimeter(options->secondTimePerCentimeter());
        if (ZVSliderTableViewInterface* table = timeline->tableView())
            table->setMarkerArray(std::dynamic_pointer_cast<ZVTimelineMarkerArray>(options->timelineMarkerArray()));
    }
    // One container for the document, its canvas (whose code declares the bound values) and
    // the bindings panel; options without named values take the document's own.
    if (!options->bindContainer())
        options->setBindContainer(bindContainer());
    canvas_->setBindContainer(options->bindContainer());
    if (auto binding = std::dynamic_pointer_cast<ZVBindingPanelInterface>(panel(ZVPanelRole::BindingPanel))) {
        binding->setBindContainer(options->bindContainer());
        if (!composing_)
            binding->setupAndReadyBinding();
    }
}

void ZVDocumentWindow::setupCodeGeneratorFromOptions(const std::shared_ptr<ZVCodeGeneratorOptions>& options) {
    if (!options)
        return;
    document_->setCodeGeneratorOptions(options);
    canvas_->sceneCodeGenerator()->restoreCodeGeneratorOptions(*options);
    if (classNameTextField_)
        classNameTextField_->setText(canvas_->sceneCodeGenerator()->generatedClassName());
    if (codeTypeButton_) {
        QSignalBlocker block(codeTypeButton_);
        codeTypeButton_->setCurrentIndex(std::clamp(int(options->codeType), 0, 1));
    }
    if (languageButton_) {
        QSignalBlocker block(languageButton_);
        languageButton_->setCurrentIndex(languageIndexOf(*canvas_->sceneCodeGenerator()));
    }
}

std::shared_ptr<ZVDocumentOptions> ZVDocumentWindow::resaveDocumentSettings() {
    std::shared_ptr<ZVDocumentOptions> options = document_->resaveDocumentSettings();
    if (auto canvasOptions = std::dynamic_pointer_cast<ZVCanvasOptionsInterface>(panel(ZVPanelRole::CanvasOptions)))
        options->setCanvasSizeDictionary(canvasOptions->currentSizeDict());
    if (ZVAnimatorPanelInterface* timeline = animatorPanel()) {
        options->setTimelineShowType(timeline->timelineVisibleType());
        if (ZVSliderTableViewInterface* table = timeline->tableView()) {
            options->setSliderReferenceScaleValue(table->sliderReferenceScaleValue());
            options->setSecondTimePerCentimeter(table->secondTimePerCentimeter());
        }
    }
    if (auto binding = std::dynamic_pointer_cast<ZVBindingPanelInterface>(panel(ZVPanelRole::BindingPanel)))
        if (binding->bindContainer()) {
            options->setBindContainer(binding->bindContainer());
            canvas_->setBindContainer(binding->bindContainer());
        }
    return options;
}

std::shared_ptr<ZVCodeGeneratorOptions> ZVDocumentWindow::resaveCodeGeneratorSettings() {
    return document_->resaveCodeGeneratorSettings();
}

// ---- Observation ----

void ZVDocumentWindow::startObserving() {
    std::shared_ptr<ns::Object> canvasOptions;
    if (std::shared_ptr<ZVPanelInterface> options = panel(ZVPanelRole::CanvasOptions))
        canvasOptions = options->controller();
    auto watch = [this](const std::shared_ptr<ns::Object>& object, const QString& keyPath, ns::KeyValueObservingOptions how,
                        std::function<void(const ns::Change&)> reaction) {
        observations_.push_back(object->observe(
            keyPath, how, [reaction](const QString&, ns::Object*, const ns::Change& change) { reaction(change); }));
    };
    // 1. The canvas takes the canvas options' colour.
    if (canvasOptions)
        canvas_->bind(kCanvasColorKey, canvasOptions, kCanvasColorKey);
    // 2. The generated code.
    watch(canvas_, QStringLiteral("codeAttributedText"), 0, [this](const ns::Change&) { showCode(); });
    // 3. The style and script-layer inspectors follow the canvas's selection.
    for (ZVPanelRole role : {ZVPanelRole::PropertyInspector, ZVPanelRole::ScriptInspector})
        if (std::shared_ptr<ZVPanelInterface> inspector = panel(role))
            if (std::shared_ptr<ns::Object> controller = inspector->controller())
                for (const QString& key : {kSelectedPathContainerKey, kSelectedPathContainersKey})
                    controller->bind(key, canvas_, key);
    // 4. The code type, selection, frame, export and vertex modes.
    watch(canvas_, QStringLiteral("codeGenerator.codeType"), ns::ObservingOptionNew,
          [this](const ns::Change&) { placeOriginArrow(); });
    // The language is a code option of the document, whichever window chose it.
    watch(canvas_, QStringLiteral("codeGenerator.languageType"), ns::ObservingOptionNew | ns::ObservingOptionOld,
          [this](const ns::Change& change) {
              if (languageButton_) {
                  QSignalBlocker block(languageButton_);
                  languageButton_->setCurrentIndex(languageIndexOf(*canvas_->sceneCodeGenerator()));
              }
              if (composing_ || change.newValue.toInteger() == change.oldValue.toInteger())
                  return;
              noteEdit();
              // The generated-code window shows the new language's files at once.
              if (codeGeneratorWindow_ && codeGeneratorWindow_->isVisible())
                  showGeneratedCodeInWindow();
          });
    // The handler reads the selection itself: the new value would be a list of thousands of
    // index paths made for nothing after Select All.
    watch(canvas_, QStringLiteral("selectedIndexPaths"), 0, [this](const ns::Change&) { selectionDidChange(); });
    watch(canvas_, QStringLiteral("frame"), ns::ObservingOptionNew, [this](const ns::Change&) {
        placeOriginArrow();
        if (canvasWidget_)
            canvasWidget_->updateSizeFromCanvas();
        // The canvas options show the document's own size, whatever changed it (an SVG import,
        // a pasted canvas, an undo); the zoom leaves it as it is.
        if (auto canvasOptions = std::dynamic_pointer_cast<ZVCanvasOptionsInterface>(panel(ZVPanelRole::CanvasOptions))) {
            const double scale = canvas_->scale() > 0 ? canvas_->scale() : 1;
            const cg::Rect frame = canvas_->frame();
            followingCanvasFrame_ = true;
            canvasOptions->showCanvasSize({frame.size.width / scale, frame.size.height / scale});
            followingCanvasFrame_ = false;
        }
    });
    watch(canvas_, QStringLiteral("exportMode"), ns::ObservingOptionNew,
          [this](const ns::Change&) { setRightPanelType(canvas_->exportMode() ? 1 : 0); });
    watch(canvas_, QStringLiteral("vertexMode"), ns::ObservingOptionNew, [this](const ns::Change&) {
        setRightPanelType(canvas_->vertexMode() ? 2 : 0);
        syncDisplayToggles();
    });
    // 5. The process-wide distance type: the helper-file button shows for type 2 only.
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    watch(std::static_pointer_cast<ns::Object>(helper.shared_from_this()), QStringLiteral("defaultAttributeDistanceType"),
          ns::ObservingOptionNew, [this](const ns::Change& change) {
              if (exportHelperButton_) {
                  exportHelperButton_->setVisible(change.newValue.toInteger() == 2);
                  // The bar may need its second row for the button, or no longer.
                  if (pathViewToolbar_->parentWidget() == scroll_)
                      layoutPathViewToolbar();
              }
          });
    // 6. The size picked in the canvas options.
    if (canvasOptions)
        watch(canvasOptions, QStringLiteral("canvasSize"), ns::ObservingOptionNew | ns::ObservingOptionOld,
              [this](const ns::Change& change) {
                  if (followingCanvasFrame_ || change.newValue.toSize() == change.oldValue.toSize())
                      return;
                  canvas_->setCanvasSize(change.newValue.toSize());
                  if (!composing_)
                      noteEdit();
              });
    // 7. Split views that laid out their sections again.
    splitViewObservation_ = connect(&ui::SplitViewNotifications::defaultCenter(),
                                    &ui::SplitViewNotifications::splitViewDidResizeSubviews, this,
                                    [this](QObject* splitView) { splitViewSizeChanged(splitView); });
}

void ZVDocumentWindow::stopObserving() {
    disconnect(splitViewObservation_);
    observations_.clear();
    canvas_->unbind(kCanvasColorKey);
    for (ZVPanelRole role : {ZVPanelRole::PropertyInspector, ZVPanelRole::ScriptInspector})
        if (std::shared_ptr<ZVPanelInterface> inspector = panel(role))
            if (std::shared_ptr<ns::Object> controller = inspector->controller())
                for (const QString& key : {kSelectedPathContainerKey, kSelectedPathContainersKey})
                    controller->unbind(key);
}

void ZVDocumentWindow::observeEdits() {
    // Each undo step is an edit, each undo or redo one back or forth.
    std::shared_ptr<ns::UndoManager> undo = canvas_->undoManager();
    ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
    auto token = [&](const QString& name, std::function<void(const ns::Notification&)> block) {
        observations_.push_back(
            center.addObserver(name, ns::Value(std::static_pointer_cast<ns::Object>(undo)), std::move(block)));
    };
    std::weak_ptr<ns::UndoManager> weakUndo = undo;
    token(ns::UndoManager::kDidCloseUndoGroupNotification, [this, weakUndo](const ns::Notification& n) {
        std::shared_ptr<ns::UndoManager> manager = weakUndo.lock();
        if (!manager || composing_ || manager->isUndoing() || manager->isRedoing() || manager->groupingLevel() != 0)
            return;
        auto empty = n.userInfo.find(ns::UndoManager::kGroupIsEmptyKey);
        if (empty != n.userInfo.end() && empty->second.toBool())
            return;
        setChangeCount(changeCount_ + 1);
    });
    token(ns::UndoManager::kDidUndoChangeNotification, [this](const ns::Notification&) { setChangeCount(changeCount_ - 1); });
    token(ns::UndoManager::kDidRedoChangeNotification, [this](const ns::Notification&) { setChangeCount(changeCount_ + 1); });
    // Edits made with undo registration off (a conversion, a structure command that files its
    // own step later) still change the document.
    canvas_->setChangeReportHandler([this, weakUndo](std::int32_t) {
        std::shared_ptr<ns::UndoManager> manager = weakUndo.lock();
        if (composing_ || !manager || manager->isUndoRegistrationEnabled() || manager->isUndoing() || manager->isRedoing())
            return;
        noteEdit();
    });
}

QImage ZVDocumentWindow::originArrowImage(bool ios) {
    // Two axes from the origin with their arrowheads: x to the right, y up (macOS code); turned
    // for iOS code, whose y axis points down from the top-left corner.
    const int side = 25 * 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        const QColor colour(0xE0, 0x3A, 0x3A);
        p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF origin(3, 22);
        p.drawLine(origin, QPointF(21, 22));
        p.drawLine(origin, QPointF(3, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({QPointF(24, 22), QPointF(18, 19), QPointF(18, 25)}));
        p.drawPolygon(QPolygonF({QPointF(3, 1), QPointF(0, 7), QPointF(6, 7)}));
        p.drawEllipse(origin, 2.2, 2.2);
    }
    return ios ? image.transformed(QTransform().rotate(90)) : image;
}

cg::Rect ZVDocumentWindow::originArrowFrame() const { return originArrowFrame_; }

void ZVDocumentWindow::placeOriginArrow() {
    if (!originArrow_) {
        // The arrow sits just outside the canvas's corner, over the grey around it, so it is a
        // child of the scroll view's viewport (the canvas would clip it) that follows the canvas.
        originArrow_ = new QLabel(scroll_->viewport());
        originArrow_->setObjectName(QStringLiteral("originArrowImageView"));
        originArrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
        static_cast<QLabel*>(originArrow_)->setScaledContents(true);
        originArrowFrame_ = {-3, -3, 25, 25};
    }
    // The arrow keeps its size on screen: 25 points divided by the canvas scale. Its picture
    // draws the origin 3 points in from its corner, so its corner lies 3 screen points outside
    // the canvas's at every zoom: the arrow marks the canvas's corner, and at a high zoom it
    // does not stand so far out that the button bar above the canvas covers it.
    const double scale = canvas_->scale() > 0 ? canvas_->scale() : 1;
    const double side = 25 / scale, inset = 3 / scale;
    const bool ios = canvas_->sceneCodeGenerator()->codeType() == 0;
    originArrowFrame_.size = {side, side};
    // macOS code: the origin at the bottom left; iOS code: the top left.
    if (ios)
        originArrowFrame_.origin = {-inset, canvas_->height() + inset - side};
    else
        originArrowFrame_.origin = {-inset, -inset};
    auto* label = static_cast<QLabel*>(originArrow_);
    if (ios != originArrowIsIOS_ || label->pixmap().isNull()) {
        label->setPixmap(QPixmap::fromImage(originArrowImage(ios)));
        originArrowIsIOS_ = ios;
    }
    layoutOriginArrow();
    label->show();
    if (auto layer = canvas_->selectedPathContainer()) {
        for (const char* key : {"yPosInvertIfIOS", "yAnchorPointInvertIfIOS", "currentShadowYOffsetFlipIfNeeded"}) {
            layer->willChangeValueForKey(QString::fromLatin1(key));
            layer->didChangeValueForKey(QString::fromLatin1(key));
        }
    }
}

void ZVDocumentWindow::layoutOriginArrow() {
    if (!originArrow_ || !canvasWidget_)
        return;
    const double scale = canvas_->scale() > 0 ? canvas_->scale() : 1;
    const cg::Rect& f = originArrowFrame_;
    const QPoint corner = canvasWidget_->pos();
    originArrow_->setGeometry(corner.x() + int(std::lround(f.origin.x * scale)),
                              corner.y() + int(std::lround((canvas_->height() - f.origin.y - f.size.height) * scale)),
                              int(std::lround(f.size.width * scale)), int(std::lround(f.size.height * scale)));
    originArrow_->raise();
}

void ZVDocumentWindow::selectionDidChange() {
    if (rightPanelType_ == 0)
        showRightPanel(0);
    const auto selected = canvas_->selectedPathContainers();
    // The two copy-code items of a text layer, titled for the platform.
    if (QMenu* edit = menuNamed(QStringLiteral("Edit"))) {
        QAction* first = ui::itemWithTag(edit, 200);
        QAction* second = ui::itemWithTag(edit, 201);
        const auto single = selected.size() == 1 ? std::dynamic_pointer_cast<ZVPathGroup>(selected.front()) : nullptr;
        const bool text = single && single->layerType() == ZVLayerKindText;
        const bool mac = canvas_->sceneCodeGenerator()->codeType() == 1;
        if (first && second) {
            first->setText(mac ? tr("Copy NSTextField Code") : tr("Copy UILabel Code"));
            second->setText(mac ? tr("Copy NSTextView Code") : tr("Copy UITextView Code"));
            first->setEnabled(text);
            second->setEnabled(text);
        }
    }
    // (The bar is made after the saved selection is restored; it starts from the selection.)
    const bool many = canvas_->selectedIndexPaths().size() > 1;
    if (pathViewToolbar_)
        for (QToolButton* b : pathViewToolbar_->findChildren<QToolButton*>())
            if (b->property("alignButton").toBool())
                b->setEnabled(many);
    validateToolbar();
}

void ZVDocumentWindow::showCode() {
    if (!codeTextView_)
        return;
    std::shared_ptr<ZVCodeGenerator> generator = canvas_->sceneCodeGenerator();
    const QString& text = canvas_->codeAttributedText();
    const int vertical = codeTextView_->verticalScrollBar()->value();
    if (text.isEmpty()) {
        codeTextView_->clear();
    } else if (generator->canUseAttributedString()) {
        const codegen::CodeAttributedText& coloured =
            canvas_->generatedFileType() == 1 ? generator->headerAttributedText() : generator->implementationAttributedText();
        if (coloured.string() == text)
            showCodeAttributedText(*codeTextView_, coloured);
        else
            codeTextView_->setPlainText(text);
    } else if (generator->currentCodeLineCount() >= 15001) {
        codeTextView_->setPlainText(
            tr("Cannot display generated code, too many lines (%1)\nHowever you can still export the files normally.")
                .arg(generator->currentCodeLineCount()));
    } else {
        codeTextView_->setPlainText(text);
    }
    codeTextView_->verticalScrollBar()->setValue(vertical);
}

// ---- Chrome ----

void ZVDocumentWindow::toggleAlignToolbar() {
    // The bar slides up out of the scroll view's top edge and is hidden 0.3 s later, or
    // slides back down. A toggle during a slide turns it round.
    if (!toolbarAnimation_) {
        toolbarAnimation_ = new QPropertyAnimation(pathViewToolbar_, "pos", this);
        toolbarAnimation_->setDuration(250);
        toolbarHideTimer_ = new QTimer(this);
        toolbarHideTimer_->setSingleShot(true);
        toolbarHideTimer_->setInterval(300);
        connect(toolbarHideTimer_, &QTimer::timeout, this, [this] { pathViewToolbar_->hide(); });
    }
    toolbarAnimation_->stop();
    const bool hidden = pathViewToolbar_->isHidden() || toolbarHideTimer_->isActive();
    const QPoint shown(pathViewToolbar_->x(), 0), away(pathViewToolbar_->x(), -pathViewToolbar_->height());
    if (hidden) {
        toolbarHideTimer_->stop();
        if (pathViewToolbar_->isHidden()) {
            pathViewToolbar_->move(away);
            pathViewToolbar_->show();
            pathViewToolbar_->raise();
        }
        toolbarAnimation_->setStartValue(pathViewToolbar_->pos());
        toolbarAnimation_->setEndValue(shown);
    } else {
        toolbarAnimation_->setStartValue(pathViewToolbar_->pos());
        toolbarAnimation_->setEndValue(away);
        toolbarHideTimer_->start();
    }
    toolbarAnimation_->start();
}

bool ZVDocumentWindow::isAlignToolbarShown() const {
    return !pathViewToolbar_->isHidden() && !(toolbarHideTimer_ && toolbarHideTimer_->isActive());
}

void ZVDocumentWindow::zoomIn() {
    chain_->sendAction(QStringLiteral("zoomIn:"));
}

void ZVDocumentWindow::zoomOut() {
    chain_->sendAction(QStringLiteral("zoomOut:"));
}

QTextEdit* ZVDocumentWindow::textOverlay() const { return canvasWidget_ ? canvasWidget_->textOverlay() : nullptr; }

void ZVDocumentWindow::applyTypedZoom(const QString& text) {
    const std::optional<double> scale = PMPathView::scaleForTypedZoom(text);
    if (!scale || !canvas_)
        return;
    canvas_->zoomStepTo(*scale);
    canvasWidget_->updateSizeFromCanvas();
}

void ZVDocumentWindow::refreshZoomPopup() {
    QSignalBlocker block(zoomPopupButton_);
    zoomPopupButton_->clear();
    zoomPopupButton_->addItems(kZoomTitles);
    zoomPopupButton_->setEditText(PMPathView::zoomTitleForScale(canvas_->scale()));
    if (originArrow_)
        placeOriginArrow();
}

void ZVDocumentWindow::setCodeViewShown(bool shown) {
    codeDock_->setVisible(shown);
    if (shown)
        codeDock_->raise();
    canvas_->setCodeTextViewVisible(shown);
    if (shown)
        canvas_->updateCodeTextForceUpdate(true, false);
}

bool ZVDocumentWindow::codeViewShown() const { return canvas_->codeTextViewVisible(); }

void ZVDocumentWindow::splitViewPressedAddButton(ZVSplitView&, int, QWidget* view) {
    if (view != animationListPanel_)
        return;
    if (std::shared_ptr<ZVAnimationListController> list = document_->animationListController()) {
        ns::UndoActionNameScope name(list->undoManager(), tr("New Animation"));
        list->handleAddNewAnimation();
    }
}

// ---- Playback and main status ----

void ZVDocumentWindow::togglePlayback() {
    if (std::shared_ptr<ZVAnimationListController> list = document_->animationListController())
        list->setPlayingAnimation(!list->playingAnimation());
}

void ZVDocumentWindow::becomeMainCanvas() {
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    helper.setMainPathView(canvas_);
    helper.setMainPathViewUUID(canvas_->uniqueId());
}

void ZVDocumentWindow::windowDidBecomeMain() {
    becomeMainCanvas();
    PMGlobalHelper::sharedInstance().runLoop().cancelPreviousPerformRequests(this, kStopAnimationSelector, ns::Value());
    if (std::shared_ptr<ZVAnimationListController> list = document_->animationListController())
        if (list->playingAnimation() != lastPlayingAnimationStatus_)
            list->setPlayingAnimation(lastPlayingAnimationStatus_);
    ZVDocumentController::sharedController().windowBecameActive(this);
}

void ZVDocumentWindow::windowDidResignMain() {
    std::shared_ptr<ZVAnimationListController> list = document_->animationListController();
    lastPlayingAnimationStatus_ = list && list->playingAnimation();
    QPointer<ZVDocumentWindow> self(this);
    PMGlobalHelper::sharedInstance().runLoop().perform(this, kStopAnimationSelector, ns::Value(), kStopAnimationDelay,
                                                       [self] {
                                                           if (self)
                                                               self->stopAnimation();
                                                       });
}

void ZVDocumentWindow::stopAnimation() {
    std::shared_ptr<ZVAnimationListController> list = document_->animationListController();
    if (!list)
        return;
    list->setPlayingAnimation(false);
    lastPlayingAnimationStatus_ = list->playingAnimation();
}

bool ZVDocumentWindow::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate) {
        windowDidBecomeMain();
        // Another program may have changed the file while the window was in the background
        // (looked at once the activation is done: it may ask).
        QMetaObject::invokeMethod(this, &ZVDocumentWindow::fileOnDiskMayHaveChanged, Qt::QueuedConnection);
    } else if (type == QEvent::WindowDeactivate)
        windowDidResignMain();
    // Other events may end the window (a deferred delete does): nothing of it is read after them.
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
        return QMainWindow::event(event);
    const bool result = QMainWindow::event(event);
    // The window's first placement keeps its frame on the screen: when it shows, and again once
    // the window manager has framed it (the frame's size is known only then). A window manager
    // that draws no frame has had its say a second after the window showed; from then on the
    // user places the window where they like.
    if (!framePlaced_ && isVisible()) {
        if (type == QEvent::Show)
            QTimer::singleShot(1000, this, [this] { framePlaced_ = true; });
        framePlaced_ = windowHandle() && !windowHandle()->frameMargins().isNull();
        keepFrameOnScreen();
    }
    return result;
}

void ZVDocumentWindow::keepFrameOnScreen() {
    if (isMaximized() || isFullScreen())
        return;
    const QMargins margins = ui::frameMargins(this);
    const QRect frame(pos(), size().grownBy(margins));
    const QRect inside = ui::frameInside(frame, ui::availableGeometry(this));
    if (inside == frame)
        return;
    resize(inside.size().shrunkBy(margins));
    move(inside.topLeft());
}

void ZVDocumentWindow::flagsChanged(const ui::Event& event) {
    if (!event.hasOption())
        return;
    if (std::shared_ptr<spdlog::logger> log = spdlog::get(kSystemLoggerName))
        log->info("Alt key Down (again)!");
}

void ZVDocumentWindow::keyPressEvent(QKeyEvent* event) {
    // A modifier no pane took is the document's flagsChanged.
    const int pressed = event->key();
    if (pressed == Qt::Key_Shift || pressed == Qt::Key_Control || pressed == Qt::Key_Alt || pressed == Qt::Key_Meta) {
        flagsChanged(ui::eventFromQtKey(*event, ui::EventType::FlagsChanged));
        return;
    }
    // A key typed into a text field is the field's, also one it did not use (Return after its
    // edit was applied, Up in a one-line field): it never reaches the canvas or the timeline.
    // Escape the field left alone puts back the text the field had when it took the keys.
    if (event == fieldKey_ && fieldOfKey_) {
        fieldKey_ = nullptr;
        QLineEdit* line = editedLineOf(fieldOfKey_);
        if (line && line == editedField_.data()) {
            if (pressed == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
                if (line->text() != editedFieldText_) {
                    line->setText(editedFieldText_);
                    line->setModified(false);
                    line->selectAll();
                }
            } else if (pressed == Qt::Key_Return || pressed == Qt::Key_Enter) {
                editedFieldText_ = line->text(); // applied: Escape now comes back to it
            }
        }
        event->accept();
        return;
    }
    // A key no pane took reaches the document: the timeline gets it while it has the focus,
    // the canvas otherwise.
    const ui::Event key = ui::eventFromQtKey(*event, ui::EventType::KeyDown);
    if (key.keyCode == ui::key::Unknown) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (canvas_->mainFirstResponder() == PMMainFirstResponderTimeline)
        if (ZVAnimatorPanelInterface* timeline = animatorPanel()) {
            timeline->keyDown(key);
            return;
        }
    canvas_->keyDown(key);
}

bool ZVDocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaching a text field of this window first is the field's (keyPressEvent).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched == QApplication::focusWidget()) {
        auto* widget = static_cast<QWidget*>(watched);
        const bool field = widget->window() == this && isTextInput(widget) &&
                           !(canvasWidget_ && canvasWidget_->isAncestorOf(widget));
        fieldKey_ = field ? event : nullptr;
        fieldOfKey_ = field ? widget : nullptr;
    }
    // Return in the zoom field applies the typed percentage (the combo box would otherwise
    // choose one of its items); Escape shows the current zoom again. Either gives the keys
    // back to the canvas.
    if (zoomPopupButton_ && (watched == zoomPopupButton_ || watched == zoomPopupButton_->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            if (key != Qt::Key_Escape)
                applyTypedZoom(zoomPopupButton_->currentText());
            refreshZoomPopup();
            if (canvasWidget_)
                canvasWidget_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    }
    // A text field of this window taking the keys: its text then is what Escape puts back.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == this && isTextInput(widget))
            if (QLineEdit* line = editedLineOf(widget)) {
                editedField_ = line;
                editedFieldText_ = line->text();
            }
        return false;
    }
    // The focus frame follows its panel.
    if (watched == markedPanel_.data() && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                           event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        markFocusedPanel();
        return false;
    }
    // The origin arrow follows the canvas as it is centred, scrolled or resized.
    if (watched == canvasWidget_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        layoutOriginArrow();
        return false;
    }
    // The scroll view keeps the strip under the button bar clear of the canvas.
    if (watched == pathViewToolbar_ && pathViewToolbar_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::Hide)) {
        updateToolbarMargin();
        return false;
    }
    // The main split laid the docks and the canvas area out again (a divider dragged, the
    // window resized): split views say so.
    if (watched == scroll_ && event->type() == QEvent::Resize) {
        ui::SplitViewNotifications::defaultCenter().postDidResizeSubviews(splitView());
        return false;
    }
    // Ctrl with the wheel over the canvas or around it zooms (without Ctrl the view scrolls).
    if (event->type() == QEvent::Wheel && scroll_ && (watched == canvasWidget_ || watched == scroll_->viewport())) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return false;
        const QPointF at = watched == canvasWidget_ ? QPointF(canvasWidget_->mapTo(scroll_->viewport(), QPoint(0, 0))) +
                                                          wheel->position()
                                                    : wheel->position();
        wheelZoom(wheel->angleDelta().y(), at);
        wheel->accept();
        return true;
    }
    // Space plays on whichever pane of this window has the keyboard focus — a list, a table,
    // a button — except where it types (a text field, a name being edited). The canvas
    // handles its own Space.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier || key->isAutoRepeat())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || widget != QApplication::focusWidget())
        return false;
    if (widget == canvasWidget_ || isTextInput(widget))
        return false;
    togglePlayback();
    return true;
}

// ---- Document handling ----

QString ZVDocumentWindow::displayName() const {
    const QString path = document_->fileURL();
    if (!path.isEmpty())
        return QFileInfo(path).fileName();
    return untitledNumber_ > 1 ? tr("Untitled %1").arg(untitledNumber_) : tr("Untitled");
}

void ZVDocumentWindow::setChangeCount(int count) {
    const bool wasEdited = isDocumentEdited();
    changeCount_ = count;
    ++changeSerial_;
    validateToolbar();
    if (wasEdited != isDocumentEdited()) {
        updateTitle();
        emit documentEditedChanged(isDocumentEdited());
    }
    if (isDocumentEdited())
        ZVDocumentController::sharedController().scheduleAutosave(this);
    else if (wasEdited)
        // Undone back to what its file holds: a recovery copy would offer, after a crash or
        // a signal, changes the document no longer has.
        removeRecoveryCopy();
}

void ZVDocumentWindow::updateTitle() {
    const QString path = document_->fileURL();
    // "[*]" is where Qt shows the unsaved-changes mark.
    setWindowTitle(QStringLiteral("%1[*] — %2").arg(displayName(), kApplicationName));
    setWindowFilePath(path);
    setWindowModified(isDocumentEdited());
    watchFile();
}

void ZVDocumentWindow::showError(const QString& action, const QString& description, const QString& reason) {
    ui::AlertOptions alert;
    alert.messageText = action;
    alert.informativeText = reason.isEmpty() ? description : description + QLatin1Char('\n') + reason;
    ui::alerts().runModal(alert, this);
}

bool ZVDocumentWindow::saveTo(const QString& path) {
    ns::Error error;
    resaveDocumentSettings();
    // A save that takes longer than a moment shows the busy state, and the windows keep
    // drawing meanwhile (input waits: the scene must not change while it is read).
    bool saved = false;
    {
        ZVDocumentController::BusyTask task(this, tr("Saving…"));
        saving_ = true;
        saved = document_->writeToURLInSteps(path, [&task] { task.step(); }, &error);
        saving_ = false;
    }
    if (!saved) {
        // What happened, why in the system's words, and another place to save it in the same
        // alert.
        ui::AlertOptions alert;
        alert.messageText = tr("The document “%1” could not be saved.").arg(QFileInfo(path).fileName());
        alert.informativeText = error.failureReason.isEmpty() ? error.description
                                                               : error.description + QLatin1Char('\n') + error.failureReason;
        alert.buttons = {tr("Save As…"), tr("Cancel")};
        if (ui::alerts().runModal(alert, this) == 0)
            return saveAs();
        return false;
    }
    removeRecoveryCopy();
    untitledNumber_ = 0;
    markClean();
    updateTitle();
    ZVDocumentController::sharedController().noteNewRecentDocumentURL(path);
    return true;
}

bool ZVDocumentWindow::saveAs() {
    ui::FilePanelOptions options;
    options.kind = ui::FilePanelOptions::Kind::Save;
    options.title = tr("Save As");
    options.prompt = tr("Save");
    options.allowedFileTypes = {QStringLiteral("zv")};
    const QString current = document_->fileURL();
    if (!current.isEmpty())
        options.directory = QFileInfo(current).absolutePath();
    options.nameFieldStringValue = QFileInfo(displayName()).completeBaseName() + QStringLiteral(".zv");
    std::optional<QStringList> chosen = ui::filePanels().runModal(options, this);
    if (!chosen || chosen->isEmpty())
        return false;
    const QString path = ui::pathWithAllowedExtension(chosen->front(), options.allowedFileTypes);
    // Another open window showing that file would overwrite this one with its next save.
    if (ZVDocumentWindow* other = ZVDocumentController::sharedController().documentForPath(path); other && other != this) {
        showError(tr("The document “%1” could not be saved.").arg(QFileInfo(path).fileName()),
                  tr("A document with that name is open in another window. Close it first or choose another name."), {});
        return false;
    }
    return saveTo(path);
}

bool ZVDocumentWindow::revert() {
    if (document_->fileURL().isEmpty())
        return false;
    // Changes made since the last save are lost, and the undo history with them: the user
    // says so first. With nothing changed there is nothing to lose.
    if (isDocumentEdited()) {
        ui::AlertOptions alert;
        alert.messageText = tr("Revert to the saved version? Your current changes will be lost.");
        alert.buttons = {tr("Revert"), tr("Cancel")};
        if (ui::alerts().runModal(alert, this) != 0)
            return false;
    }
    return reloadFromDisk();
}

bool ZVDocumentWindow::reloadFromDisk() {
    const QString path = document_->fileURL();
    if (path.isEmpty())
        return false;
    ns::Error error;
    composing_ = true;
    const bool ok = document_->revertToContentsOfURL(path, ZVDocument::kNativeType, &error);
    if (ok) {
        // The whole of the file's settings come back, not only the layers.
        setupDocumentFromOptions(document_->documentOptions());
        setupCodeGeneratorFromOptions(document_->codeGeneratorOptions());
        if (auto binding = std::dynamic_pointer_cast<ZVBindingPanelInterface>(panel(ZVPanelRole::BindingPanel)))
            binding->setupAndReadyBinding();
        if (auto outline = std::dynamic_pointer_cast<ZVLayerOutlineInterface>(panel(ZVPanelRole::LayerOutline)))
            outline->reloadData();
        animationListPanel_->reloadData();
        // The timeline shows the file's current animation (or none) with its rows, as a window
        // opening the file does; the keyframe inspector follows its selection.
        if (ZVAnimatorPanelInterface* timeline = animatorPanel())
            timeline->setAnimationController(document_->makeAnimationListController());
        // The selection names the same places in new layers (those still in the tree): the canvas
        // takes them anew, its single selected layer too (a file saved without a selection
        // leaves it the replaced layer, which the inspector then edited out of sight), and what
        // follows it takes them.
        KMPathView::IndexPaths kept;
        for (const ns::IndexPath& at : canvas_->selectedIndexPaths())
            if (canvas_->pathContainerOfIndexPath(at))
                kept.push_back(at);
        canvas_->changeSelectionIndexPaths(kept);
        for (const QString& key : {kSelectedPathContainersKey, kSelectedPathContainerKey}) {
            canvas_->willChangeValueForKey(key);
            canvas_->didChangeValueForKey(key);
        }
        canvas_->undoManager()->removeAllActions();
    }
    composing_ = false;
    if (!ok) {
        showError(tr("The document “%1” could not be reverted.").arg(QFileInfo(path).fileName()), error.description,
                  error.failureReason.isEmpty() ? ZVDocument::failureReason(error.code) : error.failureReason);
        return false;
    }
    canvasWidget_->updateSizeFromCanvas();
    refreshZoomPopup();
    removeRecoveryCopy();
    markClean();
    updateTitle();
    return true;
}

bool ZVDocumentWindow::canClose() {
    switch (askToClose()) {
    case CloseChoice::Close: return true;
    case CloseChoice::DontSave: discardChanges(); return true;
    case CloseChoice::Cancel: return false;
    }
    return false;
}

ZVDocumentWindow::CloseChoice ZVDocumentWindow::askToClose() {
    if (!isDocumentEdited())
        return CloseChoice::Close;
    ui::AlertOptions alert;
    alert.messageText = tr("Do you want to save the changes made to the document “%1”?").arg(displayName());
    alert.informativeText = tr("Your changes will be lost if you don't save them.");
    alert.buttons = {tr("Save"), tr("Don't Save"), tr("Cancel")};
    switch (ui::alerts().runModal(alert, this)) {
    case 0: return save() ? CloseChoice::Close : CloseChoice::Cancel;
    case 1: return CloseChoice::DontSave;
    default: return CloseChoice::Cancel;
    }
}

void ZVDocumentWindow::discardChanges() {
    markClean();
    removeRecoveryCopy();
}

void ZVDocumentWindow::adoptRecoveryCopy(const QString& path) {
    if (recoveryPath_ != path)
        removeRecoveryCopy();
    recoveryPath_ = path;
}

void ZVDocumentWindow::closeWithoutAsking() {
    closingConfirmed_ = true;
    close();
}

void ZVDocumentWindow::closeEvent(QCloseEvent* event) {
    // Not while the document is being saved: the window comes back to it once it is written.
    if (saving_) {
        event->ignore();
        return;
    }
    if (!closingConfirmed_ && !canClose()) {
        event->ignore();
        return;
    }
    closingConfirmed_ = true;
    // Pictures still being read for the document are not added to it any more.
    canvas_->cancelPictureReading();
    removeRecoveryCopy();
    closed_ = true;
    emit documentClosed();
    event->accept();
}

bool ZVDocumentWindow::autosave() {
    if (!PMGlobalHelper::sharedInstance().canAutosave())
        return false;
    return writeRecoveryCopy();
}

bool ZVDocumentWindow::writeRecoveryCopy() {
    finishAutosave();
    if (!isDocumentEdited())
        return false;
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    if (recoveryPath_.isEmpty())
        recoveryPath_ = controller.newRecoveryPath();
    QDir().mkpath(QFileInfo(recoveryPath_).absolutePath());
    // Written like a save (whole or not at all), but the document stays bound to its own file
    // and stays changed.
    const QString fileURL = document_->fileURL();
    ns::Error error;
    resaveDocumentSettings();
    const bool ok = document_->writeCopyToURL(recoveryPath_, ZVDocument::kNativeType, &error);
    if (ok)
        controller.noteRecoveryCopy(recoveryPath_, fileURL);
    return ok;
}

void ZVDocumentWindow::removeRecoveryCopy() {
    finishAutosave();
    if (recoveryPath_.isEmpty())
        return;
    QFile::remove(recoveryPath_);
    ZVDocumentController::sharedController().forgetRecoveryCopy(recoveryPath_);
    recoveryPath_.clear();
}

// ---- Actions ----

void ZVDocumentWindow::setupDocumentActions() {
    // The window's own.
    windowActions_.add(QStringLiteral("performClose:"), [this](QAction*) { close(); });
    windowActions_.add(QStringLiteral("toggleAlignToolbar:"), [this](QAction*) { toggleAlignToolbar(); },
                       [this](QAction* item) {
                           item->setCheckable(true);
                           item->setChecked(isAlignToolbarShown());
                           return true;
                       });
    // View > Panels: one item per panel, told apart by its tag, checked while it shows.
    auto panelOf = [](const QAction* item) { return Panel(ui::actionTag(item) - ZVDocumentMenus::kPanelTagBase); };
    windowActions_.add(QStringLiteral("togglePanel:"),
                       [this, panelOf](QAction* sender) {
                           if (sender)
                               setPanelShown(panelOf(sender), !isPanelShown(panelOf(sender)));
                       },
                       [this, panelOf](QAction* item) {
                           item->setCheckable(true);
                           item->setChecked(isPanelShown(panelOf(item)));
                           return hasPanel(panelOf(item));
                       });
    // Edit > Drawing Code: the form of exported drawing code, the chosen one checked.
    auto drawTypeOf = [](const QAction* item) { return ui::actionTag(item) - ZVDocumentMenus::kCodeDrawTypeTagBase; };
    windowActions_.add(QStringLiteral("changeCodeDrawingType:"),
                       [this, drawTypeOf](QAction* sender) {
                           if (sender)
                               KMPathViewCodeSettings::changeCodeDrawingType(*canvas_, drawTypeOf(sender));
                       },
                       [this, drawTypeOf](QAction* item) {
                           item->setCheckable(true);
                           item->setChecked(canvas_->sceneCodeGenerator()->codeDrawType() == drawTypeOf(item));
                           return true;
                       });
    windowActions_.add(QStringLiteral("toggleCodeView:"), [this](QAction*) { setCodeViewShown(!codeViewShown()); },
                       [this](QAction* item) {
                           item->setCheckable(true);
                           item->setChecked(codeViewShown());
                           return true;
                       });

    ui::ActionTable& d = documentActions_;
    // The canvas's commands reach it through the document too, when another pane has focus.
    for (const auto& [name, entry] : KMPathViewActions::table()) {
        const QString action = name;
        d.add(action,
              [this, action](QAction* sender) {
                  if (ui::Responder* r = ui::responderOf(canvasWidget_))
                      r->performAction(action, sender);
              },
              [this](QAction* item) {
                  ui::Responder* r = ui::responderOf(canvasWidget_);
                  return r && r->validateMenuItem(item);
              });
    }
    // File.
    d.add(QStringLiteral("saveDocument:"), [this](QAction*) { save(); });
    d.add(QStringLiteral("saveDocumentAs:"), [this](QAction*) { saveAs(); });
    d.add(QStringLiteral("insertImages:"), [this](QAction*) { insertImages(); });
    d.add(QStringLiteral("revertDocumentToSaved:"), [this](QAction*) { revert(); },
          [this](QAction*) { return !document_->fileURL().isEmpty() && isDocumentEdited(); });
    // Undo and redo name their action.
    d.add(QStringLiteral("undo:"), [this](QAction*) { canvas_->undoManager()->undo(); },
          [this](QAction* item) {
              std::shared_ptr<ns::UndoManager> undo = canvas_->undoManager();
              const QString name = undo->undoActionName();
              item->setText(name.isEmpty() ? tr("Undo") : tr("Undo %1").arg(name));
              return undo->canUndo();
          });
    d.add(QStringLiteral("redo:"), [this](QAction*) { canvas_->undoManager()->redo(); },
          [this](QAction* item) {
              std::shared_ptr<ns::UndoManager> undo = canvas_->undoManager();
              const bool can = undo->canRedo();
              const QString name = undo->redoActionName();
              item->setText(name.isEmpty() ? tr("Redo") : tr("Redo %1").arg(name));
              return can;
          });
    // Zoom (the canvas's zoom when it has one; the pop-up follows).
    d.add(QStringLiteral("zoomIn:"),
          [this](QAction*) {
              canvas_->zoomIn();
              canvasWidget_->updateSizeFromCanvas();
              refreshZoomPopup();
          },
          [this](QAction*) { return PMPathView::zoomInScale(canvas_->scale()) != canvas_->scale(); });
    d.add(QStringLiteral("zoomOut:"),
          [this](QAction*) {
              canvas_->zoomOut();
              canvasWidget_->updateSizeFromCanvas();
              refreshZoomPopup();
          },
          [this](QAction*) { return PMPathView::zoomOutScale(canvas_->scale()) != canvas_->scale(); });
    d.add(QStringLiteral("zoomActualSize:"),
          [this](QAction*) {
              canvas_->_setScale(1);
              canvasWidget_->updateSizeFromCanvas();
              refreshZoomPopup();
          });
    // Playback and the playhead.
    auto list = [this] { return document_->animationListController(); };
    d.add(QStringLiteral("playAnimation:"), [this](QAction*) { togglePlayback(); },
          [list](QAction* item) {
              std::shared_ptr<ZVAnimationListController> l = list();
              item->setText(l && l->playingAnimation() ? tr("Stop") : tr("Play"));
              return bool(l);
          });
    auto timeline = [this] { return animatorPanel(); };
    auto setTime = [list](double t) {
        if (std::shared_ptr<ZVAnimationListController> l = list()) {
            ca::Transaction::begin();
            ca::Transaction::setDisableActions(true);
            l->setCurrentTime(t);
            ca::Transaction::commit();
        }
    };
    auto interval = [timeline] {
        ZVAnimatorPanelInterface* t = timeline();
        return t && t->tableView() ? t->tableView()->majorIntervalSecond() : 1.0;
    };
    auto now = [list] {
        std::shared_ptr<ZVAnimationListController> l = list();
        return l ? l->currentTime() : 0.0;
    };
    auto hasAnimation = [list](QAction*) {
        std::shared_ptr<ZVAnimationListController> l = list();
        return l && l->currentAnimation();
    };
    d.add(QStringLiteral("forwardAFrame:"), [=](QAction*) { setTime(now() + interval() / 10); }, hasAnimation);
    d.add(QStringLiteral("backwardAFrame:"), [=](QAction*) { setTime(now() - interval() / 10); }, hasAnimation);
    d.add(QStringLiteral("forward10Frame:"), [=](QAction*) { setTime(now() + interval()); }, hasAnimation);
    d.add(QStringLiteral("backward10Frame:"), [=](QAction*) { setTime(now() - interval()); }, hasAnimation);
    d.add(QStringLiteral("beginningTimeline:"),
          [=](QAction*) {
              if (auto a = list() ? list()->currentAnimation() : nullptr)
                  setTime(a->fromTime());
          },
          hasAnimation);
    d.add(QStringLiteral("endTimeline:"),
          [=](QAction*) {
              if (auto a = list() ? list()->currentAnimation() : nullptr)
                  setTime(a->toTime());
          },
          hasAnimation);
    // The timeline's, when there is one.
    auto withTimeline = [timeline](QAction*) { return timeline() != nullptr; };
    d.add(QStringLiteral("nextKeytime:"), [=](QAction*) { setTime(timeline()->nextKeytimeOfCurrentTimeAndAnimation()); },
          withTimeline);
    d.add(QStringLiteral("previousKeytime:"),
          [=](QAction*) { setTime(timeline()->prevKeytimeOfCurrentTimeAndAnimation()); }, withTimeline);
    d.add(QStringLiteral("selectAllTimelines:"), [=](QAction*) { timeline()->selectAll(); }, withTimeline);
    d.add(QStringLiteral("handleAddKeytimeAtPlayhead:"), [=](QAction*) { timeline()->handleAddKeytimeAtPlayhead(); },
          withTimeline);
    d.add(QStringLiteral("setTimelineVisibleAll:"), [=](QAction*) { timeline()->setTimelineVisibleAll(); }, withTimeline);
    d.add(QStringLiteral("setTimelineVisibleExceptEmpty:"), [=](QAction*) { timeline()->setTimelineVisibleExceptEmpty(); },
          withTimeline);
    d.add(QStringLiteral("setTimelineVisibleSelection:"), [=](QAction*) { timeline()->setTimelineVisibleSelection(); },
          withTimeline);
    // Focus between the canvas and the timeline.
    auto postFocus = [this](QObject* object) {
        ns::NotificationCenter::defaultCenter().postNotificationName(
            PMPathView::kMainResponderChangedNotification, ns::Value(),
            ns::Dictionary{{QStringLiteral("UUID"), ns::Value(PMGlobalHelper::sharedInstance().mainPathViewUUID())}});
        if (auto* w = qobject_cast<QWidget*>(object))
            w->setFocus(Qt::OtherFocusReason);
    };
    d.add(QStringLiteral("changeFirstResponderFocus:"),
          [=, this](QAction*) {
              ZVAnimatorPanelInterface* t = timeline();
              if (!t || !t->tableView())
                  return;
              const bool toTimeline = canvas_->mainFirstResponder() == PMMainFirstResponderCanvas;
              canvas_->setMainFirstResponder(toTimeline ? PMMainFirstResponderTimeline : PMMainFirstResponderCanvas);
              postFocus(toTimeline ? static_cast<QObject*>(t->tableView()->widget()) : canvasWidget_);
          },
          [=, this](QAction* item) {
              // Titled by the canvas for where the focus is.
              KMPathViewActions::applyMenuValidation(*canvas_, item);
              return withTimeline(item);
          });
    d.add(QStringLiteral("changeFirstResponderToTimeline:"),
          [=, this](QAction*) {
              ZVAnimatorPanelInterface* t = timeline();
              if (!t || !t->tableView() || canvas_->mainFirstResponder() != PMMainFirstResponderCanvas)
                  return;
              canvas_->setMainFirstResponder(PMMainFirstResponderTimeline);
              postFocus(t->tableView()->widget());
          },
          withTimeline);
    d.add(QStringLiteral("changeFirstResponderToPathView:"), [=, this](QAction*) {
        if (canvas_->mainFirstResponder() != PMMainFirstResponderTimeline)
            return;
        canvas_->setMainFirstResponder(PMMainFirstResponderCanvas);
        postFocus(canvasWidget_);
    });
    // The right panel, the code settings.
    d.add(QStringLiteral("generalExportButtonClicked:"), [this](QAction*) { generalExportButtonClicked(); },
          [this](QAction*) { return panel(ZVPanelRole::ExportPanel) != nullptr; });
    d.add(QStringLiteral("showExportPanel:"), [this](QAction*) { showExportPanel(); },
          [this](QAction*) { return panel(ZVPanelRole::ExportPanel) != nullptr; });
    d.add(QStringLiteral("refreshCode:"), [this](QAction*) { canvas_->updateCodeTextForceUpdate(true, false); });
    d.add(QStringLiteral("showCodeGeneratorWindow:"), [this](QAction*) { showCodeGeneratorWindow(); });
    // Import SVG…: the file opens as a document of its own.
    d.add(QStringLiteral("import:"), [this](QAction*) {
        ui::FilePanelOptions options;
        options.title = tr("Import");
        options.prompt = tr("Import");
        options.allowedFileTypes = {QStringLiteral("svg")};
        options.canChooseDirectories = false;
        // The panel and each open let events run: this window may close meanwhile.
        const QPointer<ZVDocumentWindow> self(this);
        if (std::optional<QStringList> chosen = ui::filePanels().runModal(options, this))
            for (const QString& file : *chosen)
                ZVDocumentController::sharedController().openDocument(file, self);
    });
    d.add(QStringLiteral("showFontMenu:"), [this](QAction*) { showFontMenu(); });
    d.add(QStringLiteral("setupReleaseNoteController:"), [this](QAction*) { setupReleaseNoteController(); });
    // The selected layers as SVG: saved (UTF-8, replacing the file only once complete),
    // previewed from memory (never through a file), or shown as text in the code view.
    auto hasSelection = [this](QAction*) { return !canvas_->selectedPathContainers().empty(); };
    d.add(QStringLiteral("loadHelperVideo:"), [this](QAction*) { loadHelperVideo(); });
    d.add(QStringLiteral("saveXML:"), [this](QAction*) { saveSelectionAsSVG(); }, hasSelection);
    d.add(QStringLiteral("reloadSVGWebview:"), [this](QAction*) { previewSelectionAsSVG(); }, hasSelection);
    d.add(QStringLiteral("showXML:"),
          [this](QAction*) {
              setCodeViewShown(true);
              codeTextView_->setPlainText(selectionSVG(false));
          },
          hasSelection);
    // Script-drawn layers: the script view's text goes to the selected layer's live layer,
    // which draws again; the diagnostic hook reaches the live layer alone.
    auto scriptLayer = [this]() -> std::shared_ptr<ZVDrawableLayer> {
        auto first = std::dynamic_pointer_cast<ZVPathGroup>(canvas_->selectedPathContainer());
        if (!first || first->layerType() != ZVLayerKindDrawable)
            return nullptr;
        return std::dynamic_pointer_cast<ZVDrawableLayer>(first->layer());
    };
    auto hasScriptLayer = [scriptLayer](QAction*) { return scriptLayer() != nullptr; };
    d.add(QStringLiteral("runScript:"),
          [this, scriptLayer](QAction*) {
              std::shared_ptr<ZVDrawableLayer> live = scriptLayer();
              if (!live)
                  return;
              auto inspector = std::dynamic_pointer_cast<ZVSelectionInspectorInterface>(panel(ZVPanelRole::ScriptInspector));
              const std::optional<QString> text = inspector ? inspector->scriptText() : std::nullopt;
              live->setDrawScript(text.value_or(live->drawScript()));
              live->setNeedsDisplay();
          },
          hasScriptLayer);
    d.add(QStringLiteral("test:"),
          [scriptLayer](QAction*) {
              if (std::shared_ptr<ZVDrawableLayer> live = scriptLayer())
                  live->testing();
          },
          hasScriptLayer);
    // The canvas options in a popover under the button bar.
    d.add(QStringLiteral("canvasClicked:"), [this](QAction*) { canvasClicked(); },
          [this](QAction*) { return panel(ZVPanelRole::CanvasOptions) != nullptr; });
    setupExportActions(d);
}

void ZVDocumentWindow::showCodeGeneratorWindow() {
    if (!codeGeneratorWindow_) {
        codeGeneratorWindow_ = new ZVCodeGeneratorWindow(this);
        codeGeneratorWindow_->setWindowFlag(Qt::Window);
        codeGeneratorWindow_->setWindowTitle(tr("Generated Code — %1").arg(displayName()));
        codeGeneratorWindow_->setCodeGenerator(canvas_->sceneCodeGenerator());
        codeGeneratorWindow_->resize(760, 640);
        ui::openCentredOn(codeGeneratorWindow_, this);
    }
    showGeneratedCodeInWindow();
    codeGeneratorWindow_->show();
    codeGeneratorWindow_->raise();
    codeGeneratorWindow_->activateWindow();
}

void ZVDocumentWindow::showGeneratedCodeInWindow() {
    // The window shows the generator's last run: make sure there is one.
    const bool shown = canvas_->codeTextViewVisible();
    canvas_->setCodeTextViewVisible(true);
    canvas_->updateCodeTextForceUpdate(true, false);
    canvas_->setCodeTextViewVisible(shown);
    codeGeneratorWindow_->showGeneratedCode();
}

QString ZVDocumentWindow::selectionSVG(bool preview) {
    SVGWriter::LayerList layers;
    PMPathView::GroupList selected = canvas_->selectedPathContainers();
    PMPathView::GroupList shown;
    for (const auto& layer : selected) {
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
            layers.push_back(scene);
        if (layer && !layer->hidden())
            shown.push_back(layer);
    }
    // The preview frames the selection with a margin; the saved file uses the canvas's bounds.
    // Either frames what shows: hidden layers take no room.
    const cg::Rect root = preview ? SVGWriter::documentBoundsOfLayers(layers) : canvas_->boundOfPathContainers(shown);
    SVGWriter writer;
    return writer.svgStringFromPathGroups(layers, root);
}

void ZVDocumentWindow::saveSelectionAsSVG() {
    ui::FilePanelOptions options;
    options.kind = ui::FilePanelOptions::Kind::Save;
    options.title = tr("Save as SVG");
    options.prompt = tr("Save");
    options.allowedFileTypes = {QStringLiteral("svg")};
    options.nameFieldStringValue = QFileInfo(displayName()).completeBaseName() + QStringLiteral(".svg");
    std::optional<QStringList> chosen = ui::filePanels().runModal(options, this);
    if (!chosen || chosen->isEmpty())
        return;
    ns::Error error;
    if (!SVGWriter::writeSVGString(selectionSVG(false), chosen->front(), &error))
        showError(tr("The SVG file “%1” could not be saved.").arg(QFileInfo(chosen->front()).fileName()),
                  error.description, {});
}

void ZVDocumentWindow::previewSelectionAsSVG() {
    QSvgRenderer renderer(selectionSVG(true).toUtf8());
    QSize size = renderer.defaultSize();
    if (!renderer.isValid() || size.isEmpty())
        size = QSize(200, 200);
    size = size.boundedTo(QSize(1200, 900)).expandedTo(QSize(40, 40));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        if (renderer.isValid())
            renderer.render(&painter);
    }
    if (!svgPreview_) {
        svgPreview_ = new QLabel(this, Qt::Tool);
        svgPreview_->setObjectName(QStringLiteral("svgPreview"));
        svgPreview_->setWindowTitle(tr("SVG Preview"));
        svgPreview_->setAlignment(Qt::AlignCenter);
        ui::openCentredOn(svgPreview_, this);
    }
    svgPreview_->setPixmap(QPixmap::fromImage(image));
    svgPreview_->resize(size + QSize(20, 20));
    svgPreview_->show();
    svgPreview_->raise();
}

void ZVDocumentWindow::setupReleaseNoteController() {
    if (!releaseNoteWindowCtrl_)
        releaseNoteWindowCtrl_ = std::make_unique<PMReleaseNoteWindowController>(this);
    releaseNoteWindowCtrl_->showWindow();
}

void ZVDocumentWindow::showFontMenu() {
    if (!fontDialog_) {
        fontDialog_ = new QFontDialog(this);
        fontDialog_->setObjectName(QStringLiteral("fontDialog"));
        fontDialog_->setWindowTitle(tr("Fonts"));
        fontDialog_->setOption(QFontDialog::DontUseNativeDialog);
        fontDialog_->setModal(false);
        ui::openCentredOn(fontDialog_, this);
        // The chosen font goes to the selected text layers; without one it changes nothing.
        connect(fontDialog_, &QFontDialog::fontSelected, this, [this](const QFont& font) {
            const double size = font.pointSizeF() > 0 ? font.pointSizeF() : cg::Font::kDefaultSize;
            std::optional<cg::Font> chosen = cg::Font::fontWithFamily(font.family(), font.styleName(), size);
            if (chosen)
                canvas_->changeFont(*chosen);
        });
    }
    // The dialog starts from the font of the selected text.
    if (std::optional<cg::Font> current = canvas_->fontOfSelectedText())
        fontDialog_->setCurrentFont(current->toQFont());
    fontDialog_->show();
    fontDialog_->raise();
    fontDialog_->activateWindow();
}

void ZVDocumentWindow::canvasClicked() {
    std::shared_ptr<ZVPanelInterface> options = panel(ZVPanelRole::CanvasOptions);
    if (!options)
        return;
    if (!canvasPopover_) {
        canvasPopover_ = new ui::Popover(this);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(options->view());
        canvasExplanation_ = std::make_unique<ZVPopoverHelpViewController>(
            tr("With relative offsets the code places each layer relative to this canvas size (through the "
               "helper files): give the canvas the size of the view the scene will fill."));
        canvasExplanation_->view()->setObjectName(QStringLiteral("canvasExplainationTextView"));
        layout->addWidget(canvasExplanation_->view());
        canvasPopover_->setContentWidget(content);
        ui::guardWheel(content);
    }
    // The explanation matters only for relative offsets (distance type 2).
    canvasExplanation_->view()->setVisible(PMGlobalHelper::sharedInstance().defaultAttributeDistanceType() == 2);
    canvasPopover_->contentWidget()->adjustSize();
    canvasPopover_->adjustSize();
    if (canvasPopover_->isShown()) {
        canvasPopover_->performClose();
        return;
    }
    canvasPopover_->showRelativeToRect({}, canvasButton_ ? static_cast<QWidget*>(canvasButton_) : pathViewToolbar_,
                                       ui::Popover::Edge::MaxY);
}

void ZVDocumentWindow::buildMenus() { ZVDocumentMenus::buildMenus(*this, *menuBar(), *chain_); }

void ZVDocumentWindow::setupMainToolbar() {
    mainToolbar_ = new PMToolbar(tr("Tools"), this);
    mainToolbar_->setObjectName(QStringLiteral("mainToolbar"));
    mainToolbar_->setMovable(false);
    mainToolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mainToolbar_->setFocusPolicy(Qt::NoFocus);
    toolbarValidator_ = std::make_unique<ToolbarValidator>(*chain_);
    auto add = [this](const QString& title, const char* action, const QString& tip) {
        QAction* item = mainToolbar_->addAction(title);
        item->setToolTip(tip);
        ui::setActionName(item, QString::fromLatin1(action));
        PMToolbar::setItemTarget(item, toolbarValidator_.get());
        connect(item, &QAction::triggered, this, [this, item] {
            chain_->sendAction(ui::actionName(item), item);
            validateToolbar();
        });
        if (QWidget* button = mainToolbar_->widgetForAction(item))
            button->setFocusPolicy(Qt::NoFocus);
    };
    add(tr("Rectangle"), "addNewRect:", tr("Draw a rectangle (R)"));
    add(tr("Oval"), "addNewCircle:", tr("Draw an oval (O)"));
    add(tr("Star"), "addNewStar:", tr("Draw a star"));
    add(tr("Text"), "addNewText:", tr("Draw a text layer (T)"));
    add(tr("Layer"), "addNewCALayer:", tr("Draw a plain layer (L)"));
    mainToolbar_->addSeparator();
    add(tr("Group"), "group:", tr("Group the selected layers"));
    add(tr("Ungroup"), "ungroup:", tr("Ungroup the selected group"));
    mainToolbar_->addSeparator();
    add(tr("Union"), "unionSelected:", tr("Unite the selected shapes"));
    add(tr("Intersect"), "intersectionSelected:", tr("Keep where the selected shapes overlap"));
    add(tr("Subtract"), "substractSelected:", tr("Take the later shapes out of the first"));
    add(tr("Difference"), "differenceSelected:", tr("Keep where the selected shapes do not overlap"));
    mainToolbar_->addSeparator();
    add(tr("Code"), "toggleCodeView:", tr("Show or hide the generated code"));
    add(tr("Export"), "generalExportButtonClicked:", tr("Export pictures of the scene"));
    addToolBar(Qt::TopToolBarArea, mainToolbar_);
    validateToolbar();
}

void ZVDocumentWindow::validateToolbar() {
    if (mainToolbar_)
        mainToolbar_->validateVisibleItems();
    syncDisplayToggles();
}

void ZVDocumentWindow::insertImages() {
    // The chosen files are centred on (200, 200). On a canvas that does not reach that point
    // (a new document's is 100 × 100 unless a default size was set) they would land outside
    // it, where nothing is drawn and the insertion looks as if it did nothing: there they are
    // centred on the canvas instead.
    cg::Point at{200, 200};
    if (at.x > canvas_->width() || at.y > canvas_->height())
        at = {canvas_->width() / 2, canvas_->height() / 2};
    canvas_->setLastMouseDragLocation(at);
    ui::FilePanelOptions options;
    options.title = QStringLiteral("Insert Images...");
    options.prompt = QStringLiteral("Open");
    options.allowedFileTypes = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                QStringLiteral("eps"), QStringLiteral("pdf"), QStringLiteral("ico"),
                                QStringLiteral("gif"), QStringLiteral("psd"), QStringLiteral("tiff"),
                                QStringLiteral("svg"), QStringLiteral("ai")};
    QPointer<ZVDocumentWindow> self(this);
    ui::filePanels().beginSheet(options, this, [self](std::optional<QStringList> chosen) {
        if (self && chosen && !chosen->isEmpty())
            self->canvas_->addImportedFileFromPath(chosen->front());
    });
}

// ---- Reference video ----

namespace {

std::function<std::shared_ptr<av::MediaPlayer>()>& mediaPlayerFactory() {
    static std::function<std::shared_ptr<av::MediaPlayer>()> factory;
    return factory;
}

} // namespace

void ZVDocumentWindow::setMediaPlayerFactory(std::function<std::shared_ptr<av::MediaPlayer>()> factory) {
    mediaPlayerFactory() = std::move(factory);
}

ZTVideoWindow* ZVDocumentWindow::videoHelperWindow() const { return videoHelperWindow_; }

void ZVDocumentWindow::loadHelperVideo() {
    if (!videoPlayer_) {
        const auto& factory = mediaPlayerFactory();
        videoPlayer_ = ZTVideoPlayer::make(factory ? factory() : av::makeQtMediaPlayer());
        videoPlayer_->setPlayerView(canvas_);
        videoHelperWindow_ = new ZTVideoWindow(videoPlayer_, this);
        ui::openCentredOn(videoHelperWindow_, this);
        // Closing the video's window takes the video away: the next "Load Video" starts afresh.
        QPointer<ZVDocumentWindow> self(this);
        QPointer<ZTVideoWindow> closing = videoHelperWindow_;
        connect(videoHelperWindow_, &ZTVideoWindow::closed, this, [self, closing] {
            if (!self || self->videoHelperWindow_ != closing)
                return;
            self->videoPlayer_.reset();
            self->videoHelperWindow_ = nullptr;
            if (closing)
                closing->deleteLater();
        });
    }
    ui::FilePanelOptions options;
    options.title = QStringLiteral("Load Video");
    options.prompt = QStringLiteral("Load");
    // Files only: the panel that also takes folders offers nothing but folders, and a folder
    // is no video.
    options.canChooseDirectories = false;
    options.canCreateDirectories = true;
    options.allowedFileTypes = {QStringLiteral("avi"), QStringLiteral("qt"), QStringLiteral("mp4"), QStringLiteral("mkv")};
    QPointer<ZVDocumentWindow> self(this);
    ui::filePanels().beginSheet(options, this, [self](std::optional<QStringList> chosen) {
        if (!self || !self->videoPlayer_ || !self->videoHelperWindow_ || !chosen || chosen->isEmpty())
            return;
        self->videoPlayer_->setFileURL(QUrl::fromLocalFile(chosen->front()));
        self->videoHelperWindow_->show();
        self->videoHelperWindow_->raise();
        self->videoHelperWindow_->activateWindow();
    });
}
