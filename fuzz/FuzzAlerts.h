#pragma once
// The warnings an edit or an import gives (a repaired paste, a picture that does not load, an
// unreadable file) are shown to nobody while fuzzing: logging each would slow every run.
#include "foundation/WarningAlert.h"

#include <memory>

namespace fuzzalerts {

class SilentAlerts : public AlertPresenter {
public:
    void showWarning(const QString&, const QString&) override {}
};

inline void silence() { setAlertPresenter(std::make_shared<SilentAlerts>()); }

} // namespace fuzzalerts
