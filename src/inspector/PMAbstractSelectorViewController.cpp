/*
 * Keeps the table rows, cells and selection that the concrete inspectors share. The table asks for
 * row counts and heights through the data source; a missing height makes the matching cell, which
 * is then kept for reuse. Layers are held by weak links, so each reader of the selection skips
 * those that have died. Edits from bound controls arrive at setValueForKeyPath, which wraps the
 * key-value write in a scope that can name the undo step.
 */
#include "inspector/PMAbstractSelectorViewController.h"

#include <map>

#include "canvas/PMPathView.h"
#include "inspector/PMSelectorCells.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UndoScopes.h"

namespace {
const QString kHeaderPrototype = QStringLiteral("header");
const QString kSelectedPathContainerKey = QStringLiteral("selectedPathContainer");
const QString kSelectedPathContainersKey = QStringLiteral("selectedPathContainers");
} // namespace

NS_DEFINE_CLASS(PMAbstractSelectorViewController, ns::Object) {
    using C = PMAbstractSelectorViewController;
    cls.abstract();
    // Literal names: the table may be built before this file's constants (another class's
    // registration can ask for it first).
    cls.boxed(
           "selectedPathContainer", ns::ValueKind::Object,
           [](const C& c) { return ns::Value(std::static_pointer_cast<ns::Object>(c.selectedPathContainer())); },
           [](C& c, const ns::Value& v) { c.setSelectedPathContainer(v.toObjectOf<ZVPathGroup>()); })
        .notCopied()
        // The setter announces what it changes itself: a setter that keeps the inspected
        // object (several layers stay inspected until their rows are rebuilt) announces
        // nothing, and the bound controls do not read every selected layer again for it.
        .manual();
    cls.boxed(
           "selectedPathContainers", ns::ValueKind::Array, [](const C& c) { return c.selectedPathContainersValue(); },
           [](C& c, const ns::Value& v) { c.setSelectedPathContainersValue(v); })
        .notCopied();
}

// The controller is its table's data source from the start, so the destructor has to take that
// link away again.
PMAbstractSelectorViewController::PMAbstractSelectorViewController() : tableView_(new PMSelectorTableView()) {
    tableView_->setDataSource(this);
}

// The table may already have been destroyed along with a window that took it; the QPointer is then
// null and nothing is left to do. Otherwise the data source is cleared before the delete, because
// the subclass part of this object is already gone and the table must not call back into it.
PMAbstractSelectorViewController::~PMAbstractSelectorViewController() {
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        delete tableView_.data();
    }
}

void PMAbstractSelectorViewController::setSelectedPathContainer(const std::shared_ptr<ZVPathGroup>& layer) {
    // The local lives to the end of the setter, so the announcement spans the store. The property
    // is registered as manual, which leaves this the place where the change is told.
    auto announce = announceChange(kSelectedPathContainerKey);
    selectedPathContainer_ = layer;
}

std::vector<std::shared_ptr<ZVPathGroup>> PMAbstractSelectorViewController::selectedPathContainers() const {
    std::vector<std::shared_ptr<ZVPathGroup>> out;
    out.reserve(selectedPathContainers_.size());
    for (const auto& weak : selectedPathContainers_)
        if (auto layer = weak.lock())
            out.push_back(std::move(layer));
    return out;
}

std::shared_ptr<ZVPathGroup> PMAbstractSelectorViewController::firstSelectedPathContainer() const {
    for (const auto& weak : selectedPathContainers_)
        if (auto layer = weak.lock())
            return layer;
    return nullptr;
}

std::vector<std::shared_ptr<ZVPathGroup>>
PMAbstractSelectorViewController::selectedPathContainersWhere(const std::function<bool(const ZVPathGroup&)>& keep) const {
    std::vector<std::shared_ptr<ZVPathGroup>> out;
    for (const auto& weak : selectedPathContainers_)
        if (auto layer = weak.lock(); layer && keep(*layer))
            out.push_back(std::move(layer));
    return out;
}

// Counting stops at the wanted number: asking for 2 among 3000 living layers ends at the second
// one. Dead links are passed over without being counted, and a count of 0 is true even for an
// empty selection.
bool PMAbstractSelectorViewController::hasSelectedPathContainers(std::size_t count) const {
    if (count == 0)
        return true;
    std::size_t alive = 0;
    for (const auto& weak : selectedPathContainers_)
        if (!weak.expired() && ++alive == count)
            return true;
    return false;
}

// Nil and an empty array mean different things here. Nil says that no list was given; an empty
// array says that one was given but holds no living layer.
ns::Value PMAbstractSelectorViewController::selectedPathContainersValue() const {
    if (!hasSelectedPathContainers_)
        return {};
    ns::Array out;
    out.reserve(selectedPathContainers_.size());
    for (const auto& weak : selectedPathContainers_)
        if (auto layer = weak.lock())
            out.emplace_back(std::static_pointer_cast<ns::Object>(layer));
    return ns::Value(std::move(out));
}

void PMAbstractSelectorViewController::setSelectedPathContainersValue(const ns::Value& layers) {
    auto announce = announceChange(kSelectedPathContainersKey);
    // The old links go before the new value is looked at, so a value that is no collection leaves
    // the selection empty and the flag false. Elements that are not ZVPathGroup objects are
    // dropped, so the stored list can be shorter than the one passed in.
    selectedPathContainers_.clear();
    hasSelectedPathContainers_ = layers.isCollection();
    if (!hasSelectedPathContainers_)
        return;
    for (const ns::Value& v : layers.toArray())
        if (auto layer = v.toObjectOf<ZVPathGroup>())
            selectedPathContainers_.push_back(layer);
}

// The test is case-sensitive: "positionHeader" gives "header", while "header" itself does not
// match and comes back unchanged. Mapping a key twice is therefore harmless, which
// tableViewHeightOfRow relies on.
QString PMAbstractSelectorViewController::heightKey(const QString& identifier) {
    return identifier.contains(QStringLiteral("Header")) ? kHeaderPrototype : identifier;
}

PMSelectorTableCellView* PMAbstractSelectorViewController::reuseCellWithIdentifier(const QString& identifier) {
    if (firstTime_) {
        // Cleared before the loop, so a nested call made while a prototype is being built would
        // not start the header batch again.
        firstTime_ = false;
        for (const QString& header : allHeaderIdentifiers()) {
            PMSelectorTableCellView* view = makeCellFromPrototype(kHeaderPrototype);
            view->hide(); // shown when a row takes it
            heightDicts_[kHeaderPrototype] = view->height();
            cells_.push_back(CellEntry{header, view});
        }
    }
    PMSelectorTableCellView* found = nullptr;
    // The search runs to the end, so the last living entry with this identifier wins. An entry
    // whose view was destroyed is skipped, and a new cell is then made and added below.
    for (const CellEntry& entry : cells_)
        if (entry.identifier == identifier && entry.view)
            found = entry.view;
    if (found)
        return found;
    const QString prototype = heightKey(identifier);
    PMSelectorTableCellView* view = makeCellFromPrototype(prototype);
    view->hide();
    // The height is recorded per prototype when the cell is made; later row height queries read
    // this record and not the view.
    heightDicts_[prototype] = view->height();
    cells_.push_back(CellEntry{identifier, view});
    return view;
}

// Returns 0 when no cell of this prototype has been made yet. The lookup uses find, so asking adds
// no entry.
double PMAbstractSelectorViewController::heightForIdentifier(const QString& identifier) const {
    auto it = heightDicts_.find(heightKey(identifier));
    return it == heightDicts_.end() ? 0 : it->second;
}

double PMAbstractSelectorViewController::tableViewHeightOfRow(int row) {
    if (row < 0 || row >= identifiers_.size())
        return 0;
    const QString key = heightKey(identifiers_[row]);
    // A height of 0 counts as not measured. The cell is then built to learn its height, so a mere
    // height query can create views.
    const double known = heightForIdentifier(key);
    if (known > 0)
        return known;
    return reuseCellWithIdentifier(key)->height();
}

void PMAbstractSelectorViewController::setHeight(double height, int row) {
    if (row < 0)
        return;
    // Rows skipped on the way are filled with 10: setting 30 for row 2 of an empty list gives 10,
    // 10, 30. This list is separate from heightDicts_, which is what tableViewHeightOfRow answers
    // from.
    while (int(heights_.size()) < row)
        heights_.push_back(10);
    if (int(heights_.size()) == row)
        heights_.push_back(height);
    else
        heights_[std::size_t(row)] = height;
}

std::vector<PMSelectorTableCellView*> PMAbstractSelectorViewController::cells() const {
    std::vector<PMSelectorTableCellView*> out;
    for (const CellEntry& entry : cells_)
        if (entry.view)
            out.push_back(entry.view);
    return out;
}

QString PMAbstractSelectorViewController::headerTitleForIdentifier(const QString& identifier) {
    // Without "Header" in the identifier, indexOf gives -1 and left(-1) returns the whole string.
    // Words are split at spaces only: "drop shadowHeader" becomes "Drop Shadow", but
    // "dropShadowHeader" becomes "DropShadow".
    QString title = identifier.left(identifier.indexOf(QStringLiteral("Header")));
    QStringList words = title.split(u' ', Qt::SkipEmptyParts);
    for (QString& w : words)
        if (!w.isEmpty())
            w[0] = w[0].toUpper();
    return words.join(u' ');
}

// ---- Naming the steps of edits ----

QString PMAbstractSelectorViewController::undoNameForKeyPath(const QString& keyPath) {
    // Only the last part of the path counts: "selectedPathContainer.xPosStr" gives "xPosStr",
    // loses "Str" below and is found in the table as "X". The size checks keep a key that consists
    // of nothing but a suffix or prefix from becoming empty.
    QString key = keyPath.section(QLatin1Char('.'), -1);
    // Spellings that say how the value is shown, not what it is.
    for (const char* suffix : {"InvertIfIOS", "FlipIfNeeded", "FlipIfIOS", "Str", "String", "Title"})
        if (key.endsWith(QLatin1String(suffix)) && key.size() > int(qstrlen(suffix)))
            key.chop(int(qstrlen(suffix)));
    // Nor which of several is edited (the current or selected one).
    for (const char* prefix : {"current", "selected"}) {
        const int n = int(qstrlen(prefix));
        // The capital after the prefix is required, so "currently" stays whole. Removing the
        // prefix leaves that capital in place, which is why the table below spells "KeytimeValue"
        // with a capital K.
        if (key.startsWith(QLatin1String(prefix)) && key.size() > n && key.at(n).isUpper())
            key.remove(0, n);
    }
    static const std::map<QString, QString> known{
        {QStringLiteral("xPos"), QStringLiteral("X")},          {QStringLiteral("yPos"), QStringLiteral("Y")},
        {QStringLiteral("xPosition"), QStringLiteral("X")},     {QStringLiteral("yPosition"), QStringLiteral("Y")},
        {QStringLiteral("name"), QStringLiteral("Rename")},     {QStringLiteral("hidden"), QStringLiteral("Visibility")},
        // A layer's overall opacity is its fill's (the field says "Opacity").
        {QStringLiteral("fillColorOpacity"), QStringLiteral("Opacity")},
        {QStringLiteral("initialRadialGradientRelativeRadius"), QStringLiteral("Start Radius")},
        {QStringLiteral("endRadialGradientRelativeRadius"), QStringLiteral("End Radius")},
        // The keyframe inspector's value of the selected keytime.
        {QStringLiteral("KeytimeValue"), QStringLiteral("Value")},
    };
    if (auto it = known.find(key); it != known.end())
        return it->second;
    QString words;
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (i == 0) {
            words += c.toUpper();
            continue;
        }
        // A space goes in only where a capital follows something that is not a capital, so a run
        // of capitals stays together: "baseURL" becomes "Base URL".
        const bool wordStart = c.isUpper() && !key.at(i - 1).isUpper();
        if (wordStart)
            words += QLatin1Char(' ');
        words += c;
    }
    return words;
}

void PMAbstractSelectorViewController::setValueForKeyPath(const ns::Value& value, const QString& keyPath) {
    std::shared_ptr<PMPathView> canvas = pathView();
    // The scope must stay alive across the base class call, since the setters that register undo
    // run inside it. Without a canvas it is given a null undo manager.
    ns::UndoActionNameScope name(canvas ? canvas->undoManager() : nullptr, undoNameForKeyPath(keyPath));
    ns::Object::setValueForKeyPath(value, keyPath);
}
