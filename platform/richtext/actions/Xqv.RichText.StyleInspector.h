#pragma once
// A tool window showing the styles at the caret of the control panel's
// default editor: the text style, the paragraph style and their style
// templates. It follows the caret (key and mouse input and focus of the
// editor, edits through the actions) and is refreshed on a DPI change while
// visible.
#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class TRVAControlPanel;
class TRVEditWidget;

class TRVAStyleInspector : public QWidget {
 public:
  explicit TRVAStyleInspector(TRVAControlPanel& aPanel, QWidget* aParent = nullptr);
  ~TRVAStyleInspector() override;

  // Reads the caret's styles again (nothing while hidden).
  void Refresh();
  // The text shown (for checks and the clipboard).
  QString Text() const;
  // The description of the caret's styles in an editor.
  static QString Describe(TRVEditWidget& anEdit);
  int RefreshCount() const { return FRefreshes; }

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
  void showEvent(QShowEvent* anEvent) override;

 private:
  void Watch();
  TRVAControlPanel& FPanel;
  QPlainTextEdit* FText;
  QPointer<TRVEditWidget> FWatched;
  int FRefreshes = 0;
  bool FScreenWatched = false;
};
