// The package level of the DOCX writer: the parts in their order, content
// types, relationships, settings, core properties, notes, headers and
// footers, and the control's entry points.
#include "RVDocXWriter.h"

#include "RVDocXStyles.h"
#include "RVHFSavingData.h"
#include "RVOOXMLHelpers.h"
#include "RVRTFTables.h"
#include "RVSaveProgress.h"
#include "RVZip.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>

namespace {

QByteArray Num(qint64 v) { return QByteArray::number(v); }

const char* const kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
// A prefix that ends in a slash: the short type name is appended to it, so "styles" makes the full
// type of the style sheet relationship.
const char* const kOfficeRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The core properties relationship belongs to the package namespace and cannot be built from the
// prefix above, so its type is spelled out in full.
const char* const kCoreRelType =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const char* const kWordCompatNs = "http://schemas.microsoft.com/office/word";
// A prefix too: ContentTypes appends the kind and "+xml", so "styles" ends up as
// "wordprocessingml.styles+xml".
const char* const kWordMl = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Adds one part (a long one deflated in parts side by side); a refused
// entry ends the save with the packer's reason.
void AddPart(TRVDocXSavingData& sd, const QByteArray& aName, const QByteArray& aContent) {
  // Parts land in the archive in the order of these calls. The exception passes through Write up
  // to TRVDocXSaveControl::Save, which turns it into a message and a false result, so callers here
  // need no result check.
  if (!sd.Zip().Add(aName, TRVZipPacker::PrepareInParts(aContent)))
    throw ERichTextError(QStringLiteral("The part \"%1\" could not be written: %2")
                             .arg(QString::fromUtf8(aName), sd.Zip().LastError()));
}

QByteArray SeqFormat(TRVSeqType t) {
  switch (t) {
    case TRVSeqType::rvseqDecimal: return "decimal";
    case TRVSeqType::rvseqLowerAlpha: return "lowerLetter";
    case TRVSeqType::rvseqUpperAlpha: return "upperLetter";
    case TRVSeqType::rvseqLowerRoman: return "lowerRoman";
    case TRVSeqType::rvseqUpperRoman: return "upperRoman";
  }
  // Reached only by a value outside the cases above.
  return "decimal";
}

// Footnotes and endnotes of the main text (not inside other notes, which
// cannot hold them).
void FindNotes(TCustomRVData& aData, bool& aFootnotes, bool& aEndnotes) {
  // The flags are only ever set, so the caller must start with both false. The loop ends as soon
  // as both are set, because the rest of the document can add nothing.
  for (int i = 0; i < aData.ItemCount() && !(aFootnotes && aEndnotes); ++i) {
    TCustomRVItemInfo* it = aData.GetItem(i);
    if (it->StyleNo == rvsFootnote) aFootnotes = true;
    else if (it->StyleNo == rvsEndnote) aEndnotes = true;
    else if (it->Payload() == TRVItemPayload::Table) {
      std::vector<TCustomRVData*> cells;
      // Notes can sit in table cells, so each cell is searched as a document of its own, nested
      // tables included.
      it->GetSubData(cells);
      for (TCustomRVData* c : cells) FindNotes(*c, aFootnotes, aEndnotes);
    }
  }
}

void ReconcileTextStyles(TCustomRVData& aData) {
  // The index i counts items in d, the document handed to the callback, so the call goes to d and
  // not to aData.
  aData.IterateForward([](TCustomRVData& d, int i) {
    d.ReconcileItemTextStyle(i);
    return true;
  });
}

// One save of one package. It holds references to the control, the saving data and the documents,
// which must all outlive it. The written flags and the saving data are filled while parts are
// added, and Relationships and ContentTypes read them afterwards to declare just the parts that
// exist.
class TPackage {
 public:
  // Dereferences the style sheet of aMain, so the caller must have checked that it has one, as
  // Save does.
  TPackage(TRVDocXSaveControl& aControl, TRVDocXSavingData& aSD, TCustomRVData& aMain,
           const TRVSaveSelection* aSelection)
      : c(aControl), sd(aSD), main(aMain), root(aControl.Document), st(*aMain.GetRVStyle()), sel(aSelection) {}
  void Write();

 private:
  TRVDocXSaveControl& c;
  TRVDocXSavingData& sd;
  // The document whose body is written. In a selection save this is the editor's chosen data,
  // which need not be the root document.
  TCustomRVData& main;
  // The control's document: parameters, options, page colour and header and footer slots come from
  // here even when main is another document.
  TRVDocumentData& root;
  TRVStyle& st;
  const TRVSaveSelection* sel;
  // Set after AddPart returned, so a flag that is true stands for a part that really is in the
  // archive.
  bool coreWritten = false;
  bool numberingWritten = false;
  // Indexed by slot number, the same k that makes the relationship id "rIdHF" plus k.
  bool slotWritten[RVDocXSlotCount] = {};

  bool Params() const { return root.RTFOptions & rvrtfSaveDocParameters; }
  // The colour set on the control wins; clNone there falls back to the document's colour.
  TRVColor Color() const { return c.Color != clNone ? c.Color : root.Color; }
  QByteArray CoreProperties();
  QByteArray Settings();
  void Numbering(TCustomRVData* const* aSlots);
  void HeadersAndFooters();
  QByteArray Relationships(TRVDocXPart aPart);
  bool NeedsRelationships(TRVDocXPart aPart) const;
  QByteArray NotesPart(bool aFoot);
  QByteArray ContentTypes();
};

QByteArray TPackage::CoreProperties() {
  // The extra code goes inside the root element, where just the "cp" and "dc" prefixes are
  // declared; another prefix has to bring its own namespace declaration.
  const QByteArray extra = GetExtraDocXCode(main, TRVDocXSaveArea::rv_docxs_CoreProperties, nullptr, -1, -1);
  const TRVDocParameters& p = root.DocParameters;
  const bool values = Params() && (!p.Author.isEmpty() || !p.Title.isEmpty() || !p.Comments.isEmpty());
  // An empty result tells Write to leave the part out, and coreWritten then keeps its relationship
  // and content type out as well.
  if (!values && extra.isEmpty()) return {};
  QByteArray r = kDocXXmlDeclaration;
  r += "<cp:coreProperties " + DocXNamespaces({"cp", "dc"}) + ">";
  if (values) {
    if (!p.Author.isEmpty()) r += "<dc:creator>" + DocXEscapeText2(p.Author) + "</dc:creator>";
    if (!p.Title.isEmpty()) r += "<dc:title>" + DocXEscapeText2(p.Title) + "</dc:title>";
    if (!p.Comments.isEmpty()) {
      QString text = p.Comments;
      // Line ends become CRLF in three steps. Pairs are folded to a single LF first, as otherwise
      // each pair would count as two breaks: "a\r\nb\rc" turns into "a\nb\rc", then "a\nb\nc", and
      // finally "a\r\nb\r\nc".
      text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
      // "_xHHHH_" is an escape in Office texts: a literal one is escaped.
      text.replace(QLatin1String("_x"), QLatin1String("_x005f_x"));
      r += "<dc:description>" + DocXEscapeTextKeepBreaks(text) + "</dc:description>";
    }
  }
  return r + extra + "</cp:coreProperties>";
}

QByteArray TPackage::Settings() {
  const QByteArray extra = GetExtraDocXCode(main, TRVDocXSaveArea::rv_docxs_Settings, nullptr, -1, -1);
  QByteArray r = kDocXXmlDeclaration;
  r += "<w:settings " + DocXNamespaces({"o", "r", "m", "v", "w10", "w"}) + ">";
  if (Params()) {
    const TRVDocParameters& p = root.DocParameters;
    // The remaining zoom modes write no w:val, which leaves the percentage alone in charge.
    const char* mode = p.ZoomMode == TRVZoomMode::rvzmFullPage    ? " w:val=\"fullPage\""
                       : p.ZoomMode == TRVZoomMode::rvzmPageWidth ? " w:val=\"bestFit\""
                                                                  : "";
    // The percentage is forced into 10 to 500, so 5 is written as 10 and 800 as 500.
    r += QByteArray("<w:zoom") + mode + " w:percent=\"" + Num(qBound(10, p.ZoomPercent, 500)) + "\"/>";
    if (p.MirrorMargins) r += "<w:mirrorMargins/>";
    if (p.FacingPages) r += "<w:evenAndOddHeaders/>";
  }
  const TRVColor color = Color();
  // Word paints the page background of a document only when this element is present. The window
  // colour counts as no background.
  if (color != clNone && color != clWindow) r += "<w:displayBackgroundShape/>";
  // The settings are written before the body, when the note counters of the saving data have not
  // been advanced yet, so the notes have to be looked up in the document itself.
  bool foot = false, end = false;
  FindNotes(main, foot, end);
  SaveOOXMLNoteProperties(r, st, true, foot, end);
  r += extra;
  // Without this setting Word opens the file in compatibility mode.
  r += QByteArray("<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"") + kWordCompatNs +
       "\" w:val=\"15\"/></w:compat></w:settings>";
  return r;
}

// Runs before any body is written. aSlots holds the six header and footer documents, or is null
// when they are not saved. Without list styles it returns at once and numberingWritten stays
// false, so no relationship or content type names the part.
void TPackage::Numbering(TCustomRVData* const* aSlots) {
  if (st.ListStyles.Count() == 0) return;
  // Restarting markers counted over the slot documents and the main one.
  MakeRTFTables(main, nullptr, &sd.ListOverrideOffsetsList1, false);
  if (aSlots)
    for (int k = 0; k < RVDocXSlotCount; ++k)
      if (!RVRTFIsEmptyDocument(aSlots[k])) FillRTFTables(*aSlots[k], nullptr, &sd.ListOverrideOffsetsList1);
  FillRTFTables(main, nullptr, &sd.ListOverrideOffsetsList1);
  QByteArray part;
  SaveOOXMLListTable(part, main, sd, aSlots);
  AddPart(sd, "word/numbering.xml", part);
  numberingWritten = true;
}

// Works in two passes, because the numbering part needs all six slots ready before the first of
// them is written. It has to run before the main body, since it collects the header and footer
// references in sd.SectProps.
void TPackage::HeadersAndFooters() {
  // Must live until the end of the method: the slot documents used below are obtained from it.
  TRVHFSavingData hf(root);
  TCustomRVData* slots[RVDocXSlotCount] = {};
  for (int k = 0; k < RVDocXSlotCount; ++k) {
    // A document given to the control replaces the document's own one for the same slot.
    hf.ProcessRVData(k, c.HeaderFooters[k] ? c.HeaderFooters[k] : root.FindHeaderFooter(k));
    slots[k] = hf.GetRVDataByIndex(k);
    if (slots[k]) ReconcileTextStyles(*slots[k]);
  }
  Numbering(slots);
  for (int k = 0; k < RVDocXSlotCount; ++k) {
    if (RVRTFIsEmptyDocument(slots[k])) continue;
    const TRVDocXPart part = RVDocXSlotPart(k);
    // Set before the body is written, as the saving data's current part decides the root element
    // and the relationship catalog is kept per part.
    sd.CurPart = part;
    QByteArray xml;
    SaveOOXMLDocumentToStream(xml, *slots[k], sd.Path, nullptr, true, false, false, clNone, sd);
    const QByteArray name = RVDocXPartFileName(part);
    AddPart(sd, "word/" + name, xml);
    if (NeedsRelationships(part)) AddPart(sd, "word/_rels/" + name + ".rels", Relationships(part));
    // The id must equal the one Relationships gives the same slot: slot 2 is "rIdHF2" in both
    // places.
    sd.SectProps += QByteArray("<w:") + (RVDocXSlotIsHeader(k) ? "header" : "footer") + "Reference w:type=\"" +
                    RVDocXSlotReferenceType(k) + "\" r:id=\"rIdHF" + Num(k) + "\"/>";
    slotWritten[k] = true;
    sd.CurPart = TRVDocXPart::rvdocxpMain;
  }
  sd.CurPart = TRVDocXPart::rvdocxpMain;
}

// The main part always has relationships, since styles, fonts and settings hang on it. Another
// part gets a .rels file only when it has catalog entries or uses pictures of image lists.
bool TPackage::NeedsRelationships(TRVDocXPart aPart) const {
  if (aPart == TRVDocXPart::rvdocxpMain) return true;
  const TRVDocXRelationCatalog* cat = sd.FindCatalog(aPart);
  return (cat && !cat->IsEmpty()) || sd.HasImageListImagesFor(aPart);
}

// Builds the .rels text of one part. The ids are not stored with the references but formed again
// by the same rules, so a change to an id here must be matched where the body writes it. Call it
// after the part's body is written, when its catalog is complete.
QByteArray TPackage::Relationships(TRVDocXPart aPart) {
  QByteArray r = kDocXXmlDeclaration;
  r += QByteArray("<Relationships xmlns=\"") + kRelationshipsNs + "\">";
  // The target is inserted as it stands, so callers must pass text that is already escaped for an
  // XML attribute.
  auto rel = [&](const QByteArray& aId, const char* aType, const QByteArray& aTarget, bool aExternal = false) {
    r += "<Relationship Id=\"" + aId + "\" Type=\"" + kOfficeRelType + aType + "\" Target=\"" + aTarget + "\"" +
         (aExternal ? " TargetMode=\"External\"" : "") + "/>";
  };
  if (aPart == TRVDocXPart::rvdocxpMain) {
    rel("rIdFT", "fontTable", "fontTable.xml");
    rel("rIdSt", "styles", "styles.xml");
    for (int k = 0; k < RVDocXSlotCount; ++k)
      if (slotWritten[k])
        rel("rIdHF" + Num(k), RVDocXSlotIsHeader(k) ? "header" : "footer", RVDocXPartFileName(RVDocXSlotPart(k)));
    // The counter is above zero only after a body with such a note has been written.
    if (sd.FootnoteIndex > 0) rel("rIdFn", "footnotes", "footnotes.xml");
    if (sd.EndnoteIndex > 0) rel("rIdEn", "endnotes", "endnotes.xml");
    if (numberingWritten) rel("rIdNm", "numbering", "numbering.xml");
    rel("rIdSet", "settings", "settings.xml");
  }
  // Hyperlink and picture ids count from 1 in catalog order, so the first entry of a list takes
  // number 1 although its index is 0.
  if (const TRVDocXRelationCatalog* cat = sd.FindCatalog(aPart)) {
    if (const QStringList* links = cat->HyperlinksIfAny())
      for (int n = 0; n < links->size(); ++n)
        rel(RVDocXHyperlinkRelId(n + 1), "hyperlink", DocXEncodeURL((*links)[n], sd.PercentEncodedURL), true);
    if (const QStringList* images = cat->ImagesIfAny())
      for (int n = 0; n < images->size(); ++n)
        rel(RVDocXPictureRelId(n + 1), "image", "media/" + DocXEscapeText((*images)[n]));
  }
  const auto& lists = sd.ImageLists();
  for (int l = 0; l < int(lists.size()); ++l) {
    const TRVDocXImageListItem& e = *lists[size_t(l)];
    for (int i = 0; i < int(e.SavedIndices.size()); ++i)
      if (e.SavedIndices[size_t(i)].Contains(aPart)) {
        // Names a picture by its list's position and its own position in that list: list 1,
        // picture 3 gives id "prId1_3" and target "media/bullet1_3" with the list's extension.
        // Several parts can refer to the same media file, each through its own relationship.
        const QByteArray li = Num(l) + "_" + Num(i);
        rel("prId" + li, "image", "media/bullet" + li + "." + RVDocXImageListPicExt(e.PicsType));
      }
  }
  return r + "</Relationships>";
}

QByteArray TPackage::NotesPart(bool aFoot) {
  const QByteArray kind = aFoot ? "footnote" : "endnote";
  // Leaves the paragraph and the run open; both separator entries below close them after their own
  // element.
  const QByteArray sep = "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:r>";
  QByteArray r = kDocXXmlDeclaration;
  r += "<w:" + kind + "s " + DocXNamespaces({"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne"}) + ">";
  // The ids -1 and 0 are taken by the two separators and are the ones SaveOOXMLNoteProperties
  // lists in the settings, so both places must agree.
  r += "<w:" + kind + " w:type=\"separator\" w:id=\"-1\">" + sep + "<w:separator/></w:r></w:p></w:" + kind + ">";
  r += "<w:" + kind + " w:type=\"continuationSeparator\" w:id=\"0\">" + sep +
       "<w:continuationSeparator/></w:r></w:p></w:" + kind + ">";
  // The notes themselves were collected in this buffer while the body was written.
  r += aFoot ? sd.FootnotesStream : sd.EndnotesStream;
  return r + "</w:" + kind + "s>";
}

// Must run last, as it depends on every flag, counter and catalog the other parts leave behind.
QByteArray TPackage::ContentTypes() {
  // Picture extensions of every part, each once without regard to case.
  QStringList exts;
  for (int p = 0; p < RVDocXPartCount; ++p)
    if (const TRVDocXRelationCatalog* cat = sd.FindCatalog(TRVDocXPart(p)))
      if (const QStringList* images = cat->ImagesIfAny())
        for (const QString& name : *images) {
          // A name without a dot adds no extension.
          const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
          if (dot >= 0) exts.append(name.mid(dot + 1));
        }
  if (sd.HasBitmaps) exts.append(QStringLiteral("bmp"));
  if (sd.HasIcons) exts.append(QStringLiteral("ico"));
  if (sd.HasPng) exts.append(QStringLiteral("png"));
  // std::unique removes only neighbours, so equal extensions have to be brought together first.
  // The sort is stable, so of "PNG" and "png" the spelling added first survives.
  std::stable_sort(exts.begin(), exts.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  exts.erase(std::unique(exts.begin(), exts.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
             exts.end());
  QByteArray r = kDocXXmlDeclaration;
  r += QByteArray("<Types xmlns=\"") + kContentTypesNs +
       "\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  for (const QString& ext : exts) {
    // The subtype is the extension itself, as in "image/png", unless the format has another
    // registered or customary name: "jpg" gives "image/jpeg" and "emf" gives "image/x-emf".
    QString sub = ext;
    if (ext == QLatin1String("emf")) sub = QStringLiteral("x-emf");
    else if (ext == QLatin1String("wmf")) sub = QStringLiteral("x-wmf");
    else if (ext == QLatin1String("ico")) sub = QStringLiteral("x-icon");
    else if (ext == QLatin1String("svg")) sub = QStringLiteral("svg+xml");
    else if (ext == QLatin1String("jpg")) sub = QStringLiteral("jpeg");
    r += "<Default Extension=\"" + DocXEscapeText(ext) + "\" ContentType=\"image/" + DocXEscapeText(sub) + "\"/>";
  }
  // Takes the path without its extension: "word/styles" names the part "/word/styles.xml". The
  // overrides are needed because the default for "xml" is plain application/xml.
  auto over = [&](const QByteArray& aPath, const char* aKind) {
    r += "<Override PartName=\"/" + aPath + ".xml\" ContentType=\"" + kWordMl + aKind + "+xml\"/>";
  };
  over("word/document", "document.main");
  if (sd.FootnoteIndex > 0) over("word/footnotes", "footnotes");
  if (sd.EndnoteIndex > 0) over("word/endnotes", "endnotes");
  over("word/styles", "styles");
  over("word/fontTable", "fontTable");
  if (numberingWritten) over("word/numbering", "numbering");
  for (int k = 0; k < RVDocXSlotCount; ++k)
    if (slotWritten[k]) over("word/" + QByteArray(RVDocXSlotPartName(k)), RVDocXSlotIsHeader(k) ? "header" : "footer");
  over("word/settings", "settings");
  if (coreWritten)
    r += "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>";
  return r + "</Types>";
}

// The order carries meaning: settings and headers come before the body, the body before the notes
// and relationships it fills, and the content types after everything they list.
void TPackage::Write() {
  // The document is made ready: every item in the style its paragraph's
  // template gives it, before anything is numbered (and before header copies
  // add styles that the end of the save removes again).
  if (!sel) ReconcileTextStyles(main);
  const QByteArray core = CoreProperties();
  if (!core.isEmpty()) {
    AddPart(sd, "docProps/core.xml", core);
    coreWritten = true;
  }
  AddPart(sd, "word/settings.xml", Settings());
  // Numbering returns early when there are no list styles, so the tables are built here for that
  // case as well.
  MakeRTFTables(main, nullptr, &sd.ListOverrideOffsetsList1, false);
  bool anySlot = false;
  for (int k = 0; k < RVDocXSlotCount; ++k) anySlot = anySlot || c.HeaderFooters[k] || root.FindHeaderFooter(k);
  // A selection is written without headers and footers, whatever the options say.
  sd.SaveHeadersFooters = !sel && (root.RTFOptions & rvrtfSaveHeaderFooter) && anySlot;
  if (sd.SaveHeadersFooters) HeadersAndFooters();
  else Numbering(nullptr);
  sd.CurPart = TRVDocXPart::rvdocxpMain;
  {
    QByteArray xml;
    // Besides the text, this fills the note buffers and counters and the catalogs of links and
    // pictures that the steps below read.
    SaveOOXMLDocumentToStream(xml, main, sd.Path, sel, true, false, false, Color(), sd);
    AddPart(sd, "word/document.xml", xml);
  }
  {
    QByteArray xml;
    SaveOOXMLFontTableToStream(xml, main);
    AddPart(sd, "word/fontTable.xml", xml);
  }
  {
    QByteArray xml;
    SaveOOXMLStylesToStream(xml, main);
    AddPart(sd, "word/styles.xml", xml);
  }
  AddPart(sd, "word/_rels/document.xml.rels", Relationships(TRVDocXPart::rvdocxpMain));
  if (sd.HasNumPics) AddPart(sd, "word/_rels/numbering.xml.rels", Relationships(TRVDocXPart::rvdocxpNumbering));
  for (bool foot : {true, false}) {
    // A counter of zero means the body had no note of this kind, so the part is left out.
    if ((foot ? sd.FootnoteIndex : sd.EndnoteIndex) == 0) continue;
    const TRVDocXPart part = foot ? TRVDocXPart::rvdocxpFootnotes : TRVDocXPart::rvdocxpEndnotes;
    const QByteArray name = RVDocXPartFileName(part);
    AddPart(sd, "word/" + name, NotesPart(foot));
    if (NeedsRelationships(part)) AddPart(sd, "word/_rels/" + name + ".rels", Relationships(part));
  }
  QByteArray rels = kDocXXmlDeclaration;
  rels += QByteArray("<Relationships xmlns=\"") + kRelationshipsNs + "\"><Relationship Id=\"rId1\" Type=\"" +
          kOfficeRelType + "officeDocument\" Target=\"word/document.xml\"/>";
  if (coreWritten)
    rels += QByteArray("<Relationship Id=\"rId2\" Type=\"") + kCoreRelType + "\" Target=\"docProps/core.xml\"/>";
  rels += "</Relationships>";
  AddPart(sd, "_rels/.rels", rels);
  AddPart(sd, "[Content_Types].xml", ContentTypes());
}

void LogFailure(const QString& aWhy) {
  // Without a registered logging service the failure is not logged, but the caller still has it in
  // Messages.
  if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
    log->LogError(QStringLiteral("TRVDocXSaveControl.SaveDocXToStream(STREAM): ") + aWhy);
}

}  // namespace

// -------------------------------------------------------------- note props

bool HasOOXMLChangedNoteProperties(const TRVStyle& st) {
  // Decimal footnotes, lower roman endnotes and no restart are the format's defaults. The test
  // must cover the same settings SaveOOXMLNoteProperties writes.
  return st.FootnoteNumbering != TRVSeqType::rvseqDecimal || st.EndnoteNumbering != TRVSeqType::rvseqLowerRoman ||
         st.FootnotePageReset;
}

void SaveOOXMLNoteProperties(QByteArray& aOut, const TRVStyle& st, bool aInDocProperties, bool aHasFootnotes,
                             bool aHasEndnotes) {
  if (st.FootnoteNumbering != TRVSeqType::rvseqDecimal || st.FootnotePageReset) {
    aOut += "<w:footnotePr>";
    if (st.FootnoteNumbering != TRVSeqType::rvseqDecimal)
      aOut += "<w:numFmt w:val=\"" + SeqFormat(st.FootnoteNumbering) + "\"/>";
    if (st.FootnotePageReset) aOut += "<w:numRestart w:val=\"eachPage\"/>";
    // The separator ids belong in the document settings only; section properties leave them out.
    if (aInDocProperties && aHasFootnotes) aOut += "<w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/>";
    aOut += "</w:footnotePr>";
  }
  if (st.EndnoteNumbering != TRVSeqType::rvseqLowerRoman) {
    aOut += "<w:endnotePr><w:numFmt w:val=\"" + SeqFormat(st.EndnoteNumbering) + "\"/>";
    if (aInDocProperties && aHasEndnotes) aOut += "<w:endnote w:id=\"-1\"/><w:endnote w:id=\"0\"/>";
    aOut += "</w:endnotePr>";
  }
}

// ------------------------------------------------------------------ control

TRVDocXSaveControl::TRVDocXSaveControl(TRVDocumentData& aDocument) : Document(aDocument) {}

// The single place where exceptions end: whatever the writing below raises becomes a message, a
// log entry and a false result.
bool TRVDocXSaveControl::Save(QIODevice& aStream, const QString& aPath, bool aSelectionOnly) {
  Messages.clear();
  try {
    TCustomRVData* main = &Document;
    TRVSaveSelection selection;
    const TRVSaveSelection* sel = nullptr;
    if (aSelectionOnly) {
      if (!Editor || !Editor->SelectionExists()) return false;
      Editor->GetSelectionBounds(selection.StartItemNo, selection.StartOffs, selection.EndItemNo, selection.EndOffs,
                                 true);
      // The selection bounds count items of the chosen data, so that document has to be the one
      // written.
      main = &Editor->GetChosenData();
      sel = &selection;
    }
    if (!main->GetRVStyle()) throw ERichTextError(QStringLiteral("The document has no style sheet"));
    TRVZipPacker zip;
    zip.CreateZipInStream(&aStream);
    {
      // The inner block ends the saving data, which refers to the packer, before the archive is
      // closed.
      TRVDocXSavingData sd(zip);
      sd.Path = aPath;
      sd.PercentEncodedURL = PercentEncodedURL;
      // Hands over the warnings in its destructor, so they are kept when Write throws too. Being
      // declared after sd, it is destroyed while sd still exists, and the warnings come before the
      // failure text added in the catch.
      struct TKeepMessages {
        TRVDocXSavingData& SD;
        QStringList& Out;
        ~TKeepMessages() { Out += SD.Messages; }
      } keep{sd, Messages};
      TPackage package(*this, sd, *main, sel);
      package.Write();
    }
    if (!zip.Close()) throw ERichTextError(QStringLiteral("The package could not be closed: ") + zip.LastError());
    return true;
  } catch (const std::exception& e) {
    // The library's own exception carries its message as a QString, which spares it the trip
    // through the local 8-bit encoding.
    const QString why = dynamic_cast<const ERichTextError*>(&e) ? static_cast<const ERichTextError&>(e).Message()
                                                                 : QString::fromLocal8Bit(e.what());
    Messages.append(why);
    LogFailure(why);
    return false;
  } catch (...) {
    Messages.append(QStringLiteral("Unknown error"));
    LogFailure(QStringLiteral("Unknown error"));
    return false;
  }
}

bool TRVDocXSaveControl::SaveDocXToStream(QIODevice& aStream, bool aSelectionOnly) {
  return Save(aStream, QString(), aSelectionOnly);
}

bool TRVDocXSaveControl::SaveDocX(const QString& aFileName, bool aSelectionOnly) {
  // QSaveFile writes to a temporary file and puts it in place of the target on commit, so an
  // existing document stays as it was until then.
  QSaveFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly)) {
    // Save has not run yet, so the list is replaced here to drop the messages of an earlier save.
    Messages = {QStringLiteral("The file \"%1\" cannot be created: %2").arg(aFileName, f.errorString())};
    LogFailure(Messages.first());
    return false;
  }
  // The path passed on is the absolute folder with a closing slash: "/home/a/b.docx" gives
  // "/home/a/".
  if (!Save(f, QFileInfo(aFileName).absolutePath() + QLatin1Char('/'), aSelectionOnly)) {
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) {
    // Appended, since Save may have left warnings that the caller should still see.
    Messages.append(QStringLiteral("The file \"%1\" cannot be written: %2").arg(aFileName, f.errorString()));
    LogFailure(Messages.last());
    return false;
  }
  return true;
}
