/*
 * Chooses and builds the inspector rows for the chosen point of a path. Changes seen through the
 * observed key paths arrive in observed, which sets a new list of row identifiers and then reloads
 * the table. For each row tableViewViewForRow looks up the identifier and fetches a cell, and
 * makeCellFromPrototype holds the layout for each kind of cell. The number fields and the title
 * are bound to key paths that start at this controller, so their values do not pass through
 * observed. Instances must come from make, since observing needs a shared owner.
 */
#include "inspector/PMVertexSelectorViewController.h"

#include "canvas/PMPathView.h"
#include "inspector/InspectorBindings.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

NS_DEFINE_CLASS(PMVertexSelectorViewController, PMAbstractSelectorViewController) {
    using C = PMVertexSelectorViewController;
    cls.abstract();
    // The property is marked manual, and setPathView announces its changes itself.
    cls.boxed("pathView", ns::ValueKind::Object,
              [](const C& c) { return ns::Value(std::static_pointer_cast<ns::Object>(c.pathView())); })
        .manual();
}

namespace {

// Ends in a dot so that a key can be appended, as in
// "pathView.selectedBezierElement.cornerRadius".
const QString kElement = QStringLiteral("pathView.selectedBezierElement.");

} // namespace

PMVertexSelectorViewController::PMVertexSelectorViewController() { setIdentifiers(initialRows()); }

// Ends the observations while the rest of the controller still exists.
PMVertexSelectorViewController::~PMVertexSelectorViewController() { observations_.clear(); }

std::shared_ptr<PMVertexSelectorViewController> PMVertexSelectorViewController::make() {
    auto c = std::make_shared<PMVertexSelectorViewController>();
    // Cannot move into the constructor: startObserving calls shared_from_this, which throws until
    // a shared_ptr owns the object.
    c->startObserving();
    return c;
}

QStringList PMVertexSelectorViewController::initialRows() {
    return {QStringLiteral("selectionName"), QStringLiteral("positionHeader"), QStringLiteral("pathHeader")};
}

QStringList PMVertexSelectorViewController::allHeaderIdentifiers() const {
    return {QStringLiteral("positionHeader"), QStringLiteral("pathHeader")};
}

void PMVertexSelectorViewController::setPathView(const std::shared_ptr<PMPathView>& view) {
    // The local lives until the function returns, so the announcement spans the base class's
    // setter.
    auto announce = announceChange(QStringLiteral("pathView"));
    PMAbstractSelectorViewController::setPathView(view);
}

void PMVertexSelectorViewController::startObserving() {
    // The controller stores these observations, so a strong pointer in the callbacks would be a
    // cycle and the controller would never be freed.
    std::weak_ptr<PMVertexSelectorViewController> weak =
        std::static_pointer_cast<PMVertexSelectorViewController>(shared_from_this());
    for (const char* path : {"selectedPathContainer", "pathView.vertexesSelected", "pathView.selectedBezierElement",
                             "pathView.vertexHandleMoveBehaviour"})
        observations_.push_back(observe(QString::fromLatin1(path), ns::ObservingOptionNew,
                                        [weak](const QString& keyPath, ns::Object*, const ns::Change&) {
                                            if (auto self = weak.lock())
                                                self->observed(keyPath);
                                        }));
}

void PMVertexSelectorViewController::observed(const QString& keyPath) {
    if (keyPath.contains(QStringLiteral("selectedPathContainer"))) {
        // A point chosen before belongs to the layer that was inspected: until one of the new
        // layer is chosen the rows say that none is, and the table always follows the list, so
        // it never asks for rows that are gone.
        setIdentifiers(noPointRows());
        reload();
        return;
    }
    if (keyPath == QStringLiteral("pathView.selectedBezierElement") ||
        keyPath == QStringLiteral("pathView.vertexHandleMoveBehaviour")) {
        std::shared_ptr<PMPathView> canvas = pathView();
        // Without a canvas or a chosen element there is nothing for the number fields to show, so
        // the note takes their place.
        if (!canvas || !canvas->selectedBezierElement()) {
            setIdentifiers(noPointRows());
            reload();
            return;
        }
        QStringList rows{QStringLiteral("selectionName"), QStringLiteral("pathHeader"), QStringLiteral("positionCell"),
                         QStringLiteral("pathOptions")};
        const auto& vertexes = canvas->vertexesSelected();
        // Creating a path takes at least two vertices, either spread over two entries or held by
        // the first. One entry with a single index gets no button; one entry with three indexes
        // does, and so do two entries with one index each.
        if (vertexes.size() >= 2 || (!vertexes.empty() && vertexes.front().vertexIndexes.count() >= 2))
            rows << QStringLiteral("createShape");
        setIdentifiers(rows);
        reload();
    }
    // Any other change (the selected vertices among them) waits for the next element change.
}

QStringList PMVertexSelectorViewController::noPointRows() {
    return {QStringLiteral("selectionName"), QStringLiteral("noPointCell")};
}

void PMVertexSelectorViewController::reload() {
    if (tableView())
        tableView()->reloadData();
}

QWidget* PMVertexSelectorViewController::tableViewViewForRow(int row) {
    // A row beyond the current list gets no view instead of an index out of range.
    if (row < 0 || row >= identifiers().size())
        return nullptr;
    const QString identifier = identifiers()[row];
    PMSelectorTableCellView* cell = reuseCellWithIdentifier(identifier);
    // Set on each request and not when the cell is built, since one header layout serves several
    // titles and a reused cell may still show another one.
    if (identifier.contains(QStringLiteral("Header")) && cell->titleLabel)
        cell->titleLabel->setText(headerTitleForIdentifier(identifier));
    // Takes the height from the cell, which is why each branch of makeCellFromPrototype fixes one.
    setHeight(cell->height(), row);
    return cell;
}

// Returns a cell for any identifier, never null, as tableViewViewForRow uses the result unchecked.
// The widgets made here are children of the cell and are deleted with it.
PMSelectorTableCellView* PMVertexSelectorViewController::makeCellFromPrototype(const QString& id) {
    QWidget* parent = tableView() ? tableView()->documentView() : nullptr;
    std::shared_ptr<ns::Object> self = shared_from_this();
    auto* cell = new PMSelectorTableCellView(id, parent);
    auto* grid = new QGridLayout(cell);
    grid->setContentsMargins(8, 3, 8, 3);
    grid->setHorizontalSpacing(6);
    auto label = [cell](const QString& text) {
        auto* l = new QLabel(text, cell);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Captures by reference, which is fine only because it is called before this function returns;
    // do not store it in a signal handler. Fields keep the default limits of -10000 to 10000
    // unless a branch narrows them.
    auto number = [&](const char* key) {
        auto* field = new PMStepTextField(cell);
        field->setObjectName(QString::fromLatin1(key));
        field->setMinimumWidth(56);
        field->bindValue(self, kElement + QString::fromLatin1(key));
        return field;
    };

    if (id == QStringLiteral("header")) {
        cell->setFixedHeight(24);
        auto* title = new QLabel(cell);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        auto* line = new QFrame(cell);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        grid->addWidget(title, 0, 0);
        grid->addWidget(line, 0, 1);
        grid->setColumnStretch(1, 1);
        cell->titleLabel = title;
    } else if (id == QStringLiteral("selectionName")) {
        cell->setFixedHeight(30);
        auto* title = new QLabel(cell);
        QFont f = title->font();
        f.setBold(true);
        // Scales the default font, so a 10 point font gives an 11.5 point title.
        f.setPointSizeF(f.pointSizeF() * 1.15);
        title->setFont(f);
        grid->addWidget(title, 0, 0);
        cell->titleLabel = title;
        ControlBinding::of(title)->bind(InspectorBinders::kValue, self, QStringLiteral("selectedPathContainer.name"), {},
                                        [title](const ns::Value& v) {
                                            // A container without a name, or no container at all,
                                            // falls back to the general title.
                                            title->setText(v.isNilOrNull() ? QObject::tr("Vertices") : v.toString());
                                        });
    } else if (id == QStringLiteral("positionCell")) {
        cell->setFixedHeight(30);
        grid->addWidget(label(QObject::tr("X")), 0, 0);
        grid->addWidget(number("selectedPointXPos"), 0, 1);
        grid->addWidget(label(QObject::tr("Y")), 0, 2);
        grid->addWidget(number("selectedPointYPosInvertIfIOS"), 0, 3);
        // The empty last column takes the spare width, so the fields stay together on the left.
        grid->setColumnStretch(4, 1);
    } else if (id == QStringLiteral("pathOptions")) {
        cell->setFixedHeight(30);
        grid->addWidget(label(QObject::tr("Corner radius")), 0, 0);
        auto* radius = number("cornerRadius");
        // A radius cannot go below zero: at 0 the Down key asks for -1 and updateValue refuses it,
        // and a typed -5 is replaced by the bound value.
        radius->setMinValue(0);
        grid->addWidget(radius, 0, 1);
        grid->setColumnStretch(2, 1);
    } else if (id == QStringLiteral("noPointCell")) {
        // The empty state: what the column is for while no point is chosen.
        cell->setFixedHeight(48);
        auto* note = new QLabel(QObject::tr("No point chosen. Click a point of the path to edit it."), cell);
        note->setObjectName(QStringLiteral("noPointLabel"));
        note->setWordWrap(true);
        // Disabling a label only dims it here, which sets the hint apart from real values.
        note->setEnabled(false);
        grid->addWidget(note, 0, 0);
    } else if (id == QStringLiteral("createShape")) {
        cell->setFixedHeight(34);
        auto* button = new QPushButton(QObject::tr("Create Path from Vertices"), cell);
        button->setObjectName(QStringLiteral("createShape"));
        // A strong pointer in the handler would let the cell's button keep the controller alive.
        // Passing the cell as context also ends the connection when the cell is deleted.
        std::weak_ptr<PMVertexSelectorViewController> weak =
            std::static_pointer_cast<PMVertexSelectorViewController>(self);
        QObject::connect(button, &QPushButton::clicked, cell, [weak] {
            // The canvas is looked up at the click and not when the cell is built, so the button
            // acts on the one shown now.
            if (auto c = weak.lock())
                if (std::shared_ptr<PMPathView> canvas = c->pathView())
                    canvas->createPathFromCurrentSelectedVertexes();
        });
        cell->button1 = button;
        grid->addWidget(button, 0, 0);
        grid->setColumnStretch(1, 1);
    } else {
        // An identifier without a layout becomes an empty strip 10 high.
        cell->setFixedHeight(10);
    }
    return cell;
}
