#include "ui/qt/LocalHandOver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <memory>
#include <utility>

#include "platform/Paths.h"

namespace bildheber {

namespace {

// Characters a file name takes as they are; any other becomes "_" (":0" gives "_0").
std::string fileNameSafe(std::string_view text) {
    std::string safe(text);
    for (char& c : safe) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!plain) {
            c = '_';
        }
    }
    return safe;
}

QString qtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

int millisecondsLeft(const QDeadlineTimer& deadline) {
    return static_cast<int>(deadline.remainingTime());
}

// Reads until the stream has brought `expected` or something else; false on anything but it.
bool readAnswer(QLocalSocket& socket, std::string_view expected, const QDeadlineTimer& deadline) {
    QByteArray answer;
    while (static_cast<std::size_t>(answer.size()) < expected.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(millisecondsLeft(deadline))) {
            return false;
        }
        answer += socket.read(static_cast<qint64>(expected.size()) - answer.size());
    }
    return answer.toStdString() == expected;
}

// A connection that sends nothing whole for this long is dropped.
constexpr int kSilenceMilliseconds = 10000;

}  // namespace

std::string localHandOverPath(const XdgEnvironment& environment, std::string_view program,
                              std::string_view waylandDisplay, std::string_view x11Display) {
    const std::string_view display = !waylandDisplay.empty() ? waylandDisplay
                                     : !x11Display.empty()   ? x11Display
                                                             : std::string_view("nodisplay");
    return joinPath(userRuntimeFolder(environment),
                    fileNameSafe(program) + "-" + fileNameSafe(display) + ".socket");
}

LocalHandOver::LocalHandOver(std::string socketPath) : socketPath_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server_.nextPendingConnection()) {
            take(connection);
        }
    });
}

HandOverChannel::Outcome LocalHandOver::handOver(std::string_view bytes,
                                                 std::chrono::milliseconds patience) {
    const QDeadlineTimer deadline(patience.count());
    QLocalSocket socket;
    socket.connectToServer(qtPath(socketPath_));
    if (!socket.waitForConnected(millisecondsLeft(deadline))) {
        // No socket, or one nobody listens on any more: no window runs.
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? Outcome::NoWindow
                   : Outcome::NoAnswer;
    }
    if (!readAnswer(socket, kHandOverReady, deadline)) {
        return Outcome::NoAnswer;  // frozen: it got nothing, so nothing is lost or doubled
    }
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(millisecondsLeft(deadline))) {
            return Outcome::NoAnswer;
        }
    }
    return readAnswer(socket, kHandOverTaken, deadline) ? Outcome::Taken : Outcome::NoAnswer;
}

bool LocalHandOver::serve(HandOverReceiver receiver) {
    receiver_ = std::move(receiver);
    QLocalServer::removeServer(qtPath(socketPath_));
    return server_.listen(qtPath(socketPath_));
}

void LocalHandOver::take(QLocalSocket* connection) {
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    QTimer::singleShot(kSilenceMilliseconds, connection, [connection] { connection->abort(); });
    auto received = std::make_shared<std::string>();
    connect(connection, &QLocalSocket::readyRead, this, [this, connection, received] {
        *received += connection->readAll().toStdString();
        std::optional<HandOver> handOver;
        try {
            handOver = decodeHandOver(*received);
        } catch (const HandOverError&) {
            connection->abort();  // not a start of ours: it gets no answer
            return;
        }
        if (handOver && receiver_(*handOver)) {
            connection->write(kHandOverTaken.data(), static_cast<qint64>(kHandOverTaken.size()));
            connection->disconnectFromServer();
        } else if (handOver) {
            connection->abort();  // the window is closing: the start opens its own
        }
    });
    connection->write(kHandOverReady.data(), static_cast<qint64>(kHandOverReady.size()));
}

}  // namespace bildheber
