#include "shell/ZVEndOfSession.h"

#include "shell/ZVDocumentController.h"
#include "shell/ZVDocumentWindow.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void noteSignal(int number) {
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// On the main thread: the copies, then the end the signal asked for.
void endBySignal(int number) {
    ZVEndOfSession::writeRecoveryCopies();
    ::signal(number, SIG_DFL);
    ::raise(number);
}

} // namespace

namespace ZVEndOfSession {

int writeRecoveryCopies() {
    int written = 0;
    for (const auto& window : ZVDocumentController::sharedController().documents())
        if (window && window->isDocumentEdited() && window->writeRecoveryCopy())
            ++written;
    return written;
}

void install(QGuiApplication& application) {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application, [notifier] {
            char byte = 0;
            if (::read(signalPipe[0], &byte, 1) != 1)
                return;
            // The first signal ends the process; any that follow while copies are written wait.
            notifier->setEnabled(false);
            endBySignal(byte);
        });
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int number : kSignals)
            ::sigaction(number, &action, nullptr);
    }
    // The session manager asks before the session ends; no interaction is asked for.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     [](QSessionManager&) { writeRecoveryCopies(); });
    // Quitting after Quit asked about each document leaves none changed; any other way out
    // (the session ending, the event loop told to stop) keeps the changes. Whatever copy of
    // this process no open document holds then is of work saved or thrown away: it goes.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application, [] {
        writeRecoveryCopies();
        ZVDocumentController::sharedController().removeUnheldRecoveryCopies();
    });
}

} // namespace ZVEndOfSession
