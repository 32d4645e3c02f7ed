#include "foundation/ui/MessageBoxAlertPresenter.h"

#include "platform/ui/WindowPlacement.h"

#include <QMessageBox>
#include <QPointer>

void MessageBoxAlertPresenter::showWarning(const QString& messageText, const QString& informativeText) {
    // The alert is its window's child: the window may go while it shows, the alert with it.
    const QPointer<QMessageBox> box = new QMessageBox(parent_);
    if (parent_)
        ui::attachAsSheet(box, parent_);
    box->setIcon(QMessageBox::Warning);
    box->setText(messageText);
    box->setInformativeText(informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    box->exec();
    delete box.data();
}
