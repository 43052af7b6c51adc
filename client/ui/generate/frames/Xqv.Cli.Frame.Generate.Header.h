#pragma once
// The header of the generate window's settings frames: a picture of the
// large list, a bold title over a line of text, and an optional switch (a
// check box) or other control at the right.
#include <QString>

class QStackedWidget;
class QVBoxLayout;
class QWidget;

QWidget* XqvGenerateFrameHeader(QWidget* aParent, const QString& aTitle, const QString& aText, int aLargeImage,
                                QWidget* aRight = nullptr);

// The body of the Word and PDF settings frames: the main group (enabled
// with the frame's switch) holding one page per document kind, of which
// only one shows.
struct TXqvWordPdfPages {
  QWidget* Main = nullptr;  // "grpMain"
  QStackedWidget* Pages = nullptr;
  QWidget* Word = nullptr;
  QWidget* Pdf = nullptr;
  // The page of a "word" or "pdf" build; other kinds leave the page shown.
  void ShowFor(const QString& aBuildKind) const;
};
TXqvWordPdfPages XqvWordPdfPages(QWidget* aFrame, QVBoxLayout* aLayout, const QString& aWordName, const QString& aPdfName);
