/*
 * Builds the Qt windows behind the notification service: message box, text input, folder choice,
 * and adapters around file and print dialogs passed in by the caller.
 * TXqvCliUserNotificationDialogs is the entry point. Its message, input and folder windows live on
 * the stack for one modal run, while FileDialog and PrintDialog return an adapter that holds a
 * reference, so the dialog must outlive it. For files, settings go in first, then Execute runs the
 * dialog and writes the chosen filter and name back. The help hook is one shared static, read at
 * the moment Help is clicked.
 */
#include "Xqv.Cli.Ui.Dialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>

#include "Xqv.SysUtils.h"

namespace {

// A function-local static is constructed on first use, so the hook can be set during start-up
// without depending on the order in which other statics are initialised.
TXqvProgramHelpHook& HelpHook() {
  static TXqvProgramHelpHook hook;
  return hook;
}

// The active modal widget comes first so that a new box opens over the dialog that blocks the
// rest. The result is null when the application has no active window, and the box then opens
// without a parent.
QWidget* DialogParent() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  return w;
}

}  // namespace

void XqvSetProgramHelpHook(TXqvProgramHelpHook aHook) { HelpHook() = std::move(aHook); }

void XqvShowProgramHelp(int aHelpCtx) {
  if (HelpHook()) HelpHook()(aHelpCtx);
}

// --- Filters -------------------------------------------------------------------------

QStringList XqvQtNameFilters(const QString& aFilter) {
  // Matches one parenthesised group at the very end, with the blanks around it, so "Text files
  // (*.txt)" becomes "Text files" and the patterns are not shown twice.
  static const QRegularExpression ownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  QStringList filters;
  const QStringList pieces = aFilter.split(QLatin1Char('|'));
  // Pieces come in pairs of description and patterns. The i + 1 test drops a last description that
  // has no pattern piece, and an empty filter yields an empty list.
  for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
    QString description = pieces[i];
    description.remove(ownPatterns);
    description = description.trimmed();
    QStringList patterns;
    for (QString p : pieces[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      p = p.trimmed();
      // Qt matches "*.*" literally, which would hide names without a dot, so it becomes "*".
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
      // Qt reads the list between the parentheses; nothing else may break it.
      p.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
      if (!p.isEmpty()) patterns << p;
    }
    // For example "Images|*.png; *.jpg" gives "Images (*.png *.jpg)". An empty pattern piece falls
    // back to "*", and an empty description is replaced by the patterns themselves, so neither
    // half of the entry is blank.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    if (description.isEmpty()) description = patterns.join(QLatin1Char(' '));
    filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

// --- TXqvFileDialog ------------------------------------------------------------------

TXqvFileDialog::TXqvFileDialog(TKind aKind, QWidget* aParent) : QFileDialog(aParent), FKind(aKind) {
  // The option comes before the other settings so that they all act on Qt's own widgets.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(aKind == dkSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  setFileMode(aKind == dkSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  setObjectName(aKind == dkSave ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
}

void TXqvFileDialog::SetInitialDir(const QString& aValue) {
  // The value is stored even if the folder does not exist, so GetInitialDir returns what was set
  // while the dialog stays in its current directory.
  FInitialDir = aValue;
  if (!aValue.isEmpty() && QDir(aValue).exists()) setDirectory(aValue);
}

void TXqvFileDialog::SetFilter(const QString& aValue) {
  FFilter = aValue;
  const QStringList filters = XqvQtNameFilters(aValue);
  // An empty filter still gets one entry that matches every name. This keeps the name filter list
  // non-empty for the index lookup that follows.
  setNameFilters(filters.isEmpty() ? QStringList{QStringLiteral("* (*)")} : filters);
  // Replacing the filters loses the earlier selection, so the stored index is applied again. This
  // also lets a caller set the index before the filter.
  SetFilterIndex(FFilterIndex);
}

int TXqvFileDialog::GetFilterIndex() const { return FFilterIndex; }

void TXqvFileDialog::SetFilterIndex(int aValue) {
  // The value is stored as given and clamped for the selection alone. With three filters, 5
  // selects the third and 0 the first, yet GetFilterIndex still returns 5 or 0. A later SetFilter
  // with more entries can then honour the stored number.
  FFilterIndex = aValue;
  const QStringList filters = nameFilters();
  if (!filters.isEmpty()) selectNameFilter(filters.value(qBound(1, aValue, int(filters.size())) - 1));
}

void TXqvFileDialog::SetDefaultExt(const QString& aValue) {
  FDefaultExt = aValue;
  // "*" (all files) is no extension to add.
  const bool usable = !aValue.contains(QLatin1Char('*')) && !aValue.contains(QLatin1Char('?'));
  // An empty suffix tells Qt to append nothing. FDefaultExt keeps the original text, wildcard
  // included, for the getter.
  setDefaultSuffix(usable ? aValue : QString());
}

QString TXqvFileDialog::GetFileName() const { return FFileName; }

void TXqvFileDialog::SetFileName(const QString& aValue) {
  FFileName = aValue;
  selectFile(aValue);
}

void TXqvFileDialog::SetMultiSelect(bool aValue) {
  // A save dialog has to stay in AnyFile mode, because the ExistingFile modes would refuse a new
  // name. GetMultiSelect therefore stays false for it.
  if (FKind == dkSave) return;
  setFileMode(aValue ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

bool TXqvCliFileDialogAdapter::Execute() {
  // Cleared before the dialog opens, so a cancelled run does not leave the files of an earlier one
  // behind.
  FFiles.clear();
  if (FDialog.exec() != QDialog::Accepted) return false;
  // The selection is copied before the filter and name are written back, since SetFileName calls
  // selectFile, which changes the selection.
  FFiles = FDialog.selectedFiles();
  // The list position counts from 0 and the filter index from 1, so position 2 is stored as 3. If
  // two entries have identical text, the first one is reported. When the text is not found, the
  // old index stays.
  const int chosen = int(FDialog.nameFilters().indexOf(FDialog.selectedNameFilter()));
  if (chosen >= 0) FDialog.SetFilterIndex(chosen + 1);
  if (!FFiles.isEmpty()) FDialog.SetFileName(FFiles.first());
  return !FFiles.isEmpty();
}

// --- Print dialog ---------------------------------------------------------------------

int TXqvCliPrintDialogAdapter::GetCopies() const { return FDialog.printer()->copyCount(); }
// Zero and negative counts become 1, so at least one copy is always requested.
void TXqvCliPrintDialogAdapter::SetCopies(int aValue) { FDialog.printer()->setCopyCount(qMax(1, aValue)); }
bool TXqvCliPrintDialogAdapter::GetCollate() const { return FDialog.printer()->collateCopies(); }
void TXqvCliPrintDialogAdapter::SetCollate(bool aValue) { FDialog.printer()->setCollateCopies(aValue); }

// A confirmed page range reports the pages chosen; the caller needs them
// to print that range.
int TXqvCliPrintDialogAdapter::GetMinPage() const {
  return FDialog.printRange() == QAbstractPrintDialog::PageRange ? FDialog.fromPage() : FDialog.minPage();
}
int TXqvCliPrintDialogAdapter::GetMaxPage() const {
  return FDialog.printRange() == QAbstractPrintDialog::PageRange ? FDialog.toPage() : FDialog.maxPage();
}

void TXqvCliPrintDialogAdapter::SetPageRange(int aMinPage, int aMaxPage) {
  // Clamping keeps 1 <= minPage <= maxPage, the order that Qt requires of both calls below. For
  // example (0, 0) becomes 1 to 1, and (5, 3) becomes 5 to 5.
  const int minPage = qMax(1, aMinPage);
  const int maxPage = qMax(minPage, aMaxPage);
  FDialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  FDialog.setMinMax(minPage, maxPage);
  // The preselected pages are reset to the full span, so calling this again discards a range
  // chosen earlier.
  FDialog.setFromTo(minPage, maxPage);
}

TXqvPrinterPrintRange TXqvCliPrintDialogAdapter::GetPrintRange() const {
  switch (FDialog.printRange()) {
    case QAbstractPrintDialog::AllPages: return pprAll;
    case QAbstractPrintDialog::Selection: return pprSelection;
    case QAbstractPrintDialog::PageRange: return pprRange;
    case QAbstractPrintDialog::CurrentPage: return pprCurrent;
  }
  // Reached for a value outside the four cases, which then counts as printing everything.
  return pprAll;
}

void TXqvCliPrintDialogAdapter::SetPrintRange(TXqvPrinterPrintRange aValue) {
  switch (aValue) {
    case pprAll: FDialog.setPrintRange(QAbstractPrintDialog::AllPages); break;
    case pprRange: FDialog.setPrintRange(QAbstractPrintDialog::PageRange); break;
    case pprSelection:
      // Qt leaves this choice disabled by default, so the option has to be on before the range can
      // be offered. The same holds for the current page below. Neither option is switched off
      // again by a later call.
      FDialog.setOption(QAbstractPrintDialog::PrintSelection, true);
      FDialog.setPrintRange(QAbstractPrintDialog::Selection);
      break;
    case pprCurrent:
      FDialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
      FDialog.setPrintRange(QAbstractPrintDialog::CurrentPage);
      break;
  }
}

bool TXqvCliPrintDialogAdapter::Execute() { return FDialog.exec() == QDialog::Accepted; }

// --- Message box --------------------------------------------------------------------------

int XqvModalResultOf(TMsgDlgBtn aButton) {
  // The cases have no default label, so a compiler can warn when an enumerator is added. A value
  // outside the list gives mrNone.
  switch (aButton) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrHelp;
    case mbClose: return mrClose;
  }
  return mrNone;
}

namespace {

QString ButtonCaption(TMsgDlgBtn aButton) {
  // The letter after "&" is the keyboard shortcut. "N&o to All" uses the o, so it does not clash
  // with "&No" when both are shown.
  switch (aButton) {
    case mbYes: return XqvTr("&Yes");
    case mbNo: return XqvTr("&No");
    case mbOK: return XqvTr("OK");
    case mbCancel: return XqvTr("Cancel");
    case mbAbort: return XqvTr("&Abort");
    case mbRetry: return XqvTr("&Retry");
    case mbIgnore: return XqvTr("&Ignore");
    case mbAll: return XqvTr("&All");
    case mbNoToAll: return XqvTr("N&o to All");
    case mbYesToAll: return XqvTr("Yes to &All");
    case mbHelp: return XqvTr("&Help");
    case mbClose: return XqvTr("&Close");
  }
  return QString();
}

QString ButtonName(TMsgDlgBtn aButton) {
  // Indexed directly by the enum value, so this order must match TMsgDlgBtn, starting with mbYes
  // at 0. A new button needs an entry here as well as a case in XqvModalResultOf and
  // ButtonCaption.
  static const char* const names[] = {"btnYes",   "btnNo",      "btnOK",       "btnCancel",
                                      "btnAbort", "btnRetry",   "btnIgnore",   "btnAll",
                                      "btnNoToAll", "btnYesToAll", "btnHelp", "btnClose"};
  return QLatin1String(names[int(aButton)]);
}

QString DialogCaption(TMsgDlgType aDlgType) {
  switch (aDlgType) {
    case mtWarning: return XqvTr("Warning");
    case mtError: return XqvTr("Error");
    case mtInformation: return XqvTr("Information");
    case mtConfirmation: return XqvTr("Confirm");
    // A custom box has no caption of its own and takes the application's display name.
    case mtCustom: break;
  }
  return QApplication::applicationDisplayName();
}

}  // namespace

TwinMessageDialog::TwinMessageDialog(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons,
                                     int aHelpCtx, QWidget* aParent)
    : QDialog(aParent), FHelpCtx(aHelpCtx) {
  setObjectName(QStringLiteral("winMessageDialog"));
  setWindowTitle(DialogCaption(aDlgType));
  // CustomizeWindowHint turns off the default title bar buttons, so the title and the close button
  // have to be asked for by name.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(16, 16, 16, 12);
  root->setSpacing(16);
  auto* content = new QHBoxLayout();
  content->setSpacing(14);
  // SP_CustomBase serves as the mark for "no icon". With mtCustom it stays in place and no image
  // label is created.
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  switch (aDlgType) {
    case mtWarning: icon = QStyle::SP_MessageBoxWarning; break;
    case mtError: icon = QStyle::SP_MessageBoxCritical; break;
    case mtInformation: icon = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: icon = QStyle::SP_MessageBoxQuestion; break;
    case mtCustom: break;
  }
  if (icon != QStyle::SP_CustomBase) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("imgIcon"));
    image->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(32, 32));
    image->setAlignment(Qt::AlignTop);
    content->addWidget(image, 0, Qt::AlignTop);
  }
  auto* text = new QLabel(aMsg, this);
  text->setObjectName(QStringLiteral("lblMessage"));
  // Plain text keeps Qt from reading markup in a message, so file names or error text containing
  // angle brackets appear as they are.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  // As wide as the longest line needs, within bounds; longer lines wrap.
  int widest = 0;
  for (const QString& line : aMsg.split(QLatin1Char('\n'))) widest = qMax(widest, text->fontMetrics().horizontalAdvance(line));
  // A longest line of 100 pixels gives a minimum of 260, one of 300 gives 308, and one of 900
  // gives 520 and wraps.
  text->setMinimumWidth(qBound(260, widest + 8, 520));
  text->setMaximumWidth(520);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  content->addWidget(text, 1);
  root->addLayout(content);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  // A box without buttons could not be answered by a click, so an empty set becomes a single OK.
  if (aButtons.IsEmpty()) aButtons.Include(mbOK);
  QAbstractButton* defaultButton = nullptr;
  // Walking the enum from mbYes to mbClose fixes the order on screen, whatever order the caller
  // added the buttons in. It relies on the values being consecutive.
  for (int b = mbYes; b <= mbClose; ++b) {
    const auto button = TMsgDlgBtn(b);
    if (!aButtons.Contains(button)) continue;
    auto* push = new QPushButton(ButtonCaption(button), this);
    push->setObjectName(ButtonName(button));
    push->setMinimumWidth(75);
    // With auto default on, Qt would make whichever button has the focus the default one. Turning
    // it off keeps the choice made below.
    push->setAutoDefault(false);
    buttons->addWidget(push);
    FButtons.append({button, push});
    if (button == mbHelp) {
      // The box stays open while the help shows.
      connect(push, &QPushButton::clicked, this, [this] {
        // The hook is looked up at the click rather than captured, so one installed or replaced
        // while the box is open takes effect.
        if (HelpHook()) HelpHook()(FHelpCtx);
      });
    } else {
      // The result is copied into the lambda because the loop variable is gone by the time of the
      // click.
      const int result = XqvModalResultOf(button);
      connect(push, &QPushButton::clicked, this, [this, result] { done(result); });
    }
  }
  // OK is preferred, then Yes, then the first button shown. With Yes, No and Cancel, Enter answers
  // Yes while Escape answers Cancel.
  for (TMsgDlgBtn preferred : {mbOK, mbYes}) {
    if (!defaultButton) defaultButton = Button(preferred);
  }
  if (!defaultButton && !FButtons.isEmpty()) defaultButton = FButtons.first().second;
  if (auto* push = qobject_cast<QPushButton*>(defaultButton)) {
    push->setDefault(true);
    push->setFocus();
  }
  // The first of these that is shown decides the answer to Escape. With Yes and No that is mrNo.
  // Without any of the three, FEscapeResult keeps its initial value.
  for (TMsgDlgBtn escape : {mbCancel, mbNo, mbOK}) {
    if (Button(escape)) {
      FEscapeResult = XqvModalResultOf(escape);
      break;
    }
  }
  root->addLayout(buttons);
  setSizeGripEnabled(false);
  // Ties the window to the layout's size hint, so the user cannot resize it and it always fits the
  // wrapped message.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QAbstractButton* TwinMessageDialog::Button(TMsgDlgBtn aButton) const {
  for (const auto& [button, widget] : FButtons)
    if (button == aButton) return widget;
  return nullptr;
}

// Qt routes Escape and the title bar's close button through reject(). Ending with FEscapeResult
// gives exec() an answer that matches a button where one fits, instead of the plain Rejected code.
void TwinMessageDialog::reject() { done(FEscapeResult); }

// --- The provider --------------------------------------------------------------------

namespace {

// The input box: a refused validation keeps it open and tells why.
class TXqvInputQueryDialog : public QInputDialog {
 public:
  TXqvInputQueryDialog(const QString& aPrompt, TXqvInputQueryValidationProc aValidation, QWidget* aParent)
      : QInputDialog(aParent), FPrompt(aPrompt), FValidation(std::move(aValidation)) {
    setObjectName(QStringLiteral("winInputQuery"));
    setLabelText(aPrompt);
  }
  // Accepting a dialog passes through done(), so returning before the base call keeps the window
  // open and exec() running. Cancelling skips the check, and an empty validation function accepts
  // any text.
  void done(int aResult) override {
    if (aResult == QDialog::Accepted && FValidation) {
      QString error;
      if (!FValidation(textValue(), error)) {
        // Built from FPrompt rather than from the current label, so repeated refusals replace the
        // last error instead of piling up.
        setLabelText(error.isEmpty() ? FPrompt : FPrompt + QStringLiteral("\n\n") + error);
        return;
      }
    }
    QInputDialog::done(aResult);
  }

 private:
  QString FPrompt;
  TXqvInputQueryValidationProc FValidation;
};

}  // namespace

int TXqvCliUserNotificationDialogs::MessageDialog(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons,
                                                  int aHelpCtx) {
  TwinMessageDialog dialog(aMsg, aDlgType, aButtons, aHelpCtx, DialogParent());
  return dialog.exec();
}

std::unique_ptr<IXqvCliFileDialog> TXqvCliUserNotificationDialogs::FileDialog(QObject* aDialog) {
  // A null pointer or an object of another class fails the cast and gives a null adapter, so the
  // caller must test the result.
  auto* dialog = dynamic_cast<TXqvFileDialog*>(aDialog);
  return dialog ? std::make_unique<TXqvCliFileDialogAdapter>(*dialog) : nullptr;
}

std::unique_ptr<IXqvCliPrintDialog> TXqvCliUserNotificationDialogs::PrintDialog(QObject* aDialog) {
  auto* dialog = dynamic_cast<QPrintDialog*>(aDialog);
  return dialog ? std::make_unique<TXqvCliPrintDialogAdapter>(*dialog) : nullptr;
}

bool TXqvCliUserNotificationDialogs::InputQuery(const QString& aCaption, const QString& aPrompt,
                                                const QStringList& aValues, QString& aValue,
                                                bool doAllowCustomValues,
                                                const TXqvInputQueryValidationProc& aValidationProc) {
  TXqvInputQueryDialog dialog(aPrompt, aValidationProc, DialogParent());
  dialog.setWindowTitle(aCaption);
  dialog.setInputMode(QInputDialog::TextInput);
  if (!aValues.isEmpty()) {
    // A list of values turns the line edit into a combo box. Unless custom values are allowed, the
    // user can pick from the list but not type.
    dialog.setComboBoxItems(aValues);
    dialog.setComboBoxEditable(doAllowCustomValues);
  }
  dialog.setTextValue(aValue);
  // aValue is written after confirmation alone, so cancelling leaves the caller's text as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  aValue = dialog.textValue();
  return true;
}

QString TXqvCliUserNotificationDialogs::SelectFolder(const QString& aCaption, const QString& aStartFolder) {
  QFileDialog dialog(DialogParent(), aCaption);
  dialog.setObjectName(QStringLiteral("SelectFolderDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!aStartFolder.isEmpty() && QDir(aStartFolder).exists()) dialog.setDirectory(aStartFolder);
  // Cancelling returns an empty string, the same answer as an empty selection, since value(0) does
  // not fail on an empty list.
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}
