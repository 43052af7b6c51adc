#pragma once
// The handlers of the rich-text editing commands that need no dialog, by
// action name: what the command does on an edit widget, when it is enabled
// and, for a command that shows a state, whether it is checked. Every change
// goes through the headless editor as one undo group.
#include <QString>

#include <functional>
#include <vector>

class TFontInfo;
class TParaInfo;
class TRVEditWidget;
class TRVEditor;
class TRVTableItemInfo;

struct TRVAHandler {
  using TExecute = std::function<void(TRVEditWidget&)>;
  using TTest = std::function<bool(TRVEditWidget&)>;
  TRVAHandler(QString aName, TExecute anExecute, TTest anEnabled = {}, TTest aChecked = {})
      : Name(std::move(aName)), Execute(std::move(anExecute)), Enabled(std::move(anEnabled)),
        Checked(std::move(aChecked)) {}
  QString Name;
  std::function<void(TRVEditWidget& aTarget)> Execute;
  // Empty: enabled while the editor accepts changes.
  std::function<bool(TRVEditWidget& aTarget)> Enabled;
  // Empty: the command shows no state.
  std::function<bool(TRVEditWidget& aTarget)> Checked;
};

// Every handler, in the order of the action table.
const std::vector<TRVAHandler>& RVAHandlers();
const TRVAHandler* RVAFindHandler(const QString& aName);

// The two paste commands a clipboard command runs on an editor: the widget's
// own paste (every format it reads), and plain text only. False when the
// editor refuses changes or the clipboard holds nothing to paste.
bool RVAPaste(TRVEditWidget& aTarget);
bool RVAPasteAsText(TRVEditWidget& aTarget);

// Runs a handler on a widget and lets the widget follow the change (layout,
// scroll bars, repaint). False when the handler is disabled there.
bool RVAExecute(const TRVAHandler& aHandler, TRVEditWidget& aTarget);

// Shared with the commands that have dialogs.
// The selection's text styles (the caret's style without one) changed by
// aChange, one undo group; equal styles are reused.
void RVAConvertText(TRVEditor& anEditor, const std::function<void(TFontInfo&)>& aChange);
// The selected paragraphs' styles changed by aChange, one undo group.
void RVAConvertPara(TRVEditor& anEditor, const std::function<void(TParaInfo&)>& aChange);
// True when all the text of the selection (the caret's text style without
// one) passes aTest; text only touched at an end of the selection does not
// count.
bool RVASelectionTextIs(TRVEditWidget& aTarget, const std::function<bool(const TFontInfo&)>& aTest);
// The index of the nine-level bullet or numbering list style of the
// commands in the editor's style sheet (added when missing).
int RVAListStyleNo(TRVEditor& anEditor, bool aNumbered);
// The cells a table command works on: the table's cell selection, else the
// cell at (aRow, aCol) (a merged cell whole).
void RVACellBlock(const TRVTableItemInfo& aTable, int aRow, int aCol, int& aTop, int& aLeft, int& aRows, int& aCols);
