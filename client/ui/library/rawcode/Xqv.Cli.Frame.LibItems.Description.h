#pragma once
// The description above a library item editor frame: plain text in which
// "[B]" and "[/B]" mark bold runs, shown as a word-wrapped label.
#include <QString>

class QLabel;
class QWidget;

// The text as label markup: everything escaped but the bold marks.
QString XqvDescriptionMarkup(const QString& aText);
QLabel* XqvDescriptionLabel(QWidget* aParent, const QString& aName, const QString& aText);
