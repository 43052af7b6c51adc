#pragma once
// The order of library item nodes and the overlays on their icons, the same
// in the library panel and in the windows that list another project's
// library items.
class QIcon;
class QPainter;
class QString;
class QStyleOptionViewItem;

// The order of two sibling nodes: with aFoldersFirst a folder (kind 8) comes
// before any other item; then the captions compared with only the ASCII
// letters folded, negated when descending. <0, 0 or >0.
int XqvCompareLibraryNodes(int aKindA, const QString& aCaptionA, int aKindB, const QString& aCaptionB,
                           bool aFoldersFirst, bool anAscending);

// The overlay a node's icon carries: 14 for an external file, 15 for an
// address, for the kinds whose content may come from elsewhere; -1 for none.
int XqvLibraryOverlayIndex(int aKind, int aSource);
// Paints an overlay over the icon of an item view cell (the option is
// initialised for the cell).
void XqvPaintNodeOverlay(QPainter& aPainter, const QStyleOptionViewItem& anOption, const QIcon& anOverlay);
