/*
 * Runs a pipe server and a pipe client against each other inside the test process, both resolved
 * from one container. Handlers append to plain local variables, and Pump drives the server's
 * ProcessEvents and the Qt event loop in turn until the test's condition holds. Received text is
 * recorded with a mark for its line end, so one list comparison checks content, order and
 * splitting.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.IpcPipes.h"

namespace {
struct Fixture {
  xqv::di::Container c;
  Fixture() {
    RegisterServiceDebugLogging(c);
    RegisterServiceIpcPipes(c);
  }
};

// Runs the server's and the client's events until aDone or a deadline.
void Pump(IXqvServiceIpcPipesServer& s, const std::function<bool()>& aDone) {
  QElapsedTimer t;
  t.start();
  // aDone is tested before the first round, so a condition that already holds processes no events.
  // Reaching the 10 second limit reports nothing; the caller has to check afterwards what it
  // waited for.
  while (!aDone() && t.elapsed() < 10000) {
    s.ProcessEvents();
    QCoreApplication::processEvents();
    QThread::msleep(2);
  }
}
}  // namespace

TEST(IpcPipes, NamesAndIdleBehaviour) {
  Fixture f;
  auto server = f.c.Resolve<IXqvServiceIpcPipesServer>();
  EXPECT_EQ(server->GetPipeName().size(), 38);
  EXPECT_TRUE(server->GetPipeName().startsWith(QLatin1Char('{')));
  // A blank name leaves the server with a 38-character name, whereas the client below keeps the
  // blanks exactly as given.
  server->SetPipeName(QStringLiteral("   "));
  EXPECT_EQ(server->GetPipeName().size(), 38);
  auto client = f.c.Resolve<IXqvServiceIpcPipesClient>();
  client->SetPipeName(QStringLiteral("   "));
  EXPECT_EQ(client->GetPipeName(), QStringLiteral("   "));
  server->ProcessEvents();  // not listening: nothing happens
  server->StopListening();
  client->Send(static_cast<QIODevice*>(nullptr));  // no stream: nothing sent
  int errors = 0;
  client->OnError().Add([&](int, const QString&) { ++errors; });
  client->SetPipeName(QStringLiteral("{no-such-pipe}"));
  EXPECT_NO_THROW(client->Connect());  // only logged and reported
  // There is no Pump in between, so the error handler has to have run before Connect returned.
  EXPECT_EQ(errors, 1);
}

TEST(IpcPipes, LinesBothWaysAndOwnerOnlySocket) {
  Fixture f;
  auto server = f.c.Resolve<IXqvServiceIpcPipesServer>();
  server->StartListening();
  server->StartListening();
  ASSERT_TRUE(server->GetIsListening());
  const QFileInfo sock(XqvPipeSocketPath(server->GetPipeName()));
  ASSERT_TRUE(sock.exists());
  // Looks at the group and other bits alone: mode 0600 gives 0 here, 0660 does not.
  EXPECT_EQ(sock.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);

  QStringList serverGot;
  int connectedId = 0, disconnected = 0;
  server->OnConnected().Add([&](int id) { connectedId = id; });
  server->OnDataIn().Add([&](int id, const QString& text, const QByteArray&, bool eol) {
    // "|" stands for a line end and "~" for its absence: "two\r\n" is recorded as "two|".
    serverGot << text + (eol ? QStringLiteral("|") : QStringLiteral("~"));
    if (text == QLatin1String("ping")) server->SendLine(id, QStringLiteral("pong ü"));
  });
  server->OnDisconnected().Add([&](int) { ++disconnected; });

  auto client = f.c.Resolve<IXqvServiceIpcPipesClient>();
  QStringList clientGot;
  client->OnDataIn().Add([&](const QString& text, const QByteArray&, bool eol) {
    clientGot << text + (eol ? QStringLiteral("|") : QStringLiteral("~"));
  });
  client->SetPipeName(server->GetPipeName());
  client->Connect();
  client->SendLine(QStringLiteral("ping"));
  client->Send(QByteArray("two\r\nlines\r\npartial"));
  // The three server entries are ping, two and lines; partial has no line end and is checked once
  // the client has disconnected.
  Pump(*server, [&] { return !clientGot.isEmpty() && serverGot.size() >= 3; });
  EXPECT_GT(connectedId, 0);
  EXPECT_EQ(clientGot, QStringList{QStringLiteral("pong ü|")});
  client->Disconnect();
  Pump(*server, [&] { return disconnected > 0; });
  EXPECT_EQ(serverGot, (QStringList{QStringLiteral("ping|"), QStringLiteral("two|"), QStringLiteral("lines|"),
                                    QStringLiteral("partial~")}));
  EXPECT_EQ(disconnected, 1);
  server->StopListening();
  EXPECT_FALSE(server->GetIsListening());
}

// The server ends the connection: the client still gets the piece that had
// no line end, then its close event, once.
TEST(IpcPipes, ClientSeesTheServerClose) {
  Fixture f;
  auto server = f.c.Resolve<IXqvServiceIpcPipesServer>();
  server->StartListening();
  ASSERT_TRUE(server->GetIsListening());
  int id = 0;
  server->OnConnected().Add([&](int anId) { id = anId; });
  auto client = f.c.Resolve<IXqvServiceIpcPipesClient>();
  QStringList got;
  int closed = 0;
  client->OnDataIn().Add([&](const QString& text, const QByteArray&, bool eol) {
    got << text + (eol ? QStringLiteral("|") : QStringLiteral("~"));
  });
  client->OnDisconnected().Add([&] { ++closed; });
  client->SetPipeName(server->GetPipeName());
  client->Connect();
  Pump(*server, [&] { return id > 0; });
  ASSERT_GT(id, 0);
  server->Send(id, QByteArray("whole\r\ntail"));
  // Closing straight after Send must not lose bytes on their way: both whole and tail are expected
  // below.
  server->Disconnect(id);
  Pump(*server, [&] { return closed > 0; });
  EXPECT_EQ(got, (QStringList{QStringLiteral("whole|"), QStringLiteral("tail~")}));
  EXPECT_EQ(closed, 1);
  // Disconnecting a client whose server has already gone must not raise the close event again.
  client->Disconnect();
  EXPECT_EQ(closed, 1);
  server->StopListening();
}
