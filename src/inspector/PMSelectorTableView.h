#pragma once
// PMSelectorTableView: the one-column table of an inspector. Rows are cell views that the
// data source hands out (one view per row identifier, reused), stacked top to bottom at the
// heights it answers, in a scroll area. Reloading asks for every row again; the scroll
// position's changes are reported (the step fields let the wheel scroll the table for a moment
// after the table itself scrolled).
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

class PMSelectorTableDataSource {
public:
    virtual ~PMSelectorTableDataSource() = default;
    virtual int numberOfRowsInTableView() const = 0;
    virtual double tableViewHeightOfRow(int row) = 0;
    virtual QWidget* tableViewViewForRow(int row) = 0;
};

class PMSelectorTableView : public QScrollArea {
    Q_OBJECT
public:
    explicit PMSelectorTableView(QWidget* parent = nullptr);

    void setDataSource(PMSelectorTableDataSource* source) { dataSource_ = source; }
    // The parent every cell view is made in.
    QWidget* documentView() const { return content_; }
    void reloadData();
    int numberOfRows() const { return int(rows_.size()); }
    QWidget* viewAtRow(int row) const;
    int reloadCount() const { return reloads_; }
    // Called whenever the visible part moves (the clip view's bounds change).
    void setBoundsChangedHandler(std::function<void()> handler) { boundsChanged_ = std::move(handler); }
    void setBackgroundColor(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Return or Enter in a field ends its editing there: it never reaches the canvas, where it
    // would select the inspected layer's first sublayer.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutRows();

    PMSelectorTableDataSource* dataSource_ = nullptr;
    QWidget* content_ = nullptr;
    struct Row {
        QPointer<QWidget> view;
        int height = 0;
    };
    std::vector<Row> rows_;
    int reloads_ = 0;
    std::function<void()> boundsChanged_;
};
