#pragma once
// The command lines through which one running instance hands library items
// to another over a pipe. A line is "!XQV-CMD!" and a command, then for each
// parameter "|" and the parameter, percent-escaped ("%", "|", CR and LF), so
// any caption arrives intact. Content is framed by its byte count, which
// travels on the start line: the raw bytes and a CR LF follow it, whatever
// they hold.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

inline constexpr const char* cXqvPipeCmdPrefix = "!XQV-CMD!";
inline constexpr const char* cXqvPipeAnnouncePrefix = "pipe://";
// Content announced above this is refused and ends the transfer.
inline constexpr qint64 cXqvPipeMaxContentBytes = 256ll * 1024 * 1024;

QString XqvPipeEscape(const QString& aParam);
QString XqvPipeUnescape(const QString& aParam);
// "!XQV-CMD!" + the command, then "|" + each escaped parameter.
QString XqvPipeCommandLine(const QString& aCommand, const QStringList& aParams);

// One library item as the offering instance reads it from its project.
struct TXqvPipeLibraryItem {
  QString Id, Caption, Extension, UrlLink, UrlFile;
  int Kind = 0, Source = 0;
  bool HasContent = false;
  QByteArray Content;
};
// The whole transfer of the items, DONE included, as the bytes that go on
// the pipe (the sending side writes exactly these).
QByteArray XqvPipeTransferBytes(const QList<TXqvPipeLibraryItem>& anItems);

// The receiving side's line handling. It is fed the pieces the pipe client
// delivers (the text between two line ends, with the flag telling whether
// a line end followed) and acts on the library through the target.
class TXqvClipbdPipeReceiver {
 public:
  struct TTarget {
    // A new item under the library root; its id (empty when none was made).
    std::function<QString()> CreateItem;
    // field: "caption", "extension", "urllink", "urlfile" (text) or "kind",
    // "source" (decimal text, 1 when it is not a number).
    std::function<void(const QString& anId, const QString& aField, const QString& aValue)> SetField;
    std::function<void(const QString& anId, const QByteArray& aContent)> SetContent;
    // A line that breaks the protocol (logged by the owner).
    std::function<void(const QString& aMessage)> Error;
  };
  explicit TXqvClipbdPipeReceiver(TTarget aTarget) : FTarget(std::move(aTarget)) {}

  // Starts a new transfer: the copied-id map and any content are dropped.
  void Reset();
  void HandlePiece(const QByteArray& aBytes, bool isEol);
  // DONE arrived, or the transfer broke off (Failed).
  bool Done() const { return FDone; }
  bool Failed() const { return FFailed; }
  const QHash<QString, QString>& CopiedIds() const { return FCopyToPasteId; }

 private:
  void HandleCommand(const QString& aLine);
  void Fail(const QString& aMessage);

  TTarget FTarget;
  // Announced id to new id, without regard to case.
  QHash<QString, QString> FCopyToPasteId;
  QString FWaitingForId;
  qint64 FExpected = -1;  // content bytes awaited, -1 outside content
  bool FHaveContent = false;
  QByteArray FWaitingForContent;
  bool FDone = false;
  bool FFailed = false;
};
