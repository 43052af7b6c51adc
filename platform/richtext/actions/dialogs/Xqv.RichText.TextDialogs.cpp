// The font, paragraph, border and list dialogs and their commands.
#include <QFontDatabase>
#include <QHBoxLayout>

#include <cmath>

#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.DialogCommands.h"
#include "Xqv.RichText.DialogKit.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"

namespace {

// Font sizes are handled as whole half-points, so this upper limit of 3276 stands for 1638 points,
// the figure the error text in RVAFontDialog quotes. Change both together.
constexpr int kMaxHalfPoints = 1638 * 2;
constexpr int kMaxLength = 10000;

// Odd counts need the decimal and even ones drop it: 21 gives "10.5", 24 gives "12".
// RVAHalfPointsOf reads both forms back to the same count.
QString SizeText(int aHalfPoints) {
  return aHalfPoints % 2 ? QString::number(aHalfPoints / 2.0, 'f', 1) : QString::number(aHalfPoints / 2);
}

// The result refers into the editor's style table, so the commands below copy it before they open
// a dialog or convert styles.
const TFontInfo& CaretFont(TRVEditWidget& w) { return w.Editor().Style().TextStyles[w.Editor().CurTextStyleNo()]; }
const TParaInfo& CaretPara(TRVEditWidget& w) { return w.Editor().Style().ParaStyles[w.Editor().CurParaStyleNo()]; }

}  // namespace

// Reads a size typed in points and returns it in half-points, or -1 for text that is no number.
// The result can also be zero or negative, so callers must still check the range, as the font
// dialog's OnCheck does.
int RVAHalfPointsOf(const QString& aText) {
  QString t = aText.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  // The bound of a million keeps v * 2 well inside the range of int, so the cast at the end is
  // defined for whatever was typed.
  if (!ok || !std::isfinite(v) || std::fabs(v) > 1e6) return -1;
  // Half to even, as the size boxes of the ribbon round.
  return int(std::nearbyint(v * 2));
}

// ---- font

bool RVAFontDialog(TRVAControlPanel& aPanel, QWidget* aParent, TFontInfo& aFont, TRVPropertySet& aChanged,
                   TRVPropertySet aMixed) {
  // aFont brings in the caret's values and takes the result, while aMixed names the properties
  // that vary over the selection. On cancel neither aFont nor aChanged is touched. On OK, aChanged
  // tells the caller which properties of aFont to apply, so text keeps its own value for the rest.
  TRVADialog d(aPanel, QStringLiteral("RVAFontDialog"), QObject::tr("Font"), aParent);
  QFormLayout* f = d.Form();
  auto* name = new QComboBox(&d);
  name->setObjectName(QStringLiteral("cmbFontName"));
  name->setEditable(true);
  name->addItems(QFontDatabase::families());
  // A mixed name or size opens as an empty box, and a box still empty after OK means "leave as it
  // is".
  name->setCurrentText(RVHasProp(aMixed, rvfiFontName) ? QString() : aFont.FontName);
  f->addRow(QObject::tr("&Font:"), name);
  auto* size = new QComboBox(&d);
  size->setObjectName(QStringLiteral("cmbSize"));
  size->setEditable(true);
  for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) size->addItem(QString::number(s));
  const QString sizeShown = RVHasProp(aMixed, rvfiSize) ? QString() : SizeText(RVSizeInHalfPoints(aFont.SizeDouble));
  size->setCurrentText(sizeShown);
  f->addRow(QObject::tr("&Size:"), size);
  QCheckBox* bold = d.AddCheck(f, QStringLiteral("chkBold"), QObject::tr("&Bold"), aFont.Style & fsBold);
  QCheckBox* italic = d.AddCheck(f, QStringLiteral("chkItalic"), QObject::tr("&Italic"), aFont.Style & fsItalic);
  QCheckBox* underline =
      d.AddCheck(f, QStringLiteral("chkUnderline"), QObject::tr("&Underline"), aFont.Style & fsUnderline);
  QCheckBox* strike =
      d.AddCheck(f, QStringLiteral("chkStrikeOut"), QObject::tr("S&trikeout"), aFont.Style & fsStrikeOut);
  // The index of this box is cast to and from TRVSubSuperScriptType, so its entries must stay in
  // the order of the enum values.
  QComboBox* script = d.AddCombo(f, QStringLiteral("cmbScript"), QObject::tr("Sc&ript:"),
                                 {QObject::tr("Normal"), QObject::tr("Subscript"), QObject::tr("Superscript")},
                                 int(aFont.SubSuperScriptType));
  TRVAColorButton* color = d.AddColor(f, QStringLiteral("btnColor"), QObject::tr("&Color:"), aFont.Color, false);
  TRVAColorButton* back =
      d.AddColor(f, QStringLiteral("btnHighlight"), QObject::tr("&Highlight:"), aFont.BackColor, true);
  d.AddNumber(f, QStringLiteral("edtCharSpacing"), QObject::tr("Character s&pacing:"), aFont.CharSpacing, -100, 100);
  // A style that differs across the selection starts neither on nor off.
  const std::pair<QCheckBox*, int> boxes[] = {
      {bold, rvfiBold}, {italic, rvfiItalic}, {underline, rvfiUnderline}, {strike, rvfiStrikeout}};
  for (const auto& [box, prop] : boxes)
    if (RVHasProp(aMixed, prop)) {
      box->setTristate(true);
      box->setCheckState(Qt::PartiallyChecked);
    }
  // An empty size passes just where the box opened empty, that is for a mixed selection. Otherwise
  // 2 to 3276 half-points are accepted: "1" gives 2 and passes, "0.5" gives 1 and is refused.
  // sizeShown is captured by value because it records the state at opening.
  d.OnCheck = [size, sizeShown](QString& aReason) {
    if (size->currentText().trimmed().isEmpty() && sizeShown.isEmpty()) return true;
    const int half = RVAHalfPointsOf(size->currentText());
    if (half >= 2 && half <= kMaxHalfPoints) return true;
    aReason = QObject::tr("The font size must be a number from 1 to 1638.");
    size->setFocus();
    return false;
  };
  if (!d.Run()) return false;
  // Edits go to a copy, so aFont still holds the opening values when DifferentProperties compares
  // the two.
  TFontInfo r = aFont;
  // What was mixed and is set now counts as changed even where it equals
  // the caret's value.
  TRVPropertySet decided = 0;
  const QString typedName = name->currentText().trimmed();
  // Clearing the name box does not clear the font name; the caret's name stays in r and no change
  // is reported.
  if (!typedName.isEmpty()) {
    if (RVHasProp(aMixed, rvfiFontName)) decided |= RVProp(rvfiFontName);
    r.FontName = typedName;
  }
  if (!size->currentText().trimmed().isEmpty()) {
    const int half = RVAHalfPointsOf(size->currentText());
    if (RVHasProp(aMixed, rvfiSize)) decided |= RVProp(rvfiSize);
    // SizeDouble is rewritten when the half-point count differs or the size was mixed. An
    // untouched box thus leaves the stored value alone, and the later comparison sees no
    // difference.
    if (half != RVSizeInHalfPoints(aFont.SizeDouble) || RVHasProp(aMixed, rvfiSize)) r.SizeDouble = half;
  }
  // These bits run parallel to boxes, since the loop pairs them by index. A style added to one
  // array must be added at the same place in the other, and the loop count raised.
  const quint8 bits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  for (int i = 0; i < 4; ++i) {
    const auto& [box, prop] = boxes[i];
    // A box left partially checked keeps the caret's bit in r, so it shows no difference from
    // aFont and stays out of aChanged.
    if (box->checkState() == Qt::PartiallyChecked) continue;
    if (RVHasProp(aMixed, prop)) decided |= RVProp(prop);
    r.Style = box->isChecked() ? (r.Style | bits[i]) : (r.Style & ~bits[i]);
  }
  // From here on there is no mixed state: script, colours and spacing count as changed where they
  // differ from the values the dialog opened with.
  r.SubSuperScriptType = TRVSubSuperScriptType(script->currentIndex());
  r.Color = color->Color();
  r.BackColor = back->Color();
  r.CharSpacing = d.Number(QStringLiteral("edtCharSpacing"));
  // Two sources make a change. If the caret is bold, the selection mixed and the user ticks Bold,
  // r equals aFont and DifferentProperties reports nothing; the bit in decided is what makes the
  // whole selection bold. The mask keeps the result to the properties this dialog handles.
  aChanged = (r.DifferentProperties(aFont) | decided) & kRVAFontDialogProperties;
  aFont = r;
  return true;
}

// With UserInterface on, the caret's font seeds the dialog, and the accepted result is stored in
// a. With it off, the stored Font and ValidProperties are applied directly, so a repeat needs no
// dialog. Cancelling changes neither a nor the text.
void RVAFontCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TFontInfo font = a.Font;
  TRVPropertySet set = a.ValidProperties;
  if (a.UserInterface) {
    font = CaretFont(w);
    // The properties the selected text does not share.
    TRVPropertySet mixed = 0;
    // Marks a property as mixed when some selected text fails the comparison with the caret's
    // font. It reads font by reference, so all these tests must run before RVAFontDialog
    // overwrites font.
    const auto same = [&](int aProp, const std::function<bool(const TFontInfo&, const TFontInfo&)>& anEqual) {
      const TFontInfo& caret = font;
      if (!RVASelectionTextIs(w, [&](const TFontInfo& f) { return anEqual(f, caret); })) mixed |= RVProp(aProp);
    };
    same(rvfiFontName, [](const TFontInfo& x, const TFontInfo& y) { return x.FontName == y.FontName; });
    // Sizes are compared as half-point counts, the unit the dialog shows, so that two stored
    // values shown alike do not count as mixed.
    same(rvfiSize, [](const TFontInfo& x, const TFontInfo& y) {
      return RVSizeInHalfPoints(x.SizeDouble) == RVSizeInHalfPoints(y.SizeDouble);
    });
    for (const auto& [prop, bit] : {std::pair{rvfiBold, fsBold}, std::pair{rvfiItalic, fsItalic},
                                    std::pair{rvfiUnderline, fsUnderline}, std::pair{rvfiStrikeout, fsStrikeOut}})
      same(prop, [bit = bit](const TFontInfo& x, const TFontInfo& y) { return (x.Style & bit) == (y.Style & bit); });
    if (!RVAFontDialog(a.Panel(), &w, font, set, mixed)) return;
    a.Font = font;
    a.ValidProperties = set;
  }
  if (!set) return;
  // AssignProperties limits the change to the properties in set. Text with different fonts can
  // therefore be made bold in one step and keep its own names, sizes and colours.
  RVAConvertText(w.Editor(), [&](TFontInfo& f) { f.AssignProperties(font, set); });
}

// ---- paragraph

bool RVAParagraphDialog(TRVAControlPanel& aPanel, QWidget* aParent, TParaInfo& aPara, TRVPropertySet& aChanged,
                        TRVPropertySet aMixed) {
  // Works by the same contract as RVAFontDialog: aPara and aChanged are written on OK alone, and
  // controls for mixed properties open undecided.
  TRVADialog d(aPanel, QStringLiteral("RVAParagraphDialog"), QObject::tr("Paragraph"), aParent);
  QFormLayout* f = d.Form();
  // The entries match the texts of the alignment box one for one, so a box index picks an
  // alignment here without any cast to the enum.
  static const TRVAlignment kAlign[] = {TRVAlignment::rvaLeft, TRVAlignment::rvaRight, TRVAlignment::rvaCenter,
                                         TRVAlignment::rvaJustify};
  int alignIndex = 0;
  for (int i = 0; i < 4; ++i)
    if (kAlign[i] == aPara.Alignment) alignIndex = i;
  // An index of -1 shows no entry. If it is still -1 after OK, the alignment was not decided and
  // is skipped.
  QComboBox* align = d.AddCombo(f, QStringLiteral("cmbAlignment"), QObject::tr("&Alignment:"),
                                {QObject::tr("Left"), QObject::tr("Right"), QObject::tr("Center"), QObject::tr("Justify")},
                                RVHasProp(aMixed, rvpiAlignment) ? -1 : alignIndex);
  struct TField {
    const char* Name;
    int Property;
    int TParaInfo::*Value;
  };
  // Ties each number box to its property and its member of TParaInfo, so one loop can mark boxes
  // undecided and another can read them back. The names must equal those passed to AddNumber
  // below, because the dialog finds a box by name.
  static const TField kFields[] = {{"edtLeftIndent", rvpiLeftIndent, &TParaInfo::LeftIndent},
                                   {"edtRightIndent", rvpiRightIndent, &TParaInfo::RightIndent},
                                   {"edtFirstIndent", rvpiFirstIndent, &TParaInfo::FirstIndent},
                                   {"edtSpaceBefore", rvpiSpaceBefore, &TParaInfo::SpaceBefore},
                                   {"edtSpaceAfter", rvpiSpaceAfter, &TParaInfo::SpaceAfter},
                                   {"edtLineSpacing", rvpiLineSpacing, &TParaInfo::LineSpacing}};
  d.AddNumber(f, QStringLiteral("edtLeftIndent"), QObject::tr("&Left indent:"), aPara.LeftIndent, 0, kMaxLength);
  d.AddNumber(f, QStringLiteral("edtRightIndent"), QObject::tr("&Right indent:"), aPara.RightIndent, 0, kMaxLength);
  // This is the one length here that may be negative, which gives a hanging indent. OnCheck limits
  // how far it may reach left.
  d.AddNumber(f, QStringLiteral("edtFirstIndent"), QObject::tr("&First line:"), aPara.FirstIndent, -kMaxLength,
              kMaxLength);
  d.AddNumber(f, QStringLiteral("edtSpaceBefore"), QObject::tr("Space &before:"), aPara.SpaceBefore, 0, kMaxLength);
  d.AddNumber(f, QStringLiteral("edtSpaceAfter"), QObject::tr("Space af&ter:"), aPara.SpaceAfter, 0, kMaxLength);
  QComboBox* spacingType = d.AddCombo(
      f, QStringLiteral("cmbLineSpacingType"), QObject::tr("Line &spacing:"),
      {QObject::tr("Percent"), QObject::tr("Space between lines"), QObject::tr("At least"), QObject::tr("Exactly")},
      RVHasProp(aMixed, rvpiLineSpacingType) ? -1 : int(aPara.LineSpacingType));
  d.AddNumber(f, QStringLiteral("edtLineSpacing"), QObject::tr("&Value:"), aPara.LineSpacing, 0, kMaxLength);
  for (const TField& fd : kFields)
    if (RVHasProp(aMixed, fd.Property)) d.SetUndecided(QString::fromLatin1(fd.Name));
  QCheckBox* together = d.AddCheck(f, QStringLiteral("chkKeepLinesTogether"), QObject::tr("&Keep lines together"),
                                   aPara.Options & rvpaoKeepLinesTogether);
  QCheckBox* next = d.AddCheck(f, QStringLiteral("chkKeepWithNext"), QObject::tr("Keep with &next"),
                               aPara.Options & rvpaoKeepWithNext);
  const std::pair<QCheckBox*, int> boxes[] = {{together, rvpiKeepLinesTogether}, {next, rvpiKeepWithNext}};
  for (const auto& [box, prop] : boxes)
    if (RVHasProp(aMixed, prop)) {
      box->setTristate(true);
      box->setCheckState(Qt::PartiallyChecked);
    }
  d.OnCheck = [&d, spacingType](QString& aReason) {
    const auto decided = [&d](const char* aName) { return !d.IsUndecided(QString::fromLatin1(aName)); };
    // The first-line indent is relative to the left indent, so their sum must not be negative: 20
    // and -30 are refused, 30 and -30 pass. If either box is undecided the sum is unknown for the
    // selection, and the rule is skipped.
    if (decided("edtLeftIndent") && decided("edtFirstIndent") &&
        d.Number(QStringLiteral("edtLeftIndent")) + d.Number(QStringLiteral("edtFirstIndent")) < 0) {
      aReason = QObject::tr("The first line cannot start before the left edge of the page.");
      return false;
    }
    // The 50 to 1000 range applies to percentages. The other types take the full range of the box,
    // and a type left undecided has index -1 and so does not trigger the rule.
    if (decided("edtLineSpacing") && spacingType->currentIndex() == int(TRVLineSpacingType::rvlsPercent) &&
        (d.Number(QStringLiteral("edtLineSpacing")) < 50 || d.Number(QStringLiteral("edtLineSpacing")) > 1000)) {
      aReason = QObject::tr("A line spacing in percent must be from 50 to 1000.");
      return false;
    }
    return true;
  };
  if (!d.Run()) return false;
  TParaInfo r = aPara;
  // What was mixed and is set now counts as changed even where it equals
  // the caret paragraph's value.
  TRVPropertySet decided = 0;
  // Records a property as decided if it was mixed. For one that was not mixed, the comparison with
  // aPara at the end is enough.
  const auto take = [&](int aProp) {
    if (RVHasProp(aMixed, aProp)) decided |= RVProp(aProp);
  };
  if (align->currentIndex() >= 0) {
    r.Alignment = kAlign[align->currentIndex()];
    take(rvpiAlignment);
  }
  for (const TField& fd : kFields) {
    const QString name = QString::fromLatin1(fd.Name);
    if (d.IsUndecided(name)) continue;
    r.*fd.Value = d.Number(name);
    take(fd.Property);
  }
  if (spacingType->currentIndex() >= 0) {
    r.LineSpacingType = TRVLineSpacingType(spacingType->currentIndex());
    take(rvpiLineSpacingType);
  }
  const quint8 bits[] = {rvpaoKeepLinesTogether, rvpaoKeepWithNext};
  for (int i = 0; i < 2; ++i) {
    const auto& [box, prop] = boxes[i];
    if (box->checkState() == Qt::PartiallyChecked) continue;
    r.Options = box->isChecked() ? (r.Options | bits[i]) : (r.Options & ~bits[i]);
    take(prop);
  }
  // No mask is needed here, as r began as a copy of aPara and can differ just in members set
  // above.
  aChanged = r.DifferentProperties(aPara) | decided;
  aPara = r;
  return true;
}

namespace {

// The properties the selected paragraphs do not share with aPara.
TRVPropertySet MixedParaProperties(TRVEditWidget& w, const TParaInfo& aPara) {
  // Collects the union of differences, one paragraph after another: with left indents 0, 0 and 20
  // and aPara at 0, the left indent is mixed. It covers border and background properties too, so
  // both paragraph commands share it. Without a selection nothing is mixed.
  TRVEditor& e = w.Editor();
  TRVPropertySet mixed = 0;
  if (!e.SelectionExists()) return mixed;
  TCustomRVData& d = e.GetChosenData();
  int si, so, ei, eo;
  e.GetSelectionBounds(si, so, ei, eo, true);
  for (int i = si; i <= ei && i < d.ItemCount(); ++i)
    if (i == si || d.IsParaStart(i)) mixed |= e.Style().ParaStyles[d.GetItemPara(i)].DifferentProperties(aPara);
  return mixed;
}

}  // namespace

void RVAParagraphCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TParaInfo para = CaretPara(w);
  TRVPropertySet set = 0;
  // MixedParaProperties is an argument, so it is evaluated against the caret's values before the
  // dialog can change para. An accepted dialog with nothing changed stops here and leaves the
  // editor alone.
  if (!RVAParagraphDialog(a.Panel(), &w, para, set, MixedParaProperties(w, para)) || !set) return;
  RVAConvertPara(w.Editor(), [&](TParaInfo& p) { p.AssignProperties(para, set); });
}

// ---- borders and background

bool RVABorderDialog(TRVAControlPanel& aPanel, QWidget* aParent, TParaInfo& aPara, TRVPropertySet& aChanged,
                     TRVPropertySet aMixed) {
  // Shares TParaInfo and the in-out contract with RVAParagraphDialog but edits the border and
  // background part of it. A mixed style, side, width or padding opens undecided.
  TRVADialog d(aPanel, QStringLiteral("RVABorderDialog"), QObject::tr("Borders and Background"), aParent);
  QFormLayout* f = d.Form();
  const TRVBorder& b = aPara.Border;
  QComboBox* style = d.AddCombo(f, QStringLiteral("cmbBorderStyle"), QObject::tr("&Style:"),
                                {QObject::tr("None"), QObject::tr("Single"), QObject::tr("Double"),
                                 QObject::tr("Triple"), QObject::tr("Thick inside"), QObject::tr("Thick outside")},
                                RVHasProp(aMixed, rvpiBorder_Style) ? -1 : int(b.Style));
  QCheckBox* left = d.AddCheck(f, QStringLiteral("chkLeft"), QObject::tr("&Left"), b.VisibleBorders.Left);
  QCheckBox* top = d.AddCheck(f, QStringLiteral("chkTop"), QObject::tr("&Top"), b.VisibleBorders.Top);
  QCheckBox* right = d.AddCheck(f, QStringLiteral("chkRight"), QObject::tr("&Right"), b.VisibleBorders.Right);
  QCheckBox* bottom = d.AddCheck(f, QStringLiteral("chkBottom"), QObject::tr("&Bottom"), b.VisibleBorders.Bottom);
  d.AddNumber(f, QStringLiteral("edtBorderWidth"), QObject::tr("&Width:"), b.Width, 1, 50);
  TRVAColorButton* color = d.AddColor(f, QStringLiteral("btnBorderColor"), QObject::tr("&Color:"), b.Color, false);
  d.AddNumber(f, QStringLiteral("edtPadding"), QObject::tr("&Padding:"), b.BorderOffsets.Left, 0, 100);
  TRVAColorButton* back =
      d.AddColor(f, QStringLiteral("btnBackground"), QObject::tr("Back&ground:"), aPara.Background.Color, true);
  const std::pair<QCheckBox*, int> sides[] = {{left, rvpiBorder_Vis_Left},
                                              {top, rvpiBorder_Vis_Top},
                                              {right, rvpiBorder_Vis_Right},
                                              {bottom, rvpiBorder_Vis_Bottom}};
  for (const auto& [box, prop] : sides)
    if (RVHasProp(aMixed, prop)) {
      box->setTristate(true);
      box->setCheckState(Qt::PartiallyChecked);
    }
  // One box stands for the offsets of all four sides, so it must open undecided as soon as any one
  // of the four is mixed.
  const TRVPropertySet padding =
      RVProp(rvpiBorder_BO_Left) | RVProp(rvpiBorder_BO_Top) | RVProp(rvpiBorder_BO_Right) | RVProp(rvpiBorder_BO_Bottom);
  if (RVHasProp(aMixed, rvpiBorder_Width)) d.SetUndecided(QStringLiteral("edtBorderWidth"));
  if (aMixed & padding) d.SetUndecided(QStringLiteral("edtPadding"));
  if (!d.Run()) return false;
  TParaInfo r = aPara;
  TRVBorder& rb = r.Border;
  // What was mixed and is set now counts as changed even where it equals
  // the caret paragraph's value.
  TRVPropertySet decided = 0;
  if (style->currentIndex() >= 0) {
    rb.Style = TRVBorderStyle(style->currentIndex());
    // Masking with aMixed adds the bit just where the property was mixed; elsewhere the final
    // comparison finds the change.
    decided |= aMixed & RVProp(rvpiBorder_Style);
  }
  // Same order as sides, because the loop uses one index for the check box, its property and the
  // member it writes.
  bool TRVBooleanRect::*const flags[] = {&TRVBooleanRect::Left, &TRVBooleanRect::Top, &TRVBooleanRect::Right,
                                         &TRVBooleanRect::Bottom};
  for (int i = 0; i < 4; ++i) {
    const auto& [box, prop] = sides[i];
    if (box->checkState() == Qt::PartiallyChecked) continue;
    rb.VisibleBorders.*flags[i] = box->isChecked();
    decided |= aMixed & RVProp(prop);
  }
  if (!d.IsUndecided(QStringLiteral("edtBorderWidth"))) {
    rb.Width = d.Number(QStringLiteral("edtBorderWidth"));
    decided |= aMixed & RVProp(rvpiBorder_Width);
  }
  rb.Color = color->Color();
  // A colour button has no undecided look, so Chosen() tells whether the user picked a colour.
  // Without it, picking the caret's own colour for a mixed selection would be lost, as the
  // comparison sees no difference.
  if (color->Chosen()) decided |= aMixed & RVProp(rvpiBorder_Color);
  if (!d.IsUndecided(QStringLiteral("edtPadding"))) {
    const int pad = d.Number(QStringLiteral("edtPadding"));
    rb.BorderOffsets = {pad, pad, pad, pad};
    decided |= aMixed & padding;
  }
  r.Background.Color = back->Color();
  if (back->Chosen()) decided |= aMixed & RVProp(rvpiBackground_Color);
  aChanged = r.DifferentProperties(aPara) | decided;
  aPara = r;
  return true;
}

void RVABorderCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TParaInfo para = CaretPara(w);
  TRVPropertySet set = 0;
  if (!RVABorderDialog(a.Panel(), &w, para, set, MixedParaProperties(w, para)) || !set) return;
  RVAConvertPara(w.Editor(), [&](TParaInfo& p) { p.AssignProperties(para, set); });
}

// ---- lists

void RVAListCommand(TRVADialogActions& a, TRVEditWidget& w) {
  // The dialog opens with the list type, level and start number remembered from its last accepted
  // use, and m refers to that memory directly. It must not be written until the dialog has been
  // accepted.
  TRVADialogMemory& m = a.Memory();
  TRVADialog d(a.Panel(), QStringLiteral("RVAListDialog"), QObject::tr("Bullets and Numbering"), &w);
  QFormLayout* f = d.Form();
  QComboBox* kind = d.AddCombo(f, QStringLiteral("cmbListType"), QObject::tr("&List:"),
                               {QObject::tr("Bullets"), QObject::tr("Numbering")}, m.ListKind);
  d.AddNumber(f, QStringLiteral("edtLevel"), QObject::tr("L&evel:"), m.ListLevel, 1, RVMaxListLevels);
  d.AddNumber(f, QStringLiteral("edtStartFrom"), QObject::tr("&Start at:"), m.ListStart, 0, 32767);
  QCheckBox* remove = d.AddCheck(f, QStringLiteral("chkRemove"), QObject::tr("&Remove the list"), false);
  if (!d.Run()) return;
  TRVEditor& e = w.Editor();
  // Removal wins over the other fields and returns before the memory is updated, so the remembered
  // type, level and start survive it. The box itself opens off each time.
  if (remove->isChecked()) {
    e.RemoveLists();
    return;
  }
  m.ListKind = kind->currentIndex();
  m.ListLevel = d.Number(QStringLiteral("edtLevel"));
  m.ListStart = d.Number(QStringLiteral("edtStartFrom"));
  // The user counts levels from 1 and the editor from 0, so level 3 is passed as 2. Kind 1 is the
  // second entry of the box, numbering.
  e.ApplyListStyle(RVAListStyleNo(e, m.ListKind == 1), m.ListLevel - 1, m.ListStart, true);
}
