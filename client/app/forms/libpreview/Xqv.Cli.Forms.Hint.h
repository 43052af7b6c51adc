#pragma once
// The library item preview window (form "winHint"): a small frameless tool
// window that floats beside a row of a list of library items, shown without
// activation and never taking the focus. A title line with the kind's icon
// and the item's caption, the picture (the item's own for pictures, image
// maps, bar codes and equations, else a large icon of its kind), and a
// subtitle line. It hides itself after 5 seconds or as soon as the pointer
// enters it. Decoded pictures stay in a thumbnail cache until the project
// closes or the items are invalidated.
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "Xqv.Cli.Forms.Hint.Thumbnails.h"
#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class QLabel;
class IXqvCliServiceGraphics;
class IXqvServiceDebugLogging;

// The picture area: the picture centred, reduced to fit with its
// proportions kept, or the animated loading indicator.
class TXqvHintPicture : public QWidget {
 public:
  explicit TXqvHintPicture(QWidget* aParent = nullptr);
  void SetPicture(const QImage& aPicture);
  void Clear() { SetPicture(QImage()); }
  const QImage& Picture() const { return FPicture; }
  void SetLoading(bool aValue);
  bool Loading() const { return FLoading; }

 protected:
  void paintEvent(QPaintEvent* aEvent) override;

 private:
  QImage FPicture;
  bool FLoading = false;
  int FStep = 0;
  QTimer FSpin;
};

class TwinHint : public TXqvForm, public IXqvCliFormHint {
 public:
  explicit TwinHint(QWidget* aParent = nullptr);
  ~TwinHint() override;

  // ---- IXqvCliFormHint
  void SetLibraryItem(const QString& anItemId, int anItemKind, int anItemSource) override;
  void SetLoading(bool Value) override;
  void SetSubTitle(const QString& aSubTitle) override;
  void SetThumbnail(const QImage& aThumbnail) override;
  void SetTitle(const QString& aTitle) override;
  void ShowHintWindow(const QRect& aCallerBoundsRect, const QRect& aCallerRect) override;

  // The image index (of the general module's lists) of a library item kind.
  static int GetLibraryItemKindImageIndex(int aKind);
  // Where the window goes for a row (screen coordinates).
  QRect CalcHintWindowRect(const QRect& aCallerBoundsRect, const QRect& aCallerRect) const;

  // ---- the window's parts, as the layout names them
  QWidget* pnlHeader = nullptr;
  QLabel* imgTitle = nullptr;
  QLabel* lblTitle = nullptr;
  QWidget* pnlFooter = nullptr;
  QLabel* lblSubtitle = nullptr;
  TXqvHintPicture* imgPreview = nullptr;
  QTimer tmrAutoHide;

  int CurrentTypeIconIndex() const { return FCurrentTypeIconIndex; }
  // The large image shown last (-1 when the picture is the item's own).
  int LargeIconShown() const { return FLargeIconShown; }
  bool IsLoading() const { return FLoading; }
  QString LibraryItemId() const { return FLibraryItemId; }
  TXqvHintThumbnails& ThumbnailCache() { return FThumbnailCache; }

 protected:
  void FormShow() override;
  void paintEvent(QPaintEvent* aEvent) override;
  void enterEvent(QEnterEvent* aEvent) override;
  void hideEvent(QHideEvent* aEvent) override;

 private:
  void DoSetupEvents();
  void UpdateTypeIcon();
  void DisplayLargeIcon(int anImageIndex);
  void DoDisplayFile(const QString& aFile);
  void DoDisplayThumbnailContent();
  void StartThumbnailTask();
  void RestartAutoHide();
  void ShowPicture(const QImage& aPicture, int aLargeIcon);
  double Scale() const;
  void Log(const QString& aTrace);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  int FCurrentTypeIconIndex = -1;
  int FLargeIconShown = -1;
  QString FLibraryItemId;
  int FLibraryItemKind = 0;
  int FLibraryItemSource = 0;
  bool FLoading = false;
  QRect FPlacement;
  TXqvHintThumbnails FThumbnailCache;
  std::vector<std::function<void()>> FUnsubscribe;
};

// Registers TwinHint as the singleton for IXqvCliFormHint.
void RegisterFormHint(xqv::di::Container& aContainer);
