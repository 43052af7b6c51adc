/*
 * Runs a modal dialog that edits a bar-code model through a grid of rows with a live preview, and
 * hands back the settings as XML and the picture as PNG. Data goes round in a loop: LoadRows
 * copies the model into the widgets, and any widget change runs ApplyChanges, which writes all
 * widgets back to the model, adjusts the visible rows and redraws the preview. FUpdateCount breaks
 * that loop while several widgets are set in code, so such blocks must stand between BeginUpdate
 * and EndUpdate. The last preview also decides whether OK is accepted.
 */
#include "Xqv.Cli.Forms.Editor.Barcode.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include <algorithm>
#include <stdexcept>

#include "Xqv.Cli.BarCode.Render.h"
#include "Xqv.Cli.Models.LibItem.BarCode.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"

namespace {

// The order is bound to the switch in ApplyChanges, which goes by index, and the texts to
// LoadRows, which looks up the model's degrees as text. Change all three together.
const char* const kRotations[] = {"0", "90", "-90", "180"};
// These texts, like the error levels below, go to the model as they stand and are matched against
// the names it returns, so they must not be translated.
const char* const kCompactions[] = {"Numeric", "AlphaNumeric", "Byte"};
const char* const kErrorLevels[] = {"L", "M", "Q", "H"};

QComboBox* FixedList(QWidget* aParent, const QStringList& anItems) {
  auto* c = new QComboBox(aParent);
  c->addItems(anItems);
  return c;
}

template <size_t N>
QStringList Names(const char* const (&aNames)[N]) {
  QStringList r;
  for (const char* n : aNames) r << QString::fromLatin1(n);
  return r;
}

bool Among(TXqvBarCodeSymbology aValue, std::initializer_list<TXqvBarCodeSymbology> aSet) {
  return std::find(aSet.begin(), aSet.end(), aValue) != aSet.end();
}

}  // namespace

// isHidden tells whether the row itself was hidden, so the answer is right even before the dialog
// is on screen, when isVisible would be false for every row. A row that was not found counts as
// not visible.
bool TwinEditorBarcode::TRow::IsVisible() const { return Caption && !Caption->isHidden(); }

TwinEditorBarcode::TwinEditorBarcode(QWidget* aParent) : TXqvEditorDialog(aParent) {
  setObjectName(QStringLiteral("winEditorBarcode"));
  setWindowTitle(XqvTr("Barcode Editor"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FModelBarcode = c.Resolve<IXqvCliModelLibItemBarcode>();
  // The notification service is optional: CanCloseWithOk tests the pointer before it reports an
  // error.
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Specify Barcode or QR Code properties"),
                                        XqvTr("Click OK to validate. Hit ESC or Cancel to discard any changes."), 81,
                                        header);
  auto* body = new QHBoxLayout();
  body->setContentsMargins(9, 9, 9, 9);
  root->addLayout(body, 1);

  grdProperties = new QWidget(this);
  grdProperties->setObjectName(QStringLiteral("grdProperties"));
  auto* grid = new QGridLayout(grdProperties);
  grid->setContentsMargins(0, 0, 0, 0);
  rowPropSymbology = new QComboBox(grdProperties);
  rowPropText = new QPlainTextEdit(grdProperties);
  rowPropText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  rowPropText->setFixedHeight(rowPropText->fontMetrics().lineSpacing() * 2 + 12);
  rowPropShowText = new QCheckBox(grdProperties);
  rowPropFontSize = new QSpinBox(grdProperties);
  rowPropFontSize->setRange(6, 30);
  rowPropColor = new QPushButton(grdProperties);
  rowPropRotationAngle = FixedList(grdProperties, Names(kRotations));
  rowPropModuleSize = new QSpinBox(grdProperties);
  rowPropModuleSize->setRange(1, 20);
  // Auto takes index 0, so the index of each later entry equals its version number and can be
  // stored in the model without conversion.
  QStringList versions{QStringLiteral("Auto")};
  for (int i = 1; i <= 40; ++i) versions << XqvTr("Version %1").arg(i);
  rowPropSizeVersion = FixedList(grdProperties, versions);
  rowPropCompactionMode = FixedList(grdProperties, Names(kCompactions));
  rowPropErrorCorrectionLevel = FixedList(grdProperties, Names(kErrorLevels));
  rowPropWideNarrowRatio = new QDoubleSpinBox(grdProperties);
  rowPropWideNarrowRatio->setRange(2, 3);
  rowPropWideNarrowRatio->setDecimals(1);
  rowPropWideNarrowRatio->setSingleStep(0.1);
  rowPropChecksum = new QCheckBox(grdProperties);

  AddHeader(grid, "rowMainProperties", XqvTr("Main properties"));
  AddRow(grid, "rowPropSymbology", XqvTr("Symbology"), rowPropSymbology);
  AddHeader(grid, "rowTextProperties", XqvTr("Text properties"));
  AddRow(grid, "rowPropText", XqvTr("Text"), rowPropText);
  AddRow(grid, "rowPropShowText", XqvTr("Show text"), rowPropShowText);
  AddRow(grid, "rowPropFontSize", XqvTr("Font size"), rowPropFontSize);
  AddHeader(grid, "rowAppearance", XqvTr("Appearance"));
  AddRow(grid, "rowPropColor", XqvTr("Color"), rowPropColor);
  AddRow(grid, "rowPropRotationAngle", XqvTr("Rotation angle"), rowPropRotationAngle);
  AddRow(grid, "rowPropModuleSize", XqvTr("Module size"), rowPropModuleSize);
  AddHeader(grid, "rowSpecificProperties", XqvTr("Specific properties"));
  AddRow(grid, "rowPropSizeVersion", XqvTr("Size version"), rowPropSizeVersion);
  AddRow(grid, "rowPropCompactionMode", XqvTr("Compaction mode"), rowPropCompactionMode);
  AddRow(grid, "rowPropErrorCorrectionLevel", XqvTr("Error correction level"), rowPropErrorCorrectionLevel);
  AddRow(grid, "rowPropWideNarrowRatio", XqvTr("Wide/Narrow ratio"), rowPropWideNarrowRatio);
  AddRow(grid, "rowPropChecksum", XqvTr("Checksum"), rowPropChecksum);
  // The empty row after the last one takes up the spare height, which keeps the rows together at
  // the top.
  grid->setRowStretch(grid->rowCount(), 1);
  grid->setColumnStretch(1, 1);
  grdProperties->setMinimumWidth(300);
  body->addWidget(grdProperties);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  barCode = new QLabel(scroll);
  barCode->setObjectName(QStringLiteral("barCode"));
  barCode->setAlignment(Qt::AlignCenter);
  barCode->setMinimumSize(240, 240);
  // The white ground continues the quiet zone of the bars; the red is for the error text that the
  // label shows in place of a picture.
  barCode->setStyleSheet(QStringLiteral("background: white; color: #a00000;"));
  barCode->setWordWrap(true);
  scroll->setWidget(barCode);
  body->addWidget(scroll, 1);

  XqvAddFooterPanel(this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  resize(720, 460);

  // These signals fire when code sets a value too, not only when the user does. The colour button
  // has no value signal, so it goes through ChooseColor, and SetColorValue applies the change
  // itself.
  const auto apply = [this] { ApplyChanges(); };
  connect(rowPropSymbology, &QComboBox::currentIndexChanged, this, apply);
  connect(rowPropText, &QPlainTextEdit::textChanged, this, apply);
  connect(rowPropShowText, &QCheckBox::toggled, this, apply);
  connect(rowPropFontSize, &QSpinBox::valueChanged, this, apply);
  connect(rowPropColor, &QPushButton::clicked, this, [this] { ChooseColor(); });
  connect(rowPropRotationAngle, &QComboBox::currentIndexChanged, this, apply);
  connect(rowPropModuleSize, &QSpinBox::valueChanged, this, apply);
  connect(rowPropSizeVersion, &QComboBox::currentIndexChanged, this, apply);
  connect(rowPropCompactionMode, &QComboBox::currentIndexChanged, this, apply);
  connect(rowPropErrorCorrectionLevel, &QComboBox::currentIndexChanged, this, apply);
  connect(rowPropWideNarrowRatio, &QDoubleSpinBox::valueChanged, this, apply);
  connect(rowPropChecksum, &QCheckBox::toggled, this, apply);

  // Filling the list and setting the defaults would otherwise run ApplyChanges at each step, with
  // the later widgets not yet set. EndUpdate then brings the model and the preview up to date in
  // one go.
  BeginUpdate();
  QStringList names;
  for (const TXqvBarCodeDescription& d : FModelBarcode->GetBarcodeSymbologyDescriptions()) names << d.LocalizedName;
  // After sorting, a list index says nothing about the symbology, which is why ApplyChanges finds
  // it by its localized name.
  names.sort(Qt::CaseInsensitive);
  rowPropSymbology->addItems(names);
  rowPropSymbology->setCurrentText(XqvTr("QR Code"));
  rowPropFontSize->setValue(13);
  SetColorValue(Qt::black);
  rowPropRotationAngle->setCurrentIndex(0);
  rowPropModuleSize->setValue(2);
  rowPropSizeVersion->setCurrentIndex(0);
  rowPropCompactionMode->setCurrentText(QStringLiteral("Byte"));
  rowPropErrorCorrectionLevel->setCurrentText(QStringLiteral("M"));
  rowPropWideNarrowRatio->setValue(2);
  rowPropChecksum->setChecked(true);
  EndUpdate();
}

TwinEditorBarcode::~TwinEditorBarcode() = default;

// Places a caption and its editor in the next free grid row. The name becomes the caption's object
// name and the key by which UpdateRowVisibility finds the row, so the two must agree.
void TwinEditorBarcode::AddRow(QGridLayout* aGrid, const char* aName, const QString& aCaption, QWidget* anEditor) {
  const int row = aGrid->rowCount();
  auto* caption = new QLabel(aCaption, grdProperties);
  caption->setObjectName(QLatin1String(aName));
  caption->setBuddy(anEditor);
  anEditor->setObjectName(QLatin1String(aName) + QStringLiteral("Edit"));
  aGrid->addWidget(caption, row, 0);
  aGrid->addWidget(anEditor, row, 1);
  FRows.append({QLatin1String(aName), TRow{caption, anEditor}});
}

// A heading spans both columns and is stored with a null editor, so code that walks or shows rows
// must test Editor first.
void TwinEditorBarcode::AddHeader(QGridLayout* aGrid, const char* aName, const QString& aCaption) {
  const int row = aGrid->rowCount();
  auto* caption = new QLabel(aCaption, grdProperties);
  caption->setObjectName(QLatin1String(aName));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  aGrid->addWidget(caption, row, 0, 1, 2);
  FRows.append({QLatin1String(aName), TRow{caption, nullptr}});
}

// An unknown name gives an empty row, which the null tests in UpdateRowVisibility pass over
// silently.
TwinEditorBarcode::TRow TwinEditorBarcode::Row(const QString& aName) const {
  for (const auto& r : FRows)
    if (r.first == aName) return r.second;
  return {};
}

// Blocks can be nested: going from 2 to 1 the call to ApplyChanges returns at once, and only the
// step to 0 applies the widgets. The count never drops below zero.
void TwinEditorBarcode::EndUpdate() {
  FUpdateCount = std::max(0, FUpdateCount - 1);
  ApplyChanges();
}

// An invalid colour becomes black. Inside an update block the closing ApplyChanges has no effect,
// and EndUpdate catches up.
void TwinEditorBarcode::SetColorValue(const QColor& aColor) {
  FColor = aColor.isValid() ? aColor : QColor(Qt::black);
  QPixmap swatch(32, 14);
  swatch.fill(FColor);
  rowPropColor->setIcon(QIcon(swatch));
  rowPropColor->setText(FColor.name().toUpper());
  ApplyChanges();
}

void TwinEditorBarcode::ChooseColor() {
  const QColor chosen = QColorDialog::getColor(FColor, this, XqvTr("Color"));
  // Cancelling the colour dialog gives an invalid colour; it must stop here, or SetColorValue
  // would turn it into black.
  if (chosen.isValid()) SetColorValue(chosen);
}

// Copies every widget into the model, not just the one that changed, so the widgets must all hold
// current values when it runs. During an update block it does nothing.
void TwinEditorBarcode::ApplyChanges() {
  if (FUpdateCount > 0) return;
  IXqvCliModelLibItemBarcode& m = *FModelBarcode;
  m.SetSymbology(m.GetBarcodeIdByLocalizedName(rowPropSymbology->currentText()));
  m.SetText(rowPropText->toPlainText());
  m.SetShowText(rowPropShowText->isChecked());
  m.SetFontSize(rowPropFontSize->value());
  m.SetModuleColor(XqvQColorToTColor(FColor));
  // Chosen by position in kRotations: index 2 shows -90 and gives bcrMinus90, which the renderer
  // draws as 270 degrees.
  switch (rowPropRotationAngle->currentIndex()) {
    case 0: m.SetRotation(bcr0); break;
    case 1: m.SetRotation(bcrPlus90); break;
    case 2: m.SetRotation(bcrMinus90); break;
    case 3: m.SetRotation(bcr180); break;
    default: throw std::runtime_error("INTERNAL ERROR: Unhandled rotation for bar code editor");
  }
  m.SetModuleSize(rowPropModuleSize->value());
  // The model keeps the settings of every symbology, so that switching back
  // restores them; the drawing uses those of the current one.
  m.SetSizeVersion(std::max(0, rowPropSizeVersion->currentIndex()));
  m.SetCompactionMode(rowPropCompactionMode->currentText());
  m.SetErrorCorrectionLevel(rowPropErrorCorrectionLevel->currentText());
  m.SetWideNarrowRatio(float(rowPropWideNarrowRatio->value()));
  m.SetChecksum(rowPropChecksum->isChecked());
  // Both calls read the model rather than the widgets, so they have to follow the setters.
  UpdateRowVisibility();
  ShowPreview();
}

void TwinEditorBarcode::UpdateRowVisibility() {
  const TXqvBarCodeSymbology s = FModelBarcode->GetSymbology();
  const auto show = [this](const char* aName, bool aVisible) {
    const TRow r = Row(QLatin1String(aName));
    if (r.Caption) r.Caption->setVisible(aVisible);
    if (r.Editor) r.Editor->setVisible(aVisible);
  };
  const bool qr = s == bcsQrCode;
  const bool ratio = Among(s, {bcsInterleaved2of5, bcsCode39, bcsCode39Ext});
  // libzint draws the digits of these four codes itself and the model's font size is not used, so
  // the row is hidden.
  show("rowPropFontSize", !Among(s, {bcsEan8, bcsEan13, bcsUpcA, bcsUpcE}));
  show("rowPropSizeVersion", qr);
  show("rowPropCompactionMode", qr);
  show("rowPropErrorCorrectionLevel", qr);
  show("rowSpecificProperties", qr);
  show("rowPropWideNarrowRatio", ratio);
  show("rowPropChecksum", ratio);
}

// Keeps the image in FPreview, where a null image marks a bar code that cannot be drawn. The label
// holds either a text or a pixmap and the last one set wins, so each branch clears the other kind
// first.
void TwinEditorBarcode::ShowPreview() {
  const TXqvBarCodeRendering r = XqvRenderBarCode(*FModelBarcode, false);
  FPreview = r.Image;
  if (r.Image.isNull()) {
    barCode->setPixmap(QPixmap());
    barCode->setText(r.Error);
  } else {
    barCode->setText(QString());
    barCode->setPixmap(QPixmap::fromImage(r.Image));
  }
}

// The update block is essential here: without it the first changed widget would run ApplyChanges
// and overwrite the model's remaining settings with the old widget values. EndUpdate writes the
// widgets back, so values outside a spin box's range are clamped in the model as well: a font size
// of 40 becomes 30.
void TwinEditorBarcode::LoadRows() {
  const IXqvCliModelLibItemBarcode& m = *FModelBarcode;
  BeginUpdate();
  rowPropSymbology->setCurrentText(m.GetSymbologyLocalized());
  rowPropText->setPlainText(m.GetText());
  rowPropShowText->setChecked(m.GetShowText());
  rowPropFontSize->setValue(m.GetFontSize());
  SetColorValue(XqvTColorToQColor(m.GetModuleColor()));
  const int degrees = m.GetRotationAsInteger();
  // The lookup is by text, so -90 selects index 2, the same entry ApplyChanges maps back.
  rowPropRotationAngle->setCurrentText(QString::number(degrees));
  rowPropModuleSize->setValue(m.GetModuleSize());
  // An index out of range shows an empty entry, and reads back as automatic.
  rowPropSizeVersion->setCurrentIndex(m.GetSizeVersion() >= 0 && m.GetSizeVersion() <= 40 ? m.GetSizeVersion() : -1);
  rowPropCompactionMode->setCurrentText(m.GetCompactionModeAsString());
  rowPropErrorCorrectionLevel->setCurrentText(m.GetErrorCorrectionLevelAsString());
  rowPropWideNarrowRatio->setValue(double(m.GetWideNarrowRatio()));
  rowPropChecksum->setChecked(m.GetChecksum());
  EndUpdate();
}

bool TwinEditorBarcode::CanCloseWithOk() {
  // Applies the widgets once more so that the check below judges the picture of the current
  // settings.
  ApplyChanges();
  if (!FPreview.isNull()) return true;
  // A bar code that cannot be drawn has no picture to give back.
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(XqvTr("The bar code cannot be drawn: %1").arg(barCode->text()), mtError, {mbOK},
                                     -1);
  return false;
}

// Takes the settings in the legacy form or as XML. On OK aBarcodeData is replaced by XML,
// whichever form came in; on any other result it stays as it was and the return value is null. The
// caller owns the returned buffer.
std::unique_ptr<QBuffer> TwinEditorBarcode::EditBarcodeAndGeneratePNG(QString& aBarcodeData) {
  FModelBarcode->Reset(false);
  if (FModelBarcode->IsLegacyBarcodeData(aBarcodeData))
    FModelBarcode->LoadFromLegacyBarcodeData(aBarcodeData);
  else
    FModelBarcode->LoadFromXml(aBarcodeData);
  LoadRows();
  if (ShowModal() != mrOk) return nullptr;
  aBarcodeData = FModelBarcode->SaveToXml(xsmPayloadOnly);
  // The preview cannot be reused, since it was drawn with forPicture off and so has pure black
  // modules where the stored picture needs 08 08 08.
  const TXqvBarCodeRendering r = XqvRenderBarCode(*FModelBarcode, true);
  auto stream = std::make_unique<QBuffer>();
  stream->open(QIODevice::ReadWrite);
  // The write leaves the position at the end of the PNG bytes, so reading from the stream starts
  // with seek(0).
  stream->write(XqvImageToPng(r.Image));
  return stream;
}

void RegisterFormEditorBarcode(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormEditorBarcode, TwinEditorBarcode>(aContainer, xqv::di::Lifetime::Transient);
}
