#pragma once
// The general module's clipboard commands: Cut, Copy, Copy as Markdown,
// Paste, Paste as Markdown, Paste as text, Paste special and Select all.
// Each acts on the control that has the keyboard focus: the table of
// contents (whole topics, through the content API's topic clipboard), the
// library tree (library items, through the clipboard handler), a rich-text
// view or editor (its content), or an ordinary text box (its own copy, cut
// and paste). They are attached by name to the module's action list with
// their own enabling rules.
#include <QObject>
#include <QString>

class QAction;
class QMimeData;
class QWidget;
class TRVEditWidget;
class TmodGeneralGui;

class TXqvGeneralClipboardCommands : public QObject {
 public:
  explicit TXqvGeneralClipboardCommands(TmodGeneralGui& aGui);
  ~TXqvGeneralClipboardCommands() override;

  // What the commands look at: the focused control and what kind it is.
  QWidget* FocusedControl() const;
  bool IsTocTree(QWidget* aControl) const;
  bool IsLibraryTree(QWidget* aControl) const;
  // A rich-text view (editable or not), and one that accepts changes.
  static TRVEditWidget* AsRichTextView(QWidget* aControl);
  static TRVEditWidget* AsRichTextEditor(QWidget* aControl);
  // A text box, a combo box's edit or a text area.
  static bool IsTextControl(QWidget* aControl);

  void actnCutExecute();
  void actnCopyExecute();
  void actnCopyMarkdownExecute();
  void actnPasteExecute();
  void actnPasteMarkdownExecute();
  void actnPasteAsTextExecute();
  void actnPasteSpecialExecute();
  void actnSelectAllExecute();

  void actnCopyUpdate(QAction* aSender);
  void actnCopyMarkdownUpdate(QAction* aSender);
  void actnPasteUpdate(QAction* aSender);
  void actnPasteMarkdownUpdate(QAction* aSender);

  // The selection of a rich-text view as Markdown, pictures embedded as
  // "data:" addresses; the view's save options are restored afterwards.
  static QString SelectionAsMarkdown(TRVEditWidget& aView);

 private:
  void Attach();
  bool MainWindowExists() const;

  TmodGeneralGui& FGui;
};
