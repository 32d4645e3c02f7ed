/*
 * Sends warnings to one process-wide presenter that can be swapped at run time.
 */
#include "foundation/WarningAlert.h"

#include <spdlog/spdlog.h>

namespace {

// Returns a reference to the pointer itself so that the setter can replace it; the static is built
// on first use.
std::shared_ptr<AlertPresenter>& installed() {
    static std::shared_ptr<AlertPresenter> presenter = std::make_shared<LoggingAlertPresenter>();
    return presenter;
}

} // namespace

void LoggingAlertPresenter::showWarning(const QString& messageText, const QString& informativeText) {
    spdlog::warn("{}: {}", messageText.toStdString(), informativeText.toStdString());
}

AlertPresenter& alertPresenter() { return *installed(); }

std::shared_ptr<AlertPresenter> setAlertPresenter(std::shared_ptr<AlertPresenter> presenter) {
    // Copied before the overwrite, so the old presenter outlives the swap and can be reinstalled.
    auto previous = installed();
    installed() = presenter ? std::move(presenter) : std::make_shared<LoggingAlertPresenter>();
    return previous;
}

void showWarningText(const QString& text) { alertPresenter().showWarning(QStringLiteral("Warning"), text); }
