#pragma once
// The commands of the dialog actions, one function each, and the choices the
// dialogs keep between uses (inside the dialog library).
#include <QString>

#include "Xqv.RichText.DialogActions.h"

class TRVEditWidget;

struct TRVADialogMemory {
  TRVAInsertTableValues Table;
  int ListKind = 0;  // 0 bullets, 1 numbering
  int ListLevel = 1;
  int ListStart = 1;
  int SplitRows = 1;
  int SplitCols = 2;
  int SortColumn = 0;
  bool SortDescending = false;
  bool SortNumbers = false;
  QString SymbolFont;
  uint Symbol = 0x2022;
  int PasteFormat = 0;
};

void RVAFontCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVAParagraphCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVABorderCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVAListCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVAInsertTableCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVATablePropertiesCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVASplitCellsCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVASortCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVAInsertSymbolCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVAInsertFileCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVAInsertPictureCommand(TRVADialogActions& anActions, TRVEditWidget& w);
// aHighlight: the text's background instead of its colour.
void RVAColorCommand(TRVADialogActions& anActions, TRVEditWidget& w, bool aHighlight);
void RVAHyperlinkCommand(TRVADialogActions& anActions, TRVEditWidget& w);
void RVAEditNoteCommand(TRVADialogActions& anActions, TRVEditWidget& w);
// The note item the caret is in or on (with the data holding it), or null.
class TRVNoteItemInfo;
TRVNoteItemInfo* RVANoteAtCaret(TRVEditWidget& w, TCustomRVData** aHolder = nullptr, int* anItemNo = nullptr);
bool RVAInTable(TRVEditWidget& w);
