#include "shell/ZVApplicationInstance.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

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

} // namespace

ZVApplicationInstance::ZVApplicationInstance() = default;
ZVApplicationInstance::~ZVApplicationInstance() = default;

QString ZVApplicationInstance::socketPath() {
    // The runtime folder is the user's own (created 0700 where the system names none).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("kelvane-%1-%2").arg(QGuiApplication::platformName(), displayName()));
}

bool ZVApplicationInstance::isListening() const { return server_ && server_->isListening(); }

bool ZVApplicationInstance::handOverOrListen(const QStringList& paths) {
    const QString path = socketPath();
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    lock.tryLock(kHandOverMilliseconds);
    if (handOver(paths))
        return true;
    // Nobody answers: a socket left by a Kelvane that ended is taken over.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            readRequest(socket);
        }
    });
    return false;
}

bool ZVApplicationInstance::handOver(const QStringList& paths) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kHandOverMilliseconds))
        return false;
    socket.write(encodeRequest(paths));
    if (!socket.waitForBytesWritten(kHandOverMilliseconds))
        return false;
    // The running Kelvane answers once it has the documents.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(kHandOverMilliseconds))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

void ZVApplicationInstance::readRequest(QLocalSocket* socket) {
    if (socket->property("answered").toBool())
        return;
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > kMaximumRequestSize + kRequestMagic.size() + 4 || !kRequestMagic.startsWith(request.left(kRequestMagic.size()))) {
        socket->abort();
        return;
    }
    socket->setProperty("request", request);
    if (request.size() <= kRequestMagic.size())
        return;
    std::optional<QStringList> paths = decodeRequest(request);
    if (!paths) {
        // Not all there yet; what can never become a request ends the connection.
        if (request.size() >= kRequestMagic.size() + 4 && !requestMayGrow(request))
            socket->abort();
        return;
    }
    QStringList absolute;
    for (const QString& path : *paths)
        if (QDir::isAbsolutePath(path))
            absolute << QDir::cleanPath(path);
    socket->setProperty("answered", true);
    socket->putChar(kTaken);
    socket->flush();
    // From the event loop, once this connection's handler is done: opening a large document
    // lets events through, and the connection may end and go meanwhile.
    QMetaObject::invokeMethod(this, [this, absolute] { emit openRequested(absolute); }, Qt::QueuedConnection);
}
