#pragma once
// PMVertexSelectorViewController: the right-hand column while the canvas edits vertices.
//
// Its rows follow only what the canvas reports about the vertex selection: at first
// "selectionName", "positionHeader", "pathHeader"; whenever the selected bezier element or the
// handle-move behaviour changes, "selectionName", "pathHeader", "positionCell", "pathOptions",
// and "createShape" when vertices of two paths, or two vertices of the first path, are
// selected. While no point is chosen (no element, or the inspected layer just changed) the
// rows are "selectionName" and a note that no point is chosen, never a blank column; a
// change of the selected vertices alone changes nothing until the element changes.
//
// The position fields edit the selected point of the selected element through
// "pathView.selectedBezierElement.…"; "createShape" makes a path of the selected vertices.
#include "inspector/PMAbstractSelectorViewController.h"

#include <memory>
#include <vector>

class PMPathView;

class PMVertexSelectorViewController : public PMAbstractSelectorViewController {
    NS_DECLARE_CLASS(PMVertexSelectorViewController)
public:
    PMVertexSelectorViewController();
    ~PMVertexSelectorViewController() override;
    // The observations of itself need the shared owner: make it through here.
    static std::shared_ptr<PMVertexSelectorViewController> make();

    static QStringList initialRows();
    // While no point is chosen: the layer's name and a note that says so.
    static QStringList noPointRows();
    QStringList allHeaderIdentifiers() const override;
    // Observable as "pathView", so that key paths through the canvas follow it.
    void setPathView(const std::shared_ptr<PMPathView>& view) override;

    QWidget* tableViewViewForRow(int row) override;
    void observed(const QString& keyPath);

protected:
    PMSelectorTableCellView* makeCellFromPrototype(const QString& prototype) override;

private:
    void startObserving();
    void reload();

    std::vector<std::shared_ptr<ns::Object::Observation>> observations_;
};
