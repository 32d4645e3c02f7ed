/*
 * Ties one document and its canvas to a main window: the canvas in a scroll area, the animation
 * list in a dock, and File and Edit menus that act on them. newDocument and openDocument construct
 * the window, load a file if there is one, then call install, and hand back a window that the
 * caller still has to place and show. Saving and reverting go through the document, after which
 * the title is read back from its URL.
 */
#include "canvas/ZVDocumentWindow.h"

#include "canvas/KMPathCanvasWidget.h"
#include "animation/ZVAnimationListController.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVAnimationListPanel.h"
#include "document/ZVDocument.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/UndoManager.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>

namespace {
// The pattern lists both cases because file dialogs may match it case-sensitively; openDocument
// lowers the suffix before comparing.
const QString kFilter = QStringLiteral("Kelvane documents (*.zv);;Tremmel documents (*.trml *.TRML)");
// A new window opens this far right of and below the one it came from: from (100, 100) to (150,
// 130).
constexpr int kCascadeX = 50;
constexpr int kCascadeY = 30;
} // namespace

ZVDocumentWindow::ZVDocumentWindow() : canvas_(KMPathView::make({0, 0, 400, 400})), document_(std::make_unique<ZVDocument>()) {
    // Closing the window deletes it, so it must be made with new and its pointer not used after it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    document_->setCanvas(canvas_);
    canvasWidget_ = new KMPathCanvasWidget(canvas_);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(canvasWidget_);
    setCentralWidget(scroll_);
    // The canvas is the window's first responder: keys reach it before any click.
    canvasWidget_->setFocus(Qt::OtherFocusReason);
    buildMenus();
    resize(1024, 768);
}

ZVDocumentWindow::~ZVDocumentWindow() {
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    // Another window may have become the main one already, and its canvas must then stay in place.
    if (helper.mainPathView() == std::static_pointer_cast<PMPathViewInterface>(canvas_))
        helper.setMainPathView(nullptr);
}

void ZVDocumentWindow::becomeMainCanvas() { PMGlobalHelper::sharedInstance().setMainPathView(canvas_); }

bool ZVDocumentWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        becomeMainCanvas();
    return QMainWindow::event(event);
}

ZVDocumentWindow* ZVDocumentWindow::newDocument() {
    auto* window = new ZVDocumentWindow();
    window->install();
    return window;
}

ZVDocumentWindow* ZVDocumentWindow::openDocument(const QString& path, QWidget* errorParent) {
    auto* window = new ZVDocumentWindow();
    ns::Error error;
    // The suffix alone picks the format: "scene.TRML" is read as the sibling type and any other
    // suffix, or none, as the native one.
    const QString type = QFileInfo(path).suffix().toLower() == QStringLiteral("trml") ? ZVDocument::kSiblingType
                                                                                      : ZVDocument::kNativeType;
    if (!window->document_->readFromURL(path, type, &error)) {
        // One arg call fills the three markers in a single pass, so a file name containing "%2" is
        // not itself taken as a marker.
        QMessageBox::warning(errorParent, QObject::tr("Open"),
                             QObject::tr("“%1” could not be opened.\n\n%2\n%3")
                                 .arg(QFileInfo(path).fileName(), error.description, ZVDocument::failureReason(error.code)));
        // install has not run, so the main canvas was not changed and the window was not shown; it
        // can be deleted directly.
        delete window;
        return nullptr;
    }
    window->install();
    return window;
}

void ZVDocumentWindow::install() {
    document_->installInCanvas();
    // No WindowActivate event has come yet, so the canvas is made the main one here.
    becomeMainCanvas();
    // Space plays the current animation from the playhead, or stops it.
    std::weak_ptr<ZVAnimationListController> list = document_->animationListController();
    // The canvas is handed this callback; the weak pointer stops the callback from keeping the
    // controller alive.
    canvas_->setPlaybackToggle([list] {
        if (auto controller = list.lock())
            controller->setPlayingAnimation(!controller->playingAnimation());
    });
    if (!animationListPanel_) {
        animationListPanel_ = new ZVAnimationListPanel(document_->animationListController());
        auto* dock = new QDockWidget(tr("Animations"), this);
        dock->setObjectName(QStringLiteral("animationList"));
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        dock->setWidget(animationListPanel_);
        addDockWidget(Qt::LeftDockWidgetArea, dock);
    }
    // Cleared after the document is installed, so that Undo cannot step back into the set-up.
    canvas_->undoManager()->removeAllActions();
    // The constructor's canvas was 400 by 400; the installed document may have another size.
    canvasWidget_->updateSizeFromCanvas();
    updateTitle();
}

void ZVDocumentWindow::updateTitle() {
    const QString path = document_->fileURL();
    setWindowTitle(path.isEmpty() ? tr("Untitled") : QFileInfo(path).fileName());
    setWindowFilePath(path);
}

void ZVDocumentWindow::showError(const QString& action, int code, const QString& description) {
    QMessageBox::warning(this, action, description + QStringLiteral("\n") + ZVDocument::failureReason(code));
}

bool ZVDocumentWindow::saveTo(const QString& path) {
    ns::Error error;
    if (!document_->writeToURL(path, ZVDocument::kNativeType, &error)) {
        showError(tr("Save"), error.code, error.description);
        return false;
    }
    updateTitle();
    return true;
}

bool ZVDocumentWindow::save() {
    const QString path = document_->fileURL();
    // saveTo writes only the native format, so a document opened from "a.trml", like one without a
    // file, is sent to Save As. The suffix test is case-sensitive: "a.ZV" goes there too.
    if (path.isEmpty() || QFileInfo(path).suffix() != QStringLiteral("zv"))
        return saveAs();
    return saveTo(path);
}

bool ZVDocumentWindow::saveAs() {
    QString path = QFileDialog::getSaveFileName(this, tr("Save As"), document_->fileURL(), tr("Kelvane documents (*.zv)"));
    // An empty path means the dialog was cancelled; the false result then comes without a message.
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix() != QStringLiteral("zv"))
        path += QStringLiteral(".zv");
    return saveTo(path);
}

bool ZVDocumentWindow::revert() {
    const QString path = document_->fileURL();
    // revert can be called without the menu, whose item is disabled for a document with no file,
    // so it checks again.
    if (path.isEmpty())
        return false;
    ns::Error error;
    if (!document_->revertToContentsOfURL(path, ZVDocument::kNativeType, &error)) {
        showError(tr("Revert to Saved"), error.code, error.description);
        return false;
    }
    canvasWidget_->updateSizeFromCanvas();
    updateTitle();
    return true;
}

void ZVDocumentWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File"));
    QAction* newAction = file->addAction(tr("&New"), this, [this] {
        ZVDocumentWindow* window = newDocument();
        window->move(pos() + QPoint(kCascadeX, kCascadeY));
        window->show();
    });
    newAction->setShortcut(QKeySequence::New);
    QAction* open = file->addAction(tr("&Open…"), this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Open"), QString(), kFilter);
        if (path.isEmpty())
            return;
        if (ZVDocumentWindow* window = openDocument(path, this)) {
            window->move(pos() + QPoint(kCascadeX, kCascadeY));
            window->show();
        }
    });
    open->setShortcut(QKeySequence::Open);
    file->addSeparator();
    QAction* saveAction = file->addAction(tr("&Save"), this, [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    QAction* saveAsAction = file->addAction(tr("Save &As…"), this, [this] { saveAs(); });
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    QAction* revertAction = file->addAction(tr("&Revert to Saved"), this, [this] { revert(); });
    // Whether the document has a file can change while the window is open, so the item is set each
    // time the menu opens.
    connect(file, &QMenu::aboutToShow, this,
            [this, revertAction] { revertAction->setEnabled(!document_->fileURL().isEmpty()); });
    file->addSeparator();
    file->addAction(tr("&Close"), this, &QWidget::close)->setShortcut(QKeySequence::Close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("Edit"));
    QAction* undo = edit->addAction(tr("&Undo"), this, [this] { canvas_->undoManager()->undo(); });
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = edit->addAction(tr("&Redo"), this, [this] { canvas_->undoManager()->redo(); });
    redo->setShortcut(QKeySequence::Redo);
    connect(edit, &QMenu::aboutToShow, this, [this, undo, redo] {
        undo->setEnabled(canvas_->undoManager()->canUndo());
        redo->setEnabled(canvas_->undoManager()->canRedo());
    });
}
