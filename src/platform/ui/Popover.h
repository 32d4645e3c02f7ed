#pragma once
// ui::Popover: a small frameless window shown beside a rectangle of a view, at one of its
// edges, holding a content widget (help text, a small editor). A click outside it or Escape
// closes it, unless its should-close handler vetoes; performClose asks the same handler, close
// does not. Showing it again while shown moves it to the new place. Shown beside a whole view
// (a button), a press on that view is left to it, so the button that opens the popover can
// also close it.
#include "platform/ui/WindowPlacement.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace ui {

class Popover : public QWidget {
    Q_OBJECT
public:
    // The edge of the positioning rectangle the popover stands at (it opens away from it).
    using Edge = ui::Edge;

    explicit Popover(QWidget* parent = nullptr);
    ~Popover() override;

    // The popover takes ownership of the content and sizes itself to it.
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return content_; }

    // Shows the popover at `edge` of `rect` (in `view`'s coordinates; an empty rectangle stands
    // for the view's bounds), wholly on the screen (ui::placementBeside). Edges are in view
    // terms: MinY is the top, MaxY the bottom.
    void showRelativeToRect(const QRect& rect, QWidget* view, Edge edge);
    bool isShown() const { return isVisible(); }
    // Closes unless the should-close handler refuses; answers whether it closed.
    bool performClose();
    // Answers whether the popover may close (the platform's popoverShouldClose).
    void setShouldCloseHandler(std::function<bool()> handler) { shouldClose_ = std::move(handler); }

signals:
    void didClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool mayClose() const { return !shouldClose_ || shouldClose_(); }

    QPointer<QWidget> content_;
    QPointer<QWidget> anchorView_;
    std::function<bool()> shouldClose_;
    bool filtering_ = false;
};

} // namespace ui
