#pragma once
// The rich-text service: prepares the rich-text layer for the program's
// documents and offers the document utilities several parts share. The
// container's singleton (RegisterServiceRichView); the editor API resolves
// it when the data connection creates it, so its construction precedes every
// load of topic content, in the GUI and in console mode.
//
// Construction (once per process; the settings are never undone):
//   1. numbered list styles brought by inserted or loaded content are never
//      merged with an equal list style of the target (each numbering
//      restarts);
//   2. the nineteen item classes are registered under their style numbers,
//      in the order -210, -120, -90, -630, -50, -230, -270, -295, -280, -290,
//      -170, -310, -330, -670, -350, -390, -510, -550, -590;
//   3. every plain picture is a TXqvRVGraphicItemInfo;
//   4. TXqvRVGraphicHandler becomes the process-wide picture handler;
//   5. the layout's picture cache no longer drops pictures for their number;
//   6. (the edit control has no Ctrl+Up and Ctrl+Down scrolling to turn off);
//   7. the HTML writer writes system colours as "#RRGGBB";
//   8. the picture classes "TPngObject" and, under the stored name
//      "TJvGifImage", the GIF class are known by name;
//   9. the handler's PNG class is TPngImage's, its SVG class the program's
//      SVG picture;
//  10. the raw code item is found under its older class name
//      "TXqvRVItemLibHtmlCode" too.
#include <QString>

#include <functional>
#include <memory>

#include "Xqv.Cli.RVGraphicHandler.h"
#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.RichText.Types.h"

class QObject;
class IXqvCliServiceGraphics;
class IXqvServiceDebugLogging;
class TCustomRVData;
class TCustomRVItemInfo;
class TCustomRichView;
class TCustomRichViewEdit;
class TRVTableItemInfo;
namespace xqv::di {
class Container;
}

// A callback of the item walks: the document data, the item, its index and
// the caller's integer; false ends the walk.
using TXqvRVItemIterateFunc =
    std::function<bool(TCustomRVData& aRVData, TCustomRVItemInfo* aItem, int aItemNo, int aCustomData)>;

class IXqvCliServiceRichView : public virtual IXqvCliService {
 public:
  // The fixed mapping of the six units both ways; a value outside the
  // enumeration raises Exception "Internal Error: unknown TXqvDisplayUnit"
  // ("... unknown TRVUnits").
  virtual TRVUnits ConvertXqvUnitToRvUnit(TXqvDisplayUnit aXqvDisplayUnit) = 0;
  // Makes a document safe for places that cannot hold library references,
  // walking it backward (table cells included): a built-in system variable
  // stays when doAllowSystemVariables; every picture (the program's library
  // pictures included) loses its item name and counts as converted; every
  // other item of the program's own classes is deleted and counted. A
  // document of an edit control is changed with its updates suspended (its
  // undo history is cleared, its caret kept in the document); a control's
  // document is formatted again. nullptr raises.
  virtual void ConvertLibraryItemsToRawItemsOrRemoveThem(TCustomRVData* RVData, bool doAllowSystemVariables,
                                                         int& nbItemsConverted, int& nbItemsDeleted) = 0;
  // Replaces the selected text of an edit control by a table (one undo
  // group); true when a table was inserted, false without a selection or
  // non-blank line. Raises for another control ("INTERNAL ERROR: Invalid
  // RichViewEdit argument passed") or an options' action that is not an
  // insert-table action ("INTERNAL ERROR: Invalid insert table action
  // argument passed").
  virtual bool ConvertSelectedTextToTable(TCustomRichView* aRichViewEdit,
                                          const TXqvRichViewTextToTableOptions& aOptions) = 0;
  virtual TXqvDisplayUnit ConvertRvUnitToXqvUnit(TRVUnits aRvUnit) = 0;
  // The edit control whose document holds the data, or nullptr.
  virtual TCustomRichViewEdit* GetParentEditor(TCustomRVData* RVData) = 0;
  // Adjusts two dialogs of the editing actions when they are created (by
  // object or class name): the anchor dialog "TfrmRVBookmark" (title
  // "Anchors", label "lbl" "Anchor name:") and the item-properties dialog
  // "TfrmRVItemProp" (buttons "btnTableBack" and "btnCellBack" hidden).
  // Other objects are left alone.
  virtual void HandleControlPanelOnCreateForm(QObject* aForm) = 0;
  // The item walks: every item of the data, and for a table item still in
  // place after its callback, its cells (rows, then cells in a row; merged
  // away cells skipped), recursively; notes are not entered. The backward
  // walk goes from the last item, the last row and the last cell, and lets
  // the callback remove the item it was given. False as soon as a callback
  // answers false. nullptr data raises "INTERNAL ERROR: Invalid RVData
  // argument passed".
  virtual bool IterateRVItems_Backward(TCustomRVData* RVData, const TXqvRVItemIterateFunc& aCallBackFunc,
                                       int aCustomData) = 0;
  virtual bool IterateRVItems_Forward(TCustomRVData* RVData, const TXqvRVItemIterateFunc& aCallBackFunc,
                                      int aCustomData) = 0;
  // The forward walk of RVData's items [aFrom, aTo) only, their tables'
  // cells whole.
  virtual bool IterateRVItems_ForwardIn(TCustomRVData* RVData, int aFrom, int aTo,
                                        const TXqvRVItemIterateFunc& aCallBackFunc, int aCustomData) = 0;
  // Gives a table item the program's default table look, or the
  // insert-table settings (a TrvActionInsertTable) the program's defaults;
  // anything else (nullptr included) raises "Unknown object type passed to
  // ResetTableProperties".
  virtual void ResetTableProperties(TRVTableItemInfo* aRVTableItemInfo) = 0;
  virtual void ResetTableProperties(QObject* aRvActionInsertTable) = 0;
  // Guesses text-to-table options from the selected text of a control (the
  // separator found most often among tab, ",", ";", "|" and "-", its column
  // count, the line count); false without a selection or non-blank line.
  // Raises for nullptr ("INTERNAL ERROR: Invalid RichView argument passed").
  virtual bool SuggestConvertTextToTableOptions(TCustomRichView* aRichView,
                                                TXqvRichViewTextToTableOptions& aSuggestedOptions) = 0;
};

// The picture handler of the program: extensions and kinds through the
// graphics service (a generation's placeholder pictures answer their
// cached ones), the stored PNG class names "TPNGObject", "TPNGImage" and
// "TdxPNGImage" as the PNG class.
class TXqvRVGraphicHandler : public TRVGraphicHandler {
 public:
  explicit TXqvRVGraphicHandler(std::shared_ptr<IXqvCliServiceGraphics> aSvcGraphics);
  QString GetGraphicExt(const TXqvPicture* aGraphic) override;
  TRVGraphicType GetGraphicType(const TXqvPicture* aGraphic) override;
  const TXqvPictureClass* GetGraphicClass(const QString& aClassName) override;

 private:
  QString FindExtension(const TXqvPicture* aGraphic) const;
  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
};

class TXqvCliServiceRichView : public TXqvCliService, public IXqvCliServiceRichView {
 public:
  TXqvCliServiceRichView();
  QString ServiceName() const override { return QStringLiteral("Components.RichView"); }
  void Inject(xqv::di::Container& aContainer) override;

  TRVUnits ConvertXqvUnitToRvUnit(TXqvDisplayUnit aXqvDisplayUnit) override;
  void ConvertLibraryItemsToRawItemsOrRemoveThem(TCustomRVData* RVData, bool doAllowSystemVariables,
                                                 int& nbItemsConverted, int& nbItemsDeleted) override;
  bool ConvertSelectedTextToTable(TCustomRichView* aRichViewEdit,
                                  const TXqvRichViewTextToTableOptions& aOptions) override;
  TXqvDisplayUnit ConvertRvUnitToXqvUnit(TRVUnits aRvUnit) override;
  TCustomRichViewEdit* GetParentEditor(TCustomRVData* RVData) override;
  void HandleControlPanelOnCreateForm(QObject* aForm) override;
  bool IterateRVItems_Backward(TCustomRVData* RVData, const TXqvRVItemIterateFunc& aCallBackFunc,
                               int aCustomData) override;
  bool IterateRVItems_Forward(TCustomRVData* RVData, const TXqvRVItemIterateFunc& aCallBackFunc,
                              int aCustomData) override;
  bool IterateRVItems_ForwardIn(TCustomRVData* RVData, int aFrom, int aTo, const TXqvRVItemIterateFunc& aCallBackFunc,
                                int aCustomData) override;
  void ResetTableProperties(TRVTableItemInfo* aRVTableItemInfo) override;
  void ResetTableProperties(QObject* aRvActionInsertTable) override;
  bool SuggestConvertTextToTableOptions(TCustomRichView* aRichView,
                                        TXqvRichViewTextToTableOptions& aSuggestedOptions) override;

  // The selected text split into lines: CR LF and CR become LF, a final
  // line break gives no empty line, and the blank lines (after trimming
  // blanks and control characters) before the first and after the last
  // other line are dropped.
  static QStringList SplitSelectionIntoLines(const QString& aText);

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

// Registers TXqvCliServiceRichView as the singleton for IXqvCliServiceRichView.
void RegisterServiceRichView(xqv::di::Container& aContainer);

// The construction's process-wide registrations and switches (steps 1 to 10
// above) on their own, for code that reads documents without the container.
void XqvRegisterRichViewItemClasses();
