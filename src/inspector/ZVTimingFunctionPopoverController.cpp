#include "inspector/ZVTimingFunctionPopoverController.h"

#include "inspector/PMStepTextField.h"
#include "inspector/ZVTimingFunctionView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kTimingKeys[] = {"firstX", "firstY", "secondX", "secondY"};
const char* const kTimingTitles[] = {"X1", "Y1", "X2", "Y2"};

} // namespace

ZVTimingFunctionPopoverController::ZVTimingFunctionPopoverController() : view_(new QWidget) {
    view_->setObjectName(QStringLiteral("timingFunctionPopoverContent"));
    auto* column = new QVBoxLayout(view_);
    auto* editor = new ZVTimingFunctionView(view_);
    editor->setObjectName(QStringLiteral("timingFunctionView"));
    editor->setFixedSize(200, 200);
    editor->awakeFromNib();
    column->addWidget(editor);
    timingFunctionView_ = editor;
    // The four control-point values as numbers, bound to the editor both ways: a typed value
    // moves the handle, a dragged handle shows its value.
    auto* values = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        auto* title = new QLabel(QString::fromLatin1(kTimingTitles[i]), view_);
        auto* field = new PMStepTextField(view_);
        field->setObjectName(QString::fromLatin1(kTimingKeys[i]));
        field->setIncrement(0.05);
        field->setMinValue(-10);
        field->setMaxValue(10);
        field->bindValue(editor->state(), QString::fromLatin1(kTimingKeys[i]));
        values->addWidget(title, i / 2, (i % 2) * 2);
        values->addWidget(field, i / 2, (i % 2) * 2 + 1);
    }
    column->addLayout(values);
    okButton_ = new QPushButton(QObject::tr("OK"), view_);
    okButton_->setObjectName(QStringLiteral("timingFunctionOk"));
    okButton_->setAutoDefault(false);
    QObject::connect(okButton_, &QPushButton::clicked, view_, [confirm = confirm_] {
        // The action may close the popover and so free this view: it is called on a copy.
        if (std::function<void()> action = *confirm)
            action();
    });
    column->addWidget(okButton_);
}

PMStepTextField* ZVTimingFunctionPopoverController::fieldForKey(const QString& key) const {
    for (const char* k : kTimingKeys)
        if (key == QLatin1String(k))
            return view_ ? view_->findChild<PMStepTextField*>(key) : nullptr;
    return nullptr;
}
