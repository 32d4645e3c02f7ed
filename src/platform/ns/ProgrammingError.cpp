/*
 * Stops the process or logs a warning, as kProgrammingErrorsAbort settles at compile time; stderr
 * is flushed first because abort() need not do it.
 */
#include "platform/ns/ProgrammingError.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>

namespace ns {

void programmingError(const QString& message) {
    const std::string text = message.toStdString();
    if constexpr (kProgrammingErrorsAbort) {
        std::fprintf(stderr, "programming error: %s\n", text.c_str());
        std::fflush(stderr);
        std::abort();
    } else {
        spdlog::warn("{}", text);
    }
}

} // namespace ns
