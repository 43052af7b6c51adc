#pragma once
// The equation model (kind "equation", 12): the LaTeX expression and how it
// is drawn (colours, padding, font size, letter shapes). In the project these
// settings are the item's source content, stored as the payload-only XML
// (root "equation"); older projects kept the same text in the meta row
// "equation", which is still read. The rendered picture is the item's
// content and does not pass through the model.
#include <QString>

#include "Xqv.Cli.Models.LibItem.Base.h"

struct TXqvCliModelLibItemEquationData {
  TColor BackgroundColor = 0xFFFFFF;
  int BackgroundPadding = 0;  // 0 to 99
  TColor FontColor = 0;
  int FontSize = 20;  // 8 to 72
  QString LatexExpression = QStringLiteral("$$ E=mc^2 $$");
  TXqvEquationLetterShapeStyle LetterShapeStyle = lssTex;
};

// "tex", "iso", "french", "upright"; the reader ignores letter case and takes
// any other text as lssTex.
QString XqvEquationLetterShapeStyleName(TXqvEquationLetterShapeStyle aValue);
TXqvEquationLetterShapeStyle XqvEquationLetterShapeStyleFromName(const QString& aName);

class IXqvCliModelLibItemEquation : public virtual IXqvCliModelLibraryItem {
 public:
  virtual TColor GetBackgroundColor() const = 0;
  virtual int GetBackgroundPadding() const = 0;
  virtual TColor GetFontColor() const = 0;
  virtual int GetFontSize() const = 0;
  virtual QString GetLatexExpression() const = 0;
  virtual TXqvEquationLetterShapeStyle GetLetterShapeStyle() const = 0;
  virtual QString GetLetterShapeStyleAsString() const = 0;
  virtual void SetBackgroundColor(TColor Value) = 0;
  // Kept between 0 and 99.
  virtual void SetBackgroundPadding(int Value) = 0;
  virtual void SetFontColor(TColor Value) = 0;
  // Kept between 8 and 72.
  virtual void SetFontSize(int Value) = 0;
  virtual void SetLatexExpression(const QString& Value) = 0;
  virtual void SetLetterShapeStyle(TXqvEquationLetterShapeStyle Value) = 0;
  virtual void SetLetterShapeStyle(const QString& Value) = 0;
};

class TXqvCliModelLibItemEquation : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemEquation {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
  bool SkipsSourceStream() const override { return true; }

  TColor GetBackgroundColor() const override { return FData.BackgroundColor; }
  int GetBackgroundPadding() const override { return FData.BackgroundPadding; }
  TColor GetFontColor() const override { return FData.FontColor; }
  int GetFontSize() const override { return FData.FontSize; }
  QString GetLatexExpression() const override { return FData.LatexExpression; }
  TXqvEquationLetterShapeStyle GetLetterShapeStyle() const override { return FData.LetterShapeStyle; }
  QString GetLetterShapeStyleAsString() const override;
  void SetBackgroundColor(TColor Value) override { FData.BackgroundColor = Value; }
  void SetBackgroundPadding(int Value) override;
  void SetFontColor(TColor Value) override { FData.FontColor = Value; }
  void SetFontSize(int Value) override;
  void SetLatexExpression(const QString& Value) override { FData.LatexExpression = Value; }
  void SetLetterShapeStyle(TXqvEquationLetterShapeStyle Value) override { FData.LetterShapeStyle = Value; }
  void SetLetterShapeStyle(const QString& Value) override;

 protected:
  void DoResetAdditionalPayload() override { FData = TXqvCliModelLibItemEquationData(); }
  bool IsPayloadMetaKey(const QString& Key) const override;
  void DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) override;
  void DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) override;
  void DoLoadPayloadFromDb(const QString& anItemId) override;
  void DoApplyPayloadToDb(const QString& anItemId) override;

  TXqvCliModelLibItemEquationData FData;
};

// Xqv.Cli.Models.LibItem.Equation's registration (container and registry).
void RegisterModelLibItemEquation(xqv::di::Container& aContainer);
