/*
 * Registers the program's own item classes and picture formats with the rich-text library and
 * implements the service that works on its documents. Constructing the service makes the
 * process-wide registrations; Inject then swaps in a graphic handler bound to the container's
 * graphics service, keeping the PNG and SVG classes already set. The public walks share one
 * recursive helper that descends into table cells, and the library item conversion deletes through
 * its backward form. Turning selected text into a table and suggesting options for it split the
 * selection by the same line rule, so both see the same rows.
 */
#include "Xqv.Cli.Services.Components.RichView.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <climits>

#include "RVHTMLFuncs.h"
#include "Xqv.Cli.Pictures.Png.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.RVItem.Barcode.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.Equation.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.RVItem.ImageMap.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.Cli.RVItem.References.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.ItemFactory.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.BuiltInLibraryItems.h"

namespace {

// T needs a default constructor, because the factory function makes a blank item. The function
// captures nothing, so it stays usable for the life of the process.
template <class T>
void RegisterItem(int aStyleNo, const char* aClassName) {
  TRVItemFactory::RegisterItemClass(aStyleNo, QString::fromLatin1(aClassName), [] { return std::make_unique<T>(); });
}

// Non-overlapping occurrences of aNeedle in aText (case-sensitive).
int CountOccurrences(const QString& aText, const QString& aNeedle) {
  // An empty needle is found at every position and would not move the search forward, so the loop
  // below would never end.
  if (aNeedle.isEmpty()) return 0;
  int n = 0;
  for (int at = aText.indexOf(aNeedle); at >= 0; at = aText.indexOf(aNeedle, at + aNeedle.size())) ++n;
  return n;
}

// The walk of aData's items [aFrom, aTo) (to the end for a larger aTo), each
// table's cells whole after it.
bool Iterate(TCustomRVData& aData, const TXqvRVItemIterateFunc& aFunc, int aCustomData, bool aBackward,
             int aFrom = 0, int aTo = INT_MAX) {
  // The range is clamped once, before the first callback. An empty range calls nothing and returns
  // true.
  const int from = std::max(0, aFrom), to = std::min(aData.ItemCount(), aTo);
  // Items live apart from each other: the one a few steps on is asked for
  // early, so that a long walk does not wait for memory at every item.
  constexpr int kAhead = 8;
  // Here k only counts steps. A forward walk goes on at i + 1 even when the callback deleted item
  // i, so the item that moved into its place is not visited; a callback that deletes belongs in
  // the backward walk.
  for (int k = from; k < to; ++k) {
    // For the range 2 to 5, k runs over 2, 3, 4, and backward that gives i = 4, 3, 2.
    const int i = aBackward ? from + to - 1 - k : k;
    if (i >= aData.ItemCount()) continue;  // a callback removed more than its item
    if (const int next = aBackward ? i - kAhead : i + kAhead; next >= 0 && next < aData.ItemCount())
      __builtin_prefetch(aData.GetItem(next));
    TCustomRVItemInfo* item = aData.GetItem(i);
    // Taken before the callback, so that a change of the list can be noticed afterwards.
    const int before = aData.ItemCount();
    // One false ends the whole walk: it passes up through each enclosing cell to the outermost
    // call.
    if (!aFunc(aData, item, i, aCustomData)) return false;
    // The item may be gone by now, so its StyleNo is read only after the count and the pointer are
    // found unchanged. The count alone is not enough: a cell whose only item is deleted and
    // replaced by an empty paragraph holds 1 item before and after. After any change of the count
    // the item's cells are not entered.
    if (aData.ItemCount() != before || aData.GetItem(i) != item || item->StyleNo != rvsTable) continue;
    auto* table = dynamic_cast<TRVTableItemInfo*>(item);
    if (!table) continue;
    const int rows = table->RowCount(), cols = table->ColCount();
    for (int rk = 0; rk < rows; ++rk)
      for (int ck = 0; ck < cols; ++ck) {
        const int r = aBackward ? rows - 1 - rk : rk, c = aBackward ? cols - 1 - ck : ck;
        // The sizes were read before the cells were walked, and a callback may have shrunk the
        // table since.
        if (r >= table->RowCount() || c >= table->ColCount()) continue;
        // The recursive call takes the default range, so a cell is walked whole even when the
        // outer walk was limited to a few items.
        if (TRVTableCellData* cell = table->Cell(r, c))
          if (!Iterate(*cell, aFunc, aCustomData, aBackward)) return false;
      }
  }
  return true;
}

bool IsBuiltInLibraryItem(const QString& anId) {
  for (const TXqvBuiltInLibraryItem& b : XqvBuiltInLibraryItems())
    if (b.Id == anId) return true;
  return false;
}

// Whether an object stands for the form named aName (by object name, with
// or without the class prefix T, or by class name).
bool IsForm(const QObject* aForm, const char* aName) {
  // For "TfrmRVBookmark" the object names "TfrmRVBookmark" and "frmRVBookmark" both match. The
  // first character is dropped without a test, so aName must begin with its prefix letter.
  const QString name = QString::fromLatin1(aName);
  const QString objectName = aForm->objectName();
  return objectName == name || objectName == name.mid(1) || QLatin1String(aForm->metaObject()->className()) == name;
}

}  // namespace

// ----------------------------------------------------------------- handler

TXqvRVGraphicHandler::TXqvRVGraphicHandler(std::shared_ptr<IXqvCliServiceGraphics> aSvcGraphics)
    : FSvcGraphics(std::move(aSvcGraphics)) {}

// A handler made without a service, as the registration below does, asks the global container at
// each call, so it picks up a graphics service registered later. An empty result means unknown,
// and the callers then turn to the library's own detection.
QString TXqvRVGraphicHandler::FindExtension(const TXqvPicture* aGraphic) const {
  std::shared_ptr<IXqvCliServiceGraphics> graphics =
      FSvcGraphics ? FSvcGraphics : xqv::di::GlobalContainer().TryResolve<IXqvCliServiceGraphics>();
  return graphics ? graphics->FindGraphicExtension(aGraphic) : QString();
}

// A generator graphic states its own extension, so it is asked before the service. The library's
// answer is the last resort.
QString TXqvRVGraphicHandler::GetGraphicExt(const TXqvPicture* aGraphic) {
  if (auto* g = dynamic_cast<const TXqvGeneratorGraphic*>(aGraphic)) return g->GraphicExt();
  const QString ext = FindExtension(aGraphic);
  return ext.isEmpty() ? TRVGraphicHandler::GetGraphicExt(aGraphic) : ext;
}

// rvgtOther doubles as "not decided yet": a generator kind or an extension that maps to nothing
// more exact is passed on to the base class.
TRVGraphicType TXqvRVGraphicHandler::GetGraphicType(const TXqvPicture* aGraphic) {
  TRVGraphicType type = TRVGraphicType::rvgtOther;
  if (auto* g = dynamic_cast<const TXqvGeneratorGraphic*>(aGraphic)) {
    type = RVGraphicTypeOf(g->GraphicKind());
  } else {
    const QString ext = FindExtension(aGraphic);
    // These comparisons are case-sensitive; an extension in upper case matches none of them and
    // ends in the base class's answer.
    if (ext == u"bmp") type = TRVGraphicType::rvgtBitmap;
    else if (ext == u"emf" || ext == u"wmf") type = TRVGraphicType::rvgtMetafile;
    else if (ext == u"gif") type = TRVGraphicType::rvgtGIF;
    else if (ext == u"ico") type = TRVGraphicType::rvgtIcon;
    else if (ext == u"jpg" || ext == u"jpeg") type = TRVGraphicType::rvgtJPEG;
    else if (ext == u"png") type = TRVGraphicType::rvgtPNG;
    else if (ext == u"tif" || ext == u"tiff") type = TRVGraphicType::rvgtTIFF;
    else if (ext == u"svg") type = TRVGraphicType::rvgtSVG;
  }
  return type == TRVGraphicType::rvgtOther ? TRVGraphicHandler::GetGraphicType(aGraphic) : type;
}

// Several PNG class names lead to the one class held in PngClass, whatever their letter case. The
// handler must therefore have PngClass set before such a name is looked up.
const TXqvPictureClass* TXqvRVGraphicHandler::GetGraphicClass(const QString& aClassName) {
  for (const char* png : {"TPNGObject", "TPNGImage", "TdxPNGImage"})
    if (aClassName.compare(QLatin1String(png), Qt::CaseInsensitive) == 0) return PngClass;
  return TRVGraphicHandler::GetGraphicClass(aClassName);
}

// ----------------------------------------------------------- construction

void XqvRegisterRichViewItemClasses() {
  // The settings in this function are process-wide, and it runs again for each service
  // constructed.
  TRVStyle::MergeNumberedListStyles = false;
  RegisterItem<TXqvRVItemLibVariable>(XqvRVStyleNoLibVariable, "TXqvRVItemLibVariable");
  RegisterItem<TXqvRVItemLibMovie>(XqvRVStyleNoLibMovie, "TXqvRVItemLibMovie");
  RegisterItem<TXqvRVItemLibDocument>(XqvRVStyleNoLibDocument, "TXqvRVItemLibDocument");
  RegisterItem<TXqvRVItemLibDynamicContent>(XqvRVStyleNoLibDynamicContent, "TXqvRVItemLibDynamicContent");
  RegisterItem<TXqvRVItemLibRawCode>(XqvRVStyleNoLibRawCode, "TXqvRVItemLibRawCode");
  RegisterItem<TXqvRVItemLibSnippet>(XqvRVStyleNoLibSnippet, "TXqvRVItemLibSnippet");
  RegisterItem<TXqvRVItemInvisible>(XqvRVStyleNoInvisible, "TXqvRVItemInvisible");
  RegisterItem<TXqvRVItemInvisibleMarkdownTopicSeparator>(XqvRVStyleNoInvisibleMarkdownTopicSeparator,
                                                          "TXqvRVItemInvisibleMarkdownTopicSeparator");
  RegisterItem<TXqvRVItemInvisibleTopicBeginner>(XqvRVStyleNoInvisibleTopicBeginner,
                                                 "TXqvRVItemInvisibleTopicBeginner");
  RegisterItem<TXqvRVItemInvisibleTopicSeparator>(XqvRVStyleNoInvisibleTopicSeparator,
                                                  "TXqvRVItemInvisibleTopicSeparator");
  RegisterItem<TXqvRVItemConditional>(XqvRVStyleNoConditional, "TXqvRVItemConditional");
  RegisterItem<TXqvRVTocNumberItem>(XqvRVStyleNoTocNumber, "TXqvRVTocNumberItem");
  RegisterItem<TXqvRVPageNumberItem>(XqvRVStyleNoPageNumber, "TXqvRVPageNumberItem");
  RegisterItem<TXqvRVTopicReferenceItem>(XqvRVStyleNoTopicReference, "TXqvRVTopicReferenceItem");
  RegisterItem<TXqvRVTotalPagesNumberItem>(XqvRVStyleNoTotalPagesNumber, "TXqvRVTotalPagesNumberItem");
  RegisterItem<TXqvRVItemImageMap>(XqvRVStyleNoImageMap, "TXqvRVItemImageMap");
  RegisterItem<TXqvRVItemBarCode>(XqvRVStyleNoBarCode, "TXqvRVItemBarCode");
  RegisterItem<TXqvRVItemLibCounter>(XqvRVStyleNoLibCounter, "TXqvRVItemLibCounter");
  RegisterItem<TXqvRVItemEquation>(XqvRVStyleNoEquation, "TXqvRVItemEquation");
  TRVItemFactory::SetPictureClass([] { return std::make_unique<TXqvRVGraphicItemInfo>(); });
  // A handler of the right class is left in place, so a second run does not replace one that
  // Inject has bound to a graphics service.
  if (!dynamic_cast<TXqvRVGraphicHandler*>(&RVGraphicHandler()))
    RVSetGraphicHandler(std::make_unique<TXqvRVGraphicHandler>(nullptr));
  // The largest int, which in practice lifts the limit.
  TRVLayout::SetPictureCacheLimit(INT_MAX);
  RVSetHTMLSystemColorsAsKeywords(false);
  TRVGraphicHandler::RegisterGraphicClass(XqvPngObjectClass);
  TRVGraphicHandler::RegisterGraphicClass(XqvGifClass, QStringLiteral("TJvGifImage"));
  // Set only after the handler was installed above, because the classes belong to the current
  // handler object and would be lost with a replaced one.
  RVGraphicHandler().PngClass = &XqvPngClass;
  RVGraphicHandler().DefaultSvgClass = &XqvSvgClass;
  // Lets the name TXqvRVItemLibHtmlCode stand for the raw code item, so both names lead to the
  // same class.
  TRVItemFactory::RegisterClassAlias(QStringLiteral("TXqvRVItemLibHtmlCode"), QStringLiteral("TXqvRVItemLibRawCode"));
}

// Runs before Inject, which depends on it: Inject copies the PNG and SVG classes that the
// registration puts on the handler.
TXqvCliServiceRichView::TXqvCliServiceRichView() { XqvRegisterRichViewItemClasses(); }

// Both services are optional here. Without a graphics service the new handler holds null and falls
// back to the global container.
void TXqvCliServiceRichView::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
  // The handler asks this container's graphics service from now on.
  auto handler = std::make_unique<TXqvRVGraphicHandler>(aContainer.TryResolve<IXqvCliServiceGraphics>());
  // Copied while the old handler is still installed; after the exchange below RVGraphicHandler()
  // is the new one, whose classes would otherwise not have been carried over.
  handler->PngClass = RVGraphicHandler().PngClass;
  handler->DefaultSvgClass = RVGraphicHandler().DefaultSvgClass;
  RVSetGraphicHandler(std::move(handler));
}

// ------------------------------------------------------------------- units

TRVUnits TXqvCliServiceRichView::ConvertXqvUnitToRvUnit(TXqvDisplayUnit aXqvDisplayUnit) {
  switch (aXqvDisplayUnit) {
    case xduPixels: return TRVUnits::rvuPixels;
    case xduInches: return TRVUnits::rvuInches;
    case xduCentimeters: return TRVUnits::rvuCentimeters;
    case xduMillimeters: return TRVUnits::rvuMillimeters;
    case xduPicas: return TRVUnits::rvuPicas;
    case xduPoints: return TRVUnits::rvuPoints;
  }
  // Reached only by a value outside the six cases, for instance an integer cast to the
  // enumeration.
  throw Exception(QStringLiteral("Internal Error: unknown TXqvDisplayUnit"));
}

TXqvDisplayUnit TXqvCliServiceRichView::ConvertRvUnitToXqvUnit(TRVUnits aRvUnit) {
  // The exact inverse of ConvertXqvUnitToRvUnit, so a unit survives a round trip. A new unit has
  // to be added to both.
  switch (aRvUnit) {
    case TRVUnits::rvuPixels: return xduPixels;
    case TRVUnits::rvuInches: return xduInches;
    case TRVUnits::rvuCentimeters: return xduCentimeters;
    case TRVUnits::rvuMillimeters: return xduMillimeters;
    case TRVUnits::rvuPicas: return xduPicas;
    case TRVUnits::rvuPoints: return xduPoints;
  }
  throw Exception(QStringLiteral("Internal Error: unknown TRVUnits"));
}

// ------------------------------------------------------------------- walks

bool TXqvCliServiceRichView::IterateRVItems_Backward(TCustomRVData* RVData, const TXqvRVItemIterateFunc& aCallBackFunc,
                                                     int aCustomData) {
  // Null raises instead of returning false, because false already means that the callback stopped
  // the walk.
  if (!RVData) throw Exception(QStringLiteral("INTERNAL ERROR: Invalid RVData argument passed"));
  return Iterate(*RVData, aCallBackFunc, aCustomData, true);
}

bool TXqvCliServiceRichView::IterateRVItems_Forward(TCustomRVData* RVData, const TXqvRVItemIterateFunc& aCallBackFunc,
                                                    int aCustomData) {
  if (!RVData) throw Exception(QStringLiteral("INTERNAL ERROR: Invalid RVData argument passed"));
  return Iterate(*RVData, aCallBackFunc, aCustomData, false);
}

bool TXqvCliServiceRichView::IterateRVItems_ForwardIn(TCustomRVData* RVData, int aFrom, int aTo,
                                                      const TXqvRVItemIterateFunc& aCallBackFunc, int aCustomData) {
  if (!RVData) throw Exception(QStringLiteral("INTERNAL ERROR: Invalid RVData argument passed"));
  // The range counts top-level items of RVData, with aTo itself excluded: 2 and 5 visit items 2, 3
  // and 4, together with the cells of any table among them.
  return Iterate(*RVData, aCallBackFunc, aCustomData, false, aFrom, aTo);
}

// ---------------------------------------------------------- parent editor

TCustomRichViewEdit* TXqvCliServiceRichView::GetParentEditor(TCustomRVData* RVData) {
  // Works from a table cell as well, since the search starts at the root document. The result is
  // nullptr when the root's owner is not an edit control, such as a plain view.
  if (!RVData) return nullptr;
  TRVDocumentData* root = RVData->GetRootData();
  return root ? dynamic_cast<TCustomRichViewEdit*>(root->Owner()) : nullptr;
}

// ------------------------------------------------------ library references

void TXqvCliServiceRichView::ConvertLibraryItemsToRawItemsOrRemoveThem(TCustomRVData* RVData,
                                                                       bool doAllowSystemVariables,
                                                                       int& nbItemsConverted, int& nbItemsDeleted) {
  // Zeroed before the null test, so the caller's counters are defined even when this raises.
  nbItemsConverted = 0;
  nbItemsDeleted = 0;
  if (!RVData) throw Exception(QStringLiteral("INTERNAL ERROR: Invalid RVData argument passed"));
  TRVDocumentData* root = RVData->GetRootData();
  // The control may be a plain view, which needs formatting at the end but has no undo or caret;
  // those are handled through the editor, which is null in that case.
  auto* control = root ? dynamic_cast<TCustomRichView*>(root->Owner()) : nullptr;
  TCustomRichViewEdit* editor = GetParentEditor(RVData);
  // The guard ends the update on every way out, exceptions included. On the normal way it does so
  // after the Format call at the end.
  if (editor) editor->Editor().BeginUpdate();
  struct TUpdateGuard {
    TCustomRichViewEdit* Editor;
    ~TUpdateGuard() {
      if (Editor) Editor->Editor().EndUpdate();
    }
  } guard{editor};

  bool changed = false;
  // Walking backward keeps the indices still to come valid: deleting item 3 of 0 to 4 moves only
  // item 4, already visited, and the walk goes on at 2.
  IterateRVItems_Backward(
      RVData,
      [&](TCustomRVData& aData, TCustomRVItemInfo* aItem, int aItemNo, int) {
        auto* variable = dynamic_cast<TXqvRVItemLibVariable*>(aItem);
        // Returning true keeps the built-in variable and carries on with the walk.
        if (doAllowSystemVariables && variable && IsBuiltInLibraryItem(variable->LibItemId())) return true;
        // Tested before the program's own item base: a picture keeps its image and loses only its
        // item text, while the other program items are removed altogether.
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(aItem)) {
          picture->ItemText.clear();
          ++nbItemsConverted;
          changed = true;
        } else if (dynamic_cast<TXqvRVItemBase*>(aItem)) {
          // aItem must not be used after this line. aItemNo is an index in aData, which may be a
          // cell and not the RVData passed in.
          aData.DeleteItems(aItemNo, 1);
          // A table cell is never left without a paragraph.
          if (aData.ItemCount() == 0 && aData.GetParentItem()) aData.AddNL(QString(), 0, 0);
          ++nbItemsDeleted;
          changed = true;
        }
        return true;
      },
      0);
  if (editor && changed) {
    // The document changed under the editor: its undo steps no longer
    // match, and its caret must stay inside the document.
    TRVEditor& ed = editor->Editor();
    ed.ClearUndo();
    ed.SetCaret(ed.CaretItemNo(), ed.CaretOffs());
  }
  if (control) control->Format();
}

// ---------------------------------------------------------- text to table

QStringList TXqvCliServiceRichView::SplitSelectionIntoLines(const QString& aText) {
  QString text = aText;
  // The pairs go first; otherwise the step for single carriage returns would turn each pair into
  // two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Only the break that ends the last line is dropped: "a\r\nb\r\n" becomes "a\nb" and gives two
  // lines.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  // Splitting an empty text would give one empty line, so it is turned into an empty list, which
  // the callers test for.
  QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  while (!lines.isEmpty() && XqvTrimBlanksAndControls(lines.first()).isEmpty()) lines.removeFirst();
  while (!lines.isEmpty() && XqvTrimBlanksAndControls(lines.last()).isEmpty()) lines.removeLast();
  // Blank lines are removed at both ends only. "\na\n\nb\n" gives "a", "" and "b", so the inner
  // blank line still becomes a row or a cell.
  return lines;
}

bool TXqvCliServiceRichView::ConvertSelectedTextToTable(TCustomRichView* aRichViewEdit,
                                                        const TXqvRichViewTextToTableOptions& aOptions) {
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(aRichViewEdit);
  // A null argument ends here too, since the cast of null is null.
  if (!edit) throw Exception(QStringLiteral("INTERNAL ERROR: Invalid RichViewEdit argument passed"));
  TRVEditor& ed = edit->Editor();
  if (!ed.SelectionExists()) return false;
  const QStringList lines = SplitSelectionIntoLines(ed.GetSelText());
  // Text and styles are read before the document changes, and each new cell gets these styles.
  const int textStyle = ed.CurTextStyleNo(), paraStyle = ed.CurParaStyleNo();
  if (lines.isEmpty()) return false;

  // At least 1, because the row count below divides by it.
  const int cols = std::max(1, aOptions.ColumnCount);
  const bool byParagraphs = aOptions.Separator == TXqvRichViewTextToTableOptions::rvttsParagraphs;
  // Rounded up: 7 lines in 3 columns give (7 + 2) / 3 = 3 rows, the last with two empty cells.
  // With a separator each line is a row. The RowCount of the options is not used.
  const int rows = byParagraphs ? (int(lines.size()) + cols - 1) / cols : int(lines.size());
  auto table = std::make_unique<TRVTableItemInfo>(rows, cols);
  TrvActionInsertTable* action = nullptr;
  if (aOptions.InsertTableAction) {
    action = dynamic_cast<TrvActionInsertTable*>(aOptions.InsertTableAction);
    // Nothing in the document has changed yet, and the unique pointer frees the table when this
    // raises.
    if (!action) throw Exception(QStringLiteral("INTERNAL ERROR: Invalid insert table action argument passed"));
    // Applied before the cells are filled. The table width set here is replaced by the AutoFit
    // step below, whichever case it takes.
    action->ApplyToTable(*table, action->BestWidth);
  }
  auto setCell = [&](int r, int c, const QString& aText) {
    TRVTableCellData* cell = table->Cell(r, c);
    if (!cell) return;
    // Cleared first, so the cell ends up with exactly one paragraph. An empty text still adds that
    // paragraph, so the cell is not left without one.
    cell->Clear();
    cell->AddNL(XqvTrimBlanksAndControls(aText), textStyle, paraStyle);
  };
  if (byParagraphs) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        // Cells are filled row by row. With 5 lines in 2 columns the cell in row 2, column 1 has k
        // = 5, past the last line, and stays empty.
        const int k = r * cols + c;
        setCell(r, c, k < lines.size() ? lines[k] : QString());
      }
  } else {
    const QString separator = aOptions.Separator == TXqvRichViewTextToTableOptions::rvttsTabs     ? QStringLiteral("\t")
                              : aOptions.Separator == TXqvRichViewTextToTableOptions::rvttsCommas ? QStringLiteral(",")
                                                                                                  : aOptions.OtherSeparator;
    for (int r = 0; r < rows; ++r) {
      // An empty other separator cannot split, so the whole line goes into the first column.
      QStringList parts = separator.isEmpty() ? QStringList{lines[r]} : lines[r].split(separator);
      // Surplus fields stay in the last column, their separators kept.
      while (parts.size() > cols) {
        // Joined from the end: "a,b,c,d" in 2 columns becomes a | b | c,d and then a | b,c,d. As
        // cols is at least 1, a part is left to join to.
        const QString surplus = parts.takeLast();
        parts.last() += separator + surplus;
      }
      for (int c = 0; c < cols; ++c) setCell(r, c, c < parts.size() ? parts[c] : QString());
    }
  }
  // In these widths a positive number is a fixed width, 0 leaves the width to the content and a
  // negative number is a percentage.
  switch (aOptions.AutoFit) {
    case TXqvRichViewTextToTableOptions::rvttafFixedColumnWidth:
      table->BestWidth = 0;
      // A width below 1 leaves the cells as the table action or the table's own defaults set them.
      if (aOptions.FixedColumnWidth >= 1)
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < cols; ++c)
            if (TRVTableCellData* cell = table->Cell(r, c)) cell->BestWidth = aOptions.FixedColumnWidth;
      break;
    case TXqvRichViewTextToTableOptions::rvttafAutoFitToContents:
      table->BestWidth = 0;
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
          if (TRVTableCellData* cell = table->Cell(r, c)) cell->BestWidth = 0;
      break;
    case TXqvRichViewTextToTableOptions::rvttafAutoFitToWindow:
      // The whole window width. The first row's cells share it, and the last column takes what
      // integer division leaves over: 3 columns get 33, 33 and 34 percent.
      table->BestWidth = -100;
      for (int c = 0; c < cols; ++c)
        if (TRVTableCellData* cell = table->Cell(0, c))
          cell->BestWidth = c < cols - 1 ? -(100 / cols) : -(100 - (cols - 1) * (100 / cols));
      break;
  }
  // Called once the table is filled and sized, so the handler sees it complete and can still
  // change it. It must come before the insertion, which takes the table over.
  if (action && action->OnInserting) action->OnInserting(*action, *table);

  // The insertion is grouped so that one undo takes it back.
  ed.BeginUndoGroup(TRVUndoType::rvutInsert);
  ed.SetUndoGroupMode(true);
  ed.BeginUpdate();
  bool inserted = false;
  try {
    // Ownership passes to the editor here, so table is empty from now on.
    inserted = ed.InsertItem(QString(), std::move(table));
  } catch (...) {
    // The update and the undo group have to be closed before the exception goes on, or the editor
    // would stay locked in both.
    ed.EndUpdate();
    ed.SetUndoGroupMode(false);
    throw;
  }
  ed.EndUpdate();
  ed.SetUndoGroupMode(false);
  edit->Format();
  // False means the editor did not insert the table; the control has been formatted either way.
  return inserted;
}

bool TXqvCliServiceRichView::SuggestConvertTextToTableOptions(TCustomRichView* aRichView,
                                                              TXqvRichViewTextToTableOptions& aSuggestedOptions) {
  // Reset first, so no earlier suggestion survives when this returns false or raises.
  aSuggestedOptions = TXqvRichViewTextToTableOptions();
  if (!aRichView) throw Exception(QStringLiteral("INTERNAL ERROR: Invalid RichView argument passed"));
  // Only an edit control has a selection.
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(aRichView);
  if (!edit || !edit->Editor().SelectionExists()) return false;
  const QStringList lines = SplitSelectionIntoLines(edit->Editor().GetSelText());
  // Set before the test for no lines, so a selection of blank lines reports 0 rows along with
  // false.
  aSuggestedOptions.RowCount = int(lines.size());
  if (lines.isEmpty()) return false;
  struct TCandidate {
    QString Text;
    TXqvRichViewTextToTableOptions::TXqvRichViewTextToTableSeparator Separator;
  };
  // The order decides ties, because only a strictly higher score replaces the best one. With
  // "a,b;c" comma and semicolon both score 1, and the comma wins. The hyphen comes last and must
  // outnumber each of the others.
  const TCandidate candidates[] = {{QStringLiteral("\t"), TXqvRichViewTextToTableOptions::rvttsTabs},
                                   {QStringLiteral(","), TXqvRichViewTextToTableOptions::rvttsCommas},
                                   {QStringLiteral(";"), TXqvRichViewTextToTableOptions::rvttsOther},
                                   {QStringLiteral("|"), TXqvRichViewTextToTableOptions::rvttsOther},
                                   {QStringLiteral("-"), TXqvRichViewTextToTableOptions::rvttsOther}};
  int bestScore = 0, bestColumns = 1;
  const TCandidate* best = nullptr;
  for (const TCandidate& candidate : candidates) {
    int score = 0, columns = 1;
    for (const QString& line : lines) {
      const int n = CountOccurrences(line, candidate.Text);
      // The score is the total over the lines, while the column count follows the fullest line:
      // "a,b,c" and "d,e" give a score of 3 and 3 columns.
      score += n;
      columns = std::max(columns, n + 1);
    }
    if (score > bestScore) {
      bestScore = score;
      bestColumns = columns;
      best = &candidate;
    }
  }
  if (best) {
    aSuggestedOptions.Separator = best->Separator;
    aSuggestedOptions.ColumnCount = bestColumns;
    // Filled only for rvttsOther; for tabs and commas the conversion supplies the text itself.
    aSuggestedOptions.OtherSeparator =
        best->Separator == TXqvRichViewTextToTableOptions::rvttsOther ? best->Text : QString();
  }
  // True means there are lines to convert, even when no separator was found; the options then keep
  // their default separator and column count.
  return true;
}

// ------------------------------------------------------------------ tables

void TXqvCliServiceRichView::ResetTableProperties(TRVTableItemInfo* aTable) {
  // Only properties of the table as a whole are set below; its rows, cells and their content are
  // not touched.
  if (!aTable) throw Exception(QStringLiteral("Unknown object type passed to ResetTableProperties"));
  TRVTableItemInfo& t = *aTable;
  t.HeadingRowCount = 0;
  t.RowBandSize = 1;
  t.ColBandSize = 1;
  t.Opacity = 100000;
  // The file name, data and format of the picture are cleared together, and the style goes back to
  // plain colour, so nothing of an old background remains.
  t.BackgroundImageFileName.clear();
  t.BackgroundImageData.clear();
  t.BackgroundImageFormat.clear();
  t.BackgroundStyle = TRVItemBackgroundStyle::rvbsColor;
  for (int k = 0; k < TRVTableItemInfo::ColorCount; ++k) t.Colors[k] = TRVTableItemInfo::GetDefaultColorValue(k);
  t.Options = rvtoEditing | rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect;
  t.PrintOptions = rvtoHalftoneBorders | rvtoRowsSplit;
  t.BestWidth = 0;
  t.TextRowSeparator = QStringLiteral("\r\n");
  t.TextColSeparator = QStringLiteral("\r\n");
  t.BorderWidth = 0;
  t.BorderStyle = TRVTableBorderStyle::rvtbRaised;
  t.BorderVSpacing = 2;
  t.BorderHSpacing = 2;
  t.VisibleBorders = TRVBooleanRect{};
  t.CellHPadding = 1;
  t.CellVPadding = 1;
  t.CellBorderStyle = TRVTableBorderStyle::rvtbLowered;
  t.CellBorderWidth = 0;
  t.CellVSpacing = 2;
  t.CellHSpacing = 2;
  t.HRuleWidth = 0;
  t.VRuleWidth = 0;
  t.VOutermostRule = false;
  t.HOutermostRule = false;
}

void TXqvCliServiceRichView::ResetTableProperties(QObject* aRvActionInsertTable) {
  auto* action = dynamic_cast<TrvActionInsertTable*>(aRvActionInsertTable);
  if (!action) throw Exception(QStringLiteral("Unknown object type passed to ResetTableProperties"));
  // The program's defaults are a fresh action's; what the reset leaves alone
  // is kept.
  TrvActionInsertTable defaults;
  // These three values are the user's own and outlast the reset: they are put back at the end. A
  // caller that wants no width or no heading rows has to set that itself.
  const int bestWidth = action->BestWidth, headingRows = action->HeadingRowCount;
  const QString itemText = action->ItemText;
  action->RowCount = defaults.RowCount;
  action->ColCount = defaults.ColCount;
  // Stops one short of ColorCount, so the last colour kind is not reset here, unlike in the table
  // form above. The colours are copied by value through the pointers.
  for (int k = 0; k < TRVTableItemInfo::ColorCount - 1; ++k) *action->ColorOfKind(k) = *defaults.ColorOfKind(k);
  action->TableOptions = defaults.TableOptions;
  action->TablePrintOptions = defaults.TablePrintOptions;
  action->Opacity = defaults.Opacity;
  action->RowBandSize = defaults.RowBandSize;
  action->ColBandSize = defaults.ColBandSize;
  action->BorderWidth = defaults.BorderWidth;
  action->BorderStyle = defaults.BorderStyle;
  action->BorderVSpacing = defaults.BorderVSpacing;
  action->BorderHSpacing = defaults.BorderHSpacing;
  action->VisibleBorders = defaults.VisibleBorders;
  // Background style and picture are reset together, so that no picture is left behind a plain
  // colour.
  action->SetItemBackgroundStyle(TRVItemBackgroundStyle::rvbsColor);
  action->BackgroundPicture.clear();
  action->CellBorderWidth = defaults.CellBorderWidth;
  action->CellHPadding = defaults.CellHPadding;
  action->CellVPadding = defaults.CellVPadding;
  action->CellBorderStyle = defaults.CellBorderStyle;
  action->CellVSpacing = defaults.CellVSpacing;
  action->CellHSpacing = defaults.CellHSpacing;
  action->RowsVAlign = defaults.RowsVAlign;
  action->RowsKeepTogether = defaults.RowsKeepTogether;
  action->VRuleWidth = defaults.VRuleWidth;
  action->HRuleWidth = defaults.HRuleWidth;
  action->VOutermostRule = defaults.VOutermostRule;
  action->HOutermostRule = defaults.HOutermostRule;
  action->BestWidth = bestWidth;
  action->HeadingRowCount = headingRows;
  action->ItemText = itemText;
}

// ----------------------------------------------------------------- dialogs

void TXqvCliServiceRichView::HandleControlPanelOnCreateForm(QObject* aForm) {
  if (!aForm) return;
  // Title and label are set separately: a form without a child named "lbl" still gets its new
  // title.
  if (IsForm(aForm, "TfrmRVBookmark")) {
    aForm->setProperty("windowTitle", XqvTr("Anchors"));
    if (QObject* label = aForm->findChild<QObject*>(QStringLiteral("lbl")))
      label->setProperty("text", QString(XqvTr("Anchor name") + QLatin1Char(':')));
  } else if (IsForm(aForm, "TfrmRVItemProp")) {
    // The buttons are found by name and changed through Qt properties, so this code needs no
    // knowledge of the form's class. A button that is not there is passed over.
    for (const char* name : {"btnTableBack", "btnCellBack"})
      if (QObject* button = aForm->findChild<QObject*>(QString::fromLatin1(name))) button->setProperty("visible", false);
  }
}

// The container holds one shared instance. Its constructor registers the item classes; code that
// needs them without the service can call XqvRegisterRichViewItemClasses directly.
void RegisterServiceRichView(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceRichView, TXqvCliServiceRichView>();
}
