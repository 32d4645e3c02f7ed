#pragma once
// ZVApplicationInstance: one Kelvane per user and display. A second start (a file manager's
// "Open with", a launcher clicked again) hands the documents it was given to the Kelvane
// already running, which opens them and comes to the front; the second process then ends.
//
// The running one listens on a local socket in the user's runtime folder (private to the
// user), named after the display: "kelvane-<platform>-<display>", and holds an advisory lock
// on "<socket>.owner" for as long as it runs (the system lets it go however the process ends).
// A start that can take the lock is the running Kelvane: it removes a socket left by one that
// ended and listens. One that cannot hands its documents over, whether the running Kelvane is
// free or busy (a long read, a modal loop, a stopped process): it writes its request and ends,
// and the running one opens them when it comes to its events. So a file never opens in two
// processes because one was slow to answer.
//
// A request is "KVOPEN1", the length of the rest (4 bytes, most significant first, at most
// 1 MiB) and each document's absolute path as its length and its UTF-8 bytes; the answer is
// one byte once they are taken, to a start still connected (none waits for it). What arrives
// on the socket is read as untrusted: anything else closes the connection unanswered, and a
// path that is not absolute is dropped.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QLocalServer;
class QLocalSocket;

class ZVApplicationInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaximumRequestSize = 1 << 20;
    // How long a start waits for the running Kelvane's socket to take its request (the socket
    // appears just after the lock is taken; a full socket buffer drains as it reads).
    static constexpr int kHandOverMilliseconds = 10000;

    ZVApplicationInstance();
    ~ZVApplicationInstance() override;

    // The socket of the Kelvane of this user and display.
    static QString socketPath();
    // Hands `paths` (absolute; none for a bare start) to the running Kelvane and answers true:
    // this process should end. Only when no running Kelvane holds the socket's lock does this
    // process become the running one (it listens) and answer false.
    bool handOverOrListen(const QStringList& paths);
    bool isListening() const;
    // Whether a running Kelvane (this process included) holds the socket's lock.
    static bool isOwned();
    // As the application ends (its last window closed): it takes no more requests and lets its
    // place go, so that the next start becomes the running Kelvane. What later starts handed
    // over and it has not opened yet (written into its socket, or taken and waiting for the
    // event loop) is passed on: a Kelvane is started for those documents. Called as the
    // application quits.
    void endTakingRequests();
    // How documents are passed on (tests); empty: a new process of this program with them.
    static void setPassOn(std::function<void(const QStringList&)> passOn);

signals:
    // A later start's documents (possibly none: it only wants this Kelvane in front), emitted
    // from the event loop after its request is answered.
    void openRequested(const QStringList& paths);

private:
    enum class HandOver { Written, OwnerGone, Failed };
    HandOver handOver(const QStringList& paths);
    bool takeOwnership();
    void listen();
    void readRequest(QLocalSocket* socket);

    QPointer<QLocalServer> server_;
    int ownerLock_ = -1;
    // Requests taken whose documents the event loop has not been asked to open yet, by number.
    std::vector<std::pair<int, QStringList>> pending_;
    int nextRequest_ = 0;
};
