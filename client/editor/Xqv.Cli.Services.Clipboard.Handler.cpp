#include "Xqv.Cli.Services.Clipboard.Handler.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_UI.h"

namespace {

QString Root() { return QString::fromLatin1(kXqvLibraryRootItemId); }

// Adds one payload stream; a missing or empty payload adds none.
void AddPayload(IXqvServiceClipboard& aClipboard, std::unique_ptr<QBuffer> aPayload, const QString& aName,
                int aTag) {
  if (!aPayload || aPayload->size() == 0) return;
  TXqvClipboardStreamInfo info;
  info.Format = xcsfBinary;
  info.FileName = aName;
  info.UserTag = aTag;
  info.Size = aPayload->size();
  aPayload->seek(0);
  aClipboard.AddStream(info, aPayload.get());
}

}  // namespace

TXqvCliServiceClipboardHandler::TXqvCliServiceClipboardHandler() = default;

TXqvCliServiceClipboardHandler::~TXqvCliServiceClipboardHandler() {
  FContext.reset();
  if (!FSvcClipboard) return;
  try {
    FSvcClipboard->SetOnCutComplete(nullptr);
    if (FHasPendingCut) FSvcClipboard->Cleanup(FPendingCutOperationID);
  } catch (...) {
  }
}

void TXqvCliServiceClipboardHandler::Inject(xqv::di::Container& aContainer) {
  FSvcClipboard = aContainer.Resolve<IXqvServiceClipboard>();
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
  FSvcUserNotification = aContainer.TryResolve<IXqvCliServiceUserNotification>();
  FSvcClipboard->SetOnCutComplete(
      [this](IXqvServiceClipboard*, const TXqvClipboardOperationID& anId) { DoCutComplete(anId); });
  // Another owner taking the clipboard stands for the system's message that
  // the clipboard was emptied: a cut pasted meanwhile completes then.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    FContext = std::make_unique<QObject>();
    QObject::connect(app->clipboard(), &QClipboard::changed, FContext.get(), [this](QClipboard::Mode aMode) {
      if (aMode == QClipboard::Clipboard) HandleClipboardChanged();
    });
  }
}

void TXqvCliServiceClipboardHandler::Log(const QString& aTitle, const QVariantList& anArgs) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle, anArgs);
}

void TXqvCliServiceClipboardHandler::HandleClipboardChanged() {
  try {
    if (FSvcClipboard) FSvcClipboard->HandleDestroyClipboard();
  } catch (...) {
    Log(QStringLiteral("TXqvCliServiceClipboardHandler.HandleClipboardChanged"));
  }
}

void TXqvCliServiceClipboardHandler::DoCutComplete(const QUuid& anOperationId) {
  if (!FHasPendingCut || anOperationId != FPendingCutOperationID) return;
  FSvcClipboard->Cleanup(anOperationId);
  FHasPendingCut = false;
  FPendingCutOperationID = QUuid();
}

TXqvCliModelLibraryItemList TXqvCliServiceClipboardHandler::ModelsFor(const QStringList& anIds, int* aSkipped) {
  TXqvCliModelLibraryItemList list;
  if (!XqvLibraryItems) return list;
  for (const QString& id : anIds) {
    if (id.isEmpty()) continue;
    auto model = XqvCreateLibraryItemModelByKindDb(XqvLibraryItems->GetItemKind(id));
    // Built-in system variables are stored with kind 4 and never travel.
    if (model && model->GetKindDb() != xlkSystemVariable) {
      model->LoadFromDbLibraryItem(id);
      list.append(model);
    } else if (aSkipped) {
      ++*aSkipped;
    }
  }
  return list;
}

bool TXqvCliServiceClipboardHandler::PutOnClipboard(const TXqvCliModelLibraryItemList& aList, bool aCut,
                                                    bool anOpenClipboard) {
  if (aList.isEmpty()) return false;
  const QByteArray xml = XqvSaveLibraryItemModelsToXml(&aList).toUtf8();
  const QUuid op = FSvcClipboard->BeginCopy(aCut);
  try {
    QBuffer list;
    list.setData(xml);
    list.open(QIODevice::ReadOnly);
    TXqvClipboardStreamInfo info;
    info.Format = xcsfBinary;
    info.FileName = QString::fromLatin1(cXqvClipboardLibraryItemsXml);
    info.UserTag = cXqvClipTagItemList;
    info.Size = xml.size();
    FSvcClipboard->AddStream(info, &list);
    for (const auto& model : aList) {
      const QString id = model->GetId();
      if (!model->SkipsContentStream())
        AddPayload(*FSvcClipboard, XqvLibraryItems->GetItemContent(id), id + QStringLiteral(".content"),
                   cXqvClipTagContent);
      if (!model->SkipsSourceStream())
        AddPayload(*FSvcClipboard, XqvLibraryItems->GetItemSourceContent(id), id + QStringLiteral(".source"),
                   cXqvClipTagSource);
    }
    if (anOpenClipboard) {
      FSvcClipboard->EndCopyToOpenClipboard();
    } else {
      FSvcClipboard->SetAlternativeText(QString::fromUtf8(xml));
      FSvcClipboard->EndCopy();
    }
  } catch (...) {
    FSvcClipboard->CancelCopy();
    throw;
  }
  if (aCut) {
    FHasPendingCut = true;
    FPendingCutOperationID = op;
  }
  return true;
}

bool TXqvCliServiceClipboardHandler::CopyLibraryItems(const QStringList& anItemIds) {
  try {
    return PutOnClipboard(ModelsFor(anItemIds, nullptr), false, true);
  } catch (...) {
    Log(QStringLiteral("TXqvCliServiceClipboardHandler.CopyLibraryItems"));
    throw;
  }
}

void TXqvCliServiceClipboardHandler::CopySelectedLibraryItems(bool aCut) {
  try {
    FCopyPastedItemIds.clear();
    if (FHasPendingCut) {
      FSvcClipboard->Cleanup(FPendingCutOperationID);
      FHasPendingCut = false;
      FPendingCutOperationID = QUuid();
    }
    if (!XqvUI) return;
    QStringList ids;
    XqvUI->ForEachSelectedLibraryItemDo(
        [&ids](const QString& anId) {
          ids << anId;
          return false;
        },
        true);
    int skipped = 0;
    const TXqvCliModelLibraryItemList list = ModelsFor(ids, &skipped);
    if (list.isEmpty()) return;
    PutOnClipboard(list, aCut, false);
    if (skipped > 0 && FSvcUserNotification)
      FSvcUserNotification->NotifyUser(
          QStringLiteral("%1 library items couldn't be copied. Some items, like system variables, can't be copied "
                         "to the clipboard.")
              .arg(skipped),
          mtWarning, TMsgDlgButtons{mbOK}, 0);
  } catch (...) {
    Log(QStringLiteral("TXqvCliServiceClipboardHandler.CopySelectedLibraryItems(%s)"),
        {aCut ? QStringLiteral("True") : QStringLiteral("False")});
    throw;
  }
}

bool TXqvCliServiceClipboardHandler::CanPaste() { return FSvcClipboard && FSvcClipboard->CanPaste(); }

QString TXqvCliServiceClipboardHandler::TargetFolder() {
  QString target = XqvUI ? XqvUI->GetCurrentLibraryItemId() : QString();
  if (target != Root() && !target.isEmpty() && XqvLibraryItems->GetItemKind(target) != xlkFolder)
    target = XqvLibraryItems->GetItemParent(target);
  return target.isEmpty() ? Root() : target;
}

void TXqvCliServiceClipboardHandler::ImportModels(const TXqvCliModelLibraryItemList& aList) {
  FCopyPastedItemIds.clear();
  const QString target = TargetFolder();
  QStringList created;
  for (const auto& model : aList) {
    const QString newId = XqvLibraryItems->CreateItem();
    if (newId.isEmpty()) continue;
    FCopyPastedItemIds.insert(model->GetId(), newId);
    created << newId;
    // A parent pasted before in this list takes its new id; every other
    // item lands in the target folder.
    model->ApplyToDbLibraryItem(newId, [this, &target](const QString& aParentId) {
      const auto it = FCopyPastedItemIds.constFind(aParentId);
      return it != FCopyPastedItemIds.constEnd() ? it.value() : target;
    });
  }
  SelectPasted(created);
}

void TXqvCliServiceClipboardHandler::SelectPasted(const QStringList& aNewIds) {
  if (!XqvUI || aNewIds.isEmpty()) return;
  QObject* tree = XqvUI->GetControl(uiTreeLibrary);
  const auto trees = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>();
  if (!tree || !trees) return;
  const QVariant column = tree->property("ColIdLibraryItemsIdx");
  trees->TreeList_SelectNodesByColumnIds(tree, column.isValid() ? column.toInt() : -1, aNewIds, true, false);
}

void TXqvCliServiceClipboardHandler::Paste() {
  try {
    if (!CanPaste() || !XqvLibraryItems) return;
    const TXqvClipboardPasteInfo info = FSvcClipboard->GetPasteInfo();
    // Everything is read and the item lists parsed before anything is
    // created, so a copy that is too large or does not parse pastes nothing.
    struct TStream {
      TXqvClipboardStreamInfo Info;
      QByteArray Bytes;
      TXqvCliModelLibraryItemList Models;
    };
    QList<TStream> streams;
    qint64 total = 0;
    for (qint32 i = 0; i < info.StreamCount; ++i) {
      TStream s;
      s.Info = FSvcClipboard->GetStreamInfo(i);
      total += qMax<qint64>(0, s.Info.Size);
      if (s.Info.Size < 0 || total > cXqvClipboardMaxPasteBytes) {
        if (FSvcDebugLogging)
          FSvcDebugLogging->LogError(QStringLiteral("Clipboard copy of library items too large (over %d bytes): "
                                                    "nothing pasted"),
                                     {cXqvClipboardMaxPasteBytes});
        return;
      }
      streams.append(s);
    }
    for (qint32 i = 0; i < streams.size(); ++i) {
      TStream& s = streams[i];
      if (s.Info.UserTag != cXqvClipTagItemList && s.Info.UserTag != cXqvClipTagContent &&
          s.Info.UserTag != cXqvClipTagSource)
        continue;
      QBuffer b(&s.Bytes);
      b.open(QIODevice::WriteOnly);
      FSvcClipboard->ReadStream(i, &b);
    }
    for (TStream& s : streams) {
      if (s.Info.UserTag != cXqvClipTagItemList) continue;
      if (s.Info.FileName.compare(QLatin1String(cXqvClipboardLibraryItemsXml), Qt::CaseInsensitive) != 0) continue;
      try {
        XqvLoadLibraryItemModelsFromXml(QString::fromUtf8(s.Bytes), &s.Models);
      } catch (const Exception& e) {
        if (FSvcDebugLogging)
          FSvcDebugLogging->LogError(QStringLiteral("Clipboard list of library items does not load (%s): nothing "
                                                    "pasted"),
                                     {e.Message()});
        return;
      }
    }
    for (const TStream& s : streams) {
      switch (s.Info.UserTag) {
        case cXqvClipTagItemList:
          if (s.Info.FileName.compare(QLatin1String(cXqvClipboardLibraryItemsXml), Qt::CaseInsensitive) == 0)
            ImportModels(s.Models);
          else
            FCopyPastedItemIds.clear();
          break;
        case cXqvClipTagContent:
        case cXqvClipTagSource: {
          // Only an item this paste created takes a payload: a stream named
          // after any other id would overwrite an unrelated local item.
          const QString oldId = s.Info.FileName.section(QLatin1Char('.'), 0, 0);
          const auto it = FCopyPastedItemIds.constFind(oldId);
          if (it == FCopyPastedItemIds.constEnd()) break;
          QBuffer b;
          b.setData(s.Bytes);
          b.open(QIODevice::ReadOnly);
          if (s.Info.UserTag == cXqvClipTagContent)
            XqvLibraryItems->SetItemContent(it.value(), &b);
          else
            XqvLibraryItems->SetItemSourceContent(it.value(), &b);
          break;
        }
        default:
          break;
      }
    }
    FSvcClipboard->ConfirmPaste();
  } catch (...) {
    Log(QStringLiteral("TXqvCliServiceClipboardHandler.Paste"));
    throw;
  }
}

void RegisterServiceClipboardHandler(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceClipboardHandler, TXqvCliServiceClipboardHandler>();
}
