/*
 * Orders sibling library nodes and picks and paints the small mark over their icons. Both choices
 * are pure functions of the numbers and captions passed in.
 */
#include "Xqv.Cli.Ui.LibraryNodes.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QString>
#include <QStyleOptionViewItem>

namespace {

constexpr int kFolderKind = 8;
constexpr int kOverlayFile = 14;
constexpr int kOverlayUrl = 15;

// Letters beyond ASCII are left alone, so "É" and "é" stay different; the order follows UTF-16
// code units, not the user's locale.
QChar FoldAscii(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'A' && u <= 'Z') ? QChar(u + ('a' - 'A')) : c;
}

}  // namespace

int XqvCompareLibraryNodes(int aKindA, const QString& aCaptionA, int aKindB, const QString& aCaptionB,
                           bool aFoldersFirst, bool anAscending) {
  if (aFoldersFirst) {
    const bool folderA = aKindA == kFolderKind, folderB = aKindB == kFolderKind;
    // Returning here bypasses the sign change at the end, so folders lead in descending order too.
    if (folderA != folderB) return folderA ? -1 : 1;
  }
  int result = 0;
  const int n = qMin(aCaptionA.size(), aCaptionB.size());
  for (int i = 0; i < n && result == 0; ++i) {
    const ushort a = FoldAscii(aCaptionA.at(i)).unicode(), b = FoldAscii(aCaptionB.at(i)).unicode();
    if (a != b) result = a < b ? -1 : 1;
  }
  // With an equal common part the shorter caption is smaller: "Map" comes before "mapping".
  if (result == 0 && aCaptionA.size() != aCaptionB.size()) result = aCaptionA.size() < aCaptionB.size() ? -1 : 1;
  return anAscending ? result : -result;
}

int XqvLibraryOverlayIndex(int aKind, int aSource) {
  // Kinds whose content may come from an external file or an address.
  const bool elsewhere = aKind == 1 || aKind == 2 || aKind == 3 || aKind == 6 || aKind == 13;
  if (!elsewhere) return -1;
  // Kind 2 with source 3 gives 15; with source 1 it gives -1.
  return aSource == 2 ? kOverlayFile : aSource == 3 ? kOverlayUrl : -1;
}

void XqvPaintNodeOverlay(QPainter& aPainter, const QStyleOptionViewItem& anOption, const QIcon& anOverlay) {
  // Over the node's own icon, at the left of the cell.
  const QWidget* w = anOption.widget;
  const QStyle* style = w ? w->style() : QApplication::style();
  const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &anOption, w);
  if (icon.isValid()) anOverlay.paint(&aPainter, icon);
}
