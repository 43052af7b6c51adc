#pragma once
// A chat-completions endpoint on loopback for the tests: it records every
// request (request line, headers, body) and answers each with the next
// scripted reply, raw bytes written as they are; an empty reply closes the
// connection without an answer. It runs in the test's thread, so the test
// must let the event loop run while a request is on its way.
#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

class TXqvFakeChatServer : public QObject {
 public:
  struct TRequest {
    QByteArray RequestLine;
    QByteArray Headers;  // lower-cased, one per line
    QByteArray Body;
    QJsonObject Json() const { return QJsonDocument::fromJson(Body).object(); }
  };

  TXqvFakeChatServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = FServer.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] { Read(s, *buffer); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }

  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(FServer.serverPort()); }

  // A complete answer with a JSON (or any) body.
  static QByteArray Reply(int aStatus, const QByteArray& aBody, const QByteArray& aReason = "OK") {
    return "HTTP/1.1 " + QByteArray::number(aStatus) + ' ' + aReason +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(aBody.size()) + "\r\n\r\n" + aBody;
  }
  // An answer that announces more than it sends, then closes.
  static QByteArray Truncated(const QByteArray& aBody) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(aBody.size() + 200) + "\r\n\r\n" + aBody;
  }

  QList<QByteArray> Replies;
  QList<TRequest> Requests;

 private:
  void Read(QTcpSocket* aSocket, QByteArray& aBuffer) {
    aBuffer += aSocket->readAll();
    const qsizetype end = aBuffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QByteArray head = aBuffer.left(end);
    qsizetype length = 0;
    const QList<QByteArray> lines = head.split('\n');
    QByteArray headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed().toLower();
      headers += line + '\n';
      if (line.startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    if (aBuffer.size() < end + 4 + length) return;
    Requests.append({lines.value(0).trimmed(), headers, aBuffer.mid(end + 4, length)});
    aBuffer.clear();
    const QByteArray reply = Replies.isEmpty() ? QByteArray() : Replies.takeFirst();
    if (reply.isEmpty()) {
      aSocket->abort();
      return;
    }
    aSocket->write(reply);
    aSocket->flush();
    aSocket->disconnectFromHost();
  }

  QTcpServer FServer;
};

// Bodies of the answers the tests script.
inline QByteArray XqvChatAnswer(const QString& aContent, const QByteArray& aFinish = "stop") {
  return QJsonDocument(QJsonObject{
                           {"id", "chatcmpl-1"},
                           {"choices", QJsonArray{QJsonObject{{"index", 0},
                                                              {"finish_reason", QString::fromLatin1(aFinish)},
                                                              {"message", QJsonObject{{"role", "assistant"},
                                                                                      {"content", aContent}}}}}}})
      .toJson(QJsonDocument::Compact);
}
