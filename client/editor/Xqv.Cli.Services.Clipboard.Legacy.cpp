#include "Xqv.Cli.Services.Clipboard.Legacy.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Xqv.Cli.Editor.Content.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.DataSet.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.IpcPipes.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

QString Bool(bool aValue) { return aValue ? QStringLiteral("True") : QStringLiteral("False"); }

// Runs aBody on the main thread and waits for it, giving up when aStop is
// set: the state is shared, so a call that runs after the waiter left
// touches nothing of the waiter's.
bool RunOnMainThread(const std::function<void()>& aBody, const std::atomic<bool>& aStop) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  struct TState {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    bool Failed = false;
  };
  auto state = std::make_shared<TState>();
  QMetaObject::invokeMethod(
      app,
      [state, aBody] {
        bool failed = false;
        try {
          aBody();
        } catch (...) {
          failed = true;
        }
        std::lock_guard<std::mutex> lock(state->Mutex);
        state->Finished = true;
        state->Failed = failed;
        state->Done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(state->Mutex);
  while (!state->Finished) {
    if (aStop) return false;
    state->Done.wait_for(lock, std::chrono::milliseconds(20));
  }
  return !state->Failed;
}

}  // namespace

// ----------------------------------------------------------------- server thread

TXqvClipbdPipeServerThread::TXqvClipbdPipeServerThread(const QStringList& aCopiedIdList,
                                                       std::shared_ptr<IXqvServiceIpcPipesServer> aServer,
                                                       std::shared_ptr<IXqvServiceDebugLogging> aLog,
                                                       int anIdleTimeOutMs)
    : FCopiedIdList(aCopiedIdList),
      FSvcPipesServer(std::move(aServer)),
      FSvcDebugLogging(std::move(aLog)),
      FPipeName(QUuid::createUuid().toString(QUuid::WithBraces).toUpper()),
      FIdleTimeOutMs(anIdleTimeOutMs) {
  FSvcPipesServer->SetPipeName(FPipeName);
  FThread = std::thread([this] { Execute(); });
}

TXqvClipbdPipeServerThread::~TXqvClipbdPipeServerThread() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

bool TXqvClipbdPipeServerThread::WaitUntilListening(int aTimeOutMs) {
  QElapsedTimer t;
  t.start();
  while (FListening == 0 && t.elapsed() < aTimeOutMs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return FListening == 1;
}

bool TXqvClipbdPipeServerThread::FetchItems(QList<TXqvPipeLibraryItem>& anItems) {
  auto items = std::make_shared<QList<TXqvPipeLibraryItem>>();
  const QStringList ids = FCopiedIdList;
  const bool ok = RunOnMainThread(
      [items, ids] {
        if (!XqvLibraryItems) return;
        for (const QString& id : ids) {
          const int kind = XqvLibraryItems->GetItemKind(id);
          if (kind == 0) continue;  // no such item: nothing is sent for it
          TXqvPipeLibraryItem item;
          item.Id = id;
          item.Caption = XqvLibraryItems->GetItemCaption(id);
          item.Extension = XqvLibraryItems->GetItemExtension(id);
          item.UrlLink = XqvLibraryItems->GetItemUrlLink(id);
          item.UrlFile = XqvLibraryItems->GetItemUrlFile(id);
          item.Kind = kind;
          item.Source = XqvLibraryItems->GetItemSource(id);
          try {
            if (std::unique_ptr<QBuffer> content = XqvLibraryItems->GetItemContent(id)) {
              item.HasContent = true;
              item.Content = content->data();
            }
          } catch (...) {
          }
          items->append(item);
        }
      },
      FStop);
  if (ok) anItems = *items;
  return ok;
}

void TXqvClipbdPipeServerThread::Execute() {
  Serve();
  // The server's sockets belong to this thread: they go with it.
  FSvcPipesServer.reset();
  FFinished = true;
}

void TXqvClipbdPipeServerThread::Serve() {
  int active = 0;
  bool activeGone = false;
  TXqvEventSubscription connected(FSvcPipesServer->OnConnected(), [&](int anId) {
    // One receiver per offer: any other connection is closed at once.
    if (active != 0) {
      FSvcPipesServer->Disconnect(anId);
      return;
    }
    active = anId;
  });
  TXqvEventSubscription disconnected(FSvcPipesServer->OnDisconnected(), [&](int anId) {
    if (anId == active) activeGone = true;
  });
  try {
    FSvcPipesServer->StartListening();
    FListening = FSvcPipesServer->GetIsListening() ? 1 : -1;
    bool sent = false;
    QElapsedTimer idle;
    while (!FStop && FListening == 1) {
      FSvcPipesServer->ProcessEvents();
      if (active != 0 && !sent && !activeGone) {
        QList<TXqvPipeLibraryItem> items;
        if (!FetchItems(items)) break;
        try {
          FSvcPipesServer->Send(active, XqvPipeTransferBytes(items));
        } catch (...) {
          if (FSvcDebugLogging)
            FSvcDebugLogging->LogException(QStringLiteral("TXqvClipbdPipeServerThread.DoPipeServer_OnConnected(%d)"),
                                           {active});
          FSvcPipesServer->Disconnect(active);
          break;
        }
        sent = true;
        idle.start();
      }
      // Everything is sent: the receiver closes, or is dropped once idle.
      if (activeGone) break;
      if (sent && idle.elapsed() > FIdleTimeOutMs) {
        FSvcPipesServer->Disconnect(active);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FSvcPipesServer->ProcessEvents();
    FSvcPipesServer->StopListening();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvClipbdPipeServerThread.Execute"));
    if (FListening == 0) FListening = -1;
  }
}

// ----------------------------------------------------------------- service

TXqvCliServiceClipboardLegacy::TXqvCliServiceClipboardLegacy()
    : FReceiver(TXqvClipbdPipeReceiver::TTarget{
          [] { return XqvLibraryItems ? XqvLibraryItems->CreateItem() : QString(); },
          [](const QString& anId, const QString& aField, const QString& aValue) {
            if (!XqvLibraryItems) return;
            if (aField == QLatin1String("caption"))
              XqvLibraryItems->SetItemCaption(anId, aValue);
            else if (aField == QLatin1String("extension"))
              XqvLibraryItems->SetItemExtension(anId, aValue);
            else if (aField == QLatin1String("urllink"))
              XqvLibraryItems->SetItemUrlLink(anId, aValue);
            else if (aField == QLatin1String("urlfile"))
              XqvLibraryItems->SetItemUrlFile(anId, aValue);
            else if (aField == QLatin1String("kind"))
              XqvLibraryItems->SetItemKind(anId, aValue.toInt());
            else if (aField == QLatin1String("source"))
              XqvLibraryItems->SetItemSource(anId, aValue.toInt());
          },
          [](const QString& anId, const QByteArray& aContent) {
            if (XqvLibraryItems) XqvLibraryItems->SetItemContentFromBytes(anId, aContent);
          },
          [this](const QString& aMessage) { LogError(aMessage); }}) {}

TXqvCliServiceClipboardLegacy::~TXqvCliServiceClipboardLegacy() {
  try {
    if (FSvcPipesClient) FSvcPipesClient->Disconnect();
  } catch (...) {
  }
  // The server thread ends without the main thread's help and is joined.
  FPipeServerThread.reset();
}

void TXqvCliServiceClipboardLegacy::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = aContainer.TryResolve<IXqvCliServiceEvents>();
  FSvcPipesClient = aContainer.Resolve<IXqvServiceIpcPipesClient>();
  FSvcPipesClient->OnDataIn().Add(
      [this](const QString& aText, const QByteArray& aBytes, bool isEol) { DoPipeClient_OnDataIn(aText, aBytes, isEol); });
}

void TXqvCliServiceClipboardLegacy::Log(const QString& aTitle, const QVariantList& anArgs) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle, anArgs);
}
void TXqvCliServiceClipboardLegacy::LogError(const QString& aTitle, const QVariantList& anArgs) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(aTitle, anArgs);
}

// ---- topics: copy

QByteArray TXqvCliServiceClipboardLegacy::TopicContentForBlock(const QString& aTopicId) {
  std::unique_ptr<QBuffer> stored = XqvTopics->GetTopicContent(aTopicId);
  if (!stored || stored->size() == 0) return {};
  if (!XqvEditor) return stored->data();
  QObject* editor = XqvEditor->CreateTemporaryEditor();
  struct TFree {
    QObject* e;
    ~TFree() { XqvEditor->DestroyTemporaryEditor(e); }
  } free{editor};
  stored->seek(0);
  if (!XqvEditor->SetContent(editor, stored.get())) return stored->data();
  TCustomRichView* view = TXqvEditor::RichViewOf(editor);
  if (!view) return stored->data();
  // Library pictures travel with their bytes, so another project can take
  // them into its own library.
  view->RVData().IterateForward([](TCustomRVData& aData, int anIndex) {
    auto* picture = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(anIndex));
    if (picture && picture->GraphicData.isEmpty() && XqvLibraryItems &&
        XqvLibraryItems->GetItemKind(picture->ItemText) == xlkPicture) {
      try {
        if (std::unique_ptr<QBuffer> bytes = XqvLibraryItems->GetItemContent(picture->ItemText))
          picture->GraphicData = bytes->data();
      } catch (...) {
      }
    }
    return true;
  });
  return RVSaveToBytes(view->RVData(), view->RVFOptions() | rvfoSavePicturesBody);
}

void TXqvCliServiceClipboardLegacy::AddRecords(TXqv3ClipboardTopicsInfo& anInfo, const QString& aTopicId,
                                               QSet<QString>& aSeen) {
  if (aSeen.contains(aTopicId)) return;  // a looping parent chain is walked once
  aSeen.insert(aTopicId);
  TXqv3ClipboardTopicsInfo::TXqv3ClipboardTopicsInfoRec r;
  const TXqvTopicsInfo info = XqvTopics->GetTopicInfo(aTopicId);
  r.idtopics = aTopicId;
  r.idparent = XqvTopics->GetTopicParent(aTopicId);
  r.order = XqvTopics->GetTopicOrder(aTopicId);
  r.kind = info.Kind;
  r.caption = info.Caption;
  r.urllink = XqvTopics->GetTopicUrlLink(aTopicId);
  r.urlfile = XqvTopics->GetTopicUrlFile(aTopicId);
  r.headertext = XqvTopics->GetTopicHeaderText(aTopicId);
  r.headerkind = XqvTopics->GetTopicHeaderKind(aTopicId);
  r.footertext = XqvTopics->GetTopicFooterText(aTopicId);
  r.footerkind = XqvTopics->GetTopicFooterKind(aTopicId);
  r.helpid = XqvTopics->GetTopicHelpId(aTopicId);
  r.helpcontext = XqvTopics->GetTopicHelpContext(aTopicId);
  r.visibility = info.Visibility;
  r.iconindex = XqvTopics->GetTopicIconIndex(aTopicId);
  const QByteArray content = TopicContentForBlock(aTopicId);
  r.content = QString::fromLatin1(content.toBase64());
  anInfo.aTopicList.push_back(r);
  for (const TXqvTopicsInfo& child : XqvTopics->GetTopicDirectChildrenList(aTopicId))
    AddRecords(anInfo, child.Id, aSeen);
}

void TXqvCliServiceClipboardLegacy::DoCopyTopic(const QString& aTopicId, bool isCut) {
  try {
    if (!XqvTopics) return;
    QString id = aTopicId;
    if (id.isEmpty() && XqvUI) id = XqvUI->GetCurrentTopic();
    if (id.isEmpty() || XqvTopics->GetTopicInfo(id).Id.isEmpty()) return;
    TXqv3ClipboardTopicsInfo info;
    info.bIsCut = isCut;
    QSet<QString> seen;
    AddRecords(info, id, seen);
    QBuffer block;
    block.open(QIODevice::WriteOnly);
    info.WriteToStream(block);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(cXqvMimeTopic), block.data());
    QGuiApplication::clipboard()->setMimeData(mime);
  } catch (...) {
    Log(QStringLiteral("TXqvCliServiceClipboardLegacy.%s(\"%s\", %s)"),
        {isCut ? QStringLiteral("CutTopic") : QStringLiteral("CopyTopic"), aTopicId, Bool(isCut)});
    throw;
  }
}

void TXqvCliServiceClipboardLegacy::CopyTopic(const QString& aTopicId) { DoCopyTopic(aTopicId, false); }
void TXqvCliServiceClipboardLegacy::CutTopic(const QString& aTopicId) { DoCopyTopic(aTopicId, true); }

// ---- topics: paste

bool TXqvCliServiceClipboardLegacy::IsSelfOrDescendant(const QString& aCandidate, const QString& aTopicId) {
  QString at = aCandidate;
  for (int guard = 0; !at.isEmpty() && guard < 100000; ++guard) {
    if (at == aTopicId) return true;
    at = XqvTopics->GetTopicParent(at);
  }
  return false;
}

void TXqvCliServiceClipboardLegacy::StoreContent(const QString& aNewId, const QByteArray& aContent,
                                                 const QHash<QString, QString>& aMap) {
  if (aContent.isEmpty() || !XqvEditor) return;
  QObject* editor = XqvEditor->CreateTemporaryEditor();
  struct TFree {
    QObject* e;
    ~TFree() { XqvEditor->DestroyTemporaryEditor(e); }
  } free{editor};
  QBuffer b;
  b.setData(aContent);
  b.open(QIODevice::ReadOnly);
  if (!XqvEditor->SetContent(editor, &b)) {
    LogError(QStringLiteral("Content of pasted topic \"%s\" could not be read"), {aNewId});
    return;
  }
  if (XqvEditorHelper) XqvEditorHelper->_ReplaceHyperlinksToTopicIds(editor, aMap);
  XqvImportImagesToLibrary(editor);
  XqvEditor->SetAsTopicContent(editor, aNewId);
}

bool TXqvCliServiceClipboardLegacy::TakeId(const QString& aNewId, const QString& anOldId) {
  if (anOldId.isEmpty() || !XqvTopics->GetTopicInfo(anOldId).Id.isEmpty()) return false;
  TXqvMemDataTable* topics = nullptr;
  if (FSvcEvents) FSvcEvents->OnDataTableNeeded().Invoke(QStringLiteral("topics"), false, topics);
  if (!topics || !topics->Locate(QStringLiteral("idtopics"), {aNewId})) return false;
  topics->Edit();
  try {
    topics->SetValue(QStringLiteral("idtopics"), anOldId);
    topics->Post();
  } catch (...) {
    topics->Cancel();
    throw;
  }
  return true;
}

void TXqvCliServiceClipboardLegacy::Paste(const QString& aParentTopicId) {
  try {
    if (!XqvTopics) return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString type = QString::fromLatin1(cXqvMimeTopic);
    if (!mime || !mime->hasFormat(type)) return;
    QByteArray bytes = mime->data(type);
    if (bytes.size() > cXqvTopicClipboardMaxBytes) {
      LogError(QStringLiteral("Clipboard topic block too large (%d bytes): nothing pasted"), {bytes.size()});
      return;
    }
    // The whole block is read and decoded before anything changes, so a
    // block that does not parse pastes nothing.
    TXqv3ClipboardTopicsInfo info;
    QList<QByteArray> contents;
    try {
      QBuffer b(&bytes);
      b.open(QIODevice::ReadOnly);
      info.ReadFromStream(b);
      for (const auto& r : info.aTopicList) {
        const auto decoded =
            QByteArray::fromBase64Encoding(r.content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) throw EConvertError(QStringLiteral("Topic \"%s\": content is not Base64"), {r.idtopics});
        contents << *decoded;
      }
    } catch (const Exception& e) {
      LogError(QStringLiteral("Clipboard topic block does not load (%s): nothing pasted"), {e.Message()});
      return;
    }
    if (info.aTopicList.empty()) return;

    QString target = aParentTopicId;
    if (target.isEmpty() && XqvUI) target = XqvUI->GetCurrentTopic();
    if (target.isEmpty() || XqvTopics->GetTopicInfo(target).Id.isEmpty()) target = XqvTopics->GetProjectTopic();

    // A cut whose topics are in this project moves them: ids, keywords,
    // tags, status, properties and content all stay, and nothing is lost if
    // the move is refused.
    const QString cutRoot = info.aTopicList.front().idtopics;
    if (info.bIsCut && !cutRoot.isEmpty() && !XqvTopics->GetTopicInfo(cutRoot).Id.isEmpty()) {
      if (IsSelfOrDescendant(target, cutRoot)) {
        LogError(QStringLiteral("Cut topic \"%s\" cannot be pasted into itself or below itself (\"%s\")"),
                 {cutRoot, target});
        return;
      }
      XqvTopics->MoveTopic(cutRoot, target, xtamAddChild);
      XqvTopics->SetCurrentTopic(cutRoot);
      return;
    }

    QHash<QString, QString> map;
    for (size_t i = 0; i < info.aTopicList.size(); ++i) {
      const auto& r = info.aTopicList[i];
      QString newId = XqvTopics->CreateTopic();
      if (newId.isEmpty()) continue;
      QString parent = target;
      if (i > 0) parent = map.value(r.idparent, XqvTopics->GetProjectTopic());
      XqvTopics->MoveTopic(newId, parent, xtamAddChild);
      XqvTopics->SetCurrentTopic(newId);
      // A cut from another project keeps its ids, so links to the topics
      // stay valid, unless an id is taken here.
      if (info.bIsCut && TakeId(newId, r.idtopics)) newId = r.idtopics;
      map.insert(r.idtopics, newId);
      XqvTopics->SetTopicCaption(newId, r.caption);
      XqvTopics->SetTopicFooterKind(newId, r.footerkind);
      XqvTopics->SetTopicFooterText(newId, r.footertext);
      XqvTopics->SetTopicHeaderKind(newId, r.headerkind);
      XqvTopics->SetTopicHeaderText(newId, r.headertext);
      XqvTopics->SetTopicIconIndex(newId, r.iconindex);
      XqvTopics->SetTopicKind(newId, r.kind);
      XqvTopics->SetTopicUrlFile(newId, r.urlfile);
      XqvTopics->SetTopicUrlLink(newId, r.urllink);
      XqvTopics->SetTopicVisibility(newId, r.visibility);
      XqvTopics->SetTopicHelpId(newId, r.helpid);
      XqvTopics->SetTopicHelpContext(newId, r.helpcontext);
    }
    for (size_t i = 0; i < info.aTopicList.size(); ++i) {
      const auto& r = info.aTopicList[i];
      const QString newId = map.value(r.idtopics);
      if (newId.isEmpty()) {
        LogError(QStringLiteral("New topic with id \"%s\" (old id \"%s\") couldn't be found. Content will remain "
                                "empty."),
                 {newId, r.idtopics});
        continue;
      }
      StoreContent(newId, contents[int(i)], map);
    }
  } catch (...) {
    Log(QStringLiteral("TXqvCliServiceClipboardLegacy.Paste(\"%s\")"), {aParentTopicId});
    throw;
  }
}

// ---- library items over the pipe

void TXqvCliServiceClipboardLegacy::CopyLibraryItem(const QString& aLibraryItemId) {
  try {
    QString id = aLibraryItemId;
    if (id.isEmpty() && XqvUI) id = XqvUI->GetCurrentLibraryItemId();
    // The previous offer ends (its thread stops by itself, joined here).
    if (FPipeServerThread) FPipeServerThread->Terminate();
    FPipeServerThread.reset();
    auto server = xqv::di::GlobalContainer().Resolve<IXqvServiceIpcPipesServer>();
    FPipeServerThread =
        std::make_unique<TXqvClipbdPipeServerThread>(QStringList{id}, server, FSvcDebugLogging, PipeIdleTimeOutMs);
    if (!FPipeServerThread->WaitUntilListening(5000)) {
      FPipeServerThread.reset();
      throw EInOutError(QStringLiteral("The pipe for the library item could not be opened"));
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(cXqvMimePipeCS),
                  QByteArray(cXqvPipeAnnouncePrefix) + FPipeServerThread->PipeName().toLatin1());
    QGuiApplication::clipboard()->setMimeData(mime);
  } catch (...) {
    Log(QStringLiteral("TXqvCliServiceClipboardLegacy.CopyLibraryItem(\"%s\")"), {aLibraryItemId});
    throw;
  }
}

void TXqvCliServiceClipboardLegacy::DoPipeClient_OnDataIn(const QString& aText, const QByteArray& aBytes,
                                                          bool isEol) {
  try {
    FReceiver.HandlePiece(aBytes, isEol);
  } catch (...) {
    Log(QStringLiteral("TXqvCliServiceClipboardLegacy.DoPipeClient_OnDataIn(\"%s\", BYTES, %s)"),
        {aText.left(200), isEol ? QStringLiteral("-1") : QStringLiteral("0")});
    throw;
  }
}

bool TXqvCliServiceClipboardLegacy::ReceiveOffer(int aTimeOutMs) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  const QString type = QString::fromLatin1(cXqvMimePipeCS);
  if (!mime || !mime->hasFormat(type)) return false;
  return ReceiveFromAnnouncement(QString::fromLatin1(mime->data(type).left(256)), aTimeOutMs);
}

bool TXqvCliServiceClipboardLegacy::ReceiveFromAnnouncement(const QString& anAnnouncement, int aTimeOutMs) {
  if (!anAnnouncement.startsWith(QLatin1String(cXqvPipeAnnouncePrefix))) return false;
  const QString name = anAnnouncement.mid(int(qstrlen(cXqvPipeAnnouncePrefix)));
  // Our pipe names are braced GUIDs; nothing else is connected to.
  if (QUuid::fromString(name).isNull()) {
    LogError(QStringLiteral("Pipe announcement \"%s\" names no pipe of ours"), {anAnnouncement.left(100)});
    return false;
  }
  FReceiver.Reset();
  FSvcPipesClient->SetPipeName(name);
  bool connected = false;
  {
    TXqvEventSubscription up(FSvcPipesClient->OnConnected(), [&connected] { connected = true; });
    FSvcPipesClient->Connect();
  }
  if (!connected) return false;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  TXqvEventSubscription closed(FSvcPipesClient->OnDisconnected(), [&loop] { loop.quit(); });
  TXqvEventSubscription data(FSvcPipesClient->OnDataIn(), [this, &loop](const QString&, const QByteArray&, bool) {
    if (FReceiver.Done()) QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  timer.start(aTimeOutMs);
  if (!FReceiver.Done()) loop.exec();
  FSvcPipesClient->Disconnect();
  return FReceiver.Done() && !FReceiver.Failed();
}

void RegisterServiceClipboardLegacy(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceClipboardLegacy, TXqvCliServiceClipboardLegacy>();
}
