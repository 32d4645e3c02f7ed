#pragma once
// The modal warning alert ("Warning", one "OK" button, the given informative text) behind an
// interface, so headless code and tests run without windows. The application installs the
// Qt Widgets presenter at start-up; until then warnings go to the log.
#include <QString>

#include <memory>

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert and returns when it was dismissed.
    virtual void showWarning(const QString& messageText, const QString& informativeText) = 0;
};

// Logs the warning (the headless default).
class LoggingAlertPresenter : public AlertPresenter {
public:
    void showWarning(const QString& messageText, const QString& informativeText) override;
};

// The presenter in use; never null (the logging one until another is installed).
AlertPresenter& alertPresenter();
// Installs a presenter (null restores the logging default); answers the previous one.
std::shared_ptr<AlertPresenter> setAlertPresenter(std::shared_ptr<AlertPresenter> presenter);

// Message text "Warning", the text as informative text.
void showWarningText(const QString& text);
