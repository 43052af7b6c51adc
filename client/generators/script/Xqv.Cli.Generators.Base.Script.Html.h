#pragma once
// The base of the generators whose output is HTML (website, CHM, ePub,
// Kindle, Qt Help).
//
// Before the template scripts run, every topic the build generates is laid
// into one hidden editor between invisible separators; conditions, counters,
// library items and style overrides are resolved once on the whole
// document, which the HTML writer saves once with its CSS. The HTML is then
// cut back into one piece per topic (the topic id followed by "-C") plus
// the CSS ("_Style"), which the scripts read through
// XqvTopics.GetTopicContentAsHtml and XqvProjects.GetProjectCssContent.
#include <QHash>

#include <memory>
#include <vector>

#include "Xqv.Cli.Generators.Base.Script.h"

class IXqvCliServiceUtils;
class IXqvCliServiceTemplateHtmlTagList;
class QObject;

// The img tag with its width and height attributes replaced by a style of
// inches (96 pixels an inch, three decimals) when asInches; else unchanged.
QString XqvAdjustImageTagSizes(const QString& aTag, const QString& aWidth, const QString& aHeight, bool asInches);
// Every "<n>pt" followed by ";" of aCss (after the first one, when
// keepFirst) as a percentage of aBaseSize (10 when not above 0), rounded to
// the nearest integer, halves to even.
QString XqvFontSizesToPercent(const QString& aCss, int aBaseSize, bool keepFirst);
// An href as the split writes it: "&apos;" as "'", character references
// decoded, percent-decoded until stable, encoded once; for CHM, blanks
// before the first "#" as "%20" and "%20" after it as blanks.
QString XqvSplitHref(IXqvCliServiceUtils& aUtils, const QString& aHref, bool forChm);

class TXqvGeneratorBaseScriptHtml : public TXqvGeneratorBaseScript, public virtual IXqvGenerator_ScriptHtml {
 public:
  TXqvGeneratorBaseScriptHtml();
  ~TXqvGeneratorBaseScriptHtml() override;

  // The script base's variables, then "NumberingAsText",
  // "NormalStyleExport", "FontSizeAsPercent" and "ForceImgWidthHeight".
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);

  QString GetHtmlPiece(const QString& aKey) override;
  QString GetTemplateHtmlTagContent(TXqvTemplateHtmlTagKind aKind, const QString& aKey) override;
  QString GetDefaultLinkFormat(bool isTopicLink) override;
  IXqvCliServiceTemplateHtmlTagList& TemplateHtmlTags() { return *FTemplateHtmlTags; }
  const QHash<QString, QString>& HtmlPieces() const { return FHtmlPieces; }

 protected:
  bool DoBeforeCompile() override;
  bool DoRunGenerationStage(const QString& aStageName, bool isAfter) override;

  // Whether the template prints a page for each generated topic under the
  // name its topic links are written with (the website's does): a large
  // build then makes those files ahead, while it puts the topics together.
  virtual bool DoNamesPagesAsTopicLinks() const { return false; }
  virtual void AppendHtmlPiece(const QString& aKey, const QString& aHtml);
  virtual void DoPrepareTemporaryEditor(QObject* anEditor) { (void)anEditor; }
  virtual void DoConvertFontSizesToPercent(QString& aCss);
  // Nothing is decoded while splitting, so these stay hooks for subclasses.
  virtual void DoBeforeHtmlSplit() {}
  virtual void DoAfterHtmlSplit() {}
  // The split of aHtml into pieces for the topics of the walk; most pieces
  // keep their part of aHtml's text, which is of no use as HTML afterwards.
  void SplitHtml(QString& aHtml, const QStringList& aTopicKeys);
  void MakeTopicPagesAhead();

  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  std::shared_ptr<IXqvCliServiceTemplateHtmlTagList> FTemplateHtmlTags;
  int FDefaultFontSize = 10;
  // Set for the split by formats whose pages are XHTML ("&nbsp;" becomes
  // the character itself).
  bool FSplitNbspAsCharacter = false;
  QHash<QString, QString> FHtmlPieces;

 private:
  bool AssembleAndSplit();
  // The utilities stop answering plain texts from this build's pieces.
  void ForgetTextsAhead();
  bool FTextsAhead = false;  // the utilities were handed the pieces

  // The pieces' keys in the order they were first added, which is the order
  // of the topic walk that templates mostly ask for them in: the piece after
  // the last one asked for is tried before the hash, whose probes each
  // compare a key far away in memory. Value points into FHtmlPieces; the
  // pointers are placed again at the first ask after a change of
  // FHtmlPieces (which may move its nodes).
  struct TPieceInOrder {
    QString Key;
    const QString* Value = nullptr;
  };
  void ForgetPieces();
  std::vector<TPieceInOrder> FPieceOrder;
  bool FPieceOrderPlaced = false;  // every Value points at its piece
  size_t FPieceNext = 0;           // the place tried first
  // Each piece's place in FPieceOrder, made at the first ask out of order.
  QHash<const QString*, size_t> FPiecePlaces;
};
