#include "foundation/ui/MessageBoxAlertPresenter.h"

#include "platform/ui/WindowPlacement.h"

#include <QMessageBox>

void MessageBoxAlertPresenter::showWarning(const QString& messageText, const QString& informativeText) {
    QMessageBox box(parent_);
    if (parent_)
        ui::attachAsSheet(&box, parent_);
    box.setIcon(QMessageBox::Warning);
    box.setText(messageText);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
