#pragma once
// The general module's editor commands: pictures, tables, text and
// paragraphs, insertion, hyperlinks, styles, spelling and the colour
// commands. They work on the editor that had the focus last (the editing
// actions' control panel's default control) and are attached by name to
// the module's action list; a command whose dialog or window is not
// registered is not attached, so its action stays disabled.
#include <QObject>
#include <QString>

#include "Xqv.Cli.Windows.EditorTools.Intf.h"
#include "Xqv.Types.h"

class QAction;
class TCustomRVData;
class TCustomRichView;
class TCustomRichViewEdit;
class TmodGeneralGui;

// The editing actions' style templates dialog, run on an editor whose style
// sheet holds the templates to edit; true when the author confirmed.
class IXqvRVAStyleTemplatesDialog {
 public:
  virtual ~IXqvRVAStyleTemplatesDialog() = default;
  virtual bool EditStyleTemplates(TCustomRichViewEdit* anEditor) = 0;
};

class TXqvGeneralEditorCommands : public QObject {
 public:
  // Attaches every command it can to the module's actions.
  explicit TXqvGeneralEditorCommands(TmodGeneralGui& aGui);
  ~TXqvGeneralEditorCommands() override;

  // The editor the commands work on, or null.
  TCustomRichView* Target() const;

  // ---- pictures
  void actnPictureResetPropertiesExecute();
  void actnPictureResetPropertiesToOriginalExecute();
  void actnPictureResetSizeExecute();
  void actnPictureResetSizeToOriginalExecute();
  // ---- colours
  void ApplyColor(TXqvColorPickerKind aKind);
  // ---- text and paragraphs
  void actnShowSpecialCharsExecute();
  // ---- insertion
  void actnInsertConditionExecute();
  void actnTableTextToTableExecute();
  void actnInsertDocumentInTopicExecute();
  void actnTopicConvertToSnippetExecute();
  // ---- hyperlinks: the target becomes the tag of a bar-code, image-map or
  // equation item (one undoable step); false for other items.
  bool rvActionInsertHyperlinkApplyHyperlinkToItem(TCustomRichViewEdit* anEditor, TCustomRVData& aData, int anItemNo,
                                                   const QString& aTarget);
  // ---- styles
  void actnUpdateStylesExecute();
  // ---- spelling
  void UpdateActiveDictionaryList();
  void UpdateActiveDictionarySettings();
  void DoOnActiveDictionariesChange();
  // Whether the live spelling's words end at apostrophes (not so while a
  // French dictionary is active).
  bool ApostrophesAreWordDelimiters() const { return FApostrophesAreDelimiters; }
  // The control panel's events: the pack shows its own picture dialog; the
  // dialogs it creates are adapted to the program.
  QString RVAControlPanelChoosePicture() { return {}; }
  void RVAControlPanelCreateForm(QObject* aForm);

 private:
  void Attach();
  void PictureDone(bool doSizeOnly);
  void ResetPicture(bool doFromLibrary, bool doSizeOnly);

  TmodGeneralGui& FGui;
  bool FApostrophesAreDelimiters = true;
  std::function<void()> FUnsubscribe;
};

// Locale ids whose dictionaries keep apostrophes inside words (French of
// France, Belgium, Canada, Switzerland and Luxembourg).
bool XqvLocaleKeepsApostrophes(quint32 aLocaleId);
