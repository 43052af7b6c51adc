#pragma once
// The rich-text editing commands that show a dialog, by action name, and the
// state they keep for a run of the program (the font action's font and
// valid properties, the hyperlink events, the insert-table settings, the
// recent symbols, the last choices of the other dialogs). Every dialog goes
// through the control panel's create-form event before it is shown; every
// change is one undo group of the editor.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.Style.h"

class QWidget;
class TCustomRVData;
class TCustomRichViewEdit;
class TRVAControlPanel;
class TRVStyleTemplateCollection;
struct TRVADialogMemory;

// What the insert-table dialog edits.
struct TRVAInsertTableValues {
  int Rows = 2;
  int Cols = 2;
  int BestWidth = -100;  // > 0 pixels, < 0 percent, 0 automatic
  int BorderWidth = 1;
  int CellBorderWidth = 1;
  int CellPadding = 1;
  int CellSpacing = 2;
};

// The font properties the font dialog shows.
constexpr TRVPropertySet kRVAFontDialogProperties =
    RVProp(rvfiFontName) | RVProp(rvfiSize) | RVProp(rvfiBold) | RVProp(rvfiItalic) | RVProp(rvfiUnderline) |
    RVProp(rvfiStrikeout) | RVProp(rvfiSubSuperScriptType) | RVProp(rvfiColor) | RVProp(rvfiBackColor) |
    RVProp(rvfiCharSpacing);

// ---- the dialogs on their own (also used by the style templates dialog):
// true on OK with the values changed and the properties the user changed.
// aMixed: the properties that differ across the selection (names, sizes and
// numbers shown empty, lists unselected, boxes neither on nor off); what the
// user leaves so is not changed.
bool RVAFontDialog(TRVAControlPanel& aPanel, QWidget* aParent, TFontInfo& aFont, TRVPropertySet& aChanged,
                   TRVPropertySet aMixed = 0);
bool RVAParagraphDialog(TRVAControlPanel& aPanel, QWidget* aParent, TParaInfo& aPara, TRVPropertySet& aChanged,
                        TRVPropertySet aMixed = 0);
bool RVABorderDialog(TRVAControlPanel& aPanel, QWidget* aParent, TParaInfo& aPara, TRVPropertySet& aChanged,
                     TRVPropertySet aMixed = 0);
// The style templates dialog on a set of templates: true on OK with
// aTemplates changed; Cancel leaves them as they were.
bool RVAStyleTemplatesDialog(TRVAControlPanel& aPanel, QWidget* aParent, TRVStyleTemplateCollection& aTemplates);

// A font size as typed (points, a dot or comma for the decimals) in half
// points, rounded half to even; -1 when it is no number.
int RVAHalfPointsOf(const QString& aText);

class TRVADialogActions {
 public:
  explicit TRVADialogActions(TRVAControlPanel& aPanel);
  ~TRVADialogActions();
  TRVADialogActions(const TRVADialogActions&) = delete;
  TRVADialogActions& operator=(const TRVADialogActions&) = delete;

  TRVAControlPanel& Panel() const { return FPanel; }

  // Every command, by action name.
  const std::vector<TRVAHandler>& Handlers() const { return FHandlers; }
  const TRVAHandler* Find(const QString& aName) const;

  // ---- rvActionFontEx: with UserInterface the dialog shows the caret's font
  // and the properties the user changed are applied (and kept here as Font
  // and ValidProperties); without it, the properties of ValidProperties are
  // taken from Font.
  TFontInfo Font;
  TRVPropertySet ValidProperties = kRVAFontDialogProperties;
  bool UserInterface = true;

  // ---- rvActionInsertHyperlink: the link's text and target (and the style
  // template name) are asked by OnHyperlinkForm, else by the action's own
  // small dialog; true goes on. OnApplyHyperlinkToItem may take the target
  // for a selected non-text item (true: done).
  std::function<bool(bool anInsertNew, QString& aText, QString& aTarget, QString& aStyleName)> OnHyperlinkForm;
  std::function<bool(TCustomRichViewEdit& anEdit, TCustomRVData& aData, int anItemNo, const QString& aTarget)>
      OnApplyHyperlinkToItem;
  QString StyleTemplateName;

  // ---- the insert-table settings: read, written back after the dialog, and
  // the rest of the settings given to a new table before the dialog's values.
  // Unset, the action keeps its own values.
  std::function<TRVAInsertTableValues()> ReadTableSettings;
  std::function<void(const TRVAInsertTableValues&)> WriteTableSettings;
  std::function<void(TRVTableItemInfo&)> ApplyTableSettings;
  TRVAInsertTableValues TableSettings() const;

  // ---- rvActionInsertSymbol: the symbols inserted in this run, newest first
  // ("font|character"), at most 16.
  QStringList RecentSymbols;

  // ---- rvActionStyleTemplates on an editor's style sheet; true on OK (one
  // change of the sheet, the document bound to it again).
  bool EditStyleTemplates(TCustomRichViewEdit& anEdit, QWidget* aParent = nullptr);

  // ---- paste special: the clipboard's formats the readers take; the chosen
  // one is pasted. False when nothing was pasted.
  bool PasteSpecial(TRVEditWidget& aTarget);

  // The dialogs' last choices.
  TRVADialogMemory& Memory() const { return *FMemory; }

 private:
  TRVAControlPanel& FPanel;
  std::vector<TRVAHandler> FHandlers;
  std::unique_ptr<TRVADialogMemory> FMemory;
};
