#pragma once
// The layer sheets: one shared controller shows four small window-modal sheets over a
// document window and carries out what they ask — renaming the children of effect layers
// with a common prefix, laying out layers in a grid, arranging layers along the path of a
// shape layer, and setting the canvas grid's cell size.
//
// The arrange options live in the user defaults ("useRotation", "inverseRotation",
// "reversePath"); the grid numbers stay in the controller until the application quits. An
// emptied number field keeps the value it had, and the grid's row and column counts are at
// least 1. Layouts that have nothing to act on (no layers, a path of no length) change
// nothing.
#include "canvas/PMPathView.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>


enum ZVSheetType : std::int32_t {
    ZVSheetTypeNone = 0,
    ZVSheetTypeRenameSublayers = 1,
    ZVSheetTypeMakeGrid = 2,
    ZVSheetTypeArrangeLayers = 3,
    ZVSheetTypeGridOptions = 4,
};

class ZVSheetOptionsWindowController {
public:
    using GroupList = PMPathView::GroupList;

    static ZVSheetOptionsWindowController& sharedController();
    ZVSheetOptionsWindowController();
    ~ZVSheetOptionsWindowController();

    // With the canvas of the first layer.
    void beginWithSheetType(ZVSheetType type, const GroupList& targets, QWidget* senderWindow);
    // Shows the sheet window-modal over the sender window (none: nothing is shown, and the
    // sheet can still be applied, as the tests do).
    void beginWithSheetType(ZVSheetType type, const std::shared_ptr<PMPathView>& pathView, const GroupList& targets,
                            QWidget* senderWindow);
    // Carries out the shown sheet, then ends it.
    void apply();
    void cancel();
    void handleMakeGrid();
    // The warning a grid too large for a document gets.
    static QString gridTooLargeMessage(std::int64_t rows, std::int64_t columns);
    void handleArrangeLayersAtPath();
    void handleRenameSublayers(const QString& prefix);

    // ---- Properties the sheets edit ----
    bool useMarginBasedSelectionFrame() const { return useMarginBasedSelectionFrame_; }
    void setUseMarginBasedSelectionFrame(bool v) { useMarginBasedSelectionFrame_ = v; }
    bool boxedToHighestSize() const { return boxedToHighestSize_; }
    void setBoxedToHighestSize(bool v) { boxedToHighestSize_ = v; }
    bool useRotation() const;
    void setUseRotation(bool v);
    bool inverseRotation() const;
    void setInverseRotation(bool v);
    bool reversePath() const;
    void setReversePath(bool v);
    ZVSheetType sheetType() const { return sheetType_; }
    const GroupList& targetPathGroups() const { return targetPathGroups_; }
    std::shared_ptr<PMPathView> pathView() const { return pathView_.lock(); }
    std::int64_t gridSize() const { return gridSize_; }
    void setGridSize(std::int64_t v) { gridSize_ = v > 0 ? v : gridSize_; }
    std::int64_t rowCount() const { return rowCount_; }
    void setRowCount(std::int64_t v) { rowCount_ = std::max<std::int64_t>(1, v); }
    std::int64_t colCount() const { return colCount_; }
    void setColCount(std::int64_t v) { colCount_ = std::max<std::int64_t>(1, v); }
    double rowMargin() const { return rowMargin_; }
    void setRowMargin(double v) { rowMargin_ = std::isfinite(v) ? v : rowMargin_; }
    double colMargin() const { return colMargin_; }
    void setColMargin(double v) { colMargin_ = std::isfinite(v) ? v : colMargin_; }
    double xOutset() const { return xOutset_; }
    void setXOutset(double v) { xOutset_ = std::isfinite(v) ? v : xOutset_; }
    double yOutset() const { return yOutset_; }
    void setYOutset(double v) { yOutset_ = std::isfinite(v) ? v : yOutset_; }
    const QString& selectedTitle() const { return selectedTitle_; }
    void setSelectedTitle(const QString& title) { selectedTitle_ = title; }
    // The rename sheet's prefix field.
    const QString& prefixText() const { return prefixText_; }
    void setPrefixText(const QString& text) { prefixText_ = text; }
    // The arrange sheet's list of path layers (filled when the sheet opens).
    const std::vector<QString>& pathTitles() const { return pathTitles_; }
    // A bound number field's text: empty keeps the value (setNilValueForKey), text that is no
    // number is ignored. Keys: "gridSize", "rowCount", "colCount", "rowMargin", "colMargin",
    // "xOutset", "yOutset".
    void setNumberFieldText(const QString& key, const QString& text);
    void setNilValueForKey(const QString& key);
    // The sheet on screen (null when none).
    QDialog* sheetWindow() const { return sheet_.data(); }

private:
    QDialog* makeSheet(QWidget* parent);

    bool useMarginBasedSelectionFrame_ = false;
    bool boxedToHighestSize_ = true;
    ZVSheetType sheetType_ = ZVSheetTypeNone;
    GroupList targetPathGroups_;
    std::weak_ptr<PMPathView> pathView_;
    QPointer<QWidget> lastSenderWindow_;
    QPointer<QDialog> sheet_;
    std::int64_t gridSize_ = 20;
    std::int64_t rowCount_ = 1;
    std::int64_t colCount_ = 3;
    double rowMargin_ = 10.0;
    double colMargin_ = 10.0;
    double xOutset_ = 5.0;
    double yOutset_ = 5.0;
    QString selectedTitle_;
    QString prefixText_;
    std::vector<QString> pathTitles_;
};
