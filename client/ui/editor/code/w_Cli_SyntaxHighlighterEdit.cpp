/*
 * A dialog that edits the colours and font styles of syntax highlighters, together with the colour
 * box it uses for foreground and background. Showing the form loads one working highlighter per
 * available language; choosing a language fills the attribute list, and choosing an attribute
 * fills the style controls. A user's change there goes straight into the highlighter in memory,
 * which is then noted as changed. Closing with OK, or answering Yes when asked, goes on to save
 * the noted ones. FUpdating is raised while code refills lists and controls, so that the signals
 * this sets off return early.
 */
#include "w_Cli_SyntaxHighlighterEdit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QToolButton>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.SyntaxHighlighter.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"
#include "w_Cli_Status.h"

// Drops the top byte and pads to six digits, so the value 255 gives "#0000FF".
QString XqvSynColorText(TColor aColor) {
  return QStringLiteral("#%1").arg(aColor & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

namespace {

QIcon Swatch(TColor aColor) {
  QPixmap p(14, 14);
  if (aColor == clNone) {
    // Hatched: no colour.
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.fillRect(0, 0, 14, 14, QBrush(QColor(0x80, 0x80, 0x80), Qt::BDiagPattern));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // With a one-pixel pen, a rectangle of width and height 13 puts the border on pixels 0 and 13,
    // the outermost ones of the 14-pixel image.
    painter.drawRect(0, 0, 13, 13);
    return QIcon(p);
  }
  p.fill(XqvSynColor(aColor));
  QPainter painter(&p);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawRect(0, 0, 13, 13);
  return QIcon(p);
}

}  // namespace

TXqvSynColorBox::TXqvSynColorBox(const QString& anEmptyText, QWidget* aParent)
    : QWidget(aParent), FEmptyText(anEmptyText) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  FCombo = new QComboBox(this);
  FCombo->setObjectName(QStringLiteral("cmbColor"));
  // Each entry carries its colour as a uint in the item data; SetColor finds entries by that
  // number, and the text is only for display. The clNone entry comes first and stays at index 0.
  FCombo->addItem(Swatch(clNone), anEmptyText, QVariant::fromValue(uint(clNone)));
  for (const TXqvHtmlColor& c : XqvHtml4Colors())
    FCombo->addItem(Swatch(c.Color), QStringLiteral("%1 (%2)").arg(QLatin1String(c.Name), XqvSynColorText(c.Color)),
                    QVariant::fromValue(uint(c.Color)));
  row->addWidget(FCombo, 1);
  auto* more = new QToolButton(this);
  more->setObjectName(QStringLiteral("btnColorDialog"));
  more->setText(QStringLiteral("..."));
  row->addWidget(more);
  auto* clear = new QToolButton(this);
  clear->setObjectName(QStringLiteral("btnClear"));
  clear->setText(QStringLiteral("x"));
  clear->setToolTip(anEmptyText);
  row->addWidget(clear);
  setFocusProxy(FCombo);
  // QComboBox emits activated only for a choice by the user, so the setCurrentIndex call in
  // SetColor does not come back here as a change.
  connect(FCombo, &QComboBox::activated, this,
          [this](int anIndex) { Changed(TColor(FCombo->itemData(anIndex).toUInt())); });
  connect(more, &QToolButton::clicked, this, [this] {
    QColorDialog dialog(FColor == clNone ? QColor(Qt::black) : XqvSynColor(FColor), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor c = dialog.selectedColor();
    // Red goes into the low byte and blue into the third: red 255, green 128, blue 0 gives 255 +
    // 128 * 256 = 33023.
    Changed(TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16));
  });
  connect(clear, &QToolButton::clicked, this, [this] { Changed(clNone); });
}

// Shows a colour without calling OnChange, so the form can fill the box without writing to the
// attribute. A colour that is not listed gets an entry of its own, which stays in the list and is
// found again the next time.
void TXqvSynColorBox::SetColor(TColor aColor) {
  FColor = aColor;
  int found = -1;
  for (int i = 0; i < FCombo->count(); ++i)
    if (TColor(FCombo->itemData(i).toUInt()) == aColor) found = i;
  if (found < 0) {
    // A colour outside the list shows as its value, after the empty entry.
    FCombo->insertItem(1, Swatch(aColor), XqvSynColorText(aColor), QVariant::fromValue(uint(aColor)));
    found = 1;
  }
  FCombo->setCurrentIndex(found);
}

QString TXqvSynColorBox::Text() const { return FCombo->currentText(); }

// The colour is stored before OnChange runs, because the handler reads it back through Color().
void TXqvSynColorBox::Changed(TColor aColor) {
  SetColor(aColor);
  if (OnChange) OnChange();
}

TwinSyntaxHighlighterEdit::TwinSyntaxHighlighterEdit(QWidget* aParent) : TXqvForm(aParent) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Each of these services may be missing; the pointers are tested wherever they are used.
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcSyntaxHighlighter = c.TryResolve<IXqvCliServiceSyntaxHighlighter>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("winSyntaxHighlighterEdit"));
  setWindowTitle(XqvTr("Syntax highlighting editor"));
  resize(620, 460);
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Customize syntax highlighters"),
                                        XqvTr("Customize the style of available syntax highlighters"), 77, header);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(10, 10, 10, 10);
  root->addLayout(body, 1);
  const auto list = [&](QListWidget*& aList, const char* aName, const char* aCaption) {
    auto* column = new QVBoxLayout;
    auto* label = new QLabel(XqvTr(aCaption), this);
    aList = new QListWidget(this);
    aList->setObjectName(QLatin1String(aName));
    label->setBuddy(aList);
    column->addWidget(label);
    column->addWidget(aList, 1);
    body->addLayout(column, 1);
  };
  list(lbLanguage, "lbLanguage", "Language :");
  list(lbAttribute, "lbAttribute", "Attribute :");
  grpStyle = new QGroupBox(XqvTr("Style :"), this);
  grpStyle->setObjectName(QStringLiteral("grpStyle"));
  auto* style = new QVBoxLayout(grpStyle);
  style->addWidget(new QLabel(XqvTr("Foreground color :"), grpStyle));
  cbForeground = new TXqvSynColorBox(XqvTr("Default color"), grpStyle);
  cbForeground->setObjectName(QStringLiteral("cbForeground"));
  style->addWidget(cbForeground);
  style->addWidget(new QLabel(XqvTr("Background color :"), grpStyle));
  cbBackground = new TXqvSynColorBox(XqvTr("Transparent"), grpStyle);
  cbBackground->setObjectName(QStringLiteral("cbBackground"));
  style->addWidget(cbBackground);
  auto* grpFont = new QGroupBox(XqvTr("Font style"), grpStyle);
  grpFont->setObjectName(QStringLiteral("grpFontStyle"));
  auto* font = new QVBoxLayout(grpFont);
  const auto check = [&](QCheckBox*& aBox, const char* aName, const char* aCaption) {
    aBox = new QCheckBox(XqvTr(aCaption), grpFont);
    aBox->setObjectName(QLatin1String(aName));
    font->addWidget(aBox);
    // QCheckBox emits clicked for the user's action but not for setChecked, so filling the boxes
    // in ShowAttribute writes nothing back.
    connect(aBox, &QCheckBox::clicked, this, [this] { ApplyChange(); });
  };
  check(cbBold, "cbBold", "Bold");
  check(cbItalic, "cbItalic", "Italic");
  check(cbUnderline, "cbUnderline", "Underline");
  check(cbStrikethrough, "cbStrikethrough", "Strikethrough");
  style->addWidget(grpFont);
  style->addStretch();
  body->addWidget(grpStyle, 1);
  cbForeground->OnChange = [this] { ApplyChange(); };
  cbBackground->OnChange = [this] { ApplyChange(); };
  connect(lbLanguage, &QListWidget::currentRowChanged, this, [this] { LanguageChosen(); });
  connect(lbAttribute, &QListWidget::currentRowChanged, this, [this] { ShowAttribute(); });
  XqvAddFooterPanel(this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel}});
}

TwinSyntaxHighlighterEdit::~TwinSyntaxHighlighterEdit() = default;

// Builds the working copies afresh and drops edits that were not saved. No language is chosen by
// the filling itself.
void TwinSyntaxHighlighterEdit::LoadHighlighters() {
  // Clearing a list can emit currentRowChanged, which must not reach the handlers while the old
  // highlighters are being taken away.
  FUpdating = true;
  lbAttribute->clear();
  lbLanguage->clear();
  FUpdating = false;
  // Holds plain pointers to objects owned by FHighlighterList, so it is emptied before they are
  // destroyed.
  FUpdatedHighlighterList.clear();
  FHighlighterList.clear();
  TXqvSyntaxHighlighterClassArray languages;
  if (FSvcSyntaxHighlighter) languages = FSvcSyntaxHighlighter->GetAvailableHighlighters();
  const QString user = FOptionsSettings ? FOptionsSettings->GetSyntaxHighlightersUserPath() : QString();
  const QString system = FOptionsSettings ? FOptionsSettings->GetSyntaxHighlightersSystemPath() : QString();
  for (const TXqvSyntaxHighlighterClass& l : languages) {
    std::unique_ptr<TXqvSynHighlighter> h = XqvCreateSynHighlighter(l.Name);
    // A language without a highlighter gets neither a row nor a list element. Row n of lbLanguage
    // must stay element n of FHighlighterList, since CurrentHighlighter looks it up by row.
    if (!h) continue;
    XqvLoadSynScheme(*h, user, system);
    lbLanguage->addItem(l.FriendlyName);
    FHighlighterList.push_back(std::move(h));
  }
  ShowAttribute();
}

// Null when no row is chosen. The list keeps ownership, and the pointer holds only until
// LoadHighlighters runs again.
TXqvSynHighlighter* TwinSyntaxHighlighterEdit::CurrentHighlighter() const {
  const int row = lbLanguage->currentRow();
  return row >= 0 && row < int(FHighlighterList.size()) ? FHighlighterList[size_t(row)].get() : nullptr;
}

// Points into the highlighter's own attributes, so writing through it changes the working copy.
// The row is the attribute's index, as LanguageChosen adds the names in that order.
TXqvSynAttribute* TwinSyntaxHighlighterEdit::CurrentAttribute() const {
  TXqvSynHighlighter* h = CurrentHighlighter();
  const int row = lbAttribute->currentRow();
  if (!h || row < 0 || row >= int(h->Attributes().size())) return nullptr;
  return &h->Attributes()[size_t(row)];
}

void TwinSyntaxHighlighterEdit::LanguageChosen() {
  if (FUpdating) return;
  FUpdating = true;
  lbAttribute->clear();
  if (TXqvSynHighlighter* h = CurrentHighlighter())
    for (const TXqvSynAttribute& a : h->Attributes()) lbAttribute->addItem(a.FriendlyName);
  lbAttribute->setCurrentRow(-1);
  // Must be lowered before ShowAttribute, which does nothing while the flag is up. With no
  // attribute row chosen, that call disables the style group.
  FUpdating = false;
  ShowAttribute();
}

// Copies the current attribute into the controls. Without one, the group is disabled, both colours
// become clNone and the boxes are unchecked.
void TwinSyntaxHighlighterEdit::ShowAttribute() {
  if (FUpdating) return;
  FUpdating = true;
  const TXqvSynAttribute* a = CurrentAttribute();
  grpStyle->setEnabled(a != nullptr);
  cbBackground->SetColor(a ? a->Background : clNone);
  cbForeground->SetColor(a ? a->Foreground : clNone);
  cbBold->setChecked(a && (a->Style & xfsBold));
  cbItalic->setChecked(a && (a->Style & xfsItalic));
  cbUnderline->setChecked(a && (a->Style & xfsUnderline));
  cbStrikethrough->setChecked(a && (a->Style & xfsStrikeOut));
  FUpdating = false;
}

// Writes all style controls into the current attribute, not just the one that changed.
void TwinSyntaxHighlighterEdit::ApplyChange() {
  if (FUpdating) return;
  TXqvSynHighlighter* h = CurrentHighlighter();
  TXqvSynAttribute* a = CurrentAttribute();
  if (!h || !a) return;
  // An empty foreground box stands for black, an empty background for none.
  a->Foreground = cbForeground->Color() == clNone ? clBlack : cbForeground->Color();
  a->Background = cbBackground->Color();
  // Built from zero, so the result holds just these four flags: Bold and Underline checked give
  // xfsBold | xfsUnderline, and a cleared box removes its flag.
  int style = 0;
  if (cbBold->isChecked()) style |= xfsBold;
  if (cbItalic->isChecked()) style |= xfsItalic;
  if (cbUnderline->isChecked()) style |= xfsUnderline;
  if (cbStrikethrough->isChecked()) style |= xfsStrikeOut;
  a->Style = style;
  // Keeps a highlighter from being listed twice, however many of its attributes are edited.
  if (std::find(FUpdatedHighlighterList.begin(), FUpdatedHighlighterList.end(), h) == FUpdatedHighlighterList.end())
    FUpdatedHighlighterList.push_back(h);
}

QString TwinSyntaxHighlighterEdit::SaveHighlighters() {
  const QString folder = FOptionsSettings ? FOptionsSettings->GetSyntaxHighlightersUserPath() : QString();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return folder;
  for (const auto& h : FHighlighterList) {
    // Highlighters that were not edited are skipped, so no user file is written for them.
    if (std::find(FUpdatedHighlighterList.begin(), FUpdatedHighlighterList.end(), h.get()) ==
        FUpdatedHighlighterList.end())
      continue;
    const QString file = QDir(folder).filePath(h->LanguageName() + QStringLiteral(".ini"));
    QFile::remove(file);
    if (!h->SaveToFile(file)) return file;
  }
  // Reached only after every noted highlighter was written. A failure returns earlier and keeps
  // the whole list, so the next attempt writes them all again.
  FUpdatedHighlighterList.clear();
  return QString();
}

void TwinSyntaxHighlighterEdit::FormShow() { LoadHighlighters(); }

// Decides whether the dialog may close; true lets it. OK saves without asking, while another
// result asks only if something was edited. For example, Cancel after an edit, answered with Yes,
// takes the same saving path as OK.
bool TwinSyntaxHighlighterEdit::FormCloseQuery() {
  bool save = FResultAtClose == mrOk;
  if (!save && !FUpdatedHighlighterList.empty()) {
    const int answer =
        FSvcUserNotification
            ? FSvcUserNotification->NotifyUser(
                  XqvTr("Some syntax highlighters have been modified. Do you want to save the modifications ?"),
                  mtWarning, {mbYes, mbNo, mbCancel}, -1)
            : mrNo;
    if (answer == mrNo) return true;
    // Any answer other than Yes or No keeps the dialog open with its edits.
    if (answer != mrYes) return false;
    save = true;
  }
  if (!save) return true;
  const QString failed = SaveHighlighters();
  if (failed.isEmpty()) return true;
  // Nothing is lost: the dialog stays open with the changes.
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(XqvTr("The syntax highlighting scheme \"%1\" cannot be written.").arg(failed),
                                     mtError, {mbOK}, -1);
  return false;
}

// The result is stored first because FormCloseQuery reads it to tell OK from the rest. A refused
// query returns before QDialog::done, so the dialog stays open; a dialog that is not visible
// closes without the query.
void TwinSyntaxHighlighterEdit::done(int aResult) {
  FResultAtClose = aResult;
  if (isVisible() && !FormManager().Form_OnCloseQuery()) return;
  QDialog::done(aResult);
}

// Transient lifetime: each request to the container makes a new form, so edits are not shared
// between two of them.
void RegisterFormSyntaxHighlighterEdit(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormSyntaxHighlighterEdit, TwinSyntaxHighlighterEdit>(aContainer,
                                                                               xqv::di::Lifetime::Transient);
}
