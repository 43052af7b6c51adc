#pragma once
// The floating preview of a library item that lists of library items show
// beside the row under the pointer, and the service through which they ask
// for it. The window and the service come with the main program's GUI; the
// lists reach them through these interfaces and the container (without a
// registered service there is no preview).
#include <QRect>
#include <QString>

#include "Xqv.Cli.Services.h"

class QImage;

class IXqvCliServiceHintManager : public virtual IXqvCliService {
 public:
  // Hides the preview window (nothing when it was never shown).
  virtual void Hide() = 0;
  // Shows the preview of an item beside a row: aCallerBoundsRect is the
  // calling list's visible area and aCallerRect the row, both in screen
  // coordinates. anItemSource: 1 content stored in the project, 2 a linked
  // file. A failure is logged and raised again.
  virtual void ShowLibrayItemPreview(const QString& anItemId, int anItemKind, int anItemSource,
                                     const QString& aTopTitle, const QString& aBottomTitle,
                                     const QRect& aCallerBoundsRect, const QRect& aCallerRect) = 0;
};

// The preview window (form "winHint"); its show and hide are those of the
// program's base window, which it also is.
class IXqvCliFormHint {
 public:
  virtual ~IXqvCliFormHint() = default;
  // The item whose picture (or kind icon) the window shows.
  virtual void SetLibraryItem(const QString& anItemId, int anItemKind, int anItemSource) = 0;
  // Shows the animated loading indicator (true) or empties the picture.
  virtual void SetLoading(bool Value) = 0;
  // The lines above and below the picture; an empty text hides its line.
  virtual void SetSubTitle(const QString& aSubTitle) = 0;
  virtual void SetThumbnail(const QImage& aThumbnail) = 0;
  virtual void SetTitle(const QString& aTitle) = 0;
  // Places the window beside the row and shows it without activating it.
  virtual void ShowHintWindow(const QRect& aCallerBoundsRect, const QRect& aCallerRect) = 0;
};
