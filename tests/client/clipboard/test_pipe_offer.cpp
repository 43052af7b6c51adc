// The pipe offer of a library item: the line handling as a table, a
// transfer in one process through the real pipe (binary content with CR LF
// and command-like lines, a caption with "|"), offering twice, one receiver
// per offer and an idle receiver dropped after the time-out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocalSocket>

#include "ClipboardFixture.h"

using namespace cliptest;

namespace {

struct TRecorder {
  QStringList Calls;
  int Made = 0;
  TXqvClipbdPipeReceiver Receiver{TXqvClipbdPipeReceiver::TTarget{
      [this] { return QStringLiteral("N%1").arg(++Made); },
      [this](const QString& anId, const QString& aField, const QString& aValue) {
        Calls << QStringLiteral("%1.%2=%3").arg(anId, aField, aValue);
      },
      [this](const QString& anId, const QByteArray& aContent) {
        Calls << QStringLiteral("%1.content=%2").arg(anId, QString::fromLatin1(aContent.toHex()));
      },
      [this](const QString& aMessage) { Calls << QStringLiteral("error: ") + aMessage; }}};
  // Feeds the bytes as the pipe client cuts them: at each CR LF.
  void Feed(const QByteArray& aBytes) {
    QByteArray rest = aBytes;
    for (qsizetype eol; (eol = rest.indexOf("\r\n")) >= 0;) {
      Receiver.HandlePiece(rest.left(eol), true);
      rest.remove(0, eol + 2);
    }
    if (!rest.isEmpty()) Receiver.HandlePiece(rest, false);
  }
};

}  // namespace

TEST(PipeProtocol, LinesOfATransferAndWhatTheReceiverDoesWithThem) {
  TXqvPipeLibraryItem item;
  item.Id = QStringLiteral("A");
  item.Caption = QStringLiteral("a|b%7C\r\nc");
  item.Kind = 1;
  item.Source = 1;
  item.HasContent = true;
  item.Content = QByteArray("x\r\n!XQV-CMD!DONE\r\n\r", 19);
  TXqvPipeLibraryItem empty;
  empty.Id = QStringLiteral("B");
  empty.Kind = 5;
  empty.HasContent = true;
  TRecorder r;
  r.Feed(XqvPipeTransferBytes({item, empty}));
  EXPECT_TRUE(r.Receiver.Done());
  EXPECT_FALSE(r.Receiver.Failed());
  EXPECT_EQ(r.Calls, (QStringList{QStringLiteral("N1.caption=a|b%7C\r\nc"), QStringLiteral("N1.extension="),
                                  QStringLiteral("N1.urllink="), QStringLiteral("N1.urlfile="),
                                  QStringLiteral("N1.kind=1"), QStringLiteral("N1.source=1"),
                                  QStringLiteral("N1.content=") + QString::fromLatin1(item.Content.toHex()),
                                  QStringLiteral("N2.caption="), QStringLiteral("N2.extension="),
                                  QStringLiteral("N2.urllink="), QStringLiteral("N2.urlfile="),
                                  QStringLiteral("N2.kind=5"), QStringLiteral("N2.source=0"),
                                  QStringLiteral("N2.content=")}));
  EXPECT_EQ(r.Receiver.CopiedIds().value(QStringLiteral("a")), QStringLiteral("N1"));

  struct TCase {
    QByteArray Bytes;
    QStringList Calls;
    bool Failed;
  };
  const TCase cases[] = {
      // a kind that is no number arrives as 1; lines for unknown ids, with
      // too few fields or outside any command are ignored
      {"!XQV-CMD!NEWLIBITEM|a\r\n!XQV-CMD!SETLIBITEM_KIND|A|x\r\n!XQV-CMD!SETLIBITEM_CAPTION|z|c\r\n"
       "!XQV-CMD!SETLIBITEM_CAPTION|a\r\nstray\r\n!XQV-CMD!DONE\r\n",
       {QStringLiteral("N1.kind=1")}, false},
      // the same id twice in one transfer makes one item
      {"!XQV-CMD!NEWLIBITEM|a\r\n!XQV-CMD!NEWLIBITEM|A\r\n!XQV-CMD!DONE\r\n",
       {QStringLiteral("error: Library item \"A\" offered twice")}, false},
      // content for an id that is not mapped changes nothing
      {"!XQV-CMD!SETLIBITEM_CONTENT_START|q|2\r\nab\r\n!XQV-CMD!SETLIBITEM_CONTENT_END\r\n!XQV-CMD!DONE\r\n", {}, false},
      // lengths that frame nothing end the transfer
      {"!XQV-CMD!NEWLIBITEM|a\r\n!XQV-CMD!SETLIBITEM_CONTENT_START|a|3\r\nabcdef\r\n!XQV-CMD!DONE\r\n",
       {QStringLiteral("error: Content of library item \"a\" does not end where its length says")}, true},
      {"!XQV-CMD!SETLIBITEM_CONTENT_START|a|-1\r\n", {QStringLiteral("error: Content of library item \"a\" has no valid length")}, true},
      {"!XQV-CMD!SETLIBITEM_CONTENT_START|a|999999999999\r\n",
       {QStringLiteral("error: Content of library item \"a\" has no valid length")}, true},
      {"!XQV-CMD!SETLIBITEM_CONTENT_START|a\r\n", {QStringLiteral("error: Content of library item \"a\" has no valid length")}, true},
  };
  for (const TCase& c : cases) {
    TRecorder t;
    t.Feed(c.Bytes);
    EXPECT_EQ(t.Calls, c.Calls) << c.Bytes.constData();
    EXPECT_EQ(t.Receiver.Failed(), c.Failed) << c.Bytes.constData();
    EXPECT_TRUE(t.Receiver.Done()) << c.Bytes.constData();
  }
  EXPECT_EQ(XqvPipeUnescape(XqvPipeEscape(QStringLiteral("%|\r\n%41%"))), QStringLiteral("%|\r\n%41%"));
}

namespace {

class PipeOffer : public ClipboardFixture {
 protected:
  QString Announced() {
    return QString::fromLatin1(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(cXqvMimePipeCS)));
  }
};

}  // namespace

TEST_F(PipeOffer, BinaryContentAndACaptionWithABarArriveIntactTwice) {
  XQV_REQUIRE_TOOL(QStringLiteral("xclip"));
  QByteArray bytes("\x00\x01\r\n!XQV-CMD!DONE\r\n!XQV-CMD!NEWLIBITEM|x\r\nend\r", 40);
  bytes += QByteArray(300000, '\n');
  const QString item = Picture(QStringLiteral("a|b"), bytes, QString());
  Legacy->CopyLibraryItem(item);
  const QString announced = Announced();
  EXPECT_TRUE(announced.startsWith(QLatin1String("pipe://{"))) << announced.toStdString();
  EXPECT_EQ(announced.size(), 7 + 38);
  // Other programs see our types on the clipboard.
  const auto targets = RunServing(
      QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                QStringLiteral("TARGETS"), QStringLiteral("-o")});
  EXPECT_TRUE(targets.out.contains(cXqvMimePipeCS)) << targets.out.toStdString();

  for (int round = 0; round < 2; ++round) {
    if (round == 1) Legacy->CopyLibraryItem(item);
    ASSERT_TRUE(Legacy->ReceiveOffer(20000)) << Log()->Lines.join('\n').toStdString();
    ASSERT_EQ(Legacy->CopiedIds().size(), 1);
    const QString made = Legacy->CopiedIds().value(item.toLower());
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(Content(made), bytes);
    // (the library's caption rule keeps no "|"; the protocol table covers it)
    EXPECT_TRUE(XqvLibraryItems->GetItemCaption(made).startsWith(XqvLibraryItems->GetItemCaption(item)))
        << XqvLibraryItems->GetItemCaption(made).toStdString();
    EXPECT_EQ(XqvLibraryItems->GetItemKind(made), xlkPicture);
    EXPECT_EQ(XqvLibraryItems->GetItemExtension(made), QStringLiteral("png"));
  }
}

TEST_F(PipeOffer, OneReceiverPerOfferAndAnIdleOneIsDropped) {
  const QString item = Picture(QStringLiteral("p"), QByteArray("content"), QString());
  Legacy->PipeIdleTimeOutMs = 300;
  Legacy->CopyLibraryItem(item);
  const QString name = Announced().mid(7);
  QLocalSocket idle, second;
  idle.connectToServer(XqvPipeSocketPath(name));
  ASSERT_TRUE(idle.waitForConnected(5000));
  // The thread reads the item on this thread: let it.
  QElapsedTimer t;
  t.start();
  while (idle.bytesAvailable() == 0 && t.elapsed() < 5000) {
    QCoreApplication::processEvents();
    idle.waitForReadyRead(20);
  }
  EXPECT_TRUE(idle.readAll().contains("!XQV-CMD!DONE"));
  second.connectToServer(XqvPipeSocketPath(name));
  if (second.waitForConnected(1000)) {
    second.waitForDisconnected(3000);
    EXPECT_EQ(second.bytesAvailable(), 0);
  }
  // The idle receiver never closes: the server drops it and stops.
  EXPECT_TRUE(idle.state() == QLocalSocket::UnconnectedState || idle.waitForDisconnected(5000));
  t.restart();
  while (!Legacy->PipeServerThread()->Finished() && t.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_TRUE(Legacy->PipeServerThread()->Finished());
  Legacy->PipeIdleTimeOutMs = 30000;
}
