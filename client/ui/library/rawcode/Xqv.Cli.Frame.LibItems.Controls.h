#pragma once
// Controls shared by the library item editor frames: the description above
// a frame (plain text in which "[B]" and "[/B]" mark bold runs, shown as a
// word-wrapped label) and the frames' actions.
#include <QKeySequence>
#include <QString>

class QAction;
class QLabel;
class QWidget;

// The text as label markup: everything escaped but the bold marks.
QString XqvDescriptionMarkup(const QString& aText);
QLabel* XqvDescriptionLabel(QWidget* aParent, const QString& aName, const QString& aText);

// An action of aOwner with an image of the program's small image list. A
// hint "short|long" gives the tool tip and the status tip; with a short-cut
// the action is added to aOwner, whose children it serves.
QAction* XqvFrameAction(QWidget* aOwner, const char* aName, const QString& aCaption, int aSmallImage,
                        const QString& aHint = QString(), const QKeySequence& aKey = QKeySequence());
