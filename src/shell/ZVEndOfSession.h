#pragma once
// The end of the process without the user's word: the session ends (logout), or the system
// or a terminal asks the program to stop (SIGTERM, SIGINT, SIGHUP). No dialog can be shown
// then, and the documents are not asked about: a recovery copy of every changed document is
// written, so the next start offers them (ZVDocumentController::offerRecovery).
//
// A signal is taken by a handler that only writes its number into a pipe; the copies are
// written on the main thread as the event loop reads it (in a dialog's loop too), and then
// the signal ends the process as it would have. The session's end writes them when the
// session manager asks the application to save its data and again as the application quits;
// a quit leaves no copy but those of documents still changed.
class QGuiApplication;

namespace ZVEndOfSession {

// Once, at start-up (the application's own process only: tests install it in a child).
void install(QGuiApplication& application);
// Writes a recovery copy of every changed document; answers how many were written.
int writeRecoveryCopies();

} // namespace ZVEndOfSession
