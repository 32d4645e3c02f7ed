#pragma once
// ZVCodeToolController: the code tool of one generated-code window. The user adds
// text-replacement rules to a list and applies them, in list order, to the code the window
// shows; the result is put back as plain text. Rules live as long as the tool.
//
// The generator passes every implementation text through applyRuleToText, which returns it
// unchanged: the rules rewrite only what the user applies them to.
#include "codeemit/ZVTextReplacerObject.h"
#include "codeemit/ui/ZVTextReplacerView.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <vector>

class QPushButton;
class QTableView;
class ZVCodeGeneratorWindow;

// The rules in list order (the array controller of the tool): name, enabled, kind, texts.
class ZVTextReplacerList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, KindColumn, FromColumn, ToColumn, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    const std::vector<ZVTextReplacerObject>& rules() const { return rules_; }
    void append(const ZVTextReplacerObject& rule);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ZVTextReplacerObject> rules_;
};

class ZVCodeToolController : public QWidget, public ZVTextReplacerDelegate {
    Q_OBJECT
public:
    // A tool window, hidden until the user opens it; it becomes the application's code tool.
    explicit ZVCodeToolController(QWidget* parent = nullptr);
    ~ZVCodeToolController() override;

    ZVCodeGeneratorWindow* codeGeneratorWindow() const { return codeGeneratorWindow_; }
    void setCodeGeneratorWindow(ZVCodeGeneratorWindow* window) { codeGeneratorWindow_ = window; }
    ZVTextReplacerView* textReplacerView() const { return textReplacerView_; }
    ZVTextReplacerList* textReplacerArray() const { return textReplacerArray_; }
    QPushButton* applyButton() const { return applyButton_; }

    void handleAddNewRuleForTextReplacer(const ZVTextReplacerObject& rule) override;
    // The shown code of the window through every rule, put back as plain text.
    void applyRule();
    QString handleReplaceText(const QString& text, const ZVTextReplacerObject& rule) const {
        return codetool::handleReplaceText(text, rule);
    }
    QString checkAndRemoveBracket(const QString& text) const { return codetool::checkAndRemoveBracket(text); }
    // The generator's hook: the text unchanged.
    static QString applyRuleToText(const QString& text) { return text; }

private:
    QPointer<ZVCodeGeneratorWindow> codeGeneratorWindow_;
    ZVTextReplacerView* textReplacerView_;
    ZVTextReplacerList* textReplacerArray_;
    QTableView* ruleTable_;
    QPushButton* applyButton_;
};
