/*
 * Ties one TXqvSpellChecker to Qt widgets in three ways: live underlining, a modal walk through
 * the errors, and an options dialog. Live checking hangs a highlighter on the focused edit's
 * document and renews it when the checker signals a change. The modal walk reads and edits through
 * a text target, so one loop serves rich, plain and single-line edits, with the checker's error
 * positions used as offsets into the target's text. The options dialog copies settings when built
 * and writes them back on acceptance. The checker is held by reference throughout and must outlive
 * these objects.
 */
#include "Xqv.Spelling.Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// All captions share the translation context "XqvSpelling"; a text without a translation comes
// back unchanged.
QString Tr(const char* aText) { return QCoreApplication::translate("XqvSpelling", aText); }

// --- Check as you type ----------------------------------------------------------

class TSpellingHighlighter : public QSyntaxHighlighter {
 public:
  // Passing the document to the base class makes the highlighter its child, so it dies with the
  // document.
  TSpellingHighlighter(QTextDocument* aDocument, TXqvSpellChecker& aChecker)
      : QSyntaxHighlighter(aDocument), FChecker(aChecker) {
    // Follow uses this name to tell this highlighter from one that belongs to the document's
    // owner.
    setObjectName(QStringLiteral("XqvSpellingHighlighter"));
    FFormat.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    FFormat.setUnderlineColor(Qt::red);
  }

 protected:
  // Qt calls this for one block at a time, so offsets count from the start of the block, as
  // setFormat expects. No state passes between blocks, so an error that needs text from two
  // paragraphs is not seen here.
  void highlightBlock(const QString& aText) override {
    TXqvSpellingError e;
    int from = 0;
    while (from < aText.size() && FChecker.FindNextError(aText, from, e)) {
      setFormat(e.Start, e.Length, FFormat);
      // Continues behind the marked word: an error at 4 with length 3 resumes at 7. The loop needs
      // each error to move this position forward.
      from = e.Start + e.Length;
    }
  }

 private:
  TXqvSpellChecker& FChecker;
  QTextCharFormat FFormat;
};

// The focus may sit on a child of the edit, so the search climbs from the widget itself through
// its parents. A QLineEdit yields null and is therefore not checked live.
QWidget* TextEditOf(QWidget* aWidget) {
  for (QWidget* w = aWidget; w; w = w->parentWidget())
    if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return w;
  return nullptr;
}

QTextDocument* DocumentOf(QWidget* aEdit) {
  if (auto* t = qobject_cast<QTextEdit*>(aEdit)) return t->document();
  if (auto* p = qobject_cast<QPlainTextEdit*>(aEdit)) return p->document();
  return nullptr;
}

// Anything that is neither kind of edit counts as read-only, which keeps Follow away from it.
bool ReadOnlyEdit(QWidget* aEdit) {
  if (auto* t = qobject_cast<QTextEdit*>(aEdit)) return t->isReadOnly();
  if (auto* p = qobject_cast<QPlainTextEdit*>(aEdit)) return p->isReadOnly();
  return true;
}

}  // namespace

TXqvCheckAsYouType::TXqvCheckAsYouType(TXqvSpellChecker& aChecker)
    : FChecker(aChecker), FContext(std::make_unique<QObject>()) {
  // FContext is the receiver because this class is no QObject; destroying it cuts the connection,
  // so the lambda cannot run on a dead object. An edit that already has the focus is not picked up
  // here, but at the next focus change or Refresh.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QApplication::focusChanged, FContext.get(),
                     [this](QWidget*, QWidget* aNow) { Follow(aNow); });
  FListener = FChecker.AddChangeListener([this] { Refresh(); });
}

TXqvCheckAsYouType::~TXqvCheckAsYouType() {
  // The listener goes first, so that no change notice can call Refresh and attach a new
  // highlighter during teardown.
  FChecker.RemoveChangeListener(FListener);
  Detach();
}

// The highlighter decides, not FControl: if the document is deleted while the edit lives on,
// FHighlighter turns null by itself and the control no longer counts as checked.
QWidget* TXqvCheckAsYouType::CheckedControl() const { return FHighlighter ? FControl.data() : nullptr; }

void TXqvCheckAsYouType::Follow(QWidget* aControl) {
  QWidget* edit = TextEditOf(aControl);
  // Focus moving within the same edit keeps the existing marks. If the highlighter vanished with
  // its document, the test fails and the edit is attached anew.
  if (edit && edit == FControl && FHighlighter) return;
  // Detaching before the tests below means that each early return leaves no marks on the previous
  // edit.
  Detach();
  if (!edit || !FChecker.CheckAsYouTypeOptions().Active() || ReadOnlyEdit(edit)) return;
  QTextDocument* doc = DocumentOf(edit);
  // A highlighter built on a document is its direct child. Two of them on one document would
  // overwrite each other's formats, so a foreign one wins.
  for (QSyntaxHighlighter* other : doc->findChildren<QSyntaxHighlighter*>(Qt::FindDirectChildrenOnly))
    if (other->objectName() != QLatin1String("XqvSpellingHighlighter")) return;
  // Asked last, so the question comes up only for an editable control that could really be
  // checked.
  if (!FChecker.CanCheckAsYouType(edit)) return;
  FControl = edit;
  FHighlighter = new TSpellingHighlighter(doc, FChecker);
  FHighlighter->rehighlight();  // at once, not from the event loop
}

// May be called repeatedly: deleting null does nothing, and the QPointer clears itself after the
// delete.
void TXqvCheckAsYouType::Detach() {
  delete FHighlighter.data();  // the document's formats go with it
  FControl = nullptr;
}

void TXqvCheckAsYouType::Refresh() {
  if (!FChecker.CheckAsYouTypeOptions().Active()) {
    Detach();
    return;
  }
  // Covers the switch being turned on while an edit already has the focus, when no focus change
  // would arrive to attach it.
  if (!FHighlighter) {
    Follow(QApplication::focusWidget());
    return;
  }
  // Still attached, but the checker's answers may have changed, so the whole document is marked
  // again.
  FHighlighter->rehighlight();
}

// --- Text targets -----------------------------------------------------------------

namespace {

// QTextEdit and QPlainTextEdit offer the same calls but share no base class that declares them,
// hence a template.
template <class Edit>
class TDocumentTarget : public IXqvSpellingTextTarget {
 public:
  explicit TDocumentTarget(Edit* aEdit) : FEdit(aEdit) {}
  // Raw text keeps one character per cursor position, with U+2029 between blocks, so an index into
  // it is also a cursor position. ContextOf and DeleteRepeated look for that separator.
  QString Text() const override { return FEdit->document()->toRawText(); }
  bool ReadOnly() const override { return FEdit->isReadOnly(); }
  void Select(int aStart, int aLength) override {
    QTextCursor c(FEdit->document());
    c.setPosition(aStart);
    c.setPosition(aStart + aLength, QTextCursor::KeepAnchor);
    FEdit->setTextCursor(c);
    FEdit->ensureCursorVisible();
  }
  void Replace(int aStart, int aLength, const QString& aText) override {
    QTextCursor c(FEdit->document());
    c.setPosition(aStart);
    c.setPosition(aStart + aLength, QTextCursor::KeepAnchor);
    // Replaces the selected range through the document, so the undo history is kept. An empty
    // aText just deletes the range, which DeleteRepeated relies on.
    c.insertText(aText);
    FEdit->setTextCursor(c);
  }

 private:
  // Borrowed: the edit must outlive the target.
  Edit* FEdit;
};

class TLineTarget : public IXqvSpellingTextTarget {
 public:
  explicit TLineTarget(QLineEdit* aEdit) : FEdit(aEdit) {}
  QString Text() const override { return FEdit->text(); }
  bool ReadOnly() const override { return FEdit->isReadOnly(); }
  void Select(int aStart, int aLength) override { FEdit->setSelection(aStart, aLength); }
  void Replace(int aStart, int aLength, const QString& aText) override {
    QString t = FEdit->text();
    t.replace(aStart, aLength, aText);
    // setText replaces the whole line, resets the undo history and moves the cursor to the end, so
    // the cursor is put back behind the new word: "the" placed at 4 leaves it at 7.
    FEdit->setText(t);
    FEdit->setCursorPosition(aStart + int(aText.size()));
  }

 private:
  QLineEdit* FEdit;
};

}  // namespace

// Subclasses of the three edits match too. Each call makes a new adapter that does not own the
// widget, so it can also serve as a plain test for a text control.
std::unique_ptr<IXqvSpellingTextTarget> XqvSpellingTextTarget(QWidget* aControl) {
  if (auto* t = qobject_cast<QTextEdit*>(aControl)) return std::make_unique<TDocumentTarget<QTextEdit>>(t);
  if (auto* p = qobject_cast<QPlainTextEdit*>(aControl)) return std::make_unique<TDocumentTarget<QPlainTextEdit>>(p);
  if (auto* l = qobject_cast<QLineEdit*>(aControl)) return std::make_unique<TLineTarget>(l);
  return nullptr;
}

// --- Spelling dialog ---------------------------------------------------------------

TXqvSpellingDialog::TXqvSpellingDialog(QWidget* aParent) : QDialog(aParent) {
  setWindowTitle(Tr("Spelling"));
  lblNotInDictionary = new QLabel(Tr("Not in Dictionary:"), this);
  txtContext = new QTextEdit(this);
  txtContext->setReadOnly(true);
  txtContext->setProperty("Tag", -1);  // never checked itself
  txtContext->setMaximumHeight(90);
  auto* lblChange = new QLabel(Tr("Change To:"), this);
  edChangeTo = new QLineEdit(this);
  edChangeTo->setProperty("Tag", -1);
  auto* lblSuggestions = new QLabel(Tr("Suggestions:"), this);
  lstSuggestions = new QListWidget(this);
  btnIgnore = new QPushButton(Tr("Ignore Once"), this);
  btnIgnoreAll = new QPushButton(Tr("Ignore All"), this);
  btnAdd = new QPushButton(Tr("Add to Dictionary"), this);
  btnChange = new QPushButton(Tr("Change"), this);
  btnChangeAll = new QPushButton(Tr("Change All"), this);
  btnCancel = new QPushButton(Tr("Cancel"), this);
  // Enter in the edit field triggers this button.
  btnChange->setDefault(true);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnIgnore, btnIgnoreAll, btnAdd, btnChange, btnChangeAll}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto* fields = new QVBoxLayout;
  fields->addWidget(lblNotInDictionary);
  fields->addWidget(txtContext);
  fields->addWidget(lblChange);
  fields->addWidget(edChangeTo);
  fields->addWidget(lblSuggestions);
  fields->addWidget(lstSuggestions);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addLayout(buttons);

  // Each change of the current row overwrites the edit field, also with an empty text when the
  // list is cleared. SetError depends on this when ordering its steps.
  QObject::connect(lstSuggestions, &QListWidget::currentTextChanged, edChangeTo, &QLineEdit::setText);
  // The click has already made the item current, so its text is in the edit field when Choose
  // runs.
  QObject::connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, [this] { Choose(rvdxChange); });
  QObject::connect(btnIgnore, &QPushButton::clicked, this, [this] { Choose(rvdxIgnore); });
  QObject::connect(btnIgnoreAll, &QPushButton::clicked, this, [this] { Choose(rvdxIgnoreAll); });
  QObject::connect(btnAdd, &QPushButton::clicked, this, [this] { Choose(rvdxAdd); });
  QObject::connect(btnChange, &QPushButton::clicked, this, [this] { Choose(rvdxChange); });
  QObject::connect(btnChangeAll, &QPushButton::clicked, this, [this] { Choose(rvdxChangeAll); });
  // Cancelling leaves FAction at its earlier value, so Action() means something only after exec()
  // returned Accepted.
  QObject::connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog is reused from one error to the next, so texts and enabled states are set for both
// kinds each time. aOffset counts within aContext, while aError.Start counts within the full text
// and is not used here.
void TXqvSpellingDialog::SetError(const TXqvSpellingError& aError, const QString& aContext, int aOffset,
                                  const QStringList& aSuggestions, bool canAdd) {
  const bool repeated = aError.Kind == TXqvSpellingErrorKind::Repeated;
  lblNotInDictionary->setText(repeated ? Tr("Repeated Word:") : Tr("Not in Dictionary:"));
  txtContext->setPlainText(aContext);
  QTextCursor c(txtContext->document());
  c.setPosition(aOffset);
  c.setPosition(aOffset + aError.Length, QTextCursor::KeepAnchor);
  QTextCharFormat f;
  f.setForeground(Qt::red);
  f.setFontWeight(QFont::Bold);
  c.mergeCharFormat(f);
  lstSuggestions->clear();
  lstSuggestions->addItems(aSuggestions);
  // Must follow the clearing of the list, which can blank this field. A repeated word gets an
  // empty text, meaning delete; otherwise the first suggestion is offered, or the word itself if
  // there is none.
  edChangeTo->setText(repeated ? QString() : aSuggestions.value(0, aError.Word));
  if (!aSuggestions.isEmpty()) lstSuggestions->setCurrentRow(0);
  btnChange->setText(repeated ? Tr("Delete") : Tr("Change"));
  // A repeated word is wrong by its place, not its spelling, so actions that apply to the word
  // everywhere are turned off.
  btnIgnoreAll->setEnabled(!repeated);
  btnAdd->setEnabled(!repeated && canAdd);
  btnChangeAll->setEnabled(!repeated);
  edChangeTo->setFocus();
}

QString TXqvSpellingDialog::Replacement() const { return edChangeTo->text(); }

void TXqvSpellingDialog::Choose(TXqvSpellFormAction anAction) {
  // Stored before accept(), so that the action is in place when exec() returns.
  FAction = anAction;
  accept();
}

namespace {

// The sentence-sized piece of text around an error.
QString ContextOf(const QString& aText, const TXqvSpellingError& aError, int& aOffset) {
  const int before = 60, after = 60;
  // Clamped to the text. An error at 100 with length 5 in 300 characters gives 40 to 165 and
  // offset 60; a paragraph break at 89 moves the start to 90 and the offset to 10.
  int b = std::max(0, aError.Start - before);
  int e = std::min(int(aText.size()), aError.Start + aError.Length + after);
  // Scans outward from the word, so the nearest break wins and the context stays within one
  // paragraph.
  for (int i = aError.Start - 1; i >= b; --i)
    if (aText.at(i) == QChar(0x2029) || aText.at(i) == QLatin1Char('\n')) {
      b = i + 1;
      break;
    }
  for (int i = aError.Start + aError.Length; i < e; ++i)
    if (aText.at(i) == QChar(0x2029) || aText.at(i) == QLatin1Char('\n')) {
      e = i;
      break;
    }
  aOffset = aError.Start - b;
  return aText.mid(b, e - b);
}

// The repeated word goes with the blanks before it; where the text goes on.
int DeleteRepeated(IXqvSpellingTextTarget& aTarget, const TXqvSpellingError& aError) {
  const QString text = aTarget.Text();
  // For "the the cat" with the error at 4, length 3, b steps back to 3 and four characters go,
  // leaving "the cat" and returning 3. U+2029 counts as a space too, so it is excluded to keep two
  // paragraphs from being joined.
  int b = aError.Start;
  while (b > 0 && text.at(b - 1).isSpace() && text.at(b - 1) != QChar(0x2029)) --b;
  aTarget.Replace(b, aError.Start + aError.Length - b, QString());
  return b;
}

// false: cancelled.
bool CheckOne(TXqvSpellChecker& aChecker, QWidget* aControl, QHash<QString, QString>& aChangeAll) {
  const std::unique_ptr<IXqvSpellingTextTarget> target = XqvSpellingTextTarget(aControl);
  // True means "not cancelled", so a container walk simply goes on to the next control.
  if (!target || target->ReadOnly()) return true;
  TXqvSpellingDialog dialog(aControl->window());
  int pos = 0;
  TXqvSpellingError e;
  // The text is read afresh each round because replacements shift all later offsets. The guard
  // ends the loop even if the errors stop moving forward.
  for (int guard = 0; guard < 1000000 && aChecker.FindNextError(target->Text(), pos, e); ++guard) {
    // Words given to Change All earlier in this run are replaced without asking. The match is on
    // the exact word, and a repeated word is still shown because its spelling is not the issue.
    if (e.Kind == TXqvSpellingErrorKind::Misspelled && aChangeAll.contains(e.Word)) {
      const QString r = aChangeAll.value(e.Word);
      target->Replace(e.Start, e.Length, r);
      // Continues behind the replacement, which is not checked again; otherwise a replacement the
      // checker rejects would come up over and over.
      pos = e.Start + int(r.size());
      continue;
    }
    // Marks the word in the control itself, so the user sees it in place while the dialog is open.
    target->Select(e.Start, e.Length);
    int offset = 0;
    const QString context = ContextOf(target->Text(), e, offset);
    const QStringList suggestions =
        e.Kind == TXqvSpellingErrorKind::Repeated ? QStringList() : aChecker.GetSuggestions(e.Word, 10);
    const TXqvUserSpellCheckerDictionary* user = aChecker.UserDictionary();
    // Adding is offered only while there is an active user dictionary.
    dialog.SetError(e, context, offset, suggestions, user && user->Active());
    // Replacements made before the cancel stay in the text.
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString replacement = dialog.Replacement();
    switch (dialog.Action()) {
      case rvdxIgnore:
        pos = e.Start + e.Length;
        aChecker.SpellFormAction(e.Word, QString(), rvdxIgnore, false);
        break;
      case rvdxIgnoreAll:
        aChecker.IgnoreAll(e.Word);
        pos = e.Start + e.Length;
        aChecker.SpellFormAction(e.Word, QString(), rvdxIgnoreAll, false);
        break;
      case rvdxAdd:
        aChecker.AddWord(e.Word);
        pos = e.Start + e.Length;
        aChecker.SpellFormAction(e.Word, QString(), rvdxAdd, false);
        break;
      case rvdxChange:
      case rvdxChangeAll:
        // An empty replacement for a repeated word also takes the blanks before it. If the user
        // typed something instead, it replaces just the second word, like any other change.
        if (e.Kind == TXqvSpellingErrorKind::Repeated && replacement.isEmpty()) {
          pos = DeleteRepeated(*target, e);
        } else {
          target->Replace(e.Start, e.Length, replacement);
          pos = e.Start + int(replacement.size());
        }
        // Remembered for the rest of the run, including later controls in a container. An empty
        // replacement is kept too and deletes further occurrences.
        if (dialog.Action() == rvdxChangeAll) aChangeAll.insert(e.Word, replacement);
        // Reported after the text has changed; the last argument is true for changes and false for
        // the other actions.
        aChecker.SpellFormAction(e.Word, replacement, dialog.Action(), true);
        break;
    }
  }
  return true;
}

void Complete(TXqvSpellChecker& aChecker, QWidget* aParent) {
  if (!aChecker.SpellingComplete())
    QMessageBox::information(aParent, Tr("Spelling"), Tr("The spelling check is complete."));
}

}  // namespace

bool XqvSpellCheckControl(TXqvSpellChecker& aChecker, QWidget* aControl) {
  // Null gives the same result as a cancel, without the completion step.
  if (!aControl) return false;
  QHash<QString, QString> changeAll;
  if (!CheckOne(aChecker, aControl, changeAll)) return false;
  Complete(aChecker, aControl->window());
  return true;
}

bool XqvSpellCheckContainer(TXqvSpellChecker& aChecker, QWidget* aContainer, bool aRecursive) {
  if (!aContainer) return false;
  // One map for all children, so Change All in one control carries over to the next.
  QHash<QString, QString> changeAll;
  // The list is taken before CheckOne creates its dialogs, so their own edit fields are not part
  // of the walk, even when the container is the window that parents them.
  const auto children =
      aContainer->findChildren<QWidget*>(aRecursive ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly);
  for (QWidget* w : children) {
    if (!XqvSpellingTextTarget(w)) continue;
    bool goOn = true;
    const bool allowed = aChecker.CanCheckControlInContainer(w, goOn);
    // goOn is judged separately from allowed: a control may be checked and still be the last one.
    // Stopping this way counts as complete, unlike a cancel.
    if (allowed && !CheckOne(aChecker, w, changeAll)) return false;
    if (!goOn) break;
  }
  Complete(aChecker, aContainer->window());
  return true;
}

// --- Options dialog -------------------------------------------------------------------

TXqvSpellingOptionsDialog::TXqvSpellingOptionsDialog(TXqvSpellChecker& aChecker, TNameOf aName, QWidget* aParent)
    : QDialog(aParent), FChecker(aChecker) {
  setWindowTitle(Tr("Spelling Options"));
  const TXqvSpellingOptions& o = aChecker.SpellingOptions;
  auto box = [this](const char* aText, bool aValue) {
    auto* b = new QCheckBox(Tr(aText), this);
    b->setChecked(aValue);
    return b;
  };
  cbIgnoreUpperCase = box("Ignore words in UPPERCASE", o.IgnoreUpperCaseWords);
  cbIgnoreWordsWithNumbers = box("Ignore words with numbers", o.IgnoreWordsWithNumbers);
  cbIgnoreMixedCase = box("Ignore words in MiXeD case", o.IgnoreMixedCaseWords);
  cbIgnoreUrls = box("Ignore Internet and file addresses", o.IgnoreUrls);
  cbIgnoreEmails = box("Ignore e-mail addresses", o.IgnoreEmails);
  cbIgnoreRepeatedWords = box("Ignore repeated words", o.IgnoreRepeatedWords);
  lstDictionaries = new QListWidget(this);
  for (int i = 0; i < aChecker.DictionaryCount(); ++i) {
    const TXqvSpellCheckerDictionary& d = aChecker.Dictionaries(i);
    // Skipping user dictionaries makes list rows and dictionary indexes differ. With a user
    // dictionary at 1 among three, FRows holds 0 and 2, so row 1 stands for dictionary 2.
    if (d.IsUserDictionary()) continue;
    QString name = aName ? aName(d) : QString();
    if (name.isEmpty()) {
      // Without a name from the caller, a Hunspell dictionary shows its file name without the last
      // suffix, so en_US.dic becomes en_US; others show their language number.
      const auto* h = dynamic_cast<const TXqvHunspellDictionary*>(&d);
      name = h ? QFileInfo(h->DictionaryPath()).completeBaseName() : QString::number(d.Language());
    }
    // Giving the list as parent both appends the item and hands over its ownership, so the FRows
    // entry added below lines up with this row.
    auto* item = new QListWidgetItem(name, lstDictionaries);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(d.Enabled() ? Qt::Checked : Qt::Unchecked);
    FRows << i;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Tied to the accepted signal, so settings are written before exec() returns; a cancel leaves
  // the checker untouched.
  QObject::connect(this, &QDialog::accepted, this, [this] { Apply(); });

  auto* layout = new QVBoxLayout(this);
  for (QCheckBox* b : {cbIgnoreUpperCase, cbIgnoreWordsWithNumbers, cbIgnoreMixedCase, cbIgnoreUrls, cbIgnoreEmails,
                       cbIgnoreRepeatedWords})
    layout->addWidget(b);
  layout->addWidget(new QLabel(Tr("Dictionaries:"), this));
  layout->addWidget(lstDictionaries);
  layout->addWidget(buttons);
}

void TXqvSpellingOptionsDialog::Apply() {
  TXqvSpellingOptions& o = FChecker.SpellingOptions;
  o.IgnoreUpperCaseWords = cbIgnoreUpperCase->isChecked();
  o.IgnoreWordsWithNumbers = cbIgnoreWordsWithNumbers->isChecked();
  o.IgnoreMixedCaseWords = cbIgnoreMixedCase->isChecked();
  o.IgnoreUrls = cbIgnoreUrls->isChecked();
  o.IgnoreEmails = cbIgnoreEmails->isChecked();
  o.IgnoreRepeatedWords = cbIgnoreRepeatedWords->isChecked();
  for (int row = 0; row < FRows.size(); ++row) {
    // Dictionaries may have been removed since the dialog was built, so stale indexes are passed
    // over.
    if (FRows[row] >= FChecker.DictionaryCount()) continue;
    TXqvSpellCheckerDictionary& d = FChecker.Dictionaries(FRows[row]);
    if (lstDictionaries->item(row)->checkState() == Qt::Checked)
      d.Activate();
    else
      d.SetEnabled(false);
  }
  // Comes last, so the rules are built from the new options and dictionary states together.
  FChecker.UpdateRules();
}

bool XqvShowSpellingOptions(TXqvSpellChecker& aChecker, TXqvSpellingOptionsDialog::TNameOf aName, QWidget* aParent) {
  // The name function is used only while the dialog is being built, so it need not outlast this
  // call.
  TXqvSpellingOptionsDialog dialog(aChecker, std::move(aName), aParent);
  return dialog.exec() == QDialog::Accepted;
}
