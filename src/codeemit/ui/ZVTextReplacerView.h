#pragma once
// The code tool's rule editor: fields for the text to find, its replacement and the rule's
// name, the kind of rule, and a button that hands a new rule to the delegate.
#include "codeemit/ZVTextReplacerObject.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

class ZVTextReplacerDelegate {
public:
    virtual ~ZVTextReplacerDelegate() = default;
    virtual void handleAddNewRuleForTextReplacer(const ZVTextReplacerObject& rule) = 0;
};

class ZVTextReplacerView : public QWidget {
    Q_OBJECT
public:
    explicit ZVTextReplacerView(QWidget* parent = nullptr);

    ZVTextReplacerDelegate* delegate() const { return delegate_; }
    void setDelegate(ZVTextReplacerDelegate* delegate) { delegate_ = delegate; }

    QLineEdit* fromTextField() const { return fromTextField_; }
    QLineEdit* toTextField() const { return toTextField_; }
    QLineEdit* nameTextField() const { return nameTextField_; }
    QComboBox* typePopup() const { return typePopup_; }
    QPushButton* addButton() const { return addButton_; }

    // A rule of the image-call kind from the three fields, handed to the delegate. (The kind
    // shown in the pop-up is the only one that does anything.)
    void addRule();

private:
    ZVTextReplacerDelegate* delegate_ = nullptr;
    QLineEdit* fromTextField_;
    QLineEdit* toTextField_;
    QLineEdit* nameTextField_;
    QComboBox* typePopup_;
    QPushButton* addButton_;
};
