/*
 * Converts an equation's drawing settings and LaTeX text between FData and XML, and uses that XML
 * as the stored form in the project too. A database load therefore fetches a text and hands it to
 * LoadPayloadFromXml, while an apply stores what SaveToXml returns. Numbers read from XML pass
 * through the same clamping setters that callers use.
 */
#include "Xqv.Cli.Models.LibItem.Equation.h"

#include <algorithm>

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

const QString kMetaEquation = QStringLiteral("equation");
// Indexed by the numeric value of TXqvEquationLetterShapeStyle, so the order must follow the enum:
// "french" is index 2 and converts to style 2. The literal 4 in both converters is this table's
// length.
const char* const kStyleNames[] = {"tex", "iso", "french", "upright"};

// The attribute or child under its name, else (for a name with "_") under
// the same name written with "-" in place of every "_".
bool EquationAttr(const pugi::xml_node& aNode, const char* aName, QString& aValue) {
  if (XqvLibItemAttr(aNode, aName, aValue)) return true;
  const QByteArray hyphen = QByteArray(aName).replace('_', '-');
  // The comparison skips a second lookup when the name has no underscore. "font_size" is retried
  // as "font-size".
  return hyphen != aName && XqvLibItemAttr(aNode, hyphen.constData(), aValue);
}
// The same fallback for child elements; if neither spelling exists the result is a null node,
// which tests false in the caller.
pugi::xml_node EquationChild(const pugi::xml_node& aNode, const char* aName) {
  if (const pugi::xml_node c = aNode.child(aName)) return c;
  return aNode.child(QByteArray(aName).replace('_', '-').constData());
}

}  // namespace

QString XqvEquationLetterShapeStyleName(TXqvEquationLetterShapeStyle aValue) {
  const int i = int(aValue);
  // A value outside 0 to 3 gives "tex" instead of indexing past the table.
  return QString::fromLatin1(kStyleNames[i >= 0 && i < 4 ? i : 0]);
}

TXqvEquationLetterShapeStyle XqvEquationLetterShapeStyleFromName(const QString& aName) {
  for (int i = 0; i < 4; ++i)
    if (XqvSameTextAscii(aName, QString::fromLatin1(kStyleNames[i]))) return TXqvEquationLetterShapeStyle(i);
  return lssTex;
}

QString TXqvCliModelLibItemEquation::GetKind() const { return QStringLiteral("equation"); }
int TXqvCliModelLibItemEquation::GetKindDb() const { return xlkEquation; }

QString TXqvCliModelLibItemEquation::GetLetterShapeStyleAsString() const {
  return XqvEquationLetterShapeStyleName(FData.LetterShapeStyle);
}

void TXqvCliModelLibItemEquation::SetBackgroundPadding(int Value) {
  // 120 is stored as 99 and -5 as 0.
  FData.BackgroundPadding = std::clamp(Value, 0, 99);
}

void TXqvCliModelLibItemEquation::SetFontSize(int Value) { FData.FontSize = std::clamp(Value, 8, 72); }

void TXqvCliModelLibItemEquation::SetLetterShapeStyle(const QString& Value) {
  FData.LetterShapeStyle = XqvEquationLetterShapeStyleFromName(Value);
}

bool TXqvCliModelLibItemEquation::IsPayloadMetaKey(const QString& Key) const {
  return XqvSameTextAscii(Key, kMetaEquation);
}

void TXqvCliModelLibItemEquation::DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) {
  GuardedPayload("DoLoadAdditionalItemPayloadFromXml", [&] {
    // Starting from the defaults means an absent attribute ends as its default, such as font size
    // 20.
    DoResetAdditionalPayload();
    QString text;
    int number = 0;
    if (EquationAttr(aNode, "background_color", text)) ColorFromXml(text, FData.BackgroundColor);
    // Parsed into a local and then passed to the setter, so text that is no integer leaves the
    // default and a number out of range is clamped: a font_size of "200" becomes 72.
    if (EquationAttr(aNode, "background_padding", text) && XqvLibItemTryStrToInt(text, number))
      SetBackgroundPadding(number);
    if (EquationAttr(aNode, "font_color", text)) ColorFromXml(text, FData.FontColor);
    if (EquationAttr(aNode, "font_size", text) && XqvLibItemTryStrToInt(text, number)) SetFontSize(number);
    if (EquationAttr(aNode, "letter_shape_style", text)) SetLetterShapeStyle(text);
    if (const pugi::xml_node latex = EquationChild(aNode, "latex_expression")) {
      const QString expression = XqvLibItemElementText(latex);
      // An empty element keeps the default expression set by the reset.
      if (!expression.isEmpty()) FData.LatexExpression = expression;
    }
  });
}

void TXqvCliModelLibItemEquation::DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) {
  GuardedPayload("DoSaveAdditionalItemPayloadToXml", [&] {
    XqvLibItemSetAttr(aNode, "background_color", ColorToXml(FData.BackgroundColor));
    XqvLibItemSetAttr(aNode, "background_padding", QString::number(FData.BackgroundPadding));
    XqvLibItemSetAttr(aNode, "font_color", ColorToXml(FData.FontColor));
    XqvLibItemSetAttr(aNode, "font_size", QString::number(FData.FontSize));
    XqvLibItemSetAttr(aNode, "letter_shape_style", GetLetterShapeStyleAsString());
    pugi::xml_node latex = aNode.child("latex_expression");
    // An existing child is reused, so saving twice into one node does not add a second expression.
    if (!latex) latex = aNode.append_child("latex_expression");
    XqvLibItemSetElementText(latex, FData.LatexExpression);
  });
}

void TXqvCliModelLibItemEquation::DoLoadPayloadFromDb(const QString& anItemId) {
  QString settings = LibraryItems().GetItemSourceContentAsText(anItemId);
  // The meta row is consulted only when the source content is empty. With both empty, FData keeps
  // what it held.
  if (settings.isEmpty()) settings = LibraryItemsMeta().GetItemMetaStringValue(anItemId, kMetaEquation, QString());
  if (!settings.isEmpty()) LoadPayloadFromXml(settings);
}

void TXqvCliModelLibItemEquation::DoApplyPayloadToDb(const QString& anItemId) {
  // Only the source content is written; as the load looks there first, it takes precedence over an
  // older meta row.
  LibraryItems().SetItemSourceContentFromText(anItemId, SaveToXml());
}

void RegisterModelLibItemEquation(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemEquation, TXqvCliModelLibItemEquation>(aContainer, xlkEquation,
                                                                                            "equation");
}
