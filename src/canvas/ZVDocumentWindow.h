#pragma once
// ZVDocumentWindow: a document's window until the full window composition is built — the
// scene canvas centred in a scroll area, the list of animations docked on its left, and the
// File menu (New, Open…, Save, Save As…,
// Revert to Saved) and Edit menu (Undo, Redo) working on "zv" documents. Errors are shown
// with the document error's description and failure reason.
#include <QMainWindow>

#include <memory>

class KMPathView;
class KMPathCanvasWidget;
class ZVAnimationListPanel;
class ZVDocument;
class QScrollArea;

class ZVDocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    // A window for a new document, or for the file at `path` (nullptr and a message when it
    // cannot be read).
    static ZVDocumentWindow* newDocument();
    static ZVDocumentWindow* openDocument(const QString& path, QWidget* errorParent = nullptr);
    ~ZVDocumentWindow() override;

    const std::shared_ptr<KMPathView>& canvas() const { return canvas_; }
    ZVDocument& document() { return *document_; }
    ZVAnimationListPanel* animationListPanel() const { return animationListPanel_; }

    bool save();
    bool saveAs();
    bool saveTo(const QString& path);
    bool revert();

protected:
    // The active window's canvas is the application's main canvas (the shared state reads the
    // playhead and the current animation through it).
    bool event(QEvent* event) override;

private:
    ZVDocumentWindow();
    void becomeMainCanvas();
    void buildMenus();
    void install();
    void updateTitle();
    void showError(const QString& action, int code, const QString& description);

    std::shared_ptr<KMPathView> canvas_;
    std::unique_ptr<ZVDocument> document_;
    KMPathCanvasWidget* canvasWidget_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ZVAnimationListPanel* animationListPanel_ = nullptr;
};
