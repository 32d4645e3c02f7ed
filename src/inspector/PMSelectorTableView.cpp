/*
 * Stacks the views a data source hands out into one scrolling column. reloadData drops the old
 * rows, asks for each row's height and then its view, and ends in layoutRows, which also runs on
 * every resize so that the rows keep the viewport's width. A scroll is passed on to the handler
 * after the base class has moved the content.
 */
#include "inspector/PMSelectorTableView.h"

#include <QKeyEvent>

#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>

PMSelectorTableView::PMSelectorTableView(QWidget* parent) : QScrollArea(parent) {
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("selectorTableContent"));
    setWidget(content_);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

QWidget* PMSelectorTableView::viewAtRow(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].view.data() : nullptr;
}

void PMSelectorTableView::reloadData() {
    ++reloads_;
    // The views are hidden, not deleted, because the data source may hand the same ones out again;
    // layoutRows shows those that come back.
    for (const Row& r : rows_)
        if (r.view)
            r.view->hide();
    rows_.clear();
    if (!dataSource_)
        return;
    const int n = dataSource_->numberOfRowsInTableView();
    // A negative count is taken as no rows.
    rows_.reserve(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const int height = int(std::lround(dataSource_->tableViewHeightOfRow(i)));
        QWidget* view = dataSource_->tableViewViewForRow(i);
        rows_.push_back(Row{view, height});
    }
    layoutRows();
}

void PMSelectorTableView::layoutRows() {
    const int width = viewport()->width();
    int y = 0;
    for (const Row& r : rows_) {
        // A null view takes no space but keeps its index, so viewAtRow still matches the data
        // source's row numbers.
        if (!r.view)
            continue;
        if (r.view->parentWidget() != content_)
            r.view->setParent(content_);
        r.view->setGeometry(0, y, width, r.height);
        r.view->show();
        y += r.height;
    }
    content_->resize(width, y);
}

void PMSelectorTableView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutRows();
}

void PMSelectorTableView::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    if (boundsChanged_)
        boundsChanged_();
}

void PMSelectorTableView::setBackgroundColor(const QColor& color) {
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, color);
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
    content_->setAutoFillBackground(false);
}

void PMSelectorTableView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}
