/*
 * Collects the three texts of a replacement rule and hands the finished rule to the delegate,
 * which decides where it is kept.
 */
#include "codeemit/ui/ZVTextReplacerView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

ZVTextReplacerView::ZVTextReplacerView(QWidget* parent)
    : QWidget(parent), fromTextField_(new QLineEdit(this)), toTextField_(new QLineEdit(this)),
      nameTextField_(new QLineEdit(this)), typePopup_(new QComboBox(this)),
      addButton_(new QPushButton(tr("Add Rule"), this)) {
    typePopup_->addItem(tr("Load images from the framework bundle"));
    nameTextField_->setPlaceholderText(tr("Rule name"));
    auto* form = new QFormLayout(this);
    form->addRow(tr("Find:"), fromTextField_);
    form->addRow(tr("Replace with:"), toTextField_);
    form->addRow(tr("Name:"), nameTextField_);
    form->addRow(tr("Rule:"), typePopup_);
    form->addRow(QString(), addButton_);
    connect(addButton_, &QPushButton::clicked, this, &ZVTextReplacerView::addRule);
}

// The texts are taken as typed, empty ones included, and the fields are not cleared, so a second
// click sends the same rule again. The kind is fixed and not read from the pop-up; a second entry
// there would need a choice here.
void ZVTextReplacerView::addRule() {
    ZVTextReplacerObject rule;
    rule.fromText = fromTextField_->text();
    rule.toText = toTextField_->text();
    rule.name = nameTextField_->text();
    rule.textReplaceType = ZVTextReplacerObject::ZVTextReplaceImageCall;
    // Without a delegate the rule is dropped. It is a local passed by reference, so a receiver
    // must copy it to keep it.
    if (delegate_)
        delegate_->handleAddNewRuleForTextReplacer(rule);
}
