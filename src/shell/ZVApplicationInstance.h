#pragma once
// ZVApplicationInstance: one Kelvane per user and display. A second start (a file manager's
// "Open with", a launcher clicked again) hands the documents it was given to the Kelvane
// already running, which opens them and comes to the front; the second process then ends.
//
// The running one listens on a local socket in the user's runtime folder (private to the
// user), named after the display: "kelvane-<platform>-<display>". A start connects to it
// first; when nothing answers it listens itself. A lock file beside the socket keeps two
// starts at the same moment from both listening (or from removing each other's socket).
//
// A request is "KVOPEN1", the length of the rest (4 bytes, most significant first, at most
// 1 MiB) and each document's absolute path as its length and its UTF-8 bytes; the answer is
// one byte once they are taken. What arrives on the socket is read as untrusted: anything
// else closes the connection unanswered, and a path that is not absolute is dropped.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class ZVApplicationInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaximumRequestSize = 1 << 20;
    // How long a start waits for the running Kelvane to take its documents.
    static constexpr int kHandOverMilliseconds = 10000;

    ZVApplicationInstance();
    ~ZVApplicationInstance() override;

    // The socket of the Kelvane of this user and display.
    static QString socketPath();
    // Hands `paths` (absolute; none for a bare start) to the running Kelvane and answers true
    // when it took them: this process should end. Otherwise this process becomes the running
    // Kelvane (it listens) and answers false.
    bool handOverOrListen(const QStringList& paths);
    bool isListening() const;

signals:
    // A later start's documents (possibly none: it only wants this Kelvane in front), emitted
    // from the event loop after its request is answered.
    void openRequested(const QStringList& paths);

private:
    bool handOver(const QStringList& paths);
    void readRequest(QLocalSocket* socket);

    QPointer<QLocalServer> server_;
};
