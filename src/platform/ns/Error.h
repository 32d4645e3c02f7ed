#pragma once
// Errors at a boundary (files, pasteboard, archives) are values handed back to the caller.
#include <QString>

namespace ns {

struct Error {
    QString domain;
    int code = 0;
    QString description;
    // Why it failed, in a sentence shown beside the description (may be empty).
    QString failureReason{};

    bool isSet() const { return !domain.isEmpty() || code != 0; }
};

// Fills *out when the caller asked for the error.
inline void reportError(Error* out, const QString& domain, int code, const QString& description) {
    if (out)
        *out = Error{domain, code, description};
}

} // namespace ns
