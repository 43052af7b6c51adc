#pragma once
// The conditional-section marker: a label whose text is its operation ("IF",
// "IF NOT", "ELSE IF", "ELSE IF NOT", "ELSE", "END", "RESET_CONDITIONS") and
// whose tag is its condition (a comma-separated list of build tags), both
// upper-case. It has no stored properties of its own.
//
// On screen a marker is a small grey badge with its operation and condition
// in red, pointed on the side where its section lies (opening markers on the
// right, closing ones on the left, ELSE-type markers on both sides); in a
// report it takes no room. It writes nothing into HTML, Markdown, RTF or
// DOCX; plain text gets its operation. A build removes every marker (see
// TXqvConditionalProcessor).
#include "Xqv.Cli.RVItem.Invisible.h"

class TCustomRVData;

class TXqvRVItemConditional : public TXqvRVItemMarker {
 public:
  // How a marker is drawn, from its trimmed operation.
  enum class TShape { Opening, Middle, Closing, Plain };

  // A marker with empty operation and condition.
  TXqvRVItemConditional();
  // A marker whose operation is aText (upper-cased) in text style
  // aTextStyleNo, on the baseline.
  TXqvRVItemConditional(int aTextStyleNo, const QString& aText);
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  QString Operation() const { return Text; }
  void SetOperation(const QString& aValue) { SetLabelText(aValue.toUpper()); }
  QString Condition() const { return Tag; }
  void SetCondition(const QString& aValue) {
    if (Tag != aValue.toUpper()) Tag = aValue.toUpper();
  }

  // Changes both (upper-cased). In a document of an edit control the change
  // is one undoable step of the kind rvutModifyItem; outside any document
  // the fields are set directly. A marker in a document that no edit control
  // owns raises EInvalidOperation and stays as it was.
  void UpdateOperationAndCondition(const QString& anOperation, const QString& aCondition, TCustomRVData* aRVData);

  // Operation, one blank, condition.
  QString GetHintText() const override;
  TShape Shape() const { return ShapeOf(Text); }
  static TShape ShapeOf(const QString& anOperation);

  // rvbpDrawingChangesFont.
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;
  bool GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) override;
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) override;

  // The badge's size at aPpi (width, height; the text's descent in
  // aDescent).
  QSize BadgeSize(int aPpi, int* aDescent = nullptr) const;
};

// The colours of a marker's badge (0xBBGGRR).
constexpr TRVColor cXqvConditionalPen = 0x808080;
constexpr TRVColor cXqvConditionalFill = 0xEEEEEE;
constexpr TRVColor cXqvConditionalText = 0x3600D5;
