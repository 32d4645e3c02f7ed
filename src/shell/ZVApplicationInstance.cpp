#include "shell/ZVApplicationInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray kRequestMagic = QByteArrayLiteral("KVOPEN1");
const char kTaken = 'k';

// The display the windows go to: X11 ":0" (the screen number left out), a Wayland socket name.
QString displayName() {
    QString display = QGuiApplication::platformName() == QStringLiteral("wayland") ? qEnvironmentVariable("WAYLAND_DISPLAY")
                                                                                  : qEnvironmentVariable("DISPLAY");
    static const QRegularExpression screen(QStringLiteral("\\.\\d+$"));
    display.remove(screen);
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return display.isEmpty() ? QStringLiteral("none") : display;
}

void appendNumber(QByteArray& bytes, quint32 n) {
    const char b[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    bytes.append(b, 4);
}

quint32 numberAt(const QByteArray& bytes, qsizetype at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// The magic, the length of what follows, then each path as its length and its UTF-8 bytes.
QByteArray encodeRequest(const QStringList& paths) {
    QByteArray body;
    for (const QString& path : paths) {
        const QByteArray utf8 = path.toUtf8();
        appendNumber(body, quint32(utf8.size()));
        body.append(utf8);
    }
    QByteArray request = kRequestMagic;
    appendNumber(request, quint32(body.size()));
    return request + body;
}

// The declared length fits the limit: more bytes may still come.
bool requestMayGrow(const QByteArray& request) {
    return numberAt(request, kRequestMagic.size()) <= quint32(ZVApplicationInstance::kMaximumRequestSize);
}

// The paths of a whole request; nullopt while it is incomplete or when it is malformed.
std::optional<QStringList> decodeRequest(const QByteArray& request) {
    const qsizetype header = kRequestMagic.size() + 4;
    if (request.size() < header || !requestMayGrow(request))
        return std::nullopt;
    const qsizetype end = header + qsizetype(numberAt(request, kRequestMagic.size()));
    if (request.size() != end)
        return std::nullopt;
    QStringList paths;
    for (qsizetype at = header; at < end;) {
        if (end - at < 4)
            return std::nullopt;
        const qsizetype length = numberAt(request, at);
        at += 4;
        if (length > end - at)
            return std::nullopt;
        paths << QString::fromUtf8(request.constData() + at, length);
        at += length;
    }
    return paths;
}

// The lock the running Kelvane holds on its socket for as long as it runs.
QString ownerLockPath() { return ZVApplicationInstance::socketPath() + QStringLiteral(".owner"); }

std::function<void(const QStringList&)>& passOnSlot() {
    static std::function<void(const QStringList&)> passOn;
    return passOn;
}

} // namespace

ZVApplicationInstance::~ZVApplicationInstance() {
    delete server_.data();
    if (ownerLock_ >= 0)
        ::close(ownerLock_);
}

ZVApplicationInstance::ZVApplicationInstance() = default;

void ZVApplicationInstance::setPassOn(std::function<void(const QStringList&)> passOn) { passOnSlot() = std::move(passOn); }

void ZVApplicationInstance::endTakingRequests() {
    if (!server_)
        return;
    // Connections made before now, taken or waiting in the socket's queue, with whole requests
    // written into them (a start writes its request at once and ends): read them now, briefly,
    // until none waits; the server stops listening right after the last look.
    const QDeadlineTimer deadline(1000);
    for (bool accepted = true; accepted;) {
        accepted = false;
        bool timedOut = false;
        while (server_->waitForNewConnection(0, &timedOut) && !timedOut)
            accepted = true;
        for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>()) {
            readRequest(socket);
            while (!socket->property("answered").toBool() && !socket->property("refused").toBool() &&
                   socket->state() == QLocalSocket::ConnectedState && !deadline.hasExpired() &&
                   socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                readRequest(socket);
        }
    }
    delete server_.data();
    QLocalServer::removeServer(socketPath());
    // The place goes before the documents are passed on: the start made for them takes it.
    if (ownerLock_ >= 0) {
        ::close(ownerLock_);
        ownerLock_ = -1;
    }
    if (pending_.empty())
        return;
    QStringList documents;
    for (const auto& request : pending_)
        documents += request.second;
    pending_.clear();
    documents.removeDuplicates();
    if (passOnSlot())
        passOnSlot()(documents);
    else
        QProcess::startDetached(QCoreApplication::applicationFilePath(), documents);
}

QString ZVApplicationInstance::socketPath() {
    // The runtime folder is the user's own (created 0700 where the system names none).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("kelvane-%1-%2").arg(QGuiApplication::platformName(), displayName()));
}

bool ZVApplicationInstance::isListening() const { return server_ && server_->isListening(); }

bool ZVApplicationInstance::isOwned() {
    const int fd = ::open(QFile::encodeName(ownerLockPath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool ZVApplicationInstance::takeOwnership() {
    if (ownerLock_ >= 0)
        return true;
    QDir().mkpath(QFileInfo(ownerLockPath()).absolutePath());
    const int fd = ::open(QFile::encodeName(ownerLockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    ownerLock_ = fd;
    return true;
}

bool ZVApplicationInstance::handOverOrListen(const QStringList& paths) {
    for (;;) {
        if (takeOwnership()) {
            listen();
            return false;
        }
        switch (handOver(paths)) {
        case HandOver::Written: return true;
        case HandOver::OwnerGone: continue; // it ended meanwhile: this start takes its place
        case HandOver::Failed:
            // A running Kelvane that never takes requests: this start opens nothing rather than
            // a second copy of a document it may show.
            qWarning("Kelvane is already running but does not take documents; nothing was opened.");
            return true;
        }
    }
}

void ZVApplicationInstance::listen() {
    const QString path = socketPath();
    // Whatever is there was left by a Kelvane that has ended: the lock was free.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return;
    }
    server_ = server;
    // Closing the last window quits: nothing handed over meanwhile is lost.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ZVApplicationInstance::endTakingRequests, Qt::UniqueConnection);
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            readRequest(socket);
        }
    });
}

ZVApplicationInstance::HandOver ZVApplicationInstance::handOver(const QStringList& paths) {
    const QDeadlineTimer deadline(kHandOverMilliseconds);
    QLocalSocket socket;
    // The owner takes its lock just before it listens: the socket may not be there yet.
    for (;;) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(100))
            break;
        socket.abort();
        if (!isOwned())
            return HandOver::OwnerGone;
        if (deadline.hasExpired())
            return HandOver::Failed;
        QThread::msleep(10);
    }
    // Written into the connection, the request waits there until the running Kelvane reads it,
    // however long it is busy; it need not answer before this start ends.
    socket.write(encodeRequest(paths));
    while (socket.bytesToWrite() > 0) {
        if (socket.waitForBytesWritten(100))
            continue;
        if (socket.state() != QLocalSocket::ConnectedState || !isOwned())
            return isOwned() ? HandOver::Failed : HandOver::OwnerGone;
        if (deadline.hasExpired())
            return HandOver::Failed;
    }
    return HandOver::Written;
}

void ZVApplicationInstance::readRequest(QLocalSocket* socket) {
    if (socket->property("answered").toBool())
        return;
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > kMaximumRequestSize + kRequestMagic.size() + 4 || !kRequestMagic.startsWith(request.left(kRequestMagic.size()))) {
        socket->setProperty("refused", true);
        socket->abort();
        return;
    }
    socket->setProperty("request", request);
    if (request.size() <= kRequestMagic.size())
        return;
    std::optional<QStringList> paths = decodeRequest(request);
    if (!paths) {
        // Not all there yet; what can never become a request ends the connection.
        if (request.size() >= kRequestMagic.size() + 4 && !requestMayGrow(request)) {
            socket->setProperty("refused", true);
            socket->abort();
        }
        return;
    }
    QStringList absolute;
    for (const QString& path : *paths)
        if (QDir::isAbsolutePath(path))
            absolute << QDir::cleanPath(path);
    socket->setProperty("answered", true);
    // A start that handed its documents to a busy Kelvane has ended since: nobody to answer.
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->putChar(kTaken);
        socket->flush();
    }
    // From the event loop, once this connection's handler is done: opening a large document
    // lets events through, and the connection may end and go meanwhile.
    // Kept until then: an application that ends first passes them on.
    const int number = nextRequest_++;
    pending_.emplace_back(number, absolute);
    QMetaObject::invokeMethod(
        this,
        [this, number] {
            const auto it = std::find_if(pending_.begin(), pending_.end(), [number](const auto& r) { return r.first == number; });
            if (it == pending_.end())
                return;
            const QStringList paths = it->second;
            pending_.erase(it);
            emit openRequested(paths);
        },
        Qt::QueuedConnection);
}
