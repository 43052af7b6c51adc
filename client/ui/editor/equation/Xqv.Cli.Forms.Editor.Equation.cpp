/*
 * Runs a modal editor in which an equation's look is set in a grid of rows and its LaTeX is typed
 * in a local web page. The model sits in the middle: LoadRows copies it into the rows, a changed
 * row writes to it, and PushSettings sends it to the page as script statements. Pushes made before
 * the page has loaded are dropped, so the load callback repeats them, expression included. The
 * expression comes back from the page in CanCloseWithOk, which also takes the picture that
 * EditEquationAndGeneratePNG returns once the modal loop has ended.
 */
#include "Xqv.Cli.Forms.Editor.Equation.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QUrl>



#include "Xqv.Cli.Models.LibItem.Equation.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Components.WebViewHost.h"
#include "Xqv.Cli.WebEngine.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"

namespace {

// The HTML 4 colour names the colour rows offer, then their own entry for
// the colour dialog.
const char* const kColorNames[] = {"Black", "Silver", "Gray", "White", "Maroon", "Red", "Purple", "Fuchsia",
                                   "Green", "Lime",   "Olive", "Yellow", "Navy", "Blue", "Teal", "Aqua"};
// This must be the last entry of a colour row: ColorCombo recognises it by its index, not by its
// text, which is translated.
const char* const kCustomColor = "Custom...";
const char* const kFontSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};
const char* const kLetterShapeStyles[] = {"tex", "iso", "french", "upright"};

TColor ToTColor(const QColor& aColor) { return XqvRGB(aColor.red(), aColor.green(), aColor.blue()); }

QColor ToQColor(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QColor(XqvColorRed(rgb), XqvColorGreen(rgb), XqvColorBlue(rgb));
}

// The row text of a colour: its HTML 4 name, else "#RRGGBB".
QString ColorRowText(TColor aColor) {
  const QColor c = ToQColor(aColor);
  // Colours are compared by value: #008000 comes out as "Green", while #008001 has no name here
  // and comes out as "#008001".
  for (const char* name : kColorNames)
    if (QColor(QLatin1String(name)) == c) return QLatin1String(name);
  return TwinEditorEquation::ColorText(aColor);
}

// Shows the colour's text in the row, with the current item (and so the
// swatch beside the text) on the named colour it is, or none for a value.
void ShowColorRow(QComboBox* aRow, TColor aColor) {
  const QString text = ColorRowText(aColor);
  // The order matters: setCurrentIndex rewrites the edit text, and an index of -1, for a colour
  // without a name, empties it. The text is therefore set last.
  aRow->setCurrentIndex(aRow->findText(text, Qt::MatchFixedString));
  aRow->setEditText(text);
}

}  // namespace

QString TwinEditorEquation::ColorText(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QString::asprintf("#%02X%02X%02X", XqvColorRed(rgb), XqvColorGreen(rgb), XqvColorBlue(rgb));
}

QString TwinEditorEquation::ExpressionStatement(const QString& aStoredExpression) {
  // The stored text is a JSON string's body: read it as one, and write it
  // back with JSON's escapes, so that the page receives a string and never
  // code. A body that is no valid JSON is sent as the text it is.
  QString text = aStoredExpression;
  QJsonParseError error{};
  // The body is wrapped as the one element of an array because fromJson needs an array or object
  // at the top. The size test below catches a body such as a","b, which would parse as two
  // strings; it is then sent as plain text.
  const QJsonDocument parsed =
      QJsonDocument::fromJson(QByteArray("[\"") + aStoredExpression.toUtf8() + QByteArray("\"]"), &error);
  if (error.error == QJsonParseError::NoError && parsed.isArray() && parsed.array().size() == 1 &&
      parsed.array().first().isString())
    text = parsed.array().first().toString();
  // Compact output has the form ["..."], so dropping two characters at each end leaves just the
  // escaped body. A stored \\frac{a}{b} is read as \frac{a}{b} and written as \\frac{a}{b} again.
  // Since arg() does not rescan what it inserts, a %1 inside the expression stays as it is.
  const QByteArray encoded = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QStringLiteral("xqvWebView.latexExpression = \"%1\"")
      .arg(QString::fromUtf8(encoded.mid(2, encoded.size() - 4)));
}

TwinEditorEquation::TwinEditorEquation(QWidget* aParent) : TXqvEditorDialog(aParent) {
  setObjectName(QStringLiteral("winEditorEquation"));
  setWindowTitle(XqvTr("Equation Editor"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // The model is used without a test throughout the class. The three services after it are
  // optional and are tested wherever they are used.
  FModelEquation = c.Resolve<IXqvCliModelLibItemEquation>();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcWebView = c.TryResolve<IXqvCliServiceWebViewHost>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Edit equation and specify its properties"),
                                        XqvTr("Click OK to validate. Hit ESC or Cancel to discard any changes."), 81,
                                        header);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splRight"));
  splitter->setContentsMargins(9, 9, 9, 9);
  root->addWidget(splitter, 1);

  webBrowserView = new QWidget(splitter);
  webBrowserView->setObjectName(QStringLiteral("webBrowserView"));
  auto* hostLayout = new QVBoxLayout(webBrowserView);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  // The browser engine is loaded here, when the first equation editor is made.
  IXqvWebEngine* engine = XqvWebEngine();
  // Without an engine a label takes the browser's place, so webBrowser is a widget in either case.
  // FBrowserCreated then stays false and PushSettings sends nothing.
  if (engine)
    webBrowser = engine->NewBrowser(webBrowserView);
  else
    webBrowser = new QLabel(XqvTr("No web browser is available in this build."), webBrowserView);
  webBrowser->setObjectName(QStringLiteral("webBrowser"));
  hostLayout->addWidget(webBrowser);
  splitter->addWidget(webBrowserView);

  grdProperties = new QWidget(splitter);
  grdProperties->setObjectName(QStringLiteral("grdProperties"));
  auto* grid = new QGridLayout(grdProperties);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* category = new QLabel(XqvTr("Appearance"), grdProperties);
  category->setObjectName(QStringLiteral("rowAppearance"));
  QFont bold = category->font();
  bold.setBold(true);
  category->setFont(bold);
  grid->addWidget(category, 0, 0, 1, 2);
  rowPropBackgroundColor = ColorCombo("rowPropBackgroundColor");
  rowPropBackgroundPadding = new QSpinBox(grdProperties);
  rowPropBackgroundPadding->setRange(0, 99);
  rowPropFontColor = ColorCombo("rowPropFontColor");
  rowPropFontSize = new QComboBox(grdProperties);
  rowPropFontSize->setEditable(true);
  for (const char* size : kFontSizes) rowPropFontSize->addItem(QLatin1String(size));
  rowPropLetterShapeStyle = new QComboBox(grdProperties);
  for (const char* style : kLetterShapeStyles) rowPropLetterShapeStyle->addItem(QLatin1String(style));
  AddRow(grid, "rowPropBackgroundColor", XqvTr("Background color"), rowPropBackgroundColor);
  AddRow(grid, "rowPropBackgroundPadding", XqvTr("Background padding"), rowPropBackgroundPadding);
  AddRow(grid, "rowPropFontColor", XqvTr("Font color"), rowPropFontColor);
  AddRow(grid, "rowPropFontSize", XqvTr("Font size"), rowPropFontSize);
  AddRow(grid, "rowPropLetterShapeStyle", XqvTr("Letter shape style"), rowPropLetterShapeStyle);
  // An empty row below the last one takes the spare height and keeps the rows at the top. It
  // raises rowCount(), so AddRow calls belong before it.
  grid->setRowStretch(grid->rowCount(), 1);
  grid->setColumnStretch(1, 1);
  splitter->addWidget(grdProperties);
  splitter->setStretchFactor(0, 1);
  grdProperties->setMinimumWidth(260);

  XqvAddFooterPanel(this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  resize(900, 520);

  // The padding is not pushed to the page. It takes effect when the picture is captured in
  // CanCloseWithOk.
  connect(rowPropBackgroundPadding, &QSpinBox::valueChanged, this, [this](int aValue) {
    if (!FLoading) FModelEquation->SetBackgroundPadding(aValue);
  });
  connect(rowPropFontSize->lineEdit(), &QLineEdit::editingFinished, this, [this] { FontSizeChanged(); });
  connect(rowPropFontSize, &QComboBox::activated, this, [this] { FontSizeChanged(); });
  // This signal also fires when LoadRows sets the text, so the FLoading test is needed to keep
  // loading from writing back to the model.
  connect(rowPropLetterShapeStyle, &QComboBox::currentTextChanged, this, [this](const QString& aText) {
    if (FLoading) return;
    FModelEquation->SetLetterShapeStyle(aText.isEmpty() ? QStringLiteral("tex") : aText);
    PushSettings(false);
  });

  if (FSvcWebView) FSvcWebView->SetupWebBrowser(webBrowser, webBrowserView);
  if (engine) {
    // The callback is connected before Load starts, so the end of loading cannot be missed. A
    // failed load leaves FBrowserCreated false. A successful one pushes the expression too,
    // because an edit may have filled the model while the page was still loading.
    engine->OnLoadFinished(webBrowser, this, [this](bool isOk) {
      FBrowserCreated = isOk;
      if (isOk) PushSettings(true);
    });
    engine->Load(webBrowser, QUrl::fromLocalFile(PagePath()));
  }
}

TwinEditorEquation::~TwinEditorEquation() = default;

QString TwinEditorEquation::PagePath() const {
  const QString folder = FOptionsSettings ? FOptionsSettings->GetWebViewsSystemPath()
                                          : QCoreApplication::applicationDirPath() + QStringLiteral("/WebViews");
  return QDir(folder).absoluteFilePath(QStringLiteral("MathLive/index.html"));
}

QComboBox* TwinEditorEquation::ColorCombo(const char* aName) {
  auto* combo = new QComboBox(grdProperties);
  combo->setObjectName(QLatin1String(aName) + QStringLiteral("Edit"));
  combo->setEditable(true);
  // With the default policy a typed colour confirmed by Enter would be appended as a new last
  // item, and the index test for the custom entry would then hit the wrong one.
  combo->setInsertPolicy(QComboBox::NoInsert);
  for (const char* name : kColorNames) {
    QPixmap swatch(14, 14);
    swatch.fill(QColor(QLatin1String(name)));
    combo->addItem(QIcon(swatch), QLatin1String(name));
  }
  combo->addItem(XqvTr(kCustomColor));
  connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo] { ColorChanged(combo); });
  connect(combo, &QComboBox::activated, this, [this, combo](int anIndex) {
    if (anIndex == combo->count() - 1) {
      // The member is compared when the lambda runs, after the constructor has stored the row, so
      // one lambda serves both colour rows.
      const TColor current = combo == rowPropBackgroundColor ? FModelEquation->GetBackgroundColor()
                                                             : FModelEquation->GetFontColor();
      const QColor chosen = QColorDialog::getColor(ToQColor(current), this);
      QSignalBlocker block(combo);
      // A cancelled dialog gives an invalid colour, and the row goes back to the kept one.
      // ColorChanged then reads the row's text, so dialog, list and typing share one path into the
      // model.
      ShowColorRow(combo, chosen.isValid() ? ToTColor(chosen) : current);
    }
    ColorChanged(combo);
  });
  return combo;
}

void TwinEditorEquation::AddRow(QGridLayout* aGrid, const char* aName, const QString& aCaption, QWidget* anEditor) {
  // rowCount() is one past the last used row: with the category label in row 0, the first call
  // gets row 1 and the next row 2.
  const int row = aGrid->rowCount();
  auto* caption = new QLabel(aCaption, grdProperties);
  caption->setObjectName(QLatin1String(aName));
  caption->setBuddy(anEditor);
  // The caption takes the plain name and the editor the name plus "Edit". ColorCombo has already
  // named its rows this way.
  if (anEditor->objectName().isEmpty()) anEditor->setObjectName(QLatin1String(aName) + QStringLiteral("Edit"));
  aGrid->addWidget(caption, row, 0);
  aGrid->addWidget(anEditor, row, 1);
}

// Takes any text Qt reads as a colour and shows it in the row's own form: "#f00" is kept as red
// and shown as "Red", "orange" is shown as "#FFA500".
void TwinEditorEquation::ColorChanged(QComboBox* aRow) {
  if (FLoading) return;
  const QColor color(aRow->currentText().trimmed());
  const bool isBackground = aRow == rowPropBackgroundColor;
  if (color.isValid()) {
    if (isBackground) FModelEquation->SetBackgroundColor(ToTColor(color));
    else FModelEquation->SetFontColor(ToTColor(color));
  }
  // The row shows what is kept (a text that is no colour goes back).
  QSignalBlocker block(aRow);
  ShowColorRow(aRow, isBackground ? FModelEquation->GetBackgroundColor() : FModelEquation->GetFontColor());
  PushSettings(false);
}

void TwinEditorEquation::FontSizeChanged() {
  if (FLoading) return;
  bool ok = false;
  const int size = rowPropFontSize->currentText().trimmed().toInt(&ok);
  // Unlike a colour row, a text that is no whole number does not bring back the old value: "12.5"
  // or "big" sets 20. The row then shows what the model reports.
  FModelEquation->SetFontSize(ok ? size : 20);
  QSignalBlocker block(rowPropFontSize);
  rowPropFontSize->setEditText(QString::number(FModelEquation->GetFontSize()));
  PushSettings(false);
}

// Fills the rows from the model. FLoading is set meanwhile, because the padding and letter shape
// signals fire on these calls and would write to the model and push to the page. The expression
// has no row; PushSettings brings it to the page.
void TwinEditorEquation::LoadRows() {
  FLoading = true;
  ShowColorRow(rowPropBackgroundColor, FModelEquation->GetBackgroundColor());
  rowPropBackgroundPadding->setValue(FModelEquation->GetBackgroundPadding());
  ShowColorRow(rowPropFontColor, FModelEquation->GetFontColor());
  rowPropFontSize->setEditText(QString::number(FModelEquation->GetFontSize()));
  rowPropLetterShapeStyle->setCurrentText(FModelEquation->GetLetterShapeStyleAsString());
  FLoading = false;
}

void TwinEditorEquation::RunScript(const QString& aScript) {
  if (IXqvWebEngine* engine = XqvWebEngine()) engine->RunScript(webBrowser, aScript, {});
}

// Row changes pass false: the model learns the typed expression on OK, so sending its copy earlier
// would overwrite what the author has typed in the page since.
void TwinEditorEquation::PushSettings(bool doIncludeExpression) {
  if (!FBrowserCreated) return;
  RunScript(QStringLiteral("xqvWebView.backgroundColor = \"%1\"").arg(ColorText(FModelEquation->GetBackgroundColor())));
  RunScript(QStringLiteral("xqvWebView.fontColor = \"%1\"").arg(ColorText(FModelEquation->GetFontColor())));
  RunScript(QStringLiteral("xqvWebView.fontSize = %1").arg(FModelEquation->GetFontSize()));
  RunScript(QStringLiteral("xqvWebView.letterShapeStyle = \"%1\"").arg(FModelEquation->GetLetterShapeStyleAsString()));
  if (doIncludeExpression) RunScript(ExpressionStatement(FModelEquation->GetLatexExpression()));
}

void TwinEditorEquation::ShowBrowserError(const QString& aMessage) {
  const QString text = XqvTr("An error occurred while initialization the web browser: %1").arg(aMessage);
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(text, mtError, {mbOK}, 0);
}

void TwinEditorEquation::FormShow() {
  TXqvEditorDialog::FormShow();
  if (FSvcWebView)
    FSvcWebView->CreateBrowserWhenReady(webBrowser, webBrowserView,
                                        [this](const QString& aMessage) { ShowBrowserError(aMessage); });
  else
    ShowBrowserError(XqvTr(kXqvWebViewNoEngine));
}

// Returns null on cancel and when no picture was taken; anEquationData is changed only on success.
// The stream is open and positioned at its start.
std::unique_ptr<QBuffer> TwinEditorEquation::EditEquationAndGeneratePNG(QString& anEquationData) {
  FModelEquation->Reset(false);
  try {
    FModelEquation->LoadFromXml(anEquationData);
  } catch (const std::exception&) {
    // A load that fails halfway may have set some fields already, so the model is reset a second
    // time.
    FModelEquation->Reset(false);  // unreadable data: the defaults
  }
  LoadRows();
  PushSettings(true);
  // A picture left from an earlier run must not pass for the result of this one.
  FCapture.clear();
  if (ShowModal() != mrOk) return nullptr;
  const QByteArray png = FCapture;
  FCapture.clear();
  // Without a picture the item would no longer show what its settings say:
  // the caller keeps both as they were.
  if (png.isEmpty()) return nullptr;
  anEquationData = FModelEquation->SaveToXml(xsmPayloadOnly);
  auto stream = std::make_unique<QBuffer>();
  // The data goes in before open(), since QBuffer does not accept setData while it is open.
  stream->setData(png);
  stream->open(QIODevice::ReadWrite);
  return stream;
}

bool TwinEditorEquation::CanCloseWithOk() {
  // The expression and the picture are taken while the window still shows:
  // a hidden browser draws nothing.
  if (FSvcWebView) {
    // The answer is a quoted JSON string. The loops strip the quotes and leave the escapes, which
    // is the form ExpressionStatement reads.
    QString expression = FSvcWebView->ExecuteScriptWithResult(webBrowser, QStringLiteral("xqvWebView.latexExpression"));
    while (expression.startsWith(QLatin1Char('"'))) expression.remove(0, 1);
    while (expression.endsWith(QLatin1Char('"'))) expression.chop(1);
    // An empty answer leaves the expression the model already holds.
    if (!expression.isEmpty()) FModelEquation->SetLatexExpression(expression);
    FCapture = FSvcWebView->CaptureToPng(webBrowser, true, FModelEquation->GetBackgroundPadding(), webBrowserView);
  }
  // A missing picture does not keep the window open; EditEquationAndGeneratePNG sees the empty
  // FCapture and returns null.
  return true;
}

void RegisterFormEditorEquation(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormEquationEditor, TwinEditorEquation>(aContainer);
}
