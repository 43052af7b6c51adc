/*
 * Builds the table that ties each action name to the function running its dialog and, for some, to
 * a test of whether it is enabled. The entries are made once in the constructor and hold the
 * address of this object, so it must stay where it is while they are in use. Find searches the
 * same table.
 */
#include "Xqv.RichText.DialogActions.h"

#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.DialogCommands.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"

TRVADialogActions::TRVADialogActions(TRVAControlPanel& aPanel)
    : FPanel(aPanel), FMemory(std::make_unique<TRVADialogMemory>()) {
  TRVADialogActions* a = this;
  // Wraps a plain command function so that it gets this object as its first argument. Commands
  // needing another argument or a member function are pushed directly below.
  auto add = [&](const char* aName, void (*aRun)(TRVADialogActions&, TRVEditWidget&),
                 TRVAHandler::TTest anEnabled = {}) {
    FHandlers.push_back({QString::fromLatin1(aName), [a, aRun](TRVEditWidget& w) { aRun(*a, w); }, std::move(anEnabled)});
  };
  add("rvActionFontEx", RVAFontCommand);
  add("rvActionParagraph", RVAParagraphCommand);
  add("rvActionParaBorder", RVABorderCommand);
  add("rvActionParaList", RVAListCommand);
  add("rvActionInsertTable", RVAInsertTableCommand);
  add("rvActionTableProperties", RVATablePropertiesCommand, RVAInTable);
  add("rvActionTableSplitCells", RVASplitCellsCommand, RVAInTable);
  add("rvActionTableSort", RVASortCommand, RVAInTable);
  add("rvActionInsertSymbol", RVAInsertSymbolCommand);
  add("rvActionInsertFile", RVAInsertFileCommand);
  add("rvActionInsertPictureStandard", RVAInsertPictureCommand);
  FHandlers.push_back({QStringLiteral("rvActionTextColorStandard"), [a](TRVEditWidget& w) { RVAColorCommand(*a, w, false); }});
  FHandlers.push_back({QStringLiteral("rvActionFontHighlightStandard"), [a](TRVEditWidget& w) { RVAColorCommand(*a, w, true); }});
  add("rvActionInsertHyperlink", RVAHyperlinkCommand);
  add("rvActionEditNote", RVAEditNoteCommand,
      [](TRVEditWidget& w) { return w.Editor().CanChange() && RVANoteAtCaret(w) != nullptr; });
  FHandlers.push_back({QStringLiteral("rvActionStyleTemplates"),
                       [a](TRVEditWidget& w) { a->EditStyleTemplates(w.RichViewEdit(), &w); },
                       [](TRVEditWidget&) { return true; }});
}

// Defined here because the header only forward-declares TRVADialogMemory, and the unique_ptr needs
// the complete type to delete it.
TRVADialogActions::~TRVADialogActions() = default;

// The pointer goes into FHandlers, which does not change after construction, so it is valid as
// long as this object. Names are compared with case; an unknown one gives null.
const TRVAHandler* TRVADialogActions::Find(const QString& aName) const {
  for (const TRVAHandler& h : FHandlers)
    if (h.Name == aName) return &h;
  return nullptr;
}

TRVAInsertTableValues TRVADialogActions::TableSettings() const {
  return ReadTableSettings ? ReadTableSettings() : FMemory->Table;
}
