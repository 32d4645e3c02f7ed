#pragma once
// Mistakes in the use of the platform objects that the platform itself stops on at once: an
// undefined key or nil for a scalar reaching the default key-value coding hooks, an
// unbalanced endUndoGrouping or enableUndoRegistration, an undo registered with grouping by
// event off and no group open, undo with nested groups open.
//
// Debug builds (the sanitizer build the tests run in) stop the process with the message, so
// the test that makes the mistake fails where it is made. Release builds log a warning and
// carry on with the forgiving behaviour of the caller, as users must never lose a session
// to a programming error.
#include <QString>

namespace ns {

// Reports `message`; aborts in debug builds.
void programmingError(const QString& message);

// True in builds where programmingError aborts (tests use it to choose their expectation).
constexpr bool kProgrammingErrorsAbort =
#ifdef NDEBUG
    false;
#else
    true;
#endif

} // namespace ns
