#pragma once
// The library item clipboard handler: library items travel as named streams
// of the large-stream clipboard (the item list XML, then each item's content
// and source content), between this and other running instances.
#include <QHash>
#include <QObject>
#include <QUuid>

#include <memory>

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "Xqv.Cli.Services.Clipboard.Handler.Intf.h"
#include "Xqv.Cli.Services.h"
#include "Xqv.Di.h"

class IXqvServiceClipboard;
class IXqvServiceDebugLogging;
class IXqvCliServiceUserNotification;

// Stream names and tags of a copy.
inline constexpr const char* cXqvClipboardLibraryItemsXml = "LibraryItems.xml";
enum : int { cXqvClipTagItemList = 1, cXqvClipTagContent = 2, cXqvClipTagSource = 3 };
// A copy whose streams add up to more than this is not pasted.
inline constexpr qint64 cXqvClipboardMaxPasteBytes = 256ll * 1024 * 1024;

class TXqvCliServiceClipboardHandler : public TXqvCliService, public IXqvCliServiceClipboardHandler {
 public:
  TXqvCliServiceClipboardHandler();
  ~TXqvCliServiceClipboardHandler() override;
  void Inject(xqv::di::Container& aContainer) override;
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }

  bool CopyLibraryItems(const QStringList& anItemIds) override;
  void CopySelectedLibraryItems(bool aCut) override;
  bool CanPaste() override;
  void Paste() override;

  // The clipboard changed hands: a cut that another instance pasted
  // completes (connected to the application clipboard's change).
  void HandleClipboardChanged();
  bool HasPendingCut() const { return FHasPendingCut; }
  // The copied-id map of the last paste (old id to new id).
  const QHash<QString, QString>& CopyPastedItemIds() const { return FCopyPastedItemIds; }

 private:
  // Models of the ids that can be copied; aSkipped counts the others.
  TXqvCliModelLibraryItemList ModelsFor(const QStringList& anIds, int* aSkipped);
  bool PutOnClipboard(const TXqvCliModelLibraryItemList& aList, bool aCut, bool anOpenClipboard);
  void DoCutComplete(const QUuid& anOperationId);
  // Creates the items of the list under the target folder and selects them.
  void ImportModels(const TXqvCliModelLibraryItemList& aList);
  QString TargetFolder();
  void SelectPasted(const QStringList& aNewIds);
  void Log(const QString& aTitle, const QVariantList& anArgs = {});

  std::shared_ptr<IXqvServiceClipboard> FSvcClipboard;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  QHash<QString, QString> FCopyPastedItemIds;
  bool FHasPendingCut = false;
  QUuid FPendingCutOperationID;
  // Ends the clipboard connection with the handler.
  std::unique_ptr<QObject> FContext;
};

void RegisterServiceClipboardHandler(xqv::di::Container& aContainer);
