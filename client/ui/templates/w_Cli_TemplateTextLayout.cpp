/*
 * Edits the text settings of one report level on a private copy, FEditedFontInfo, and shows the
 * result live. EditFontInfo loads the copy and the mode, then runs the dialog; showing it calls
 * FillControls, which puts the copy into the widgets. From then on each widget's handler writes
 * its own field of the copy and calls Edited, which goes through SetModified to RenderPreview.
 * FFilling is above zero while the widgets are being loaded, and the handlers for text, numbers
 * and switches then return at once. The caller's object receives the copy only after mrOk.
 */
#include "w_Cli_TemplateTextLayout.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Templates.Ui.Preview.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_UI.h"

namespace {

// The lowest byte of a TColor is red and the third is blue: an rgb of 0xFF8000 gives red 0, green
// 128, blue 255. clNone is not a colour to convert, so the callers test for it first.
QColor ToQColor(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The reverse packing, without alpha: red 255, green 128, blue 0 gives 0x0080FF.
TColor FromQColor(const QColor& aColor) {
  return TColor(aColor.red()) | (TColor(aColor.green()) << 8) | (TColor(aColor.blue()) << 16);
}

QToolButton* Toggle(QWidget* aParent, const char* aName, const char* aCaption) {
  auto* button = new QToolButton(aParent);
  button->setObjectName(QLatin1String(aName));
  button->setText(XqvTr(aCaption));
  button->setToolTip(XqvTr(aCaption));
  button->setCheckable(true);
  return button;
}

}  // namespace

TwinReportTemplateTextLayout::TwinReportTemplateTextLayout(QWidget* aParent) : TXqvTemplateDialogForm(aParent) {
  FSvcUtils = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>();
  // QColorDialog answers an invalid colour when it is dismissed; a replacement put here has to do
  // the same to mean "no change".
  ChooseColor = [this](const QColor& aCurrent) { return QColorDialog::getColor(aCurrent, this); };
  setObjectName(QStringLiteral("winReportTemplateTextLayout"));
  setWindowTitle(XqvTr("Text layout"));
  XqvSystemMenuOnly(this);
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Specify the text layout"),
                                        XqvTr("Adjust font, paragraph and border settings."), 44, header);
  auto* body = new QGridLayout();
  body->setContentsMargins(10, 8, 10, 8);

  // Font settings.
  auto* font = new QGroupBox(XqvTr("Font settings"), this);
  auto* fontForm = new QFormLayout(font);
  cmbFont = new QFontComboBox(font);
  cmbFont->setObjectName(QStringLiteral("cmbFont"));
  cmbSize = new QComboBox(font);
  cmbSize->setObjectName(QStringLiteral("cmbSize"));
  cmbSize->setEditable(true);
  // The entries are suggestions, as the box is editable and takes other sizes too.
  for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) cmbSize->addItem(QString::number(s));
  auto* formatting = new QHBoxLayout();
  btnBold = Toggle(font, "btnBold", "Bold");
  btnItalic = Toggle(font, "btnItalic", "Italic");
  btnUnderline = Toggle(font, "btnUnderline", "Underline");
  formatting->addWidget(btnBold);
  formatting->addWidget(btnItalic);
  formatting->addWidget(btnUnderline);
  formatting->addStretch(1);
  // The buttons share one parent widget so that FillControls can hide them together in the
  // table-of-contents mode.
  pnlAlignment = new QWidget(font);
  auto* alignment = new QHBoxLayout(pnlAlignment);
  alignment->setContentsMargins(0, 0, 0, 0);
  btnAlignLeft = Toggle(pnlAlignment, "btnAlignLeft", "Align Left");
  btnAlignCenter = Toggle(pnlAlignment, "btnAlignCenter", "Align Center");
  btnAlignRight = Toggle(pnlAlignment, "btnAlignRight", "Align Right");
  btnAlignJustify = Toggle(pnlAlignment, "btnAlignJustify", "Align Justify");
  auto* alignGroup = new QButtonGroup(this);
  alignGroup->setExclusive(true);
  // The stored numbers do not follow the order of the buttons: right is 1 and center is 2.
  // FillControls tests the same numbers, so the two places have to agree.
  const std::pair<QToolButton*, int> aligns[] = {
      {btnAlignLeft, 0}, {btnAlignCenter, 2}, {btnAlignRight, 1}, {btnAlignJustify, 3}};
  for (const auto& [button, value] : aligns) {
    alignGroup->addButton(button);
    alignment->addWidget(button);
    // A lambda cannot capture a structured binding before C++20, so it captures this copy.
    const int v = value;
    connect(button, &QToolButton::toggled, this, [this, v](bool isDown) {
      // Moving from left to center makes both buttons emit toggled. Only the one going down may
      // write, otherwise the released button could store its own value over the new one.
      if (FFilling || !isDown) return;
      FEditedFontInfo.Align = quint8(v);
      Edited();
    });
  }
  alignment->addStretch(1);
  btnColor = new QToolButton(font);
  btnColor->setObjectName(QStringLiteral("btnColor"));
  btnBackgroundColor = new QToolButton(font);
  btnBackgroundColor->setObjectName(QStringLiteral("btnBackgroundColor"));
  fontForm->addRow(XqvTr("Font :"), cmbFont);
  fontForm->addRow(XqvTr("Size :"), cmbSize);
  fontForm->addRow(XqvTr("Formatting :"), formatting);
  fontForm->addRow(XqvTr("Alignment :"), pnlAlignment);
  fontForm->addRow(XqvTr("Color :"), btnColor);
  fontForm->addRow(XqvTr("Background color :"), btnBackgroundColor);

  // Paragraph settings.
  auto* para = new QGroupBox(XqvTr("Paragraph settings"), this);
  auto* paraForm = new QFormLayout(para);
  edIndentLeft = XqvPixelSpin(para, "edIndentLeft", -10000, 10000);
  edIndentRight = XqvPixelSpin(para, "edIndentRight", -10000, 10000);
  edSpaceBefore = XqvPixelSpin(para, "edSpaceBefore", -10000, 10000);
  edSpaceAfter = XqvPixelSpin(para, "edSpaceAfter", -10000, 10000);
  chkPageBreakBefore = new QCheckBox(XqvTr("Page break before"), para);
  chkPageBreakBefore->setObjectName(QStringLiteral("chkPageBreakBefore"));
  cmbNumberingFormat = new QComboBox(para);
  cmbNumberingFormat->setObjectName(QStringLiteral("cmbNumberingFormat"));
  cmbNumberingFormat->setEditable(true);
  cmbNumberingFormat->addItems({QString(), QStringLiteral("n"), QStringLiteral("r"), QStringLiteral("R"),
                                QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("n.n.n.n"),
                                QStringLiteral("R.r n.a"), QStringLiteral("A) n.n-n/")});
  chkShowPageNumber = new QCheckBox(XqvTr("Show page number"), para);
  chkShowPageNumber->setObjectName(QStringLiteral("chkShowPageNumber"));
  // One parent for label and edit, so that both disappear together in the title mode.
  pnlLeaderChar = new QWidget(para);
  auto* leader = new QHBoxLayout(pnlLeaderChar);
  leader->setContentsMargins(0, 0, 0, 0);
  leader->addWidget(new QLabel(XqvTr("Leader character :"), pnlLeaderChar));
  edLeaderChar = new QLineEdit(pnlLeaderChar);
  edLeaderChar->setObjectName(QStringLiteral("edLeaderChar"));
  edLeaderChar->setMaximumWidth(40);
  leader->addWidget(edLeaderChar);
  leader->addStretch(1);
  paraForm->addRow(XqvTr("Left indent :"), edIndentLeft);
  paraForm->addRow(XqvTr("Right indent :"), edIndentRight);
  paraForm->addRow(XqvTr("Space before :"), edSpaceBefore);
  paraForm->addRow(XqvTr("Space after :"), edSpaceAfter);
  paraForm->addRow(chkPageBreakBefore);
  paraForm->addRow(XqvTr("Numbering format :"), cmbNumberingFormat);
  paraForm->addRow(chkShowPageNumber);
  paraForm->addRow(pnlLeaderChar);

  // Borders.
  auto* borders = new QGroupBox(XqvTr("Borders"), this);
  auto* bordersForm = new QFormLayout(borders);
  auto* sides = new QHBoxLayout();
  btnBorderTop = Toggle(borders, "btnBorderTop", "Top");
  btnBorderBottom = Toggle(borders, "btnBorderBottom", "Bottom");
  btnBorderLeft = Toggle(borders, "btnBorderLeft", "Left");
  btnBorderRight = Toggle(borders, "btnBorderRight", "Right");
  for (QToolButton* b : {btnBorderTop, btnBorderBottom, btnBorderLeft, btnBorderRight}) sides->addWidget(b);
  sides->addStretch(1);
  btnBorderColor = new QToolButton(borders);
  btnBorderColor->setObjectName(QStringLiteral("btnBorderColor"));
  edBorderSize = XqvPixelSpin(borders, "edBorderSize", -10000, 10000);
  edBorderOffsetTop = XqvPixelSpin(borders, "edBorderOffsetTop", -10000, 10000);
  edBorderOffsetBottom = XqvPixelSpin(borders, "edBorderOffsetBottom", -10000, 10000);
  edBorderOffsetLeft = XqvPixelSpin(borders, "edBorderOffsetLeft", -10000, 10000);
  edBorderOffsetRight = XqvPixelSpin(borders, "edBorderOffsetRight", -10000, 10000);
  bordersForm->addRow(XqvTr("Visible borders :"), sides);
  bordersForm->addRow(XqvTr("Border color :"), btnBorderColor);
  bordersForm->addRow(XqvTr("Border size :"), edBorderSize);
  bordersForm->addRow(XqvTr("Offset top :"), edBorderOffsetTop);
  bordersForm->addRow(XqvTr("Offset bottom :"), edBorderOffsetBottom);
  bordersForm->addRow(XqvTr("Offset left :"), edBorderOffsetLeft);
  bordersForm->addRow(XqvTr("Offset right :"), edBorderOffsetRight);

  auto* preview = new QGroupBox(XqvTr("Preview"), this);
  auto* previewLayout = new QVBoxLayout(preview);
  rvPreview = new TXqvRichTextPreview(preview);
  rvPreview->setObjectName(QStringLiteral("rvPreview"));
  rvPreview->setMinimumHeight(80);
  previewLayout->addWidget(rvPreview);

  body->addWidget(font, 0, 0);
  body->addWidget(para, 0, 1);
  body->addWidget(borders, 1, 0);
  body->addWidget(preview, 1, 1);
  body->setColumnStretch(0, 1);
  body->setColumnStretch(1, 1);
  root->addLayout(body, 1);
  const TXqvDialogFooter footer =
      XqvDialogFooter(this, QStringLiteral("btnOk"), XqvTr("OK"), QStringLiteral("btnCancel"), XqvTr("Cancel"));
  btnOk = footer.Ok;
  btnCancel = footer.Cancel;
  root->addWidget(footer.Panel);

  // Every change writes its field and rebuilds the preview.
  connect(cmbFont, &QFontComboBox::currentFontChanged, this, [this](const QFont& aFont) {
    if (FFilling) return;
    FEditedFontInfo.Font = aFont.family();
    Edited();
  });
  // Connected after the sizes were added, because the first item put into an empty combo box
  // already changes the current text and would be taken for an edit.
  connect(cmbSize, &QComboBox::currentTextChanged, this, [this](const QString& aText) {
    if (FFilling) return;
    bool ok = false;
    const int size = aText.trimmed().toInt(&ok);
    // Text that is not a whole number counts as 10: " 12 " is stored as 12, while "abc" or an
    // emptied box is stored as 10. The box keeps showing what was typed.
    FEditedFontInfo.Size = ok ? size : 10;
    Edited();
  });
  connect(cmbNumberingFormat, &QComboBox::currentTextChanged, this, [this](const QString& aText) {
    if (FFilling) return;
    FEditedFontInfo.NumberingFormat = aText;
    Edited();
  });
  connect(edLeaderChar, &QLineEdit::textChanged, this, [this](const QString& aText) {
    if (FFilling) return;
    FEditedFontInfo.LeaderChar = aText;
    Edited();
  });
  // Ties a checkable button to one bool field, named by a member pointer. The inner lambda
  // captures the pointer by value, since it runs long after this helper has returned.
  auto flag = [this](QAbstractButton* aButton, bool TXqvReportTemplateFontInfo::*aField) {
    connect(aButton, &QAbstractButton::toggled, this, [this, aField](bool isOn) {
      if (FFilling) return;
      FEditedFontInfo.*aField = isOn;
      Edited();
    });
  };
  flag(btnBold, &TXqvReportTemplateFontInfo::Bold);
  flag(btnItalic, &TXqvReportTemplateFontInfo::Italic);
  flag(btnUnderline, &TXqvReportTemplateFontInfo::Underline);
  flag(chkPageBreakBefore, &TXqvReportTemplateFontInfo::PageBreakBefore);
  flag(chkShowPageNumber, &TXqvReportTemplateFontInfo::ShowPageNumber);
  flag(btnBorderTop, &TXqvReportTemplateFontInfo::BorderTop);
  flag(btnBorderBottom, &TXqvReportTemplateFontInfo::BorderBottom);
  flag(btnBorderLeft, &TXqvReportTemplateFontInfo::BorderLeft);
  flag(btnBorderRight, &TXqvReportTemplateFontInfo::BorderRight);
  // The same binding for a spin box and an int field.
  auto number = [this](QSpinBox* aSpin, int TXqvReportTemplateFontInfo::*aField) {
    connect(aSpin, &QSpinBox::valueChanged, this, [this, aField](int aValue) {
      if (FFilling) return;
      FEditedFontInfo.*aField = aValue;
      Edited();
    });
  };
  number(edIndentLeft, &TXqvReportTemplateFontInfo::IndentLeft);
  number(edIndentRight, &TXqvReportTemplateFontInfo::IndentRight);
  number(edSpaceBefore, &TXqvReportTemplateFontInfo::SpaceBefore);
  number(edSpaceAfter, &TXqvReportTemplateFontInfo::SpaceAfter);
  number(edBorderSize, &TXqvReportTemplateFontInfo::BorderSize);
  number(edBorderOffsetTop, &TXqvReportTemplateFontInfo::BorderOffsetTop);
  number(edBorderOffsetBottom, &TXqvReportTemplateFontInfo::BorderOffsetBottom);
  number(edBorderOffsetLeft, &TXqvReportTemplateFontInfo::BorderOffsetLeft);
  number(edBorderOffsetRight, &TXqvReportTemplateFontInfo::BorderOffsetRight);
  // Binds a colour button to its field. There is no FFilling test because clicked is not emitted
  // by FillControls, which only repaints these buttons.
  auto color = [this](QToolButton* aButton, TColor TXqvReportTemplateFontInfo::*aField) {
    connect(aButton, &QToolButton::clicked, this, [this, aButton, aField] {
      const TColor current = FEditedFontInfo.*aField;
      // clNone has no colour to start from, so the chooser opens on white. White is stored only if
      // the user accepts it.
      const QColor chosen = ChooseColor(current == clNone ? QColor(Qt::white) : ToQColor(current));
      if (!chosen.isValid()) return;
      FEditedFontInfo.*aField = FromQColor(chosen);
      // The button holds no colour value of its own, so its swatch has to be repainted from the
      // field.
      PaintColorButton(aButton, FEditedFontInfo.*aField);
      Edited();
    });
  };
  color(btnColor, &TXqvReportTemplateFontInfo::Color);
  color(btnBackgroundColor, &TXqvReportTemplateFontInfo::BackgroundColor);
  color(btnBorderColor, &TXqvReportTemplateFontInfo::BorderColor);
  // The form sees the keys first, so that Escape in an edit also cancels.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// Sees the events of the child widgets that existed at the end of the constructor; a control
// created later needs the filter installed on it as well. Returning true for Escape keeps the key
// from the focused control, which might use it for itself.
bool TwinReportTemplateTextLayout::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // The type is tested first because the cast is valid only for a key event.
  if (anEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(anEvent)->key() == Qt::Key_Escape) {
    btnCancel->click();
    return true;
  }
  return TXqvTemplateDialogForm::eventFilter(aWatched, anEvent);
}

// The filter is on the children and not on the form, so an Escape sent to the form itself is
// handled here, through the same button.
void TwinReportTemplateTextLayout::keyPressEvent(QKeyEvent* anEvent) {
  if (anEvent->key() == Qt::Key_Escape) {
    btnCancel->click();
    return;
  }
  TXqvTemplateDialogForm::keyPressEvent(anEvent);
}

// Draws the colour as a framed swatch. With clNone the swatch stays transparent and gets a
// diagonal line, which tells "no colour" apart from white.
void TwinReportTemplateTextLayout::PaintColorButton(QToolButton* aButton, TColor aColor) {
  QPixmap swatch(40, 14);
  swatch.fill(aColor == clNone ? QColor(Qt::transparent) : ToQColor(aColor));
  QPainter p(&swatch);
  p.setPen(Qt::gray);
  // A one pixel pen draws the right and bottom edges at x + width and y + height, so 39 and 13
  // reach the last column and row of the 40 by 14 pixmap.
  p.drawRect(0, 0, 39, 13);
  if (aColor == clNone) p.drawLine(0, 13, 39, 0);
  // Painting has to end before the pixmap is copied into the icon.
  p.end();
  aButton->setIcon(QIcon(swatch));
  // Without this the button would scale the swatch down to its default icon size.
  aButton->setIconSize(swatch.size());
}

int TwinReportTemplateTextLayout::EditFontInfo(TXqvReportTemplateFontInfo& aFontInfo,
                                               TTextLayoutMode aTextLayoutMode) {
  // The same dialog object can be used again, so what the previous edit left is dropped first.
  FEditedFontInfo.Reset();
  FEditedFontInfo.Assign(aFontInfo);
  // Has to be set before the dialog is shown, as FillControls and RenderPreview read it.
  FTextLayoutMode = aTextLayoutMode;
  const int result = ShowModal();
  if (result == mrOk) aFontInfo.Assign(FEditedFontInfo);
  return result;
}

void TwinReportTemplateTextLayout::FormShow() {
  ResetClosingResult();
  // The dark setting comes before FillControls because that call ends by building the preview.
  // Without XqvUI the preview is light.
  rvPreview->SetDark(XqvUI && XqvUI->IsDarkSkin());
  FillControls();
  btnOk->setFocus();
}

// Loads every control from the copy without counting as an edit. The setters below emit the same
// change signals as the user's input, and FFilling makes the handlers ignore them.
void TwinReportTemplateTextLayout::FillControls() {
  ++FFilling;
  // Alignment and the page break belong to titles, the page number and leader character to
  // table-of-contents lines. Hidden controls are still filled, and their fields stay in the copy.
  const bool title = FTextLayoutMode == tlmTitle;
  pnlAlignment->setVisible(title);
  chkPageBreakBefore->setVisible(title);
  chkShowPageNumber->setVisible(!title);
  pnlLeaderChar->setVisible(!title);
  // A reference to the live copy, not a snapshot: a handler that wrote to it now would change
  // values that are still to be read.
  const TXqvReportTemplateFontInfo& f = FEditedFontInfo;
  cmbFont->setCurrentFont(QFont(f.Font));
  cmbSize->setCurrentText(QString::number(f.Size));
  btnBold->setChecked(f.Bold);
  btnItalic->setChecked(f.Italic);
  btnUnderline->setChecked(f.Underline);
  // In an exclusive group the checked button ignores setChecked(false); it is released when
  // another one is checked. Going from 0 to 2, left ignores its call and goes up when center is
  // checked.
  btnAlignLeft->setChecked(f.Align == 0);
  btnAlignRight->setChecked(f.Align == 1);
  btnAlignCenter->setChecked(f.Align == 2);
  btnAlignJustify->setChecked(f.Align == 3);
  PaintColorButton(btnColor, f.Color);
  PaintColorButton(btnBackgroundColor, f.BackgroundColor);
  PaintColorButton(btnBorderColor, f.BorderColor);
  // A spin box moves a value outside its range to the nearest limit. Only the display is affected,
  // as the guard keeps the copy at its stored number until the user changes it.
  edIndentLeft->setValue(f.IndentLeft);
  edIndentRight->setValue(f.IndentRight);
  edSpaceBefore->setValue(f.SpaceBefore);
  edSpaceAfter->setValue(f.SpaceAfter);
  chkPageBreakBefore->setChecked(f.PageBreakBefore);
  // The box is editable, so a format that is not among its entries is shown too.
  cmbNumberingFormat->setCurrentText(f.NumberingFormat);
  chkShowPageNumber->setChecked(f.ShowPageNumber);
  edLeaderChar->setText(f.LeaderChar);
  btnBorderTop->setChecked(f.BorderTop);
  btnBorderBottom->setChecked(f.BorderBottom);
  btnBorderLeft->setChecked(f.BorderLeft);
  btnBorderRight->setChecked(f.BorderRight);
  edBorderSize->setValue(f.BorderSize);
  edBorderOffsetTop->setValue(f.BorderOffsetTop);
  edBorderOffsetBottom->setValue(f.BorderOffsetBottom);
  edBorderOffsetLeft->setValue(f.BorderOffsetLeft);
  edBorderOffsetRight->setValue(f.BorderOffsetRight);
  --FFilling;
  // SetModified renders even for false, so the preview is built here once for the whole fill.
  SetModified(false);
}

void TwinReportTemplateTextLayout::Edited() { SetModified(true); }

void TwinReportTemplateTextLayout::SetModified(bool aValue) {
  FModified = aValue;
  RenderPreview();
}

// Rebuilds the preview from nothing on each change. The text is cleared before the styles so that
// none is left referring to a removed style, and emptying the style lists keeps repeated edits
// from adding to old ones.
void TwinReportTemplateTextLayout::RenderPreview() {
  TRichView& view = rvPreview->View();
  view.Clear();
  view.Style().TextStyles.Clear();
  view.Style().ParaStyles.Clear();
  // The font info is applied to a copy: the dialog's own style numbers are
  // not those of a template document.
  TXqvReportTemplateFontInfo info{QString()};
  info.Assign(FEditedFontInfo);
  try {
    // The sample is the level's prefix followed by a fixed title. A page number is asked for only
    // in the table-of-contents mode: with tlmTitle the argument is false even if ShowPageNumber is
    // set in the copy.
    XqvAddReportLevelLine(*rvPreview, info,
                          XqvReportLevelPrefix(FSvcUtils.get(), info) + XqvTr("Topic title preview"),
                          FTextLayoutMode == tlmToc && info.ShowPageNumber, false, QString());
  } catch (const std::exception&) {
    // Whatever was built is shown.
  }
  // Placed after the try block so that a line left half built by an exception is laid out as well.
  rvPreview->FormatView();
}
