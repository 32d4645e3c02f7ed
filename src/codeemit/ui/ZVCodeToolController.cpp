/*
 * Holds the text-replacement rules in a table model and runs them over the code a window shows. A
 * rule comes from the editor through the delegate call, is appended to the model and so appears in
 * the table; the button then sends the view's text and the whole list through
 * codetool::applyRules. The tool needs setCodeGeneratorWindow first, as applying does nothing
 * without a window. It also registers itself with the shared helper for as long as it lives or
 * until another tool takes the place.
 */
#include "codeemit/ui/ZVCodeToolController.h"

#include "codeemit/ui/ZVCodeGeneratorWindow.h"
#include "foundation/PMGlobalHelper.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// ---- Rule list ----

void ZVTextReplacerList::append(const ZVTextReplacerObject& rule) {
    // The new row's index is the size before the insertion: 0 for an empty list, 2 when two rules
    // exist. The insertion must happen between the begin and end calls, or attached views lose
    // track of the rows.
    const int row = int(rules_.size());
    beginInsertRows({}, row, row);
    rules_.push_back(rule);
    endInsertRows();
}

// A valid parent means a cell, and cells of a flat table have no children, hence 0 here and in
// columnCount.
int ZVTextReplacerList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rules_.size()); }

int ZVTextReplacerList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ZVTextReplacerList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rules_.size()))
        return {};
    const ZVTextReplacerObject& rule = rules_[std::size_t(index.row())];
    if (role == Qt::CheckStateRole && index.column() == NameColumn)
        return rule.enabled ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case NameColumn: return rule.name;
    case KindColumn:
        return rule.textReplaceType == ZVTextReplacerObject::ZVTextReplaceImageCall ? tr("Images from bundle")
                                                                                     : tr("No effect");
    case FromColumn: return rule.fromText;
    case ToColumn: return rule.toText;
    default: return {};
    }
}

// The check box in the name column is the one thing that can be edited; other columns and roles
// are refused with false.
bool ZVTextReplacerList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= int(rules_.size()) || index.column() != NameColumn ||
        role != Qt::CheckStateRole)
        return false;
    // Only the full Checked state (2) enables the rule; a partial check (1) counts as off.
    rules_[std::size_t(index.row())].enabled = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ZVTextReplacerList::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without this flag the view ignores clicks on the box and setData is not reached.
    if (index.column() == NameColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ZVTextReplacerList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn: return tr("Rule");
    case KindColumn: return tr("Kind");
    case FromColumn: return tr("Find");
    case ToColumn: return tr("Replace with");
    default: return {};
    }
}

// ---- Tool ----

ZVCodeToolController::ZVCodeToolController(QWidget* parent)
    : QWidget(parent, Qt::Tool), textReplacerView_(new ZVTextReplacerView(this)),
      textReplacerArray_(new ZVTextReplacerList(this)), ruleTable_(new QTableView(this)),
      applyButton_(new QPushButton(tr("Apply Rules"), this)) {
    setWindowTitle(tr("Code Tool"));
    ruleTable_->setModel(textReplacerArray_);
    ruleTable_->horizontalHeader()->setStretchLastSection(true);
    ruleTable_->verticalHeader()->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textReplacerView_);
    layout->addWidget(ruleTable_, 1);
    layout->addWidget(applyButton_, 0, Qt::AlignRight);
    connect(applyButton_, &QPushButton::clicked, this, &ZVCodeToolController::applyRule);
    resize(520, 420);
    // What its window's loading did: the editor reports here, and this is the code tool now.
    textReplacerView_->setDelegate(this);
    PMGlobalHelper::sharedInstance().setCodeToolController(this);
}

ZVCodeToolController::~ZVCodeToolController() {
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    // A tool created later may have taken the place in the meantime, so it is cleared only if it
    // still names this one.
    if (helper.codeToolController() == this)
        helper.setCodeToolController(nullptr);
}

void ZVCodeToolController::handleAddNewRuleForTextReplacer(const ZVTextReplacerObject& rule) {
    textReplacerArray_->append(rule);
}

// Works on the text as it stands in the view, so a second click runs the rules over the first
// result. The colours are lost with the plain text; choosing another tab loads a file from the
// generator again. The window is a QPointer and turns null when the window is destroyed.
void ZVCodeToolController::applyRule() {
    if (!codeGeneratorWindow_)
        return;
    QPlainTextEdit* view = codeGeneratorWindow_->textView();
    const QString result = codetool::applyRules(view->toPlainText(), textReplacerArray_->rules());
    // The former state is put back rather than assumed to be read-only.
    const bool readOnly = view->isReadOnly();
    view->setReadOnly(false);
    view->setPlainText(result);
    view->setReadOnly(readOnly);
}
