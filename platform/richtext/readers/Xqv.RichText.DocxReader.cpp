// DOCX: the WordprocessingML parts of a package (read through the caller's
// entry reader, each part within the size bound) parsed with pugixml (no DTD,
// bounded depth) and read over the fragment builder: styles with their
// "basedOn" chains, numbering, relationships, headers and footers, notes,
// tables, bookmarks, fields and run and paragraph properties.
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.ReaderBuilder.h"
#include "Xqv.XmlDepth.h"

#include <pugixml.hpp>

#include <QHash>
#include <QSet>
#include <QUrl>

#include <cstring>
#include <functional>

namespace {

// Bounds the recursion of the walks below. Parts nested deeper are refused when they are loaded,
// and the walks check their own depth as well, because a note or text box goes on counting from
// the depth of the place it is anchored in.
constexpr int kMaxXmlDepth = 256;

// Names are compared without their prefix, since a document may bind any prefix to a namespace. So
// "w:r" and "m:r" compare equal, and it is the walk that meets them (Inline or Math) that tells
// them apart.
const char* LocalOf(const char* aName) {
  const char* c = std::strchr(aName, ':');
  return c ? c + 1 : aName;
}
bool Is(const pugi::xml_node& n, const char* aLocal) { return std::strcmp(LocalOf(n.name()), aLocal) == 0; }

// pugixml hands out UTF-8 whatever encoding the part itself was stored in.
QString Str(const char* s) { return QString::fromUtf8(s); }

// A relationship as written in the package. Target stays unresolved: for an internal one it is a
// path relative to the part that owns the relationship, for an external one it is an address that
// must not be looked up among the entries.
struct TRel {
  QString Type;
  QString Target;
  bool External = false;
};

// A parsed part with the prefix its relationship attributes use.
struct TPart {
  QString Name;
  // Owns the tree that all kept xml_node handles point into (styles, defaults, notes), so a part
  // has to live as long as the reader does.
  pugi::xml_document Doc;
  QByteArray RelPrefix = "r";
  QHash<QString, TRel> Rels;
};

// A style keeps its property nodes and not parsed values, because the same nodes are applied over
// different bases: the document defaults, a paragraph's font, or an empty style template.
struct TDocxStyle {
  QString Id, Name, BasedOn, Next;
  char Type = 'p';             // p paragraph, c character, t table, n numbering
  bool Default = false;
  pugi::xml_node PPr, RPr, TblPr, TcPr;
  // A table style's conditional formatting by its type ("firstRow", "band1Horz", ...).
  QHash<QString, pugi::xml_node> Conditional;
};

// Which conditional formatting of its style a table turns on (w:tblLook).
struct TTableLook {
  // The bands are held as "on" flags although the file names them the other way round (noHBand,
  // noVBand); Look does the turning.
  bool FirstRow = true, LastRow = false, FirstCol = true, LastCol = false, HBand = true, VBand = false;
};
// Properties a table style gives the cells it covers.
struct TCellLayer {
  // Each of the three nodes may be null when the style does not have it.
  pugi::xml_node TcPr, PPr, RPr;
};

// What a paragraph's properties give besides TParaInfo.
struct TParaExtra {
  QString NumId;               // empty: none; "0": numbering switched off
  int Ilvl = 0;
  bool HasNum = false;
  bool PageBreakBefore = false;
};

// One open complex field. Text met before its separator belongs to the instruction and is not
// shown; after the separator it is the result. Link records that this very field opened a link in
// the builder, so that only its end closes one.
struct TField {
  QString Instruction;
  bool InResult = false;
  bool Link = false;
};

// Run loads the main part, then styles, numbering, settings, notes and core properties, then the
// headers and footers of the sections, and walks the body last. The walk goes from Blocks to
// Paragraph or Table, from there to Inline and Run, and calls the builder in document order. FPart
// must name the part whose nodes are being read, as attributes and relationships are looked up
// through it, so every method that enters another part puts the old one back.
class TDocxReader {
 public:
  TDocxReader(TRVFragmentBuilder& aBuilder, IRVEntryReader& aPackage, TRVReadPageSetup& aPage)
      : B(aBuilder), S(aBuilder.Settings()), FPackage(aPackage), FPage(aPage) {}

  bool Run(QString& aError);

 private:
  TRVFragmentBuilder& B;
  const TRVReaderSettings& S;
  IRVEntryReader& FPackage;
  TRVReadPageSetup& FPage;
  QSet<QString> FEntries;          // lower-case entry names
  // Held by pointer so that a TPart keeps its address while further parts are loaded and the list
  // grows.
  std::vector<std::unique_ptr<TPart>> FParts;
  TPart* FPart = nullptr;          // the part being walked (its relationships)
  // The first failure met. Methods that return nothing report through it, so callers test it after
  // each step; later failures do not overwrite it.
  QString FError;

  QHash<QString, TDocxStyle> FStyles;
  QString FDefaultPara, FDefaultChar, FDefaultTable;
  pugi::xml_node FDefaultRPr, FDefaultPPr;
  // Results by paragraph style id, without the table cell's or the paragraph's own properties.
  // Callers change the copy they receive, never the cached value.
  QHash<QString, TFontInfo> FParaFontCache;
  QHash<QString, std::pair<TParaInfo, TParaExtra>> FParaCache;
  QHash<QString, pugi::xml_node> FFootnotes, FEndnotes;
  // Notes already read, keyed "f" or "e" plus the id, as a footnote and an endnote may share an
  // id.
  QSet<QString> FNotesRead;
  TPart* FFootnotePart = nullptr;
  TPart* FEndnotePart = nullptr;
  // Open fields, innermost last. The stack is not emptied at a paragraph's end, so a field and its
  // link may run over several paragraphs.
  std::vector<TField> FFields;
  bool FInNote = false;
  // The table style's paragraph and run properties for the cell being read,
  // lowest first; they apply over the paragraph's style.
  std::vector<pugi::xml_node> FCellPPr, FCellRPr;

  // paragraph state
  bool FParaContent = false;       // something was added to the paragraph
  bool FSplitByBreak = false;      // a page break ended the paragraph's first part
  // While set, blanks at the start of the text are dropped; the first text that remains, or any
  // other content, switches it off. Note sets it for the start of a note's text.
  bool FTrimLeading = false;
  TParaInfo FParaInfo;
  // Text of neighbouring runs collected under one font. Whatever adds something else to the
  // builder has to call FlushText first, or the text would land behind it.
  QString FPendingText;
  TFontInfo FPendingFont;
  bool FPictureWarned = false, FShapeWarned = false;

  // ---- package
  bool HasEntry(const QString& aName) const { return FEntries.contains(aName.toLower()); }
  // Gives the parsed part, from FParts when it was loaded before, with the comparison ignoring
  // case. A missing part sets FError only when aRequired; one that exists but is unreadable,
  // malformed, too deep or has a DTD always counts as an error. Null comes back in each of these
  // cases.
  TPart* LoadPart(const QString& aName, bool aRequired);
  QHash<QString, TRel> LoadRels(const QString& aPartName);
  // Read against the folder of aFromPart: from "word/document.xml" the target "media/a.png" gives
  // "word/media/a.png", "../a.png" gives "a.png", and "/a.png" starts at the package root.
  bool ResolveTarget(const QString& aFromPart, const QString& aTarget, QString& aPath) const;
  QString RelTarget(const QString& aType) const;
  // The part the main part relates to by type, else the part of the usual name.
  TPart* PartOfType(const QString& aType, const QString& aUsualName) {
    // A relationship wins over the usual name, since a package may store its parts under any name.
    // The part is optional: null without an error when it is absent.
    const QString name = RelTarget(aType);
    return LoadPart(name.isEmpty() ? aUsualName : name, false);
  }

  // ---- attributes
  QString Val(const pugi::xml_node& n, const char* aLocal = "val") const {
    // Finds the attribute by local name but passes over those with the relationships prefix and
    // over namespace declarations. So Val(n, "id") on a note reference gives its w:id and never an
    // r:id. An absent attribute and an empty one both give an empty string.
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      if (std::strcmp(LocalOf(name), aLocal) != 0) continue;
      const char* colon = std::strchr(name, ':');
      if (colon && FPart && QByteArray(name, int(colon - name)) == FPart->RelPrefix) continue;
      if (colon && QByteArray(name, int(colon - name)) == "xmlns") continue;
      return Str(a.value());
    }
    return {};
  }
  QString RelAttr(const pugi::xml_node& n, const char* aLocal) const {
    // The counterpart of Val: only an attribute with exactly the part's relationships prefix
    // counts, so "r:id" is not mixed up with "w:id".
    if (!FPart) return {};
    const QByteArray name = FPart->RelPrefix + ':' + aLocal;
    return Str(n.attribute(name.constData()).value());
  }
  pugi::xml_node Child(const pugi::xml_node& n, const char* aLocal) const {
    // The first child element of that name, or a null node. pugixml answers calls on a null node
    // with empty results, so lookups can be chained, as in Child(Child(n, "rPrDefault"), "rPr"),
    // without a test at each step.
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element && Is(c, aLocal)) return c;
    return {};
  }
  static bool OnOff(const QString& v) {
    // A switch element without a value is on: <w:b/> means bold, and only "0", "false" and "off"
    // turn it off. Callers for whom an absent attribute means "off" must test for the empty string
    // themselves.
    return v.isEmpty() || !(v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("off"));
  }
  int IntVal(const pugi::xml_node& n, const char* aLocal = "val", int aDefault = 0) const {
    bool ok = false;
    const QString v = Val(n, aLocal);
    // Read as a double and bounded before the cast, so that a number with too many digits cannot
    // overflow the int. A fraction is cut off: "12.7" gives 12.
    const double d = v.toDouble(&ok);
    return ok ? int(qBound(-1e9, d, 1e9)) : aDefault;
  }
  static TRVColor HexColor(const QString& v, TRVColor aDefault) {
    // Exactly six hex digits are taken, so "auto" and theme names leave aDefault. Red and blue
    // change places for the model: "FF8000" becomes 0x0080FF.
    if (v.size() != 6) return aDefault;
    bool ok = false;
    const uint rgb = v.toUInt(&ok, 16);
    if (!ok) return aDefault;
    return TRVColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }

  // ---- properties
  void ApplyRPr(const pugi::xml_node& rPr, TFontInfo& f, TRVPropertySet* aTouched = nullptr) const;
  void ApplyPPr(const pugi::xml_node& pPr, TParaInfo& p, TParaExtra& x, TRVPropertySet* aTouched = nullptr) const;
  void StyleChain(const QString& aId, std::vector<const TDocxStyle*>& aChain) const;
  TFontInfo ParaFont(const QString& aStyleId);
  std::pair<TParaInfo, TParaExtra> ParaProps(const QString& aStyleId);
  TFontInfo RunFont(const TFontInfo& aParaFont, const pugi::xml_node& rPr) const;
  int HeadingLevel(const QString& aStyleId) const;

  // ---- parts read at the start
  void ReadStyles();
  void ReadNumbering();
  void ReadSettings();
  void ReadCore();
  void ReadNotes(const QString& aType, const char* aElement, QHash<QString, pugi::xml_node>& aNotes, TPart*& aPart);
  void ReadSection(const pugi::xml_node& aSectPr);
  // The sections' properties in document order (a paragraph's, then the body's last).
  std::vector<pugi::xml_node> Sections(const pugi::xml_node& aBody) const;
  // The header and footer documents a section refers to; those of later
  // sections that the first does not share are read to be named.
  void SectionHeaders(const pugi::xml_node& aSectPr, int aSection);

  // ---- the flow
  void Blocks(const pugi::xml_node& aParent, int aDepth);
  void Paragraph(const pugi::xml_node& p, int aDepth);
  void Inline(const pugi::xml_node& aParent, const TFontInfo& aParaFont, int aDepth);
  void Run(const pugi::xml_node& r, const TFontInfo& aParaFont, int aDepth);
  // An equation (Office Math) as linear text: its runs in order, scripts as
  // sub- and superscripts, delimiters, operators and fraction bars as the
  // characters they show.
  void Math(const pugi::xml_node& aNode, const TFontInfo& aFont, int aDepth);
  void Table(const pugi::xml_node& tbl, int aDepth);
  TTableLook Look(const pugi::xml_node& aTblLook) const;
  void Picture(const pugi::xml_node& aNode, int aDepth);
  // A text box's content (aContent), or a shape's text (aText), read aside.
  void TextBox(const pugi::xml_node& aContent, const QString& aText, int aDepth);
  void Note(const QString& aId, bool aEndnote, const TFontInfo& aFont, int aDepth);
  void HeaderFooter(const QString& aRelId, int aKind, int aSection);
  QSet<QString> FHeaderPartsRead;  // "kind:part" of the headers and footers read
  bool Visible() const {
    // Text shows only when every open field has reached its result. A field nested in another
    // one's instruction therefore stays hidden even in its own result.
    for (const TField& f : FFields)
      if (!f.InResult) return false;
    return true;
  }
  void Text(const QString& aText, const TFontInfo& aFont);
  void FlushText();
  void Added() {
    // To be called for everything that puts content into the paragraph; without it Paragraph would
    // add an empty text item as for an empty paragraph.
    FParaContent = true;
    FTrimLeading = false;
  }
  void PageBreakInParagraph();
  void FieldChar(const QString& aType);
};

// ------------------------------------------------------------------ package

TPart* TDocxReader::LoadPart(const QString& aName, bool aRequired) {
  for (auto& p : FParts)
    if (p->Name.compare(aName, Qt::CaseInsensitive) == 0) return p.get();
  if (!HasEntry(aName)) {
    if (aRequired && FError.isEmpty()) FError = QStringLiteral("The package has no part \"%1\".").arg(aName);
    return nullptr;
  }
  QByteArray bytes;
  QString why;
  if (!FPackage.ReadEntry(aName, S.MaxInputBytes, bytes, why)) {
    // A part that is there but cannot be read (too large, damaged) fails the read.
    if (FError.isEmpty()) FError = QStringLiteral("The part \"%1\" cannot be read: %2").arg(aName, why);
    return nullptr;
  }
  auto part = std::make_unique<TPart>();
  part->Name = aName;
  // The doctype flag keeps a DTD as a node, so that the loop below can find and refuse it. The
  // whitespace flag keeps text that is only a blank when it is its element's sole content; without
  // it the space in <w:t> </w:t> would be lost.
  const pugi::xml_parse_result res =
      part->Doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                            pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single,
                            pugi::encoding_auto);
  auto fail = [&](const QString& aWhy) -> TPart* {
    if (FError.isEmpty()) FError = QStringLiteral("The part \"%1\" is not valid: %2").arg(aName, aWhy);
    return nullptr;
  };
  if (!res)
    return fail(QStringLiteral("%1 (at offset %2)").arg(Str(res.description())).arg(qint64(res.offset)));
  for (pugi::xml_node n = part->Doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype) return fail(QStringLiteral("a document type declaration (DTD) is not accepted"));
  // Checked before anything walks the tree, as the walks over it are recursive.
  if (XqvXmlMaxDepth(part->Doc) > kMaxXmlDepth)
    return fail(QStringLiteral("elements nested deeper than %1 levels").arg(kMaxXmlDepth));
  // The prefix bound to the relationships namespace (usually "r").
  const pugi::xml_node root = part->Doc.document_element();
  // Two endings are accepted because the transitional and the strict form of the format name this
  // namespace differently. Only declarations on the root element are looked at; without one the
  // prefix stays "r".
  for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
    const QByteArray name = a.name();
    const QByteArray value = a.value();
    if (name.startsWith("xmlns:") &&
        (value.endsWith("/officeDocument/2006/relationships") || value.endsWith("/officeDocument/relationships")))
      part->RelPrefix = name.mid(6);
  }
  // A damaged relationships part sets FError, yet the part itself is still returned. So a non-null
  // result alone does not mean that there was no error.
  part->Rels = LoadRels(aName);
  FParts.push_back(std::move(part));
  return FParts.back().get();
}

// Relationships live in a "_rels" folder beside their part: those of "word/document.xml" are in
// "word/_rels/document.xml.rels". An empty part name gives "_rels/.rels", the relationships of the
// package itself. A part without such a file simply has none, which is no error.
QHash<QString, TRel> TDocxReader::LoadRels(const QString& aPartName) {
  QHash<QString, TRel> rels;
  const int slash = aPartName.lastIndexOf(QLatin1Char('/'));
  const QString relsName = slash < 0 ? QStringLiteral("_rels/%1.rels").arg(aPartName)
                                     : QStringLiteral("%1/_rels/%2.rels").arg(aPartName.left(slash), aPartName.mid(slash + 1));
  if (!HasEntry(relsName)) return rels;
  QByteArray bytes;
  QString why;
  if (!FPackage.ReadEntry(relsName, S.MaxInputBytes, bytes, why)) {
    if (FError.isEmpty()) FError = QStringLiteral("The part \"%1\" cannot be read: %2").arg(relsName, why);
    return rels;
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result res =
      doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_doctype, pugi::encoding_auto);
  // A parse failure and a DTD are treated alike here.
  bool bad = !res;
  for (pugi::xml_node n = doc.first_child(); n && !bad; n = n.next_sibling()) bad = n.type() == pugi::node_doctype;
  if (bad || XqvXmlMaxDepth(doc) > kMaxXmlDepth) {
    if (FError.isEmpty()) FError = QStringLiteral("The part \"%1\" is not valid.").arg(relsName);
    return rels;
  }
  for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
    if (!Is(r, "Relationship") || rels.size() >= 100000) continue;
    TRel rel;
    rel.Type = Str(r.attribute("Type").value());
    rel.Target = Str(r.attribute("Target").value());
    rel.External = QByteArray(r.attribute("TargetMode").value()).compare("External", Qt::CaseInsensitive) == 0;
    rels.insert(Str(r.attribute("Id").value()), rel);
  }
  return rels;
}

// The package part a relationship of aFromPart points to; false for targets
// that are no relative path inside the package.
bool TDocxReader::ResolveTarget(const QString& aFromPart, const QString& aTarget, QString& aPath) const {
  QString t = aTarget.trimmed();
  // Refuses backslashes, anything with a scheme or drive letter, and network paths before the path
  // is taken apart.
  if (t.isEmpty() || t.contains(QLatin1Char('\\')) || t.contains(QLatin1Char(':')) || t.startsWith(QLatin1String("//")))
    return false;
  // Decoded before the steps are split, so that a percent-encoded ".." is counted as a step up
  // like a plain one. A fragment after "#" is no part of the entry's name.
  t = QUrl::fromPercentEncoding(t.toUtf8());
  const int hash = t.indexOf(QLatin1Char('#'));
  if (hash >= 0) t.truncate(hash);
  QStringList parts;
  if (!t.startsWith(QLatin1Char('/'))) {
    // Leaves the folder of the part: "word/document.xml" gives just "word". A target that starts
    // with "/" begins with no folder at all.
    parts = aFromPart.split(QLatin1Char('/'));
    parts.removeLast();   // the part's folder
  }
  for (const QString& step : t.split(QLatin1Char('/'))) {
    if (step.isEmpty() || step == QLatin1String(".")) continue;
    if (step == QLatin1String("..")) {
      if (parts.isEmpty()) return false;   // it leaves the package
      parts.removeLast();
      continue;
    }
    parts << step;
  }
  if (parts.isEmpty()) return false;
  aPath = parts.join(QLatin1Char('/'));
  return true;
}

// The type is compared by its last step, so the transitional and the strict type names both match.
// The added slash keeps a longer name with the same ending from matching. External targets and
// those that do not resolve are passed over; an empty result means there is none.
QString TDocxReader::RelTarget(const QString& aType) const {
  if (!FPart) return {};
  for (auto it = FPart->Rels.constBegin(); it != FPart->Rels.constEnd(); ++it) {
    if (it->External || !it->Type.endsWith(QLatin1Char('/') + aType)) continue;
    QString path;
    if (ResolveTarget(FPart->Name, it->Target, path)) return path;
  }
  return {};
}

// --------------------------------------------------------------- properties

void TDocxReader::ApplyRPr(const pugi::xml_node& rPr, TFontInfo& f, TRVPropertySet* aTouched) const {
  // Lays the properties present in rPr over f and leaves the others as they are, which is how
  // defaults, style chain and direct formatting build on one another: call it from the lowest
  // layer to the highest. aTouched, when given, collects the properties that were really set, so
  // that a style template can tell its own values from inherited ones.
  if (!rPr) return;
  auto touch = [&](int p) {
    if (aTouched) *aTouched |= RVProp(p);
  };
  for (pugi::xml_node c = rPr.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* n = LocalOf(c.name());
    const QString v = Val(c);
    // Switches the bit both ways: a higher layer with val="0" takes away the bold of the style
    // below it.
    auto bit = [&](quint8& aField, quint8 aBit, int aProp) {
      aField = OnOff(v) ? quint8(aField | aBit) : quint8(aField & ~aBit);
      touch(aProp);
    };
    if (!std::strcmp(n, "b")) bit(f.Style, fsBold, rvfiBold);
    else if (!std::strcmp(n, "i")) bit(f.Style, fsItalic, rvfiItalic);
    else if (!std::strcmp(n, "strike") || !std::strcmp(n, "dstrike")) bit(f.Style, fsStrikeOut, rvfiStrikeout);
    else if (!std::strcmp(n, "caps")) bit(f.StyleEx, rvfsAllCaps, rvfiAllCaps);
    else if (!std::strcmp(n, "vanish")) bit(f.Options, rvteoHidden, rvfiHidden);
    else if (!std::strcmp(n, "u")) {
      static const QHash<QString, TRVUnderlineType> kinds = {
          {QStringLiteral("single"), TRVUnderlineType::rvutNormal},
          {QStringLiteral("words"), TRVUnderlineType::rvutNormal},
          {QStringLiteral("double"), TRVUnderlineType::rvutDouble},
          {QStringLiteral("thick"), TRVUnderlineType::rvutThick},
          {QStringLiteral("dotted"), TRVUnderlineType::rvutDotted},
          {QStringLiteral("dottedHeavy"), TRVUnderlineType::rvutThickDotted},
          {QStringLiteral("dash"), TRVUnderlineType::rvutDashed},
          {QStringLiteral("dashedHeavy"), TRVUnderlineType::rvutThickDashed},
          {QStringLiteral("dashLong"), TRVUnderlineType::rvutLongDashed},
          {QStringLiteral("dashLongHeavy"), TRVUnderlineType::rvutThickLongDashed},
          {QStringLiteral("dotDash"), TRVUnderlineType::rvutDashDotted},
          {QStringLiteral("dashDotHeavy"), TRVUnderlineType::rvutThickDashDotted},
          {QStringLiteral("dotDotDash"), TRVUnderlineType::rvutDashDotDotted},
          {QStringLiteral("dashDotDotHeavy"), TRVUnderlineType::rvutThickDashDotDotted}};
      // "none" removes only the underline bit. Touching the property all the same lets a style
      // state that it has no underline.
      if (v == QLatin1String("none") || v.isEmpty()) f.Style &= ~quint8(fsUnderline);
      else {
        f.Style |= fsUnderline;
        f.UnderlineType = kinds.value(v, TRVUnderlineType::rvutNormal);
      }
      const QString col = Val(c, "color");
      if (!col.isEmpty()) f.UnderlineColor = HexColor(col, clNone);
      touch(rvfiUnderline);
    } else if (!std::strcmp(n, "vertAlign")) {
      f.SubSuperScriptType = v == QLatin1String("superscript") ? TRVSubSuperScriptType::rvsssSuperScript
                             : v == QLatin1String("subscript") ? TRVSubSuperScriptType::rvsssSubscript
                                                               : TRVSubSuperScriptType::rvsssNormal;
      touch(rvfiSubSuperScriptType);
    } else if (!std::strcmp(n, "color")) {
      // "auto" becomes the window text colour; an unreadable value keeps the colour inherited so
      // far.
      f.Color = v == QLatin1String("auto") ? clWindowText : HexColor(v, f.Color);
      touch(rvfiColor);
    } else if (!std::strcmp(n, "highlight")) {
      static const QHash<QString, TRVColor> named = {
          {QStringLiteral("yellow"), 0x00FFFF}, {QStringLiteral("green"), 0x00FF00},
          {QStringLiteral("cyan"), 0xFFFF00}, {QStringLiteral("magenta"), 0xFF00FF},
          {QStringLiteral("blue"), 0xFF0000}, {QStringLiteral("red"), 0x0000FF},
          {QStringLiteral("darkBlue"), 0x800000}, {QStringLiteral("darkCyan"), 0x808000},
          {QStringLiteral("darkGreen"), 0x008000}, {QStringLiteral("darkMagenta"), 0x800080},
          {QStringLiteral("darkRed"), 0x000080}, {QStringLiteral("darkYellow"), 0x008080},
          {QStringLiteral("darkGray"), 0x808080}, {QStringLiteral("lightGray"), 0xC0C0C0},
          {QStringLiteral("black"), 0x000000}, {QStringLiteral("white"), 0xFFFFFF}};
      f.BackColor = named.value(v, clNone);
      touch(rvfiBackColor);
    } else if (!std::strcmp(n, "shd")) {
      const QString fill = Val(c, "fill");
      // "auto" means no fill of its own, so the background inherited from below stays and the
      // property is not marked as set.
      if (!fill.isEmpty() && fill != QLatin1String("auto")) {
        f.BackColor = HexColor(fill, f.BackColor);
        touch(rvfiBackColor);
      }
    } else if (!std::strcmp(n, "sz")) {
      const int hp = IntVal(c);
      if (hp > 0) {
        // The size is in half points, as in the model: 24 is 12 points. Zero and unreadable values
        // leave the inherited size.
        f.SizeDouble = qBound(2, hp, 3276);
        touch(rvfiSize);
      }
    } else if (!std::strcmp(n, "rFonts")) {
      QString name = Val(c, "ascii");
      // The name for ASCII text decides, with the one for other Western text as the fallback. When
      // only theme attributes are given, both are empty and the inherited name stays.
      if (name.isEmpty()) name = Val(c, "hAnsi");
      if (!name.isEmpty() && name.size() < 64) {
        f.FontName = name;
        touch(rvfiFontName);
      }
    } else if (!std::strcmp(n, "spacing")) {
      f.CharSpacing = RVTwipsToPixels(IntVal(c));
      touch(rvfiCharSpacing);
    } else if (!std::strcmp(n, "w")) {
      f.CharScale = qBound(1, IntVal(c, "val", 100), 600);
      touch(rvfiCharScale);
    } else if (!std::strcmp(n, "position")) {
      const qint64 hp = IntVal(c);
      // The shift is given in half points and stored as a percentage of the size held in f: 6 at a
      // size of 24 gives 25. A size of zero would divide by zero, hence the test.
      f.VShift = f.SizeDouble > 0 ? int(qBound(qint64(-1000), hp * 100 / f.SizeDouble, qint64(1000))) : 0;
      touch(rvfiVShift);
    } else if (!std::strcmp(n, "rtl")) {
      if (OnOff(v)) f.BiDiMode = TRVBiDiMode::rvbdRightToLeft;
    }
  }
}

// The paragraph counterpart of ApplyRPr, with the same layering. What TParaInfo has no place for
// (numbering and the page break before) goes to x, and the caller decides whether that layer's x
// counts.
void TDocxReader::ApplyPPr(const pugi::xml_node& pPr, TParaInfo& p, TParaExtra& x, TRVPropertySet* aTouched) const {
  if (!pPr) return;
  auto touch = [&](int aProp) {
    if (aTouched) *aTouched |= RVProp(aProp);
  };
  auto option = [&](quint8 aBit, bool aOn, int aProp) {
    p.Options = aOn ? quint8(p.Options | aBit) : quint8(p.Options & ~aBit);
    touch(aProp);
  };
  for (pugi::xml_node c = pPr.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* n = LocalOf(c.name());
    const QString v = Val(c);
    if (!std::strcmp(n, "jc")) {
      if (v == QLatin1String("center")) p.Alignment = TRVAlignment::rvaCenter;
      else if (v == QLatin1String("right") || v == QLatin1String("end")) p.Alignment = TRVAlignment::rvaRight;
      else if (v == QLatin1String("both")) p.Alignment = TRVAlignment::rvaJustify;
      else if (v == QLatin1String("distribute")) p.Alignment = TRVAlignment::rvaDistribute;
      else p.Alignment = TRVAlignment::rvaLeft;
      touch(rvpiAlignment);
    } else if (!std::strcmp(n, "ind")) {
      QString left = Val(c, "left");
      // "start" and "end" are the strict form's names for left and right.
      if (left.isEmpty()) left = Val(c, "start");
      QString right = Val(c, "right");
      if (right.isEmpty()) right = Val(c, "end");
      if (!left.isEmpty()) p.LeftIndent = RVTwipsToPixels(left.toInt()), touch(rvpiLeftIndent);
      if (!right.isEmpty()) p.RightIndent = RVTwipsToPixels(right.toInt()), touch(rvpiRightIndent);
      const QString hanging = Val(c, "hanging"), first = Val(c, "firstLine");
      if (!hanging.isEmpty()) p.FirstIndent = -RVTwipsToPixels(hanging.toInt()), touch(rvpiFirstIndent);
      else if (!first.isEmpty()) p.FirstIndent = RVTwipsToPixels(first.toInt()), touch(rvpiFirstIndent);
    } else if (!std::strcmp(n, "spacing")) {
      const QString before = Val(c, "before"), after = Val(c, "after"), line = Val(c, "line");
      if (!before.isEmpty()) p.SpaceBefore = qMax(0, RVTwipsToPixels(before.toInt())), touch(rvpiSpaceBefore);
      if (!after.isEmpty()) p.SpaceAfter = qMax(0, RVTwipsToPixels(after.toInt())), touch(rvpiSpaceAfter);
      if (!line.isEmpty()) {
        const QString rule = Val(c, "lineRule");
        // Widened before taking the absolute value, as the smallest int has no positive
        // counterpart.
        const qint64 l = qAbs(qint64(line.toInt()));
        if (rule == QLatin1String("exact")) {
          p.LineSpacingType = TRVLineSpacingType::rvlsLineHeightExact;
          p.LineSpacing = RVTwipsToPixels(l);
        } else if (rule == QLatin1String("atLeast")) {
          p.LineSpacingType = TRVLineSpacingType::rvlsLineHeightAtLeast;
          p.LineSpacing = RVTwipsToPixels(l);
        } else {
          p.LineSpacingType = TRVLineSpacingType::rvlsPercent;
          // Without a fixed rule the value counts 240ths of a line: 240 is 100 percent, 276 gives
          // 115 and 360 gives 150.
          p.LineSpacing = int(qBound(qint64(10), l * 100 / 240, qint64(1000)));
        }
        touch(rvpiLineSpacing);
      }
    } else if (!std::strcmp(n, "keepNext")) option(rvpaoKeepWithNext, OnOff(v), rvpiKeepWithNext);
    else if (!std::strcmp(n, "keepLines")) option(rvpaoKeepLinesTogether, OnOff(v), rvpiKeepLinesTogether);
    else if (!std::strcmp(n, "widowControl")) option(rvpaoWidowOrphanControl, OnOff(v), rvpiWidowOrphanControl);
    else if (!std::strcmp(n, "pageBreakBefore")) x.PageBreakBefore = OnOff(v);
    else if (!std::strcmp(n, "outlineLvl")) {
      const int l = v.toInt();
      // The file counts levels from 0 and the model from 1, with 0 for body text: 0 becomes 1, 8
      // becomes 9, and 9 (body text) becomes 0.
      p.OutlineLevel = l >= 0 && l < 9 ? l + 1 : 0;
      touch(rvpiOutlineLevel);
    } else if (!std::strcmp(n, "bidi")) {
      p.BiDiMode = OnOff(v) ? TRVBiDiMode::rvbdRightToLeft : TRVBiDiMode::rvbdUnspecified;
    } else if (!std::strcmp(n, "shd")) {
      const QString fill = Val(c, "fill");
      if (!fill.isEmpty() && fill != QLatin1String("auto")) p.Background.Color = HexColor(fill, clNone), touch(rvpiBackground_Color);
    } else if (!std::strcmp(n, "numPr")) {
      const pugi::xml_node id = Child(c, "numId"), lvl = Child(c, "ilvl");
      if (id) {
        // Kept as text, "0" included: that value switches off the numbering of a style, which
        // Paragraph could not tell from "no numbering given" without HasNum.
        x.NumId = Val(id);
        x.HasNum = true;
      }
      if (lvl) x.Ilvl = qBound(0, IntVal(lvl), RVMaxListLevels - 1);
    } else if (!std::strcmp(n, "tabs")) {
      for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling()) {
        if (!Is(t, "tab")) continue;
        const QString kind = Val(t);
        const int pos = RVTwipsToPixels(IntVal(t, "pos"));
        if (kind == QLatin1String("clear")) {
          // A "clear" entry removes an inherited stop at the same position. Stepping k back after
          // the removal keeps the next stop from being skipped.
          for (int k = 0; k < p.Tabs.size(); ++k)
            if (p.Tabs[k].Position == pos) p.Tabs.removeAt(k--);
          continue;
        }
        if (pos < 0 || p.Tabs.size() >= 64) continue;
        const TRVTabAlign align = kind == QLatin1String("right") || kind == QLatin1String("end") ? TRVTabAlign::rvtaRight
                                  : kind == QLatin1String("center")                             ? TRVTabAlign::rvtaCenter
                                  : kind == QLatin1String("decimal")                            ? TRVTabAlign::rvtaDecimal
                                                                                                 : TRVTabAlign::rvtaLeft;
        const QString l = Val(t, "leader");
        const QString leader = l == QLatin1String("dot")          ? QStringLiteral(".")
                               : l == QLatin1String("hyphen")     ? QStringLiteral("-")
                               : l == QLatin1String("underscore") ? QStringLiteral("_")
                               : l == QLatin1String("heavy")      ? QStringLiteral("_")
                               : l == QLatin1String("middleDot")  ? QStringLiteral("\u00B7")
                                                                  : QString();
        p.AddTab(pos, align, leader);
      }
      touch(rvpiTabs);
    } else if (!std::strcmp(n, "pBdr")) {
      const char* sides[4] = {"left", "top", "right", "bottom"};
      bool any = false;
      bool vis[4] = {};
      // The model has one width, colour and style for all four sides, so the last visible side in
      // the order left, top, right, bottom decides them; which sides show is kept for each side.
      for (int k = 0; k < 4; ++k) {
        pugi::xml_node b = Child(c, sides[k]);
        if (!b) b = Child(c, k == 0 ? "start" : k == 2 ? "end" : sides[k]);
        const QString bv = b ? Val(b) : QString();
        if (b && bv != QLatin1String("nil") && bv != QLatin1String("none")) {
          vis[k] = any = true;
          // At 96 ppi an eighth of a point is a sixth of a pixel: 12 gives 2 pixels, and thin
          // lines such as 4 still get 1.
          p.Border.Width = qMax(1, IntVal(b, "sz") / 6);   // eighths of a point
          p.Border.Color = HexColor(Val(b, "color"), clWindowText);
          p.Border.Style = bv == QLatin1String("double") ? TRVBorderStyle::rvbDouble
                           : bv == QLatin1String("triple") ? TRVBorderStyle::rvbTriple
                                                           : TRVBorderStyle::rvbSingle;
        }
      }
      if (any) {
        p.Border.VisibleBorders = {vis[0], vis[1], vis[2], vis[3]};
        touch(rvpiBorder_Style);
      }
    }
  }
}

// Collects a style and those it is based on. For C based on B based on A the chain is A, B, C, so
// applying it in order lets the nearest style win. An unknown id ends the climb and keeps what was
// found; an empty or unknown aId gives an empty chain. At most 32 steps are taken.
void TDocxReader::StyleChain(const QString& aId, std::vector<const TDocxStyle*>& aChain) const {
  // Root first; a loop in "basedOn" is cut.
  QSet<QString> seen;
  QString id = aId;
  std::vector<const TDocxStyle*> up;
  while (!id.isEmpty() && !seen.contains(id) && up.size() < 32) {
    seen.insert(id);
    auto it = FStyles.constFind(id);
    if (it == FStyles.constEnd()) break;
    up.push_back(&*it);
    id = it->BasedOn;
  }
  aChain.assign(up.rbegin(), up.rend());
}

// The font of a paragraph before any run formatting: fixed defaults, then the document's defaults,
// then the style chain from its root. The template id is set after the layers and carries the "p:"
// prefix under which ReadStyles handed over the style.
TFontInfo TDocxReader::ParaFont(const QString& aStyleId) {
  auto it = FParaFontCache.constFind(aStyleId);
  if (it != FParaFontCache.constEnd()) return *it;
  TFontInfo f = B.BaseFont;
  // The document's defaults: 10 pt Times New Roman unless they say otherwise.
  f.FontName = QStringLiteral("Times New Roman");
  f.SizeDouble = 20;
  f.Style = 0;
  f.Color = clWindowText;
  ApplyRPr(FDefaultRPr, f);
  std::vector<const TDocxStyle*> chain;
  StyleChain(aStyleId, chain);
  for (const TDocxStyle* s : chain) ApplyRPr(s->RPr, f);
  f.ParaStyleTemplateId = B.TemplateIdOf(QStringLiteral("p:") + aStyleId);
  if (FParaFontCache.size() < 10000) FParaFontCache.insert(aStyleId, f);
  return f;
}

// Works like ParaFont, for paragraph properties. The builder's base paragraph is first cleared of
// spacing, options, outline level and tabs, so that these come from the document alone. The second
// part of the result holds the numbering and page break that the styles ask for.
std::pair<TParaInfo, TParaExtra> TDocxReader::ParaProps(const QString& aStyleId) {
  auto it = FParaCache.constFind(aStyleId);
  if (it != FParaCache.constEnd()) return *it;
  TParaInfo p = B.BasePara;
  p.SpaceBefore = p.SpaceAfter = 0;
  p.LineSpacing = 100;
  p.LineSpacingType = TRVLineSpacingType::rvlsPercent;
  p.Options = 0;
  p.OutlineLevel = 0;
  p.Tabs.clear();
  TParaExtra x;
  ApplyPPr(FDefaultPPr, p, x);
  std::vector<const TDocxStyle*> chain;
  StyleChain(aStyleId, chain);
  for (const TDocxStyle* s : chain) ApplyPPr(s->PPr, p, x);
  // An explicit outline level goes first; only without one does the style's name decide.
  if (p.OutlineLevel == 0) p.OutlineLevel = HeadingLevel(aStyleId);
  p.StyleTemplateId = B.TemplateIdOf(QStringLiteral("p:") + aStyleId);
  std::pair<TParaInfo, TParaExtra> r{p, x};
  if (FParaCache.size() < 10000) FParaCache.insert(aStyleId, r);
  return r;
}

// Order matters: the character style's chain goes over the paragraph's font and the run's own
// properties over both. A run without properties gets the paragraph's font unchanged.
TFontInfo TDocxReader::RunFont(const TFontInfo& aParaFont, const pugi::xml_node& rPr) const {
  TFontInfo f = aParaFont;
  if (!rPr) return f;
  const pugi::xml_node rStyle = Child(rPr, "rStyle");
  if (rStyle) {
    const QString id = Val(rStyle);
    std::vector<const TDocxStyle*> chain;
    StyleChain(id, chain);
    for (const TDocxStyle* s : chain) ApplyRPr(s->RPr, f);
    f.StyleTemplateId = B.TemplateIdOf(QStringLiteral("c:") + id);
  }
  ApplyRPr(rPr, f);
  return f;
}

int TDocxReader::HeadingLevel(const QString& aStyleId) const {
  std::vector<const TDocxStyle*> chain;
  StyleChain(aStyleId, chain);
  // From the style itself up to its root, so the nearest heading name counts: a style named
  // "Intro" based on "heading 2" gets level 2.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const int l = RVHeadingLevelOfStyleName((*it)->Name);
    if (l > 0) return l;
  }
  return 0;
}

// ------------------------------------------------------ parts read at start

void TDocxReader::ReadStyles() {
  TPart* part = PartOfType(QStringLiteral("styles"), QStringLiteral("word/styles.xml"));
  if (!part) {
    // A warning only when the part is really absent; when it was there but unreadable, FError is
    // set and Run stops.
    if (FError.isEmpty()) B.Warn(QStringLiteral("The package has no styles part; its paragraphs were read in default styles."));
    return;
  }
  TPart* saved = FPart;
  // Val skips attributes by the current part's relationships prefix, so that part must be the one
  // being read. The old one is restored at the end.
  FPart = part;
  const pugi::xml_node root = part->Doc.document_element();
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    if (Is(n, "docDefaults")) {
      FDefaultRPr = Child(Child(n, "rPrDefault"), "rPr");
      FDefaultPPr = Child(Child(n, "pPrDefault"), "pPr");
      continue;
    }
    if (!Is(n, "style") || FStyles.size() >= 10000) continue;
    TDocxStyle s;
    s.Id = Val(n, "styleId");
    const QString type = Val(n, "type");
    s.Type = type == QLatin1String("character") ? 'c' : type == QLatin1String("table") ? 't'
             : type == QLatin1String("numbering") ? 'n' : 'p';
    // An absent attribute would count as on for OnOff, hence the second test.
    s.Default = OnOff(Val(n, "default")) && !Val(n, "default").isEmpty();
    s.Name = Val(Child(n, "name"));
    s.BasedOn = Val(Child(n, "basedOn"));
    s.Next = Val(Child(n, "next"));
    s.PPr = Child(n, "pPr");
    s.RPr = Child(n, "rPr");
    s.TblPr = Child(n, "tblPr");
    s.TcPr = Child(n, "tcPr");
    if (s.Type == 't')
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (Is(c, "tblStylePr") && s.Conditional.size() < 32) s.Conditional.insert(Val(c, "type"), c);
    if (s.Id.isEmpty()) continue;
    // The first style marked as default wins. Its id stands in for paragraphs that name no style
    // or an unknown one, as the table default does for tables without a style.
    if (s.Default && s.Type == 'p' && FDefaultPara.isEmpty()) FDefaultPara = s.Id;
    if (s.Default && s.Type == 't' && FDefaultTable.isEmpty()) FDefaultTable = s.Id;
    FStyles.insert(s.Id, s);
  }
  // Paragraph and character styles become style templates.
  std::vector<TRVReadStyle> read;
  for (auto it = FStyles.constBegin(); it != FStyles.constEnd(); ++it) {
    const TDocxStyle& s = *it;
    if (s.Type != 'p' && s.Type != 'c') continue;
    TRVReadStyle rs;
    const QString prefix = s.Type == 'p' ? QStringLiteral("p:") : QStringLiteral("c:");
    // The prefix keeps paragraph and character styles in separate key spaces. Parent and next keys
    // must be built with the same one, or the links between templates would not be found.
    rs.Key = prefix + s.Id;
    rs.Name = s.Name.isEmpty() ? s.Id : s.Name;
    rs.Kind = s.Type == 'p' ? TRVStyleTemplateKind::rvstkParaText : TRVStyleTemplateKind::rvstkText;
    if (!s.BasedOn.isEmpty()) rs.ParentKey = prefix + s.BasedOn;
    if (!s.Next.isEmpty() && s.Type == 'p') rs.NextKey = prefix + s.Next;
    TParaExtra x;
    // Applied to an empty template and not over the chain: only what this style sets itself is
    // recorded, and the parent key supplies the rest.
    ApplyRPr(s.RPr, rs.Font, &rs.ValidText);
    if (s.Type == 'p') {
      ApplyPPr(s.PPr, rs.Para, x, &rs.ValidPara);
      const int h = RVHeadingLevelOfStyleName(rs.Name);
      if (rs.Para.OutlineLevel == 0 && h > 0) {
        rs.Para.OutlineLevel = h;
        rs.ValidPara |= RVProp(rvpiOutlineLevel);
      }
    }
    read.push_back(std::move(rs));
  }
  // A hash has no fixed order; sorting by key makes the same document give the same order of
  // templates each time.
  std::sort(read.begin(), read.end(), [](const TRVReadStyle& a, const TRVReadStyle& b) { return a.Key < b.Key; });
  B.AddReadStyles(read);
  FPart = saved;
}

// Abstract definitions become lists and each "num" becomes an instance of one, with its own start
// values. Must run after ReadStyles, because a definition can point to a numbering style. A
// document without the part just has no lists.
void TDocxReader::ReadNumbering() {
  TPart* part = PartOfType(QStringLiteral("numbering"), QStringLiteral("word/numbering.xml"));
  if (!part) return;
  TPart* saved = FPart;
  FPart = part;
  const pugi::xml_node root = part->Doc.document_element();
  QHash<QString, pugi::xml_node> abstracts;
  QHash<QString, QString> numToAbstract;
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    if (Is(n, "abstractNum") && abstracts.size() < 10000) abstracts.insert(Val(n, "abstractNumId"), n);
    else if (Is(n, "num") && numToAbstract.size() < 10000) numToAbstract.insert(Val(n, "numId"), Val(Child(n, "abstractNumId")));
  }
  auto readLevels = [&](const pugi::xml_node& abs) {
    TRVListInfo info;
    for (pugi::xml_node l = abs.first_child(); l; l = l.next_sibling()) {
      if (!Is(l, "lvl")) continue;
      const int ilvl = IntVal(l, "ilvl", -1);
      if (ilvl < 0 || ilvl >= RVMaxListLevels) continue;
      while (info.Levels.size() <= ilvl) info.AddLevel();
      // Taken only after the levels below it have been added, since adding may move the levels in
      // memory and leave the reference dangling.
      TRVListLevel& lv = info.Levels[ilvl];
      const pugi::xml_node start = Child(l, "start");
      lv.StartFrom = start ? qBound(0, IntVal(start), 1000000) : 1;
      const QString fmt = Val(Child(l, "numFmt"));
      static const QHash<QString, TRVListType> types = {
          {QStringLiteral("decimal"), TRVListType::rvlstDecimal},
          {QStringLiteral("upperRoman"), TRVListType::rvlstUpperRoman},
          {QStringLiteral("lowerRoman"), TRVListType::rvlstLowerRoman},
          {QStringLiteral("upperLetter"), TRVListType::rvlstUpperAlpha},
          {QStringLiteral("lowerLetter"), TRVListType::rvlstLowerAlpha},
          {QStringLiteral("decimalZero"), TRVListType::rvlstDecimalLeadingZero},
          {QStringLiteral("bullet"), TRVListType::rvlstBullet},
          {QStringLiteral("none"), TRVListType::rvlstBullet}};
      lv.ListType = types.value(fmt, TRVListType::rvlstDecimal);
      const QString text = Val(Child(l, "lvlText"));
      const pugi::xml_node rPr = Child(l, "rPr");
      const QString font = Val(Child(rPr, "rFonts"), "ascii");
      if (lv.ListType == TRVListType::rvlstBullet) {
        lv.FormatString = fmt == QLatin1String("none") ? QString() : RVBulletText(text, font);
      } else {
        // "%1." names level 1: the model's "%0:s.".
        QString f;
        for (int k = 0; k < text.size(); ++k) {
          if (text[k] == QLatin1Char('%') && k + 1 < text.size() && text[k + 1] >= QLatin1Char('1') &&
              text[k + 1] <= QLatin1Char('9')) {
            // Word's level numbers start at 1 and the model's at 0: "%1.%2." becomes "%0:s.%1:s.".
            // A percent sign without a digit from 1 to 9 behind it is copied as it is.
            f += QStringLiteral("%%1:s").arg(text[k + 1].digitValue() - 1);
            ++k;
          } else {
            f += text[k];
          }
        }
        lv.FormatString = f;
      }
      const QString jc = Val(Child(l, "lvlJc"));
      lv.MarkerAlignment = jc == QLatin1String("center")                              ? TRVMarkerAlignment::rvmaCenter
                           : jc == QLatin1String("right") || jc == QLatin1String("end") ? TRVMarkerAlignment::rvmaRight
                                                                                      : TRVMarkerAlignment::rvmaLeft;
      if (Child(l, "isLgl")) lv.Options |= rvloLegalStyleNumbering;
      const pugi::xml_node ind = Child(Child(l, "pPr"), "ind");
      if (ind) {
        QString left = Val(ind, "left");
        if (left.isEmpty()) left = Val(ind, "start");
        const qint64 li = left.toInt();
        const QString hanging = Val(ind, "hanging"), first = Val(ind, "firstLine");
        // The marker stands left of the text by the hanging amount, or right of it by the
        // first-line amount: left 720 with hanging 360 puts the marker at 360 and the text at 720
        // twips.
        const qint64 marker = !hanging.isEmpty() ? li - hanging.toInt() : !first.isEmpty() ? li + first.toInt() : li;
        lv.LeftIndent = RVTwipsToPixels(li);
        lv.MarkerIndent = RVTwipsToPixels(marker);
        lv.FirstIndent = 0;
      }
    }
    return info;
  };
  for (auto it = abstracts.constBegin(); it != abstracts.constEnd(); ++it) {
    pugi::xml_node abs = it.value();
    // A definition that links to a numbering style takes that style's definition.
    const QString link = Val(Child(abs, "numStyleLink"));
    if (!link.isEmpty()) {
      // The path goes from the link to the style, to the numId in its paragraph properties, to
      // that instance's abstract definition. A step that leads nowhere keeps the definition's own
      // levels, and only one link is followed. The list is still stored under the key of the
      // definition that held the link.
      auto st = FStyles.constFind(link);
      if (st != FStyles.constEnd()) {
        const QString num = Val(Child(Child(st->PPr, "numPr"), "numId"));
        auto target = abstracts.constFind(numToAbstract.value(num));
        if (target != abstracts.constEnd() && target.value() != abs) abs = target.value();
      }
    }
    TRVListInfo info = readLevels(abs);
    if (!info.Levels.isEmpty()) B.AddReadList(QStringLiteral("abs") + it.key(), info);
  }
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    if (!Is(n, "num")) continue;
    TRVReadListInstance inst;
    // Must be the key under which the abstract definition was added above.
    inst.ListKey = QStringLiteral("abs") + Val(Child(n, "abstractNumId"));
    for (pugi::xml_node o = n.first_child(); o; o = o.next_sibling()) {
      if (!Is(o, "lvlOverride")) continue;
      const int ilvl = IntVal(o, "ilvl", -1);
      const pugi::xml_node so = Child(o, "startOverride");
      if (ilvl >= 0 && ilvl < RVMaxListLevels && so) inst.StartOverride[ilvl] = qBound(0, IntVal(so), 1000000);
    }
    // Paragraph builds the same "num" key from its numId when it asks for a marker.
    B.AddReadListInstance(QStringLiteral("num") + Val(n, "numId"), inst);
  }
  FPart = saved;
}

// Takes over two document-wide switches, each only when its element is there; otherwise the page
// setup keeps the values it came with.
void TDocxReader::ReadSettings() {
  TPart* part = PartOfType(QStringLiteral("settings"), QStringLiteral("word/settings.xml"));
  if (!part) return;
  TPart* saved = FPart;
  FPart = part;
  const pugi::xml_node root = part->Doc.document_element();
  if (pugi::xml_node n = Child(root, "evenAndOddHeaders")) FPage.Parameters.FacingPages = OnOff(Val(n));
  if (pugi::xml_node n = Child(root, "mirrorMargins")) FPage.Parameters.MirrorMargins = OnOff(Val(n));
  FPart = saved;
}

void TDocxReader::ReadCore() {
  if (!HasEntry(QStringLiteral("docProps/core.xml"))) return;
  TPart* part = LoadPart(QStringLiteral("docProps/core.xml"), false);
  if (!part) {
    // Run calls this only while FError is empty, so clearing it loses no earlier failure.
    FError.clear();   // the core properties are not needed to read the document
    return;
  }
  const pugi::xml_node root = part->Doc.document_element();
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    const QString text = Str(n.text().get()).trimmed().left(1024);
    // Empty properties do not overwrite the values the page setup already has.
    if (text.isEmpty()) continue;
    if (Is(n, "title")) FPage.Parameters.Title = text;
    else if (Is(n, "creator")) FPage.Parameters.Author = text;
    else if (Is(n, "description")) FPage.Parameters.Comments = text;
  }
}

// Collects the notes by id without reading their content; Note does that at the place of the
// reference. aPart is kept so that Note can switch to it, because links and pictures in a note
// resolve against the notes part.
void TDocxReader::ReadNotes(const QString& aType, const char* aElement, QHash<QString, pugi::xml_node>& aNotes,
                            TPart*& aPart) {
  const QString name = RelTarget(aType);
  if (name.isEmpty()) return;
  aPart = LoadPart(name, false);
  if (!aPart) return;
  for (pugi::xml_node n = aPart->Doc.document_element().first_child(); n; n = n.next_sibling()) {
    if (!Is(n, aElement) || aNotes.size() >= 100000) continue;
    const QString type = Val(n, "type");
    // Separators and continuation notices are stored among the notes but carry a type of their
    // own.
    if (!type.isEmpty() && type != QLatin1String("normal")) continue;   // separators
    aNotes.insert(Val(n, "id"), n);
  }
}

std::vector<pugi::xml_node> TDocxReader::Sections(const pugi::xml_node& aBody) const {
  std::vector<pugi::xml_node> out;
  // Paragraphs that end a section may sit inside content controls.
  std::function<void(const pugi::xml_node&, int)> walk = [&](const pugi::xml_node& aParent, int aDepth) {
    for (pugi::xml_node c = aParent.first_child(); c && out.size() < 10000; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      if (Is(c, "p")) {
        // A section's properties sit in the last paragraph of that section; those of the final
        // section are a direct child of the body.
        if (pugi::xml_node sp = Child(Child(c, "pPr"), "sectPr")) out.push_back(sp);
      } else if (Is(c, "sectPr")) {
        out.push_back(c);
      } else if ((Is(c, "sdt") || Is(c, "sdtContent") || Is(c, "customXml")) && aDepth < 32) {
        walk(c, aDepth + 1);
      }
    }
  };
  walk(aBody, 0);
  return out;
}

// Takes the page size, margins and title page from the one section it is given. The model has one
// set of page parameters, so Run passes the first section. FPart must be the main part, as the
// header references resolve through it.
void TDocxReader::ReadSection(const pugi::xml_node& aSectPr) {
  if (!aSectPr) return;
  TRVDocParameters& d = FPage.Parameters;
  FPage.HasParameters = true;
  if (pugi::xml_node sz = Child(aSectPr, "pgSz")) {
    // Absent and zero sizes leave the page size as it was.
    if (IntVal(sz, "w") > 0) d.PageWidth = RVTwipsToPixels(IntVal(sz, "w"));
    if (IntVal(sz, "h") > 0) d.PageHeight = RVTwipsToPixels(IntVal(sz, "h"));
    d.Landscape = Val(sz, "orient") == QLatin1String("landscape");
  }
  if (pugi::xml_node m = Child(aSectPr, "pgMar")) {
    auto set = [&](const char* a, int& f) {
      const QString v = Val(m, a);
      if (!v.isEmpty()) f = qMax(0, RVTwipsToPixels(v.toInt()));
    };
    set("left", d.LeftMargin);
    set("right", d.RightMargin);
    set("top", d.TopMargin);
    set("bottom", d.BottomMargin);
    set("header", d.HeaderY);
    set("footer", d.FooterY);
  }
  if (pugi::xml_node t = Child(aSectPr, "titlePg")) d.TitlePage = OnOff(Val(t));
  SectionHeaders(aSectPr, 1);
}

// Also called by Run for the sections after the first. It stops at the first error, and a
// reference without a known type counts as the default kind.
void TDocxReader::SectionHeaders(const pugi::xml_node& aSectPr, int aSection) {
  for (pugi::xml_node n = aSectPr.first_child(); n && FError.isEmpty(); n = n.next_sibling()) {
    const bool header = Is(n, "headerReference");
    if (!header && !Is(n, "footerReference")) continue;
    const QString type = Val(n, "type");
    int kind = header ? rvhfHeader : rvhfFooter;
    if (type == QLatin1String("first")) kind = header ? rvhfFirstPageHeader : rvhfFirstPageFooter;
    else if (type == QLatin1String("even")) kind = header ? rvhfEvenPagesHeader : rvhfEvenPagesFooter;
    HeaderFooter(RelAttr(n, "id"), kind, aSection);
  }
}

// Reads the part aside from the body: the builder collects it between its begin and end calls, and
// the paragraph flag is put back afterwards. References that are external, unknown or lead out of
// the package are passed over.
void TDocxReader::HeaderFooter(const QString& aRelId, int aKind, int aSection) {
  TPart* from = FPart;
  auto rel = from->Rels.constFind(aRelId);
  if (rel == from->Rels.constEnd() || rel->External) return;
  QString path;
  if (!ResolveTarget(from->Name, rel->Target, path)) return;
  // A later section that refers to the same part as an earlier one of the
  // same kind shows the same header.
  const QString key = QStringLiteral("%1:%2").arg(aKind).arg(path.toLower());
  // The path is in lower case because parts are compared without regard to case. The same part
  // used as another kind, such as first-page header and default header, has another key and is
  // read again.
  if (FHeaderPartsRead.contains(key) || FHeaderPartsRead.size() > 1000) return;
  FHeaderPartsRead.insert(key);
  TPart* part = LoadPart(path, false);
  if (!part) {
    // An error already recorded says more than the warning and ends the reading anyway.
    if (!FError.isEmpty()) return;
    B.Warn(QStringLiteral("The header or footer part \"%1\" was not found.").arg(rel->Target));
    return;
  }
  FPart = part;
  B.BeginHeaderFooter();
  const bool para = FParaContent;
  FParaContent = false;
  Blocks(part->Doc.document_element(), 1);
  FlushText();
  B.EndHeaderFooter(aKind, aSection);
  FParaContent = para;
  FPart = from;
}

// ------------------------------------------------------------------- flow

void TDocxReader::Text(const QString& aText, const TFontInfo& aFont) {
  // Hidden text (a field's instruction) is dropped here, so callers need not test for it.
  if (aText.isEmpty() || !Visible()) return;
  QString text = aText;
  if (FTrimLeading) {
    qsizetype k = 0;
    while (k < text.size() && (text[k] == QLatin1Char(' ') || text[k] == QLatin1Char('\t') || text[k] == QChar(0xA0))) ++k;
    text.remove(0, k);
    // All of it was blank: FTrimLeading stays set and goes on trimming in the next run.
    if (text.isEmpty()) return;
  }
  // Runs with the same font are joined into one item; Word often splits a single word into several
  // runs. A change of font sends off what was collected so far.
  if (!FPendingText.isEmpty() && !(FPendingFont.Key() == aFont.Key())) FlushText();
  if (FPendingText.isEmpty()) FPendingFont = aFont;
  FPendingText += text;
  Added();
}

void TDocxReader::FlushText() {
  if (FPendingText.isEmpty()) return;
  const QString t = FPendingText;
  // Emptied before the call, so the pending text is never added twice.
  FPendingText.clear();
  B.AddText(t, FPendingFont, false);
}

// Splits a paragraph at a break inside it. With content before the break, the paragraph is ended
// and a new one with the same properties takes the rest. With none, the break just goes before the
// paragraph. FSplitByBreak then keeps Paragraph from adding an empty item when nothing follows the
// break.
void TDocxReader::PageBreakInParagraph() {
  FlushText();
  if (FParaContent) {
    // The rest of the paragraph goes on on the next page.
    B.EndParagraph();
    B.StartParagraph(FParaInfo);
    FParaContent = false;
    FSplitByBreak = true;
  }
  B.PageBreak();
}

void TDocxReader::FieldChar(const QString& aType) {
  if (aType == QLatin1String("begin")) {
    if (FFields.size() < 64) FFields.emplace_back();
    return;
  }
  // A separator or end without a begin is ignored.
  if (FFields.empty()) return;
  if (aType == QLatin1String("separate")) {
    TField& f = FFields.back();
    if (f.InResult) return;
    // Set before Visible() is asked, because that looks at this field too and would answer false
    // otherwise.
    f.InResult = true;
    QString target, extras;
    // Only a field that can be seen, is a hyperlink with a target and lies in no other link opens
    // one. Text collected before is flushed first, so that it stays outside the link.
    if (Visible() && RVParseHyperlinkField(f.Instruction, target, extras) && !target.isEmpty() && !B.InLink()) {
      FlushText();
      B.BeginLink(B.LinkTarget(target, S.RTFBasePathLinks), extras);
      f.Link = true;
    }
  } else if (aType == QLatin1String("end")) {
    if (FFields.back().Link) {
      FlushText();
      B.EndLink();
    }
    FFields.pop_back();
  }
}

// Handles block content: body, table cell, header, note or text box. Wrappers such as content
// controls and tracked insertions are entered as if they were not there. Elements without a branch
// are skipped with all they hold, which leaves tracked deletions and moved-away text unread.
void TDocxReader::Blocks(const pugi::xml_node& aParent, int aDepth) {
  if (aDepth > kMaxXmlDepth) return;
  for (pugi::xml_node n = aParent.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    const char* name = LocalOf(n.name());
    if (!std::strcmp(name, "p")) Paragraph(n, aDepth + 1);
    else if (!std::strcmp(name, "tbl")) Table(n, aDepth + 1);
    else if (!std::strcmp(name, "sdt")) Blocks(Child(n, "sdtContent"), aDepth + 1);
    else if (!std::strcmp(name, "customXml") || !std::strcmp(name, "ins") || !std::strcmp(name, "moveTo") ||
             !std::strcmp(name, "smartTag"))
      Blocks(n, aDepth + 1);
    else if (!std::strcmp(name, "AlternateContent")) {
      // The fallback is preferred, because it describes the content in the older markup; the
      // choice is read only when there is none.
      pugi::xml_node alt = Child(n, "Fallback");
      Blocks(alt ? alt : Child(n, "Choice"), aDepth + 1);
    } else if (!std::strcmp(name, "bookmarkStart")) {
      const QString bm = Val(n, "name");
      // "_GoBack" is the mark Word keeps for the last place of editing, not one of the document's
      // own.
      if (!bm.isEmpty() && bm != QLatin1String("_GoBack")) B.AddCheckpoint(bm);
    }
  }
}

// The layers from lowest to highest: paragraph style, the enclosing cell's table style, the
// paragraph's own properties. State for the paragraph is reset first, then comes a break before
// it, the start with or without a list marker, the inline content, and the end.
void TDocxReader::Paragraph(const pugi::xml_node& p, int aDepth) {
  const pugi::xml_node pPr = Child(p, "pPr");
  QString styleId = Val(Child(pPr, "pStyle"));
  if (styleId.isEmpty() || !FStyles.contains(styleId)) styleId = FDefaultPara;
  auto [para, extra] = ParaProps(styleId);
  // The numbering and page break a table style might give land in "table" and are not used.
  TParaExtra direct, table;
  for (const pugi::xml_node& n : FCellPPr) ApplyPPr(n, para, table);
  ApplyPPr(pPr, para, direct);
  // Numbering of the paragraph itself replaces the style's number and level together. An own numId
  // of "0" thus ends the style's numbering, as it is tested below.
  if (direct.HasNum) extra.NumId = direct.NumId, extra.Ilvl = direct.Ilvl, extra.HasNum = true;
  if (direct.PageBreakBefore) extra.PageBreakBefore = true;
  TFontInfo paraFont = ParaFont(styleId);
  for (const pugi::xml_node& n : FCellRPr) ApplyRPr(n, paraFont);
  FParaInfo = para;
  FParaContent = false;
  FSplitByBreak = false;
  if (extra.PageBreakBefore) B.PageBreak();
  bool marker = false;
  if (extra.HasNum && !extra.NumId.isEmpty() && extra.NumId != QLatin1String("0") && Visible())
    marker = B.AddReadListMarker(QStringLiteral("num") + extra.NumId, extra.Ilvl, para);
  // When a marker was added, no separate start is needed: each paragraph is begun by one of the
  // two calls.
  if (!marker) B.StartParagraph(para);
  Inline(p, paraFont, aDepth);
  FlushText();
  // Not for a paragraph within a field's instruction, and not for the empty rest behind a page
  // break.
  if (!FParaContent && !FSplitByBreak && Visible()) {
    // An empty paragraph: one empty text item in the paragraph mark's font.
    const TFontInfo mark = RunFont(paraFont, Child(pPr, "rPr"));
    B.AddItem(std::make_unique<TRVTextItemInfo>(B.TextStyleNo(mark)));
  }
  B.EndParagraph();
  FTrimLeading = false;
  // A section that ends here starts the next on a new page (unless it runs on).
  if (pugi::xml_node sect = Child(pPr, "sectPr")) {
    const QString type = Val(Child(sect, "type"));
    if (type != QLatin1String("continuous") && type != QLatin1String("nextColumn")) B.PageBreak();
  }
}

// Handles the content of a paragraph and, by calling itself, that of links, simple fields and
// wrappers. Links are opened only when none is open, and "link" remembers whether this element
// opened it, so begin and end always pair up. Flushing on both sides keeps earlier text out of the
// link and the link's text in it.
void TDocxReader::Inline(const pugi::xml_node& aParent, const TFontInfo& aParaFont, int aDepth) {
  if (aDepth > kMaxXmlDepth) return;
  for (pugi::xml_node n = aParent.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    const char* name = LocalOf(n.name());
    if (!std::strcmp(name, "r")) Run(n, aParaFont, aDepth + 1);
    else if (!std::strcmp(name, "hyperlink")) {
      QString target;
      const QString id = RelAttr(n, "id"), anchor = Val(n, "anchor");
      if (!id.isEmpty()) {
        auto rel = FPart->Rels.constFind(id);
        // The target is used as written, whether external or not. A hyperlink with only an anchor
        // ends up as "#name", a link within the document.
        if (rel != FPart->Rels.constEnd()) target = rel->Target;
      }
      if (!anchor.isEmpty()) target = target + QLatin1Char('#') + anchor;
      QStringList extras;
      const QString frame = Val(n, "tgtFrame"), tip = Val(n, "tooltip");
      // Escaped because the values are put between quotes as attributes.
      if (!frame.isEmpty()) extras << QStringLiteral("target=\"%1\"").arg(frame.toHtmlEscaped());
      if (!tip.isEmpty()) extras << QStringLiteral("title=\"%1\"").arg(tip.toHtmlEscaped());
      const bool link = !target.isEmpty() && Visible() && !B.InLink();
      if (link) {
        FlushText();
        B.BeginLink(B.LinkTarget(target, S.RTFBasePathLinks), extras.join(QLatin1Char(' ')));
      }
      Inline(n, aParaFont, aDepth + 1);
      if (link) {
        FlushText();
        B.EndLink();
      }
    } else if (!std::strcmp(name, "fldSimple")) {
      QString target, extras;
      // A simple field holds its instruction in an attribute and its result as content, so it
      // needs no entry in FFields. Other kinds of field show just their stored result.
      const bool link = Visible() && RVParseHyperlinkField(Val(n, "instr"), target, extras) && !target.isEmpty() &&
                        !B.InLink();
      if (link) {
        FlushText();
        B.BeginLink(B.LinkTarget(target, S.RTFBasePathLinks), extras);
      }
      Inline(n, aParaFont, aDepth + 1);
      if (link) {
        FlushText();
        B.EndLink();
      }
    } else if (!std::strcmp(name, "bookmarkStart")) {
      const QString bm = Val(n, "name");
      if (!bm.isEmpty() && bm != QLatin1String("_GoBack") && Visible()) {
        FlushText();
        B.AddCheckpoint(bm);
      }
    } else if (!std::strcmp(name, "sdt")) {
      Inline(Child(n, "sdtContent"), aParaFont, aDepth + 1);
    } else if (!std::strcmp(name, "ins") || !std::strcmp(name, "moveTo") || !std::strcmp(name, "smartTag") ||
               !std::strcmp(name, "customXml")) {
      Inline(n, aParaFont, aDepth + 1);
    } else if (!std::strcmp(name, "oMath") || !std::strcmp(name, "oMathPara")) {
      Math(n, aParaFont, aDepth + 1);
    } else if (!std::strcmp(name, "AlternateContent")) {
      pugi::xml_node alt = Child(n, "Fallback");
      Inline(alt ? alt : Child(n, "Choice"), aParaFont, aDepth + 1);
    }
  }
}

// The order of the branches counts: instruction text and field characters must be handled while
// the content is hidden, or a field could never reach its result. Everything below the Visible()
// test is skipped while a field's instruction is being read; Text tests for itself.
void TDocxReader::Run(const pugi::xml_node& r, const TFontInfo& aParaFont, int aDepth) {
  const TFontInfo font = RunFont(aParaFont, Child(r, "rPr"));
  for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* n = LocalOf(c.name());
    if (!std::strcmp(n, "t")) {
      Text(Str(c.text().get()), font);
    } else if (!std::strcmp(n, "instrText")) {
      // Word may split an instruction over several runs, so the pieces are joined. The size is
      // checked before each piece to keep the text bounded.
      if (!FFields.empty() && !FFields.back().InResult && FFields.back().Instruction.size() < 64 * 1024)
        FFields.back().Instruction += Str(c.text().get()).left(64 * 1024);
    } else if (!std::strcmp(n, "fldChar")) {
      FieldChar(Val(c, "fldCharType"));
    } else if (!Visible()) {
      continue;
    } else if (!std::strcmp(n, "tab") || !std::strcmp(n, "ptab")) {
      Text(QStringLiteral("\t"), font);
    } else if (!std::strcmp(n, "br")) {
      const QString type = Val(c, "type");
      // Any break that is not a page break, a column break included, becomes a line break.
      if (type == QLatin1String("page")) PageBreakInParagraph();
      else {
        FlushText();
        B.LineBreak();
        Added();
      }
    } else if (!std::strcmp(n, "cr")) {
      FlushText();
      B.LineBreak();
      Added();
    } else if (!std::strcmp(n, "noBreakHyphen")) {
      Text(QStringLiteral("\u2011"), font);
    } else if (!std::strcmp(n, "softHyphen")) {
      Text(QStringLiteral("\u00AD"), font);
    } else if (!std::strcmp(n, "sym")) {
      bool ok = false;
      uint code = Val(c, "char").toUInt(&ok, 16);
      if (ok && code > 0 && code <= 0xFFFF) {
        // Symbol fonts are often addressed through the private area: F0B7 becomes B7, the position
        // in the font itself. Codes outside F000 to F0FF stay.
        if (code >= 0xF000 && code <= 0xF0FF) code -= 0xF000;
        TFontInfo f = font;
        const QString symFont = Val(c, "font");
        if (!symFont.isEmpty() && symFont.size() < 64) f.FontName = symFont;
        Text(QString(QChar(char16_t(code))), f);
      }
    } else if (!std::strcmp(n, "drawing") || !std::strcmp(n, "pict") || !std::strcmp(n, "object")) {
      FlushText();
      Picture(c, aDepth + 1);
    } else if (!std::strcmp(n, "footnoteReference") || !std::strcmp(n, "endnoteReference")) {
      FlushText();
      // The first letter tells the two apart: "endnoteReference" begins with an e.
      Note(Val(c, "id"), n[0] == 'e', font, aDepth + 1);
    } else if (!std::strcmp(n, "AlternateContent")) {
      pugi::xml_node alt = Child(c, "Fallback");
      if (!alt) alt = Child(c, "Choice");
      for (pugi::xml_node k = alt.first_child(); k; k = k.next_sibling())
        if (Is(k, "drawing") || Is(k, "pict")) {
          FlushText();
          Picture(k, aDepth + 1);
        }
    }
  }
}

void TDocxReader::Math(const pugi::xml_node& aNode, const TFontInfo& aFont, int aDepth) {
  if (aDepth > kMaxXmlDepth) return;
  // A property's character: the element's value when it is there (empty
  // shows nothing), else the default.
  auto chr = [&](const pugi::xml_node& aPr, const char* aName, const QString& aDefault) {
    const pugi::xml_node c = Child(aPr, aName);
    return c ? Val(c).left(8) : aDefault;
  };
  bool firstMath = true;
  for (pugi::xml_node c = aNode.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* name = LocalOf(c.name());
    const size_t len = std::strlen(name);
    // Elements that end in "Pr" hold settings of their parent (dPr, naryPr, rPr) and no text to
    // show. The parent's branch looks them up where it needs them.
    if (len > 2 && !std::strcmp(name + len - 2, "Pr")) continue;   // properties
    if (!std::strcmp(name, "r")) {
      const TFontInfo f = RunFont(aFont, Child(c, "rPr"));
      for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling())
        if (Is(t, "t")) Text(Str(t.text().get()), f);
    } else if (!std::strcmp(name, "sup") || !std::strcmp(name, "sub")) {
      TFontInfo f = aFont;
      // Only the third letter differs between "sup" and "sub". The font is passed down, so all
      // runs in the script take it over, unless a run sets its own position.
      f.SubSuperScriptType = name[1] == 'u' && name[2] == 'p' ? TRVSubSuperScriptType::rvsssSuperScript
                                                                : TRVSubSuperScriptType::rvsssSubscript;
      Math(c, f, aDepth + 1);
    } else if (!std::strcmp(name, "d")) {
      const pugi::xml_node pr = Child(c, "dPr");
      // A delimiter puts its parts between brackets with a separator: two elements a and b without
      // settings give "(a|b)".
      const QString sep = chr(pr, "sepChr", QStringLiteral("|"));
      Text(chr(pr, "begChr", QStringLiteral("(")), aFont);
      bool first = true;
      for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling()) {
        if (!Is(e, "e")) continue;
        if (!first) Text(sep, aFont);
        first = false;
        Math(e, aFont, aDepth + 1);
      }
      Text(chr(pr, "endChr", QStringLiteral(")")), aFont);
    } else if (!std::strcmp(name, "nary")) {
      // The operator's sign comes first, an integral unless another one is named; the limits and
      // the operand follow through the recursion as scripts and plain text.
      Text(chr(Child(c, "naryPr"), "chr", QStringLiteral("\u222B")), aFont);
      Math(c, aFont, aDepth + 1);
    } else if (!std::strcmp(name, "rad")) {
      Text(QStringLiteral("\u221A"), aFont);
      Math(c, aFont, aDepth + 1);
    } else if (!std::strcmp(name, "f")) {
      for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling()) {
        // A fraction is written on the line: numerator, slash, denominator.
        if (Is(e, "den")) Text(QStringLiteral("/"), aFont);
        if (Is(e, "num") || Is(e, "den")) Math(e, aFont, aDepth + 1);
      }
    } else if (!std::strcmp(name, "oMath")) {
      // The equations of one paragraph of equations, a line each.
      if (!firstMath) {
        FlushText();
        B.LineBreak();
      }
      firstMath = false;
      Math(c, aFont, aDepth + 1);
    } else {
      // e, num, den, deg, lim, fName, scripts, accents, boxes, arrays, ...
      Math(c, aFont, aDepth + 1);
    }
  }
  // Set so that Paragraph does not take a paragraph holding an equation for an empty one.
  Added();
}

void TDocxReader::Note(const QString& aId, bool aEndnote, const TFontInfo& aFont, int aDepth) {
  // A reference within a note is ignored, so notes never nest.
  if (S.RTFIgnoreNotes || FInNote) return;
  auto& notes = aEndnote ? FEndnotes : FFootnotes;
  auto it = notes.constFind(aId);
  // A reference to an unknown id, or to a separator, adds nothing.
  if (it == notes.constEnd()) return;
  const QString key = (aEndnote ? QStringLiteral("e") : QStringLiteral("f")) + aId;
  if (FNotesRead.contains(key)) {
    B.Warn(QStringLiteral("A note referred to more than once was read once."));
    return;
  }
  FNotesRead.insert(key);
  TPart* saved = FPart;
  // Links and pictures in the note resolve through the notes part's own relationships.
  FPart = aEndnote ? FEndnotePart : FFootnotePart;
  // Blocks runs Paragraph, which resets this state. It is saved here and restored below, so that
  // the paragraph with the reference goes on as if it had not been left.
  const bool content = FParaContent, split = FSplitByBreak;
  const TParaInfo paraInfo = FParaInfo;
  FInNote = true;
  B.BeginNote();
  // Drops the blank or tab that usually follows the number in the note's text. The first
  // paragraph's end switches it off again, so later paragraphs keep their leading blanks.
  FTrimLeading = true;
  Blocks(it.value(), aDepth);
  FlushText();
  FTrimLeading = false;
  FInNote = false;
  TFontInfo f = aFont;
  // The reference run is normally superscript by its style; that is taken off the font handed to
  // the builder.
  f.SubSuperScriptType = TRVSubSuperScriptType::rvsssNormal;
  B.EndNote(f, aEndnote ? rvsEndnote : rvsFootnote);
  FPart = saved;
  FParaInfo = paraInfo;
  FSplitByBreak = split;
  FParaContent = content;
  // The reference counts as content even if the paragraph holds nothing else.
  Added();
}

// Reads the box into an aside of the builder. A box with content goes through Blocks and may hold
// tables and pictures; plain text of a shape becomes one paragraph in the default style. Nothing
// is read while a field's instruction hides the drawing.
void TDocxReader::TextBox(const pugi::xml_node& aContent, const QString& aText, int aDepth) {
  if (!Visible() || aDepth > kMaxXmlDepth) return;
  FlushText();
  // The anchoring paragraph goes on after the box: its state is kept.
  const bool content = FParaContent, split = FSplitByBreak, trim = FTrimLeading;
  const TParaInfo paraInfo = FParaInfo;
  B.BeginAside();
  if (aContent) {
    Blocks(aContent, aDepth + 1);
  } else {
    const QString styleId = FDefaultPara;
    B.StartParagraph(ParaProps(styleId).first);
    B.AddText(aText, ParaFont(styleId), false);
    B.EndParagraph();
  }
  FlushText();
  B.EndAside();
  FParaInfo = paraInfo;
  FSplitByBreak = split;
  FTrimLeading = trim;
  FParaContent = content;
}

// Searches the drawing with a stack of its own, reads the text boxes it met, and then adds at most
// one picture. A picture that cannot be loaded is still added without data, with its name, size
// and alternative text, so that its place is kept.
void TDocxReader::Picture(const pugi::xml_node& aNode, int aDepth) {
  // Find the picture's relationship and size: DrawingML (a:blip r:embed or
  // r:link, wp:extent in EMU) or VML (v:imagedata r:id, style width/height).
  QString embed, link, alt;
  int w = 0, h = 0;
  bool shape = false;
  std::vector<pugi::xml_node> boxes;
  QStringList words;
  std::vector<std::pair<pugi::xml_node, int>> stack{{aNode, 0}};
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    if (d > 64) continue;
    const char* name = LocalOf(n.name());
    if (!std::strcmp(name, "extent") && w == 0) {
      // 9525 EMU are one pixel at 96 ppi: an inch of 914400 gives 96. The first size found wins,
      // as the test for w shows.
      w = int(qBound(qint64(0), qint64(Val(n, "cx").toLongLong() / 9525), qint64(20000)));
      h = int(qBound(qint64(0), qint64(Val(n, "cy").toLongLong() / 9525), qint64(20000)));
    } else if (!std::strcmp(name, "docPr")) {
      alt = Val(n, "descr");
    } else if (!std::strcmp(name, "blip") || !std::strcmp(name, "imagedata")) {
      // The first picture counts. DrawingML names its relationship "embed", or "link" when the
      // data lies elsewhere; VML names it "id".
      if (embed.isEmpty()) embed = RelAttr(n, !std::strcmp(name, "blip") ? "embed" : "id");
      if (link.isEmpty()) link = RelAttr(n, "link");
    } else if (!std::strcmp(name, "shape") && w == 0) {
      // VML: style="width:12pt;height:9pt"
      const QString style = Str(n.attribute("style").value());
      for (const QString& decl : style.split(QLatin1Char(';'))) {
        const QString k = decl.section(QLatin1Char(':'), 0, 0).trimmed(), v = decl.section(QLatin1Char(':'), 1).trimmed();
        double num = 0;
        if (v.endsWith(QLatin1String("pt"))) num = v.chopped(2).toDouble() * 96.0 / 72.0;
        else if (v.endsWith(QLatin1String("in"))) num = v.chopped(2).toDouble() * 96.0;
        else if (v.endsWith(QLatin1String("px"))) num = v.chopped(2).toDouble();
        if (k == QLatin1String("width")) w = int(qBound(0.0, num, 20000.0));
        else if (k == QLatin1String("height")) h = int(qBound(0.0, num, 20000.0));
      }
    } else if (!std::strcmp(name, "txbxContent")) {
      // The text of a text box or shape is read as blocks of its own.
      if (boxes.size() < 64) boxes.push_back(n);
      // Not entered: pictures within the box belong to its own paragraphs and must not be taken
      // for this drawing's picture.
      continue;
    } else if (!std::strcmp(name, "textpath")) {
      const QString text = Str(n.attribute("string").value()).left(64 * 1024);
      if (!text.trimmed().isEmpty() && words.size() < 64) words << text;
    } else if (!std::strcmp(name, "wsp") || !std::strcmp(name, "shape") || !std::strcmp(name, "rect") ||
               !std::strcmp(name, "roundrect") || !std::strcmp(name, "oval")) {
      shape = true;
    }
    // Pushed from last to first, so that they come off the stack in document order.
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack.push_back({c, d + 1});
  }
  // Text boxes have no frame in the layer: their paragraphs follow the
  // paragraph the drawing is anchored in.
  for (const pugi::xml_node& box : boxes) TextBox(box, {}, aDepth);
  // Shape text is used only when there was no box.
  if (boxes.empty())
    for (const QString& w : words) TextBox({}, w, aDepth);
  const QString id = embed.isEmpty() ? link : embed;
  if (id.isEmpty()) {
    if (shape && boxes.empty() && words.isEmpty() && !FShapeWarned) {
      FShapeWarned = true;
      B.Warn(QStringLiteral("Drawings that hold neither a picture nor text (shapes, charts) were left out."));
    }
    return;
  }
  auto rel = FPart->Rels.constFind(id);
  if (rel == FPart->Rels.constEnd()) return;
  Added();
  if (rel->External || embed.isEmpty()) {
    // A linked picture is named by its address; it is never fetched.
    B.AddPictureData({}, rel->Target, w, h, alt);
    return;
  }
  QString path;
  if (!ResolveTarget(FPart->Name, rel->Target, path)) {
    B.Warn(QStringLiteral("The picture \"%1\" lies outside the package; it was not read.").arg(rel->Target));
    B.AddPictureData({}, rel->Target, w, h, alt);
    return;
  }
  QByteArray bytes;
  QString why;
  if (!HasEntry(path)) {
    B.Warn(QStringLiteral("The picture \"%1\" is not in the package.").arg(rel->Target));
    B.AddPictureData({}, rel->Target, w, h, alt);
    return;
  }
  if (!FPackage.ReadEntry(path, S.MaxPictureBytes, bytes, why)) {
    B.Warn(QStringLiteral("The picture \"%1\" was not read: %2").arg(rel->Target, why));
    B.AddPictureData({}, path, w, h, alt);
    return;
  }
  // The metafile helper takes the size in twips, 15 to a pixel. By the file name's ending an EMF
  // or WMF goes this way even when the helper returns nothing.
  const QString ext = path.section(QLatin1Char('.'), -1).toLower();
  const QByteArray metafile = RVPlaceableMetafile(bytes, qint64(w) * 15, qint64(h) * 15);
  if (!metafile.isEmpty() || ext == QLatin1String("emf") || ext == QLatin1String("wmf")) {
    B.AddMetafileData(metafile, path, w, h, alt);
    return;
  }
  if (!B.AddPictureData(bytes, path, w, h, alt) && !FPictureWarned) {
    FPictureWarned = true;
    B.Warn(QStringLiteral("A picture in a format that cannot be read was kept as a named picture without data."));
  }
}

TTableLook TDocxReader::Look(const pugi::xml_node& aTblLook) const {
  TTableLook look;   // without w:tblLook: a header row, a first column and banded rows
  if (!aTblLook) return look;
  auto flag = [&](const char* aName, bool& aField) {
    const QString v = Val(aTblLook, aName);
    if (!v.isEmpty()) aField = OnOff(v);
  };
  bool named = false;
  // One named attribute is enough to use the named form; the mask is then ignored.
  for (const char* n : {"firstRow", "lastRow", "firstColumn", "lastColumn", "noHBand", "noVBand"})
    named = named || !Val(aTblLook, n).isEmpty();
  if (!named) {
    // The older form: a bit mask in hexadecimal.
    bool ok = false;
    const uint bits = Val(aTblLook).toUInt(&ok, 16);
    if (!ok) return look;
    // The mask 04A0 turns on the first row (0020), the first column (0080) and, by 0400, switches
    // the vertical bands off; the horizontal bands stay on as 0200 is not set.
    look.FirstRow = bits & 0x0020;
    look.LastRow = bits & 0x0040;
    look.FirstCol = bits & 0x0080;
    look.LastCol = bits & 0x0100;
    look.HBand = !(bits & 0x0200);
    look.VBand = !(bits & 0x0400);
    return look;
  }
  // Starting from the defaults in their negated form leaves an absent attribute without effect
  // when they are turned back below.
  bool noH = !look.HBand, noV = !look.VBand;
  flag("firstRow", look.FirstRow);
  flag("lastRow", look.LastRow);
  flag("firstColumn", look.FirstCol);
  flag("lastColumn", look.LastCol);
  flag("noHBand", noH);
  flag("noVBand", noV);
  look.HBand = !noH;
  look.VBand = !noV;
  return look;
}

// Works in passes: settle the table's own properties, collect the rows and cells, count the grid's
// columns, then read the cells row by row with the style layers that cover each one. The column
// count has to be known before the first cell, because it decides which cell is in the last
// column.
void TDocxReader::Table(const pugi::xml_node& tbl, int aDepth) {
  FlushText();
  const pugi::xml_node tblPr = Child(tbl, "tblPr");
  QString styleId = Val(Child(tblPr, "tblStyle"));
  if (styleId.isEmpty()) styleId = FDefaultTable;
  // The table's borders, width and margins: its style chain, then its own.
  pugi::xml_node borders, cellMar, width;
  std::vector<const TDocxStyle*> chain;
  StyleChain(styleId, chain);
  // Later styles in the chain replace the whole borders or margins element of earlier ones, and
  // the table's own element replaces them all; sides are not merged one by one.
  for (const TDocxStyle* s : chain) {
    if (pugi::xml_node b = Child(s->TblPr, "tblBorders")) borders = b;
    if (pugi::xml_node m = Child(s->TblPr, "tblCellMar")) cellMar = m;
  }
  if (pugi::xml_node b = Child(tblPr, "tblBorders")) borders = b;
  if (pugi::xml_node m = Child(tblPr, "tblCellMar")) cellMar = m;
  width = Child(tblPr, "tblW");
  auto visible = [&](const pugi::xml_node& aBorders) {
    for (pugi::xml_node b = aBorders.first_child(); b; b = b.next_sibling()) {
      const QString v = Val(b);
      if (b.type() == pugi::node_element && !v.isEmpty() && v != QLatin1String("nil") && v != QLatin1String("none"))
        return qMax(1, IntVal(b, "sz") / 6);
    }
    return 0;
  };
  auto widthOf = [&](const pugi::xml_node& aW) {
    const QString type = Val(aW, "type");
    const QString v = Val(aW, "w");
    // A positive result is a width in pixels, a negative one a percentage and 0 automatic. Plain
    // percentages come in fiftieths: 2500 gives 50 and so -50, the same as "50%".
    if (type == QLatin1String("dxa")) return qMax(0, RVTwipsToPixels(v.toInt()));
    if (type == QLatin1String("pct")) {
      const int pct = v.endsWith(QLatin1Char('%')) ? v.chopped(1).toInt() : v.toInt() / 50;
      return pct > 0 ? -qBound(1, pct, 100) : 0;
    }
    return 0;
  };
  TRVTableLayout look;
  int borderWidth = visible(borders);
  look.BestWidth = width ? widthOf(width) : 0;
  if (cellMar) {
    pugi::xml_node l = Child(cellMar, "left");
    if (!l) l = Child(cellMar, "start");
    if (l) look.CellHPadding = RVTwipsToPixels(IntVal(l, "w"));
    if (pugi::xml_node t = Child(cellMar, "top")) look.CellVPadding = RVTwipsToPixels(IntVal(t, "w"));
  }
  // The cells' properties from outside (an enclosing table's style) end here.
  const std::vector<pugi::xml_node> outerPPr = std::exchange(FCellPPr, {}), outerRPr = std::exchange(FCellRPr, {});
  B.BeginTable();
  std::vector<pugi::xml_node> rows;
  for (pugi::xml_node n = tbl.first_child(); n; n = n.next_sibling()) {
    if (Is(n, "tr")) rows.push_back(n);
    else if (Is(n, "sdt") || Is(n, "customXml"))
      for (pugi::xml_node r = Child(n, "sdtContent") ? Child(n, "sdtContent").first_child() : n.first_child(); r;
           r = r.next_sibling())
        if (Is(r, "tr")) rows.push_back(r);
  }
  // Rows and cells of the grid, for the style's conditional formatting.
  std::vector<std::vector<pugi::xml_node>> rowCells;
  int gridCols = 0;
  for (pugi::xml_node g = Child(Child(tbl, "tblGrid"), "gridCol"); g; g = g.next_sibling())
    if (Is(g, "gridCol")) ++gridCols;
  auto cellsOf = [&](const pugi::xml_node& tr) {
    std::vector<pugi::xml_node> cells;
    for (pugi::xml_node n = tr.first_child(); n; n = n.next_sibling()) {
      if (Is(n, "tc")) cells.push_back(n);
      else if (Is(n, "sdt") || Is(n, "customXml"))
        for (pugi::xml_node c = Child(n, "sdtContent") ? Child(n, "sdtContent").first_child() : n.first_child(); c;
             c = c.next_sibling())
          if (Is(c, "tc")) cells.push_back(c);
    }
    return cells;
  };
  auto gridOffset = [&](const pugi::xml_node& trPr, const char* aName) {
    // Bounded by the column limit, so that a huge number in the file cannot ask for that many
    // columns.
    return qBound(0, IntVal(Child(trPr, aName), "val", 0), S.MaxTableCols);
  };
  auto spanOf = [&](const pugi::xml_node& tc) {
    const pugi::xml_node gs = Child(Child(tc, "tcPr"), "gridSpan");
    return gs ? qBound(1, IntVal(gs, "val", 1), S.MaxTableCols) : 1;
  };
  int spanCols = 0;
  for (const pugi::xml_node& tr : rows) {
    rowCells.push_back(cellsOf(tr));
    const pugi::xml_node trPr = Child(tr, "trPr");
    // Summed in 64 bits and bounded afterwards, since a row may hold many cells with a wide span
    // each.
    qint64 n = gridOffset(trPr, "gridBefore") + gridOffset(trPr, "gridAfter");
    for (const pugi::xml_node& tc : rowCells.back()) n += spanOf(tc);
    spanCols = int(qMin(qint64(S.MaxTableCols), qMax(qint64(spanCols), n)));
  }
  // Without a grid definition the widest row, with its offsets and spans, gives the number of
  // columns.
  if (gridCols <= 0) gridCols = spanCols;
  const TTableLook tableLook = Look(Child(tblPr, "tblLook"));
  int rowBand = 1, colBand = 1;
  for (const TDocxStyle* st : chain) {
    // The chain runs from the root, so the nearest style that gives a band size decides.
    if (pugi::xml_node b = Child(st->TblPr, "tblStyleRowBandSize")) rowBand = qBound(1, IntVal(b, "val", 1), 1000);
    if (pugi::xml_node b = Child(st->TblPr, "tblStyleColBandSize")) colBand = qBound(1, IntVal(b, "val", 1), 1000);
  }
  // The conditional formatting that covers a cell, lowest first: the whole
  // table, banded columns, banded rows, first and last column, first and
  // last row, corners; each of the style chain from its root.
  auto layersOf = [&](int r, int c, int cs) {
    const int lastRow = int(rows.size()) - 1;
    // In a table with one row the first-row format wins: the last row counts only from the second
    // row on. Columns work the same way.
    const bool firstRow = tableLook.FirstRow && r == 0, lastRowOn = tableLook.LastRow && r == lastRow && r > 0;
    const bool firstCol = tableLook.FirstCol && c == 0, lastCol = tableLook.LastCol && c + cs >= gridCols && c > 0;
    QStringList types{QStringLiteral("wholeTable")};
    // Bands start behind the first column when that has its own format, so column 1 is then band
    // number 0 and gets band1Vert.
    const int bc = c - (tableLook.FirstCol ? 1 : 0);
    if (tableLook.VBand && bc >= 0 && !lastCol)
      types << ((bc / colBand) % 2 == 0 ? QStringLiteral("band1Vert") : QStringLiteral("band2Vert"));
    // With a header row and a band size of 1, row 1 gets band1Horz, row 2 band2Horz and row 3
    // band1Horz again; the header itself gives -1 and gets no band.
    const int br = r - (tableLook.FirstRow ? 1 : 0);
    if (tableLook.HBand && br >= 0 && !lastRowOn)
      types << ((br / rowBand) % 2 == 0 ? QStringLiteral("band1Horz") : QStringLiteral("band2Horz"));
    if (firstCol) types << QStringLiteral("firstCol");
    if (lastCol) types << QStringLiteral("lastCol");
    if (firstRow) types << QStringLiteral("firstRow");
    if (lastRowOn) types << QStringLiteral("lastRow");
    if (firstRow && firstCol) types << QStringLiteral("nwCell");
    if (firstRow && lastCol) types << QStringLiteral("neCell");
    if (lastRowOn && firstCol) types << QStringLiteral("swCell");
    if (lastRowOn && lastCol) types << QStringLiteral("seCell");
    std::vector<TCellLayer> layers;
    for (const QString& t : types)
      for (const TDocxStyle* st : chain) {
        // The style's base properties go below its "wholeTable" format, which is added by the
        // lookup that follows.
        if (t == QLatin1String("wholeTable")) layers.push_back({st->TcPr, st->PPr, st->RPr});
        auto it = st->Conditional.constFind(t);
        if (it != st->Conditional.constEnd())
          layers.push_back({Child(*it, "tcPr"), Child(*it, "pPr"), Child(*it, "rPr")});
      }
    return layers;
  };
  for (size_t ri = 0; ri < rows.size(); ++ri) {
    const pugi::xml_node& tr = rows[ri];
    B.BeginRow();
    TRVRowLayout row;
    const pugi::xml_node trPr = Child(tr, "trPr");
    if (pugi::xml_node hd = Child(trPr, "tblHeader")) row.Heading = OnOff(Val(hd));
    if (pugi::xml_node ht = Child(trPr, "trHeight")) row.Height = RVTwipsToPixels(IntVal(ht));
    if (pugi::xml_node cs = Child(trPr, "cantSplit")) row.KeepTogether = OnOff(Val(cs));
    // A row that starts (or ends) off the grid's edge: an empty cell without
    // borders keeps the columns in their place.
    auto offset = [&](const char* aGrid, const char* aWidth) {
      const int n = gridOffset(trPr, aGrid);
      if (n <= 0) return;
      TRVCellLayout l;
      // One cell spans the whole gap, so a row with gridBefore="2" gets a single empty cell two
      // columns wide.
      l.ColSpan = n;
      l.NoBorders = true;
      if (pugi::xml_node w = Child(trPr, aWidth)) l.BestWidth = widthOf(w);
      B.BeginCell(1, 1);
      B.EndCell();
      row.Cells.push_back(l);
    };
    offset("gridBefore", "wBefore");
    // The cell's position is counted in grid columns and not in cells, so that spans and the
    // offset before the row shift the column formats correctly.
    int col = gridOffset(trPr, "gridBefore");
    for (const pugi::xml_node& tc : rowCells[ri]) {
      const pugi::xml_node tcPr = Child(tc, "tcPr");
      TRVCellLayout l;
      l.ColSpan = spanOf(tc);
      // A merge element without a value continues the cell above; only "restart" begins a new
      // merged cell.
      if (pugi::xml_node vm = Child(tcPr, "vMerge")) l.MergeUp = Val(vm) != QLatin1String("restart");
      if (pugi::xml_node tw = Child(tcPr, "tcW")) l.BestWidth = widthOf(tw);
      auto apply = [&](const pugi::xml_node& aTcPr) {
        if (pugi::xml_node shd = Child(aTcPr, "shd")) {
          const QString fill = Val(shd, "fill");
          if (!fill.isEmpty() && fill != QLatin1String("auto")) l.Color = HexColor(fill, l.Color);
        }
        if (pugi::xml_node va = Child(aTcPr, "vAlign")) {
          const QString v = Val(va);
          l.VAlign = v == QLatin1String("center") ? TRVCellVAlign::rvcMiddle
                     : v == QLatin1String("bottom") ? TRVCellVAlign::rvcBottom
                                                    : TRVCellVAlign::rvcTop;
        }
      };
      // Filled anew for each cell, as Paragraph applies whatever is in these lists to every
      // paragraph it reads.
      FCellPPr.clear();
      FCellRPr.clear();
      for (const TCellLayer& layer : layersOf(int(ri), col, l.ColSpan)) {
        apply(layer.TcPr);
        if (layer.PPr) FCellPPr.push_back(layer.PPr);
        if (layer.RPr) FCellRPr.push_back(layer.RPr);
      }
      // The cell's own shading and alignment come last and so win over the style's layers.
      apply(tcPr);
      col += l.ColSpan;
      // The table layout holds one border width, so the largest value found among the table and
      // its cells decides it. A border on a single cell is enough to give the table borders.
      if (pugi::xml_node tb = Child(tcPr, "tcBorders")) borderWidth = qMax(borderWidth, visible(tb));
      B.BeginCell(1, 1, l.Color);
      Blocks(tc, aDepth + 1);
      FlushText();
      B.EndCell();
      // The layouts must follow the order of the BeginCell and EndCell pairs, the empty cells at
      // the row's ends included.
      row.Cells.push_back(l);
    }
    FCellPPr.clear();
    FCellRPr.clear();
    offset("gridAfter", "wAfter");
    B.SetRowLayout(std::move(row));
    B.EndRow();
  }
  look.Borders = borderWidth > 0;
  look.BorderWidth = qMax(1, borderWidth);
  B.SetTableLayout(look);
  B.EndTable();
  FCellPPr = outerPPr;
  FCellRPr = outerRPr;
}

// -------------------------------------------------------------------- run

bool TDocxReader::Run(QString& aError) {
  // Names are kept in lower case and HasEntry lowers its argument too, so lookups ignore case.
  for (const QString& name : FPackage.EntryNames()) FEntries.insert(name.toLower());
  // The main part: the package's office-document relationship, else the usual name.
  QString mainName;
  {
    TPart root;
    root.Name = QStringLiteral("package");
    // An empty part name asks for the package's own relationships.
    root.Rels = LoadRels(QString());
    const QHash<QString, TRel> rels = root.Rels;
    for (auto it = rels.constBegin(); it != rels.constEnd(); ++it) {
      if (it->External || !it->Type.endsWith(QLatin1String("/officeDocument"))) continue;
      QString path;
      // The made-up part name "x" has no folder, so the target resolves from the package root.
      if (ResolveTarget(QStringLiteral("x"), it->Target, path)) mainName = path;
    }
  }
  if (!FError.isEmpty()) {
    aError = FError;
    return false;
  }
  // A relationship that leads to no entry is treated like a missing one.
  if (mainName.isEmpty() || !HasEntry(mainName)) mainName = QStringLiteral("word/document.xml");
  if (!HasEntry(mainName)) {
    aError = QStringLiteral("The package holds no document (its part \"%1\" is missing).").arg(mainName);
    return false;
  }
  FPart = LoadPart(mainName, true);
  if (!FPart) {
    aError = FError;
    return false;
  }
  TPart* mainPart = FPart;
  // Styles come before numbering, which looks up numbering styles in them. Each step runs only
  // while no error is recorded, and an error is given back before the builder receives any body
  // content.
  ReadStyles();
  if (FError.isEmpty()) ReadNumbering();
  if (FError.isEmpty()) ReadSettings();
  if (FError.isEmpty() && !S.RTFIgnoreNotes) {
    ReadNotes(QStringLiteral("footnotes"), "footnote", FFootnotes, FFootnotePart);
    FPart = mainPart;
    ReadNotes(QStringLiteral("endnotes"), "endnote", FEndnotes, FEndnotePart);
    FPart = mainPart;
  }
  if (FError.isEmpty()) ReadCore();
  FPart = mainPart;
  if (!FError.isEmpty()) {
    aError = FError;
    return false;
  }
  const pugi::xml_node body = Child(mainPart->Doc.document_element(), "body");
  const std::vector<pugi::xml_node> sections = Sections(body);
  // An empty node, for a body without section properties, leaves the page setup as the caller
  // passed it in.
  ReadSection(sections.empty() ? pugi::xml_node() : sections.front());
  for (size_t k = 1; k < sections.size() && FError.isEmpty(); ++k) {
    FPart = mainPart;
    // Sections are counted from 1, and the first was done in ReadSection.
    SectionHeaders(sections[k], int(k) + 1);
  }
  FPart = mainPart;
  if (!FError.isEmpty()) {
    aError = FError;
    return false;
  }
  // Headers and footers are complete by now, so the body is the last thing given to the builder.
  Blocks(body, 1);
  FlushText();
  // Fields the document never closed may still hold a link open; ending it keeps the builder's
  // begin and end calls paired.
  while (!FFields.empty()) {
    if (FFields.back().Link) B.EndLink();
    FFields.pop_back();
  }
  if (!FError.isEmpty()) {
    aError = FError;
    return false;
  }
  return true;
}

}  // namespace

// Turns a list level's bullet text into characters that show without the symbol font. Only single
// characters are converted; longer and empty texts pass through as they are.
QString RVBulletText(const QString& aText, const QString& aFont) {
  if (aText.size() != 1) return aText;
  char16_t ch = aText.at(0).unicode();
  // Symbol fonts keep their glyphs in the private area (U+F0xx) or in
  // their 8-bit positions; the common bullets become their Unicode forms.
  if (ch >= 0xF000 && ch <= 0xF0FF) ch -= 0xF000;
  const bool symbol = aFont.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
  const bool wingdings = aFont.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
  // F0B7 in Symbol is lowered to B7 above and becomes the round bullet; the same position without
  // a font name is taken for it too.
  if ((symbol || aFont.isEmpty()) && ch == 0xB7) return QStringLiteral("\u2022");
  if (wingdings && ch == 0xA7) return QStringLiteral("\u25AA");
  if (wingdings && ch == 0xD8) return QStringLiteral("\u27A2");
  if (wingdings && ch == 0xFC) return QStringLiteral("\u2714");
  // The original character is tested again because ch was already lowered. An unlisted glyph from
  // the private area is given as its 8-bit position: F06F becomes "o".
  if (aText.at(0).unicode() >= 0xF000 && aText.at(0).unicode() <= 0xF0FF) return QString(QChar(ch));
  return aText;
}

bool RVReadDocx(TRVFragmentBuilder& aBuilder, IRVEntryReader& aPackage, TRVReadPageSetup& aPageSetup,
                QString& aError) {
  // The document's present parameters are the starting values, so whatever the package does not
  // state keeps its value.
  aPageSetup.Parameters = aBuilder.Root().DocParameters;
  // The reader owns the parsed parts and lives for this call only; what the builder was given must
  // not rely on the XML afterwards.
  TDocxReader reader(aBuilder, aPackage, aPageSetup);
  return reader.Run(aError);
}
