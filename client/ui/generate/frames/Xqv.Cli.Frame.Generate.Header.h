#pragma once
// The header of the generate window's settings frames: a picture of the
// large list, a bold title over a line of text, and an optional switch (a
// check box) or other control at the right.
#include <QString>

class QWidget;

QWidget* XqvGenerateFrameHeader(QWidget* aParent, const QString& aTitle, const QString& aText, int aLargeImage,
                                QWidget* aRight = nullptr);
