#pragma once
// The legacy clipboard: topics with their sub-tree and content as one
// "CF_Xqv3Topic" block, and the offer of a library item to another running
// instance over a pipe announced by a "CF_Xqv7PipeCS" block.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

#include "Xqv.Cli.Clipboard.PipeProtocol.h"
#include "Xqv.Cli.Services.Clipboard.Legacy.Intf.h"
#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.LegacyClipboard.h"
#include "Xqv.Di.h"

class IXqvCliServiceEvents;
class IXqvServiceDebugLogging;
class IXqvServiceIpcPipesClient;
class IXqvServiceIpcPipesServer;

// A topic block larger than this is not pasted.
inline constexpr qint64 cXqvTopicClipboardMaxBytes = 256ll * 1024 * 1024;

// Serves the listed library items to one receiver on its own thread. The
// pipe server lives on that thread from its start to its end; project data
// is read on the main thread, and the thread never waits for the main thread
// once it is told to stop.
class TXqvClipbdPipeServerThread {
 public:
  TXqvClipbdPipeServerThread(const QStringList& aCopiedIdList, std::shared_ptr<IXqvServiceIpcPipesServer> aServer,
                             std::shared_ptr<IXqvServiceDebugLogging> aLog, int anIdleTimeOutMs);
  // Stops and joins.
  ~TXqvClipbdPipeServerThread();
  TXqvClipbdPipeServerThread(const TXqvClipbdPipeServerThread&) = delete;
  TXqvClipbdPipeServerThread& operator=(const TXqvClipbdPipeServerThread&) = delete;

  QString PipeName() const { return FPipeName; }
  void Terminate() { FStop = true; }
  bool Finished() const { return FFinished; }
  // Listening started (or failed: then the thread has ended).
  bool WaitUntilListening(int aTimeOutMs);

 private:
  void Execute();
  void Serve();
  // The items' rows and contents, read on the main thread; false when the
  // thread was told to stop meanwhile.
  bool FetchItems(QList<TXqvPipeLibraryItem>& anItems);

  QStringList FCopiedIdList;
  std::shared_ptr<IXqvServiceIpcPipesServer> FSvcPipesServer;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QString FPipeName;
  int FIdleTimeOutMs;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FFinished{false};
  std::atomic<int> FListening{0};  // 0 not yet, 1 listening, -1 failed
  std::thread FThread;
};

class TXqvCliServiceClipboardLegacy : public TXqvCliService, public IXqvCliServiceClipboardLegacy {
 public:
  TXqvCliServiceClipboardLegacy();
  ~TXqvCliServiceClipboardLegacy() override;
  void Inject(xqv::di::Container& aContainer) override;
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }

  void CopyLibraryItem(const QString& aLibraryItemId) override;
  void CopyTopic(const QString& aTopicId) override;
  void CutTopic(const QString& aTopicId) override;
  void Paste(const QString& aParentTopicId) override;

  // The receiving side: takes the pipe named by the "CF_Xqv7PipeCS" block on
  // the clipboard (or the given announcement "pipe://NAME"), connects, runs
  // the command lines on this thread until DONE and disconnects. True when
  // the transfer came to its DONE.
  bool ReceiveOffer(int aTimeOutMs = 30000);
  bool ReceiveFromAnnouncement(const QString& anAnnouncement, int aTimeOutMs = 30000);
  // One piece from the pipe client (text, its bytes, whether a line end
  // followed).
  void DoPipeClient_OnDataIn(const QString& aText, const QByteArray& aBytes, bool isEol);
  const QHash<QString, QString>& CopiedIds() const { return FReceiver.CopiedIds(); }
  // The running offer, if any.
  TXqvClipbdPipeServerThread* PipeServerThread() const { return FPipeServerThread.get(); }
  // How long the server waits for its receiver to close once everything is
  // sent, and how long a stalled send may take, before it drops it.
  int PipeIdleTimeOutMs = 30000;

 private:
  void DoCopyTopic(const QString& aTopicId, bool isCut);
  void AddRecords(TXqv3ClipboardTopicsInfo& anInfo, const QString& aTopicId, QSet<QString>& aSeen);
  QByteArray TopicContentForBlock(const QString& aTopicId);
  void StoreContent(const QString& aNewId, const QByteArray& aContent, const QHash<QString, QString>& aMap);
  // Gives the new row the id it had in the project it was cut from; false
  // when that id is taken here or the row cannot be changed.
  bool TakeId(const QString& aNewId, const QString& anOldId);
  bool IsSelfOrDescendant(const QString& aCandidate, const QString& aTopicId);
  void Log(const QString& aTitle, const QVariantList& anArgs = {});
  void LogError(const QString& aTitle, const QVariantList& anArgs = {});

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvServiceIpcPipesClient> FSvcPipesClient;
  std::unique_ptr<TXqvClipbdPipeServerThread> FPipeServerThread;
  TXqvClipbdPipeReceiver FReceiver;
};

void RegisterServiceClipboardLegacy(xqv::di::Container& aContainer);
