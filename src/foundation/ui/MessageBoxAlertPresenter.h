#pragma once
// The warning alert as a modal QMessageBox; the application installs it with
// setAlertPresenter() at start-up.
#include "foundation/WarningAlert.h"

#include <QPointer>
#include <QWidget>

class MessageBoxAlertPresenter : public AlertPresenter {
public:
    // Alerts are shown over `parent` when given (and still alive).
    explicit MessageBoxAlertPresenter(QWidget* parent = nullptr) : parent_(parent) {}
    void showWarning(const QString& messageText, const QString& informativeText) override;

private:
    QPointer<QWidget> parent_;
};
