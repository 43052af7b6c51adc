#pragma once
// The spell checker in Qt Widgets: check-as-you-type (the focused text edit
// underlines what the checker reports while its switch is on and its owner
// allows that control), the spelling dialog that walks through the
// misspelled words of a control or of every text control inside a
// container (ignore, ignore all, add, change, change all), and the options
// dialog (the spelling options and which dictionaries are enabled).
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Spelling.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSyntaxHighlighter;
class QTextEdit;

// Follows the input focus: the focused QTextEdit or QPlainTextEdit is
// checked as you type when the checker's switch is on and CanCheckAsYouType
// allows it; a control that loses the focus loses its marks. A document that
// already has a highlighter of its own (a code editor) is left alone. Needs a
// QApplication.
class TXqvCheckAsYouType {
 public:
  explicit TXqvCheckAsYouType(TXqvSpellChecker& aChecker);
  ~TXqvCheckAsYouType();
  TXqvCheckAsYouType(const TXqvCheckAsYouType&) = delete;
  TXqvCheckAsYouType& operator=(const TXqvCheckAsYouType&) = delete;

  // The control being checked (null when none).
  QWidget* CheckedControl() const;
  // Takes aControl as the focused control (what a focus change does).
  void Follow(QWidget* aControl);

 private:
  void Detach();
  void Refresh();
  TXqvSpellChecker& FChecker;
  std::unique_ptr<QObject> FContext;
  QPointer<QWidget> FControl;
  QPointer<QSyntaxHighlighter> FHighlighter;
  int FListener = 0;
};

// The text form of the checked controls (QTextEdit, QPlainTextEdit,
// QLineEdit); null for other widgets.
class IXqvSpellingTextTarget {
 public:
  virtual ~IXqvSpellingTextTarget() = default;
  virtual QString Text() const = 0;
  virtual bool ReadOnly() const = 0;
  virtual void Select(int aStart, int aLength) = 0;
  virtual void Replace(int aStart, int aLength, const QString& aText) = 0;
};
std::unique_ptr<IXqvSpellingTextTarget> XqvSpellingTextTarget(QWidget* aControl);

// The spelling dialog: one reported word with its context and suggestions.
class TXqvSpellingDialog : public QDialog {
 public:
  explicit TXqvSpellingDialog(QWidget* aParent = nullptr);
  // Shows one error; aContext is the text around it (the word at aOffset).
  void SetError(const TXqvSpellingError& aError, const QString& aContext, int aOffset, const QStringList& aSuggestions,
                bool canAdd);
  // The chosen action after exec() returned Accepted.
  TXqvSpellFormAction Action() const { return FAction; }
  QString Replacement() const;

  QPushButton* btnIgnore;
  QPushButton* btnIgnoreAll;
  QPushButton* btnAdd;
  QPushButton* btnChange;
  QPushButton* btnChangeAll;
  QPushButton* btnCancel;
  QLabel* lblNotInDictionary;
  QTextEdit* txtContext;
  QLineEdit* edChangeTo;
  QListWidget* lstSuggestions;

 private:
  void Choose(TXqvSpellFormAction anAction);
  TXqvSpellFormAction FAction = rvdxIgnore;
};

// Walks through the reported words of one control with the spelling dialog
// (read-only controls and other widgets are skipped), then ends the check
// (SpellingComplete; without a handler that takes it, a message box says
// "The spelling check is complete."). False when the user cancelled.
bool XqvSpellCheckControl(TXqvSpellChecker& aChecker, QWidget* aControl);
// The same for every text control inside the container (its children in
// creation order, grand-children too with aRecursive), each first offered
// to CanCheckControlInContainer.
bool XqvSpellCheckContainer(TXqvSpellChecker& aChecker, QWidget* aContainer, bool aRecursive = true);

// The options dialog: the spelling options and, for each dictionary that is
// not a user dictionary, whether it is enabled (named by aName). OK applies
// them: a dictionary checked is activated, one unchecked disabled, and the
// rules are rebuilt. Returns true for OK.
class TXqvSpellingOptionsDialog : public QDialog {
 public:
  using TNameOf = std::function<QString(const TXqvSpellCheckerDictionary&)>;
  TXqvSpellingOptionsDialog(TXqvSpellChecker& aChecker, TNameOf aName, QWidget* aParent = nullptr);
  void Apply();

  QCheckBox* cbIgnoreUpperCase;
  QCheckBox* cbIgnoreWordsWithNumbers;
  QCheckBox* cbIgnoreMixedCase;
  QCheckBox* cbIgnoreUrls;
  QCheckBox* cbIgnoreEmails;
  QCheckBox* cbIgnoreRepeatedWords;
  QListWidget* lstDictionaries;

 private:
  TXqvSpellChecker& FChecker;
  QList<int> FRows;  // dictionary index of each list row
};
bool XqvShowSpellingOptions(TXqvSpellChecker& aChecker, TXqvSpellingOptionsDialog::TNameOf aName = nullptr,
                            QWidget* aParent = nullptr);
