#pragma once
// Large byte streams between running instances through the clipboard: the
// bytes go into owner-only POSIX shared memory sections, and only a small
// metadata block ("XQVC") goes on the clipboard. A cut is confirmed by the
// pasting side through a named semaphore standing for a manual-reset event.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>

#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

class QIODevice;

enum TXqvClipboardStreamFormat { xcsfBinary = 0, xcsfText = 1, xcsfRichText = 2, xcsfCustom = 3 };

struct TXqvClipboardStreamInfo {
  TXqvClipboardStreamFormat Format = xcsfBinary;
  QString CustomFormatName;
  qint64 Size = 0;
  qint64 UserTag = 0;
  QString FileName;
};

using TXqvClipboardOperationID = QUuid;

struct TXqvClipboardPasteInfo {
  QUuid OperationID;
  bool WasCut = false;
  qint32 StreamCount = 0;
};

XQV_DECLARE_EXCEPTION(EXqvClipboardException, Exception);

class IXqvServiceClipboard;
using TXqvClipboardCutCompleteEvent =
    std::function<void(IXqvServiceClipboard* Sender, const TXqvClipboardOperationID& OperationID)>;

class IXqvServiceClipboard {
 public:
  virtual ~IXqvServiceClipboard() = default;
  virtual QUuid BeginCopy(bool IsCut) = 0;
  virtual qint32 AddStream(const TXqvClipboardStreamInfo& Info, QIODevice* Source) = 0;
  virtual void SetAlternativeText(const QString& Text) = 0;
  virtual void EndCopy() = 0;
  virtual void EndCopyToOpenClipboard() = 0;
  virtual void CancelCopy() = 0;
  virtual bool CanPaste() = 0;
  virtual TXqvClipboardPasteInfo GetPasteInfo() = 0;
  virtual TXqvClipboardStreamInfo GetStreamInfo(qint32 Index) = 0;
  virtual void ReadStream(qint32 Index, QIODevice* Dest) = 0;
  virtual QString GetAlternativeText() = 0;
  virtual void ConfirmPaste() = 0;
  virtual bool IsCutComplete(const QUuid& OperationID) = 0;
  virtual bool WaitForCutComplete(const QUuid& OperationID, quint32 TimeoutMS) = 0;
  virtual TXqvClipboardCutCompleteEvent GetOnCutComplete() const = 0;
  virtual void SetOnCutComplete(const TXqvClipboardCutCompleteEvent& Value) = 0;
  virtual void HandleRenderFormat(quint32 Format) = 0;
  virtual void HandleRenderAllFormats() = 0;
  virtual void HandleDestroyClipboard() = 0;
  virtual void Cleanup(const QUuid& OperationID) = 0;
  virtual void CleanupStale(qint32 MaxAgeSeconds) = 0;
};

void RegisterServiceClipboard(xqv::di::Container& aContainer);

// The MIME type standing for the registered clipboard format.
QString XqvLargeStreamClipboardMime();
// The MIME types standing for the two older registered formats: a topic
// list ("CF_Xqv3Topic") and a pipe announcement ("CF_Xqv7PipeCS").
inline constexpr const char* cXqvMimeTopic = "application/x-CF_Xqv3Topic";
inline constexpr const char* cXqvMimePipeCS = "application/x-CF_Xqv7PipeCS";
// The metadata block of an operation, and its reading (both raise
// EXqvClipboardException with the messages of the service).
struct TXqvClipboardMetadata {
  QUuid OperationID;
  bool IsCut = false;
  bool HasAlternativeText = false;
  QList<TXqvClipboardStreamInfo> Streams;
  QStringList SectionNames;
};
QByteArray XqvBuildClipboardMetadata(const TXqvClipboardMetadata& aMeta);
TXqvClipboardMetadata XqvParseClipboardMetadata(const QByteArray& aBlock);
// The shared-memory object that stands for a section name of a block, or an
// empty text when the name is not one this service makes.
QByteArray XqvClipboardShmName(const QString& aSectionName);
