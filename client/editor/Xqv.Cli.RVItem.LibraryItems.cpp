/*
 * Implements the document items that stand for a project library item: how they store themselves,
 * how they look in the editor and what they write into generated output. Each item holds only the
 * library item's id and a label; caption, size and content are looked up through the global cache,
 * library and metadata objects, each of which may be null. Reading a document first feeds the
 * stored properties in, then AfterLoading converts old items and refreshes the label. Painting
 * depends on whether a report is being rendered, and the save methods depend on the running
 * generator. Movies also export their media file, while raw code picks the part that suits the
 * output format.
 */
#include "Xqv.Cli.RVItem.LibraryItems.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "RVHTMLSavingData.h"
#include "RVMarkdownSavingData.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.RVItem.Output.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.YouTube.h"
#include "Xqv.Cli.Types.RawCodeContent.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_LibraryItems.h"

bool ShowSmallerLibItems = false;

namespace {
// These names are stored in documents and compared exactly on reading, so changing one makes the
// property unreadable in documents already saved.
const QString kVersion = QStringLiteral("xqv_li_v");
const QString kLibItemId = QStringLiteral("xqv_li_id");
const QString kCaption = QStringLiteral("xqv_caption");
const QString kCount = QStringLiteral("xqv_count");
const QString kIdCustom = QStringLiteral("xqv_id_cst");
const QString kIdInternal = QStringLiteral("xqv_id_int");

void Appearance(int aIcon, TRVColor aBorder, TRVColor aBack, bool aSmall, int& aIconIndex, TRVColor& aBorderColor,
                TRVColor& aBackColor, bool& aIsSmall) {
  aIconIndex = aIcon;
  aBorderColor = aBorder;
  aBackColor = aBack;
  aIsSmall = aSmall;
}
}  // namespace

// Blanks around the number are accepted, so " 12 " gives 12, while "12a", an empty text or a
// number too large for an int gives -1. A stored "-1" therefore looks the same as an unreadable
// value.
int XqvRVReadIntProperty(const QString& aValue) {
  bool ok = false;
  const int v = aValue.trimmed().toInt(&ok);
  return ok ? v : -1;
}

// ------------------------------------------------------------ library item

void TXqvRVItemFromLib::SetLibItemId(const QString& aValue) {
  FLibItemId = aValue;
  // A version of at least 1 tells AfterLoading that the id is already in its own property. Without
  // this the tag would be taken for an old-style id and overwrite the one set here.
  if (FItemVersion < 1) FItemVersion = 1;
}

bool TXqvRVItemFromLib::GetBoolValue(TRVItemBoolProperty aProperty) const {
  if (aProperty == TRVItemBoolProperty::rvbpDrawingChangesFont) return true;
  return TXqvRVItemBase::GetBoolValue(aProperty);
}

// The version is copied after the id because SetLibItemId may raise it: a source at -1 would
// otherwise arrive here as 1. A source of another class skips this block and goes straight to the
// parent's part.
void TXqvRVItemFromLib::Assign(const TCustomRVItemInfo& aSource) {
  if (auto l = dynamic_cast<const TXqvRVItemFromLib*>(&aSource)) {
    SetLibItemId(l->FLibItemId);
    FItemVersion = l->FItemVersion;
  }
  TXqvRVItemBase::Assign(aSource);
}

// The version is written before the id, so reading restores it first and SetLibItemId then leaves
// any value of 1 or more alone. An item saved at -1 reads back as -1 and is raised to 1 by its id,
// which keeps it out of the tag conversion.
void TXqvRVItemFromLib::GetExtraCustomProperties(TRVCustomProperties& aProps) const {
  TXqvRVItemBase::GetExtraCustomProperties(aProps);
  aProps.append({kVersion, QString::number(FItemVersion)});
  aProps.append({kLibItemId, FLibItemId});
}

// Returns true once the name is recognised, even if the value did not parse; other names go up to
// the parent class.
bool TXqvRVItemFromLib::SetExtraCustomProperty(const QString& aName, const QString& aValue) {
  if (aName == kVersion) {
    FItemVersion = XqvRVReadIntProperty(aValue);
    return true;
  }
  if (aName == kLibItemId) {
    SetLibItemId(aValue);
    return true;
  }
  return TXqvRVItemBase::SetExtraCustomProperty(aName, aValue);
}

// ------------------------------------------------------------------ counter

TXqvRVItemLibCounter::TXqvRVItemLibCounter()
    : TXqvRVItemFromLibMarked(XqvRVStyleNoLibCounter), FIdInternal(NewCompactId()) {}

// The new id serves until reading or Assign replaces it with a stored one, so a saved counter
// keeps its identity when it is loaded again.
TXqvRVItemLibCounter::TXqvRVItemLibCounter(int aTextStyleNo, const QString& aText)
    : TXqvRVItemFromLibMarked(XqvRVStyleNoLibCounter, aTextStyleNo, aText), FIdInternal(NewCompactId()) {}

// An unchanged caption returns early and spares the library lookups that rebuilding the label
// needs.
void TXqvRVItemLibCounter::SetCaption(const QString& aValue) {
  if (aValue == FCaption) return;
  FCaption = aValue;
  UpdateCounterText();
}

void TXqvRVItemLibCounter::Assign(const TCustomRVItemInfo& aSource) {
  if (auto c = dynamic_cast<const TXqvRVItemLibCounter*>(&aSource)) {
    SetCaption(c->FCaption);
    IdCustom = c->IdCustom;
    FIdInternal = c->FIdInternal;
  }
  TXqvRVItemFromLibMarked::Assign(aSource);
}

// The parent's properties come first, so on reading the library item id is known before the
// caption arrives and SetCaption rebuilds the label from it. The call goes directly to
// TXqvRVItemFromLib because the class between them stores nothing of its own.
void TXqvRVItemLibCounter::GetExtraCustomProperties(TRVCustomProperties& aProps) const {
  TXqvRVItemFromLib::GetExtraCustomProperties(aProps);
  aProps.append({kCaption, FCaption});
  aProps.append({kCount, QString::number(GeneratedCountValue)});
  aProps.append({kIdCustom, IdCustom});
  aProps.append({kIdInternal, FIdInternal});
}

bool TXqvRVItemLibCounter::SetExtraCustomProperty(const QString& aName, const QString& aValue) {
  if (aName == kCaption) {
    SetCaption(aValue);
    return true;
  }
  if (aName == kCount) {
    // Setting the number does not refresh the label. It is read after the caption, so a label that
    // shows the number is right only after UpdateCounterText runs again in AfterLoading.
    GeneratedCountValue = XqvRVReadIntProperty(aValue);
    return true;
  }
  if (aName == kIdCustom) {
    IdCustom = aValue;
    return true;
  }
  if (aName == kIdInternal) {
    FIdInternal = aValue;
    return true;
  }
  return TXqvRVItemFromLib::SetExtraCustomProperty(aName, aValue);
}

// ------------------------------------------------------------ placeholders

void TXqvRVItemLibMovie::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                                  bool& aIsSmall) const {
  // Movies pass false for the small flag whatever ShowSmallerLibItems says, and their box size
  // comes from their own PlaceholderSize.
  Appearance(33, 0xC0C0C0, 0xEEEEEE, false, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

void TXqvRVItemLibDocument::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                                     bool& aIsSmall) const {
  // Colours are 0xBBGGRR, so the border 0xF1B39B has red 9B, green B3 and blue F1, a light blue.
  // ShowSmallerLibItems is read at each call, so measuring and painting follow its current value.
  Appearance(29, 0xF1B39B, 0xF3EDE8, ShowSmallerLibItems, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

void TXqvRVItemLibRawCode::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                                    bool& aIsSmall) const {
  Appearance(256, 0xB0DCD4, 0xDEF6F5, ShowSmallerLibItems, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

void TXqvRVItemLibSnippet::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                                    bool& aIsSmall) const {
  Appearance(25, 0xF19BD9, 0xF3E8EE, ShowSmallerLibItems, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

void TXqvRVItemLibDynamicContent::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor,
                                                           TRVColor& aBackColor, bool& aIsSmall) const {
  Appearance(310, 0x07C1FF, 0xCDF3FF, ShowSmallerLibItems, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

// ================================================================ behaviour

namespace {
// An empty result can mean no cache, an unknown id or an item with an empty caption. Callers that
// must tell these apart have to ask the cache first, as LibItemCaption does.
QString CachedCaptionOf(const QString& anId) {
  if (XqvLibraryItemsCache)
    if (const TXqvLibraryItemsCacheInfo* e = XqvLibraryItemsCache->GetItemFromCache(anId)) return e->Caption();
  return {};
}

// Outside a generation there is no log to write to, so the warning is dropped.
void GenerationWarning(const QString& aText) {
  if (CurrentGenerator) CurrentGenerator->Log(aText, TXqvGeneratorLogType::ltWarning);
}

// The placeholder is filled in after translation, so a translated text has to keep "%s" for the
// caption to appear.
QString MissingLinkedFileText(const QString& aCaption) {
  return XqvTr("An error occurred while including external library item \"%s\". The linked file doesn't exist on "
               "this system.")
      .replace(QLatin1String("%s"), aCaption);
}

// Accents stripped (by decomposition), then only ASCII letters, digits and
// underscores: the strings service's filter where no service is registered.
QString FilterBookmarkName(const QString& aText) {
  // Decomposition splits an accented letter into its base letter and a mark, and the filter then
  // drops the mark. "Größe 2" becomes "Groe2": the ö leaves an o, while the ß has no decomposition
  // and is dropped, as is the blank.
  QString r;
  for (QChar c : aText.normalized(QString::NormalizationForm_KD)) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') r += c;
  }
  return r;
}
}  // namespace

// ------------------------------------------------------------ library item

QString TXqvRVItemFromLib::DeletedHintText() { return XqvTr("Associated library item has been deleted"); }

QString TXqvRVItemFromLib::DeletedHintDescription() {
  return XqvTr("This item can safely be removed or replaced by another one");
}

// The typed null selects the pointer overload of IsReportRendering, as there is no paint or
// measure context here. Without a cache the result is the same text as for an id the cache does
// not know.
QString TXqvRVItemFromLib::GetHintText() const {
  if (IsReportRendering(static_cast<const TCustomRVData*>(nullptr))) return {};
  if (XqvLibraryItemsCache)
    if (const TXqvLibraryItemsCacheInfo* e = XqvLibraryItemsCache->GetItemFromCache(FLibItemId)) return e->HintTitle();
  return DeletedHintText();
}

QString TXqvRVItemFromLib::GetHintDescription() const {
  if (IsReportRendering(static_cast<const TCustomRVData*>(nullptr))) return {};
  if (XqvLibraryItemsCache)
    if (const TXqvLibraryItemsCacheInfo* e = XqvLibraryItemsCache->GetItemFromCache(FLibItemId))
      return e->HintDescription();
  return DeletedHintDescription();
}

// The deleted state is recognised by comparing texts, so GetHintText has to return exactly
// DeletedHintText for a missing item. While a report is rendered the hint is empty and the item
// does not count as deleted.
bool TXqvRVItemFromLib::IsLibraryItemDeleted() const { return GetHintText() == DeletedHintText(); }

// With neither a cache entry nor a library, the item's own Text is returned, so a caller that sets
// it as the label changes nothing. An exception from the library gives an empty caption instead.
QString TXqvRVItemFromLib::LibItemCaption() const {
  if (XqvLibraryItemsCache && XqvLibraryItemsCache->GetItemFromCache(FLibItemId)) return CachedCaptionOf(FLibItemId);
  if (!XqvLibraryItems) return Text;
  try {
    return XqvLibraryItems->GetItemCaption(FLibItemId);
  } catch (...) {
    return {};
  }
}

void TXqvRVItemFromLib::AfterLoading() {
  TXqvRVItemBase::AfterLoading();
  // For the tag "ABC#/note\#" the id becomes "ABC" and the new tag "note". A tag without the
  // markers is taken whole as the id and leaves the item's tag empty. Both parts are worked out
  // from a copy, before Tag is overwritten.
  if (FItemVersion < 1) {
    // Older documents kept the id in the tag, with the item's own tag
    // after "#/" and before "\#".
    static const QRegularExpression whole(QStringLiteral("#/.*\\\\#"));
    static const QRegularExpression inner(QStringLiteral("(?<=#/).*(?=\\\\#)"));
    const QString tag = Tag;
    QString id = tag;
    id.remove(whole);
    const QRegularExpressionMatch m = inner.match(tag);
    SetLibItemId(id);
    Tag = m.hasMatch() ? m.captured(0) : QString();
    FItemVersion = 1;
  }
  if (!XqvLibraryItems && !XqvLibraryItemsCache) return;  // no project: the stored caption stays
  // This has to follow the conversion, since the caption is looked up by the id that the
  // conversion may just have set.
  SetLabelText(LibItemCaption());
}

// ------------------------------------------------------------ placeholders

QSize TXqvRVItemFromLibPlaceholder::PlaceholderSize() const {
  // Only the small flag decides the size here; the other variables are there because the call
  // fills all four.
  int icon = 0;
  TRVColor border = 0, back = 0;
  bool small = false;
  GetPlaceholderAppearance(icon, border, back, small);
  return small ? QSize(200, 20) : QSize(320, 80);
}

// The size is zeroed first, so the early return for a report leaves an item that takes no room.
// MinWidth equals Width because the box cannot be narrowed. PlaceholderSize is virtual, which is
// how movies get their own size through this same method.
bool TXqvRVItemFromLibPlaceholder::GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) {
  aSize = TRVItemSize();
  if (IsReportRendering(aContext)) return true;
  const QSize size = PlaceholderSize();
  aSize.Width = aContext.Style().GetAsPixelsEx(size.width(), aContext.Ppi());
  aSize.Height = aContext.Style().GetAsPixelsEx(size.height(), aContext.Ppi());
  aSize.MinWidth = aSize.Width;
  return true;
}

bool TXqvRVItemFromLibPlaceholder::Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) {
  if (IsReportRendering(aContext)) return true;
  int icon = 0;
  TRVColor border = 0, back = 0;
  bool small = false;
  GetPlaceholderAppearance(icon, border, back, small);
  DrawPlaceholderBox(aContext, aRect, icon, back, border, aDrawState, IsLibraryItemDeleted(), small);
  return true;
}

// On paper the label text takes the place of the framed box, which only Paint draws.
bool TXqvRVItemFromLibPlaceholder::Print(TRVPaintContext& aContext, const QRect& aRect) {
  if (IsReportRendering(aContext)) return true;
  PaintLabelText(aContext, aRect);
  return true;
}

bool TXqvRVItemFromLibPlaceholder::GetBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const {
  if (aProperty == TRVItemBoolPropertyEx::rvbpActualPrintSize) return false;
  return TXqvRVItemFromLib::GetBoolValueEx(aProperty, aStyle);
}

// ------------------------------------------------------------ marked labels

bool TXqvRVItemFromLibMarked::Paint(TRVPaintContext& aContext, const QRect& aRect, quint32) {
  // The label is drawn in every case, but the underline and the frame are editing aids, so a
  // report returns before them.
  PaintLabelText(aContext, aRect);
  if (IsReportRendering(aContext)) return true;
  DrawWavyUnderline(aContext.Canvas(), aRect, MarkColor());
  // The half-pixel inset keeps the one-pixel frame inside the item: a 100 x 20 rectangle is drawn
  // from 0.5, 0.5 to 99.5, 19.5, and the pen covers half a pixel on either side. In 0xBBGGRR order
  // 0x0000FF is red.
  if (IsLibraryItemDeleted())
    aContext.Canvas().DrawRect(QRectF(aRect).adjusted(0.5, 0.5, -0.5, -0.5), QPen(RVColorToQColor(0x0000FF), 1));
  return true;
}

// Paint ignores its draw state, so 0 loses nothing. Printing outside a report therefore shows the
// underline and the frame too.
bool TXqvRVItemFromLibMarked::Print(TRVPaintContext& aContext, const QRect& aRect) { return Paint(aContext, aRect, 0); }

// An item without an id, or without an open library, has an empty value. Exceptions from the
// library are not caught here and reach the caller.
QString TXqvRVItemLibVariable::GetVariableValue() const {
  if (!XqvLibraryItems || LibItemId().isEmpty()) return {};
  return XqvLibraryItems->GetItemContentAsText(LibItemId());
}

// ------------------------------------------------------------------ counter

QString TXqvRVItemLibCounter::BookmarkName() const {
  // IdCustom takes precedence through GetId, so changing it changes the bookmark name. With the
  // local filter, "fig-1" becomes "fig1".
  if (FSvcStrings) return FSvcStrings->FilterAlphaNumericString(GetId(), false, true, false);
  return FilterBookmarkName(GetId());
}

QString TXqvRVItemLibCounter::LibItemCaptionFormatWithCaption() const {
  if (!XqvLibraryItems || LibItemId().isEmpty()) return {};
  return XqvLibraryItems->GetItemContentAsText(LibItemId());
}

// A missing meta value reads as an empty string, which is passed on as it is to the strings
// service in FormattedCaption.
QString TXqvRVItemLibCounter::LibItemCaptionFormatWithoutCaption() const {
  if (!XqvLibraryItemsMeta || LibItemId().isEmpty()) return {};
  return XqvLibraryItemsMeta->GetItemMetaStringValue(LibItemId(), QStringLiteral("fmtempty"), QString());
}

// Unlike LibItemCaption, this asks the library alone: it uses neither the cache nor the item's own
// text, and it lets exceptions through.
QString TXqvRVItemLibCounter::LibItemName() const {
  if (!XqvLibraryItems || LibItemId().isEmpty()) return {};
  return XqvLibraryItems->GetItemCaption(LibItemId());
}

QString TXqvRVItemLibCounter::FormattedCaption(bool doOOXML) const {
  // Without the strings service there is no formatted caption at all. The flag chooses between
  // plain text, used for the label, and DOCX markup, used by SaveOOXMLBeforeRun.
  if (!FSvcStrings) return {};
  return FSvcStrings->FormatCounterCaption(LibItemCaptionFormatWithCaption(), LibItemCaptionFormatWithoutCaption(),
                                           GeneratedCountValue, FCaption, LibItemName(), doOOXML);
}

void TXqvRVItemLibCounter::UpdateCounterText() {
  try {
    // The report case comes first because its label needs the generated number and the numbering
    // format, not the editor's form. There GeneratedCountValue has to be set before this runs.
    if (XqvGeneratorAs<IXqvGenerator_Report>()) {
      SetLabelText(FormattedCaption(false));
      return;
    }
    if (!XqvLibraryItems && !XqvLibraryItemsCache) return;  // no project: the stored label stays
    QString text = LibItemCaption();
    // A library caption "Figure" with the caption "Pump" gives "Figure: Pump"; a caption of blanks
    // only leaves "Figure". The test works on a trimmed copy, so the caption itself is added with
    // its blanks kept.
    if (!XqvTrimBlanksAndControls(FCaption).isEmpty()) text += QStringLiteral(": ") + FCaption;
    SetLabelText(text);
  } catch (...) {
    // A library that cannot answer leaves the shown text as it was.
  }
}

void TXqvRVItemLibCounter::AfterLoading() {
  // The parent converts an old id and resets the label to the bare library caption.
  // UpdateCounterText has to follow, or the label would lose the counter's own caption.
  TXqvRVItemFromLibMarked::AfterLoading();
  UpdateCounterText();
}

// Fields are the default: a generator without template information, or one whose setting reads as
// false, writes them. Only a true "CountersAsText" turns them off.
bool TXqvRVItemLibCounter::WritesFields() {
  if (!CurrentGenerator) return false;
  const TXqvGeneratorInfo* info = CurrentGenerator->GetGeneratorInfo();
  return !info || !info->GetCustomSettingValue(QStringLiteral("CountersAsText")).toBool();
}

bool TXqvRVItemLibCounter::GetBoolValue(TRVItemBoolProperty aProperty) const {
  // This answer and SaveOOXMLBeforeRun both rest on WritesFields. If they disagreed, the counter
  // could be written twice or not at all.
  if (aProperty == TRVItemBoolProperty::rvbpDocXOnlyBeforeAfter) return WritesFields();
  return TXqvRVItemFromLibMarked::GetBoolValue(aProperty);
}

bool TXqvRVItemLibCounter::SaveOOXMLBeforeRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  if (!WritesFields()) return false;
  // Whole runs and simple fields: written where the counter stands,
  // outside any run of the writer's.
  aOut += FormattedCaption(true).toUtf8();
  return true;
}

// -------------------------------------------------------------------- movie

QSize TXqvRVItemLibMovie::PlaceholderSize() const {
  // Each dimension falls back separately, so a cached size of 640 x 0 gives a box of 640 x 200.
  if (XqvLibraryItemsCache)
    if (const TXqvLibraryItemsCacheInfo* e = XqvLibraryItemsCache->GetItemFromCache(LibItemId()))
      return QSize(e->Width() > 0 ? e->Width() : 320, e->Height() > 0 ? e->Height() : 200);
  return QSize(320, 200);
}

// The four characters are encoded so that the location cannot end a quoted attribute or open a tag
// in the player code: "clip's.mp4" becomes "clip%27s.mp4". A percent sign is left alone, so an
// address that already holds "%20" is not encoded twice.
QString TXqvRVItemLibMovie::FillPlayerCode(const QString& aCode, const QString& aLocation, int aWidth, int aHeight) {
  QString location;
  for (QChar c : aLocation) {
    switch (c.unicode()) {
      case '"': location += QLatin1String("%22"); break;
      case '\'': location += QLatin1String("%27"); break;
      case '<': location += QLatin1String("%3C"); break;
      case '>': location += QLatin1String("%3E"); break;
      default: location += c;
    }
  }
  QString r = aCode;
  r.replace(QLatin1String("%LOCATION%"), location, Qt::CaseInsensitive);
  r.replace(QLatin1String("%WIDTH%"), QString::number(aWidth), Qt::CaseInsensitive);
  r.replace(QLatin1String("%HEIGHT%"), QString::number(aHeight), Qt::CaseInsensitive);
  return r;
}

// Works out a location and a template key from the movie's source, exports the file where there is
// one, then appends the filled-in player code. The result is true on every path, including those
// that append nothing.
bool TXqvRVItemLibMovie::SaveToHTML(QByteArray& aOut, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) {
  auto* html = XqvGeneratorAs<IXqvGenerator_ScriptHtml>();
  const QString id = LibItemId();
  // The use of CurrentGenerator below has no null test of its own and relies on html being set,
  // which takes a running generator.
  if (!html || id.isEmpty() || !XqvLibraryItems) return true;
  TXqvLibraryItems& items = *XqvLibraryItems;
  TXqvGeneratorInfo* info = CurrentGenerator->GetGeneratorInfo();
  const QString caption = items.GetItemCaption(id);
  const int source = items.GetItemSource(id);
  const QString ext = items.GetItemExtension(id).toLower();
  const int width = XqvLibraryItemsMeta ? XqvLibraryItemsMeta->GetItemMetaIntValue(id, QStringLiteral("width"), 320) : 320;
  const int height =
      XqvLibraryItemsMeta ? XqvLibraryItemsMeta->GetItemMetaIntValue(id, QStringLiteral("height"), 200) : 200;
  // The folder is where files are written, while libDir is the prefix the page uses to reach them.
  // File names are appended to both without a separator, so each has to bring its own.
  const QString folder = html->GetLibraryItemsExportPath();
  const QString libDir = info ? info->GetOutputDirLib() : QString();
  QString location, key = ext;
  switch (source) {
    case xlsUrl: {
      location = items.GetItemUrlLink(id);
      // The registered service is preferred and the local object steps in when there is none. The
      // cast gives both branches of the choice the same pointer type. For any other site the key
      // stays the item's extension.
      auto youTube = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceYouTube>();
      TXqvCliServiceYouTube fallback;
      if (FSvcStrings && FSvcStrings->IsUrlVimeo(location)) key = QStringLiteral("vimeo");
      else if ((youTube ? youTube.get() : static_cast<IXqvCliServiceYouTube*>(&fallback))->IsUrlFromYouTube(location))
        key = QStringLiteral("youtube");
      break;
    }
    case xlsFile: {
      const QString path = items.GetItemUrlFileAbsolute(id);
      const QFileInfo file(path);
      // A missing linked file ends the method here, so the page gets no player code for it, only a
      // warning in the log.
      if (path.isEmpty() || !file.isFile()) {
        GenerationWarning(MissingLinkedFileText(caption));
        return true;
      }
      const QString name = XqvLibraryExportFileName(folder, id, file.completeBaseName(), file.suffix());
      const QString destination = folder + name;
      // The order matters: the folder is created only once it is known to be non-empty and the
      // destination has been found to lie inside it.
      bool ok = !folder.isEmpty() && XqvIsInsideFolder(folder, destination) && QDir().mkpath(folder);
      // QFile::copy does not overwrite, so an earlier export is removed first. When the linked
      // file already is the destination, both steps are skipped, because the removal would delete
      // the source itself.
      if (ok && QFileInfo(destination).absoluteFilePath() != file.absoluteFilePath()) {
        QFile::remove(destination);
        ok = QFile::copy(path, destination);
      }
      if (!ok) {
        GenerationWarning(XqvTr("An error occurred while saving the file: \"%s\"").replace(QLatin1String("%s"), destination));
        return true;
      }
      location = libDir + name;
      if (info) info->_GeneratedFiles() << destination;
      break;
    }
    case xlsStored: {
      // This bare name, such as "Intro.mp4", is the location if the content cannot be read. That
      // case still goes on to write the player code, unlike a missing linked file.
      location = caption + QLatin1Char('.') + ext;
      std::unique_ptr<QBuffer> content;
      try {
        content = items.GetItemContent(id);
      } catch (const std::exception&) {
        content.reset();  // told to the user by the library; the bare name stays
      }
      if (!content) break;
      const QString name = XqvLibraryExportFileName(folder, id, caption, ext);
      // Set before anything is written, so the page refers to the exported name for CHM output and
      // also after a failed write.
      location = libDir + name;
      if (XqvGeneratorAs<IXqvGenerator_Chm>()) break;  // the CHM compiler takes the library's files
      const QString destination = folder + name;
      bool ok = !folder.isEmpty() && XqvIsInsideFolder(folder, destination) && QDir().mkpath(folder);
      if (ok) {
        QFile f(destination);
        // A write that takes fewer bytes than the content holds counts as a failure, just like a
        // file that cannot be opened.
        ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content->data()) == content->size();
      }
      if (!ok) {
        GenerationWarning(XqvTr("An error occurred while saving the file: \"%s\"").replace(QLatin1String("%s"), destination));
        break;
      }
      if (info) info->_GeneratedFiles() << destination;
      break;
    }
    // Any other source leaves the location empty and still looks for a template under the item's
    // extension.
    default:
      break;
  }
  const QString code = html->GetTemplateHtmlTagContent(htkMovie, key);
  if (code.isEmpty()) return true;
  aOut += FillPlayerCode(code, location, width, height).toUtf8();
  return true;
}

// ----------------------------------------------------------------- raw code

QString TXqvRVItemLibRawCode::SaveStructuredContent(const QString& aHtmlContent, const QString& aMarkdownContent,
                                                    const QString& aTextContent) {
  return TXqvRawCodeContent::SaveStructuredContent(aHtmlContent, aMarkdownContent, aTextContent);
}

bool TXqvRVItemLibRawCode::TryLoadStructuredContent(const QString& aContent, QString& aHtmlContent,
                                                    QString& aMarkdownContent, QString& aTextContent) {
  return TXqvRawCodeContent::TryLoadStructuredContent(aContent, aHtmlContent, aMarkdownContent, aTextContent);
}

bool TXqvRVItemLibRawCode::LoadRawCodeContent(QString& aContent) const {
  // Cleared first, so a caller never sees its old text after a false result.
  aContent.clear();
  const QString id = LibItemId();
  if (id.isEmpty() || !XqvLibraryItems) return false;
  try {
    const int source = XqvLibraryItems->GetItemSource(id);
    if (source == xlsFile) {
      const QString path = XqvLibraryItems->GetItemUrlFileAbsolute(id);
      QFile f(path);
      // The open comes last in the chain, so passing this test means the file is open for the read
      // below.
      if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        GenerationWarning(MissingLinkedFileText(XqvLibraryItems->GetItemCaption(id)));
        return false;
      }
      aContent = QString::fromUtf8(f.readAll());
      return true;
    }
    // Stored content, and an id the library does not know (whose source
    // reads as none).
    if (source == xlsStored || source <= 0) {
      aContent = XqvLibraryItems->GetItemContentAsText(id);
      return true;
    }
  } catch (const std::exception&) {
    aContent.clear();
  }
  return false;
}

// Structured content answers for each part, so an empty Markdown part is a valid, empty result.
// Plain code such as "<b>x</b>" is returned for HTML only; for Markdown and text the result is
// false, which keeps markup out of those outputs.
bool TXqvRVItemLibRawCode::GetContentForOutput(TPart aPart, QString& aContent) const {
  QString code;
  aContent.clear();
  if (!LoadRawCodeContent(code)) return false;
  QString html, markdown, text;
  if (TryLoadStructuredContent(code, html, markdown, text)) {
    aContent = aPart == TPart::HTML ? html : aPart == TPart::Markdown ? markdown : text;
    return true;
  }
  if (aPart != TPart::HTML) return false;
  aContent = code;
  return true;
}

bool TXqvRVItemLibRawCode::GetTextContent(QString& aContent) const { return GetContentForOutput(TPart::Text, aContent); }

bool TXqvRVItemLibRawCode::SaveToHTML(QByteArray& aOut, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) {
  QString code;
  // Code goes out as it is, without HTML escaping, because it is meant to be markup. When there is
  // none, nothing is appended and the item still counts as saved.
  if (GetContentForOutput(TPart::HTML, code)) aOut += code.toUtf8();
  return true;
}

bool TXqvRVItemLibRawCode::AsMarkdown(TCustomRVData&, int, const QString&, TRVMarkdownSavingData&, QString& aText,
                                      bool& aShouldEncode) {
  aText.clear();
  // The part is already Markdown, and encoding it would turn its markup into literal characters.
  aShouldEncode = false;
  QString code;
  if (GetContentForOutput(TPart::Markdown, code)) {
    TRVMarkdownSavingData::ChangeSpaces(code);
    aText = code;
  }
  return true;
}

bool TXqvRVItemLibRawCode::AsText(TCustomRVData&, int, int, bool, QString& aText) {
  if (!GetTextContent(aText)) aText.clear();
  return true;
}

bool TXqvRVItemLibRawCode::SaveRTF(QByteArray& aOut, TCustomRVData& aData, int, int, TRVRTFSavingData&, TRVRTFDocType,
                                   bool) {
  QString text;
  // RTF receives the text part, converted by the helper, so plain unstructured code leaves nothing
  // here.
  if (GetTextContent(text)) aOut += XqvRVItemRTFText(aData, text);
  return true;
}

bool TXqvRVItemLibRawCode::SaveOOXML(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  QString text;
  // As for RTF, only structured content has a text part to write; the helper turns it into DOCX
  // markup.
  if (GetTextContent(text)) aOut += XqvRVItemDocXText(text);
  return true;
}
