#pragma once
// The fixed tool bars inside panels and dialogs: they neither move nor float
// and offer no context menu of their own (which would let the author hide
// them with no way back).
#include <QString>

class QToolBar;
class QWidget;

// A new tool bar named anObjectName with the window title aCaption (empty
// for none) and, when anIconSize is above 0, square icons of that size.
QToolBar* XqvNewFixedToolBar(QWidget* aParent, const QString& anObjectName, const QString& aCaption = QString(),
                             int anIconSize = 16);
