#pragma once
// ZVSplitView: a split view whose sections carry a drawn title bar and, for the sections
// chosen, an add button. The document window stacks its layer outline and animation list in
// one ("Layers", "Animations"); the binding panel its colours and variables.
//
// Sections are stacked top to bottom. Section 0's title bar is a strip at the top of the view;
// the bar of every later section is the divider above it, so dragging a bar resizes the
// sections around it. A section can be hidden: the next one shown takes the top strip. A press on an add button's square goes to the delegate (whichever
// section's square it is, shown or not) and does not move the divider.
#include <QSplitter>
#include <QSplitterHandle>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <set>

class ZVSplitView;

class ZVSplitViewDelegate {
public:
    virtual ~ZVSplitViewDelegate() = default;
    // splitView:pressedAddButtonAtIndex:view:
    virtual void splitViewPressedAddButton(ZVSplitView& splitView, int index, QWidget* view) = 0;
};

class ZVSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kDividerThickness = 20;

    explicit ZVSplitView(QWidget* parent = nullptr);

    const QStringList& titles() const { return titles_; }
    void setTitles(const QStringList& titles);
    const std::set<int>& enableButtonViewIndexes() const { return enableButtonViewIndexes_; }
    void setEnableButtonViewIndexes(std::set<int> indexes);
    QSize addButtonSize() const { return addButtonSize_; }
    ZVSplitViewDelegate* delegate2() const { return delegate2_; }
    void setDelegate2(ZVSplitViewDelegate* delegate) { delegate2_ = delegate; }
    QColor dividerColor() const { return dividerColor_; }
    void setDividerColor(const QColor& color);
    // The divider colour of the current appearance ("#DCDCDC", dark "#2D2E30").
    static QColor defaultDividerColor();

    // A section's title bar and add-button square, in the view's coordinates. A hidden
    // section has none; the first section shown has the strip at the top.
    QRect titleBarRectForIndex(int index) const;
    // The first section not hidden, or -1.
    int firstShownSection() const;
    QRect addKeypathRectForIndex(int index) const;
    // The section whose add-button square holds `point` (view coordinates), or -1.
    int addButtonIndexAt(QPoint point) const;
    // A press at `point`: the delegate hears of an add button and true is answered.
    bool pressAt(QPoint point);

    // Where a section's title is written: centred on its bar, but never under the section's add
    // button — a narrow bar moves the title left of the button and elides what still does not fit.
    QRect titleTextRectForIndex(int index) const;
    QString displayedTitleForIndex(int index) const;

    void drawDividerInRect(QPainter& painter, const QRect& rect, int index) const;

protected:
    QSplitterHandle* createHandle() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Posts the split views' "did resize subviews" notification (SplitViewNotifications.h).
    void resizeEvent(QResizeEvent* event) override;

private:
    void commonInit();
    static QFont titleFont();

    QStringList titles_;
    std::set<int> enableButtonViewIndexes_;
    QSize addButtonSize_{14, 14};
    ZVSplitViewDelegate* delegate2_ = nullptr;
    QColor dividerColor_;
};
