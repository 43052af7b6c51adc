// The bar-code editor offscreen: settings in (XML or the packed text of older
// items), shown in the rows, back as XML on OK; the rows each symbology
// shows; Cancel; and the PNG it makes, read back by zbarimg.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>

#include "ObjectsFixture.h"
#include "Xqv.Cli.BarCode.Render.h"
#include "Xqv.Cli.Forms.Editor.Barcode.h"
#include "XqvModalAnswers.h"
#include "XqvTestSupport.h"

using namespace objectstest;

namespace {

// Drives the bar-code editor through its modal call and checks what goes in, what the rows show
// and what comes out. The caller's string is input and output at once: the editor loads it, and OK
// writes XML back into it while Cancel leaves it as it was. Edit queues the clicks before it makes
// the call, because the call returns once the window has closed. Results are judged outside the
// window too, by loading the XML into a fresh model and by decoding the PNG. The row-visibility
// test works on an editor that was not opened.
class BarcodeEditor : public ::testing::Test {
 protected:
  void SetUp() override { RegisterObjectEditors(); }

  // The rows are members of the concrete window and not of the interface, hence the cast. It gives
  // null if the container holds another implementation.
  std::shared_ptr<TwinEditorBarcode> Editor() {
    return std::dynamic_pointer_cast<TwinEditorBarcode>(
        xqv::di::GlobalContainer().Resolve<IXqvCliFormEditorBarcode>());
  }
  std::shared_ptr<IXqvCliModelLibItemBarcode> NewModel() {
    return xqv::di::GlobalContainer().Resolve<IXqvCliModelLibItemBarcode>();
  }
  // Opens the editor on aData, lets aChange act on the shown window, then
  // presses the button named aButton.
  std::unique_ptr<QBuffer> Edit(QString& aData, std::function<void(TwinEditorBarcode&)> aChange,
                                const char* aButton = "btnOK") {
    auto editor = Editor();
    // The answer has to be in place before the modal call below. It runs while that call is
    // waiting, so its references to editor, aChange and aButton are still alive.
    xqvtest::TModalAnswers answers({[&](QWidget*) {
      aChange(*editor);
      editor->findChild<QPushButton*>(aButton)->click();
    }});
    return editor->EditBarcodeAndGeneratePNG(aData);
  }
  static QImage Picture(QBuffer& aStream) {
    aStream.seek(0);
    // Bytes that are not a PNG give a null image, which the caller has to test for.
    return QImage::fromData(aStream.data(), "PNG");
  }
};

TEST_F(BarcodeEditor, SettingsLoadIntoTheRowsAndComeBackAsXml) {
  struct TCase {
    const char* Name;
    QString Data;
    // What the rows show once loaded.
    const char* Symbology;
    const char* Text;
    const char* Rotation;
    int ModuleSize;
  };
  auto model = NewModel();
  model->SetSymbology(QStringLiteral("Code128"));
  model->SetText(QStringLiteral("ABC-123"));
  model->SetRotation(-90);
  model->SetModuleSize(4);
  model->SetShowText(true);
  model->SetModuleColor(0x0000FF);  // red
  const QString xml = model->SaveToXml();
  // The xml case takes its text from the model above, so writer and reader are checked together.
  // The legacy case mixes upper-case and lower-case keys, and its CodeEAN13 shows as EAN-13. The
  // cut-off tag of the last case raises nothing and leaves the defaults: QR Code, no text, 0
  // degrees, module size 2.
  const TCase cases[] = {
      {"xml", xml, "Code 128", "ABC-123", "-90", 4},
      {"legacy", QStringLiteral("SYMBOLOGY=CodeEAN13|text=590123412345|showtext=true|rotation=180|modulesize=3"),
       "EAN-13", "590123412345", "180", 3},
      {"unreadable", QStringLiteral("<barcode"), "QR Code", "", "0", 2},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    // Edit writes the new XML into its argument, so each case works on a copy.
    QString data = k.Data;
    auto png = Edit(data, [&](TwinEditorBarcode& e) {
      EXPECT_EQ(e.rowPropSymbology->currentText(), k.Symbology);
      EXPECT_EQ(e.rowPropText->toPlainText(), k.Text);
      EXPECT_EQ(e.rowPropRotationAngle->currentText(), k.Rotation);
      EXPECT_EQ(e.rowPropModuleSize->value(), k.ModuleSize);
      // The unreadable text opens on the defaults; give it something to draw.
      if (e.rowPropText->toPlainText().isEmpty()) e.rowPropText->setPlainText(QStringLiteral("hello"));
    });
    ASSERT_TRUE(png);
    // A reader of the returned stream has to go back to the start first, as Picture does.
    EXPECT_EQ(png->pos(), png->size()) << "the stream is left at its end";
    EXPECT_TRUE(data.contains(QStringLiteral("<barcode "))) << qPrintable(data);
    // The text is not compared here, because the unreadable case had its empty text replaced by
    // "hello" in the window.
    auto back = NewModel();
    back->LoadFromXml(data);
    EXPECT_EQ(back->GetSymbologyLocalized(), k.Symbology);
    EXPECT_EQ(back->GetRotationAsInteger(), QString::fromLatin1(k.Rotation).toInt());
    EXPECT_EQ(back->GetModuleSize(), k.ModuleSize);
    // Reopened, the same rows show.
    QString again = data;
    Edit(again, [&](TwinEditorBarcode& e) {
      EXPECT_EQ(e.rowPropSymbology->currentText(), k.Symbology);
      EXPECT_EQ(e.rowPropRotationAngle->currentText(), k.Rotation);
    });
    // Nothing was changed in the second pass, so OK must write the very same XML. A value that
    // shifted on loading or saving would show up here.
    EXPECT_EQ(again, data);
  }
}

TEST_F(BarcodeEditor, EachSymbologyShowsItsOwnRows) {
  struct TCase {
    const char* Symbology;
    bool FontSize, Qr, Ratio;
  };
  // Ratio stands for two rows, the wide-narrow ratio and the checksum, which appear together. Code
  // 39, for example, shows the font size and these two and hides the four QR rows.
  const TCase cases[] = {
      {"QR Code", true, true, false},      {"Code 39", true, false, true},
      {"Code 39 Extended", true, false, true}, {"Interleaved 2 of 5", true, false, true},
      {"Code 128", true, false, false},    {"EAN-13", false, false, false},
      {"UPC-E", false, false, false},      {"MSI", true, false, false},
  };
  // One editor runs through the cases, so rows of the previous symbology must also go away: Code
  // 39 comes right after QR Code. The window is not opened, so IsVisible here tells the row's own
  // state and not whether it is on the screen.
  auto e = Editor();
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Symbology);
    e->rowPropSymbology->setCurrentText(QString::fromLatin1(k.Symbology));
    EXPECT_EQ(e->Row("rowPropFontSize").IsVisible(), k.FontSize);
    for (const char* row : {"rowPropSizeVersion", "rowPropCompactionMode", "rowPropErrorCorrectionLevel",
                            "rowSpecificProperties"})
      EXPECT_EQ(e->Row(QString::fromLatin1(row)).IsVisible(), k.Qr) << row;
    EXPECT_EQ(e->Row("rowPropWideNarrowRatio").IsVisible(), k.Ratio);
    EXPECT_EQ(e->Row("rowPropChecksum").IsVisible(), k.Ratio);
    // The model follows the list at once, without OK.
    EXPECT_EQ(e->Model().GetSymbologyLocalized(), k.Symbology);
  }
}

TEST_F(BarcodeEditor, QrSettingsSurviveAOneDimensionalSymbology) {
  QString data;
  Edit(data, [](TwinEditorBarcode& e) {
    e.rowPropText->setPlainText(QStringLiteral("12345"));
    // The QR rows are set first, while the empty data still has the editor on QR Code. Index 7 in
    // the list is also the stored version number, shown as "Version 7" further down.
    e.rowPropSizeVersion->setCurrentIndex(7);
    e.rowPropErrorCorrectionLevel->setCurrentText(QStringLiteral("H"));
    e.rowPropCompactionMode->setCurrentText(QStringLiteral("Numeric"));
    e.rowPropSymbology->setCurrentText(QStringLiteral("Code 39"));
    e.rowPropChecksum->setChecked(false);
  });
  auto back = NewModel();
  back->LoadFromXml(data);
  EXPECT_EQ(back->GetSymbology(), bcsCode39);
  EXPECT_EQ(back->GetSizeVersion(), 7);
  EXPECT_EQ(back->GetErrorCorrectionLevel(), bceH);
  EXPECT_EQ(back->GetCompactionMode(), bccmNumeric);
  EXPECT_FALSE(back->GetChecksum());
  // The data now names Code 39 but still carries the QR values. Choosing QR Code again must bring
  // them back into the rows.
  Edit(data, [](TwinEditorBarcode& e) {
    e.rowPropSymbology->setCurrentText(QStringLiteral("QR Code"));
    EXPECT_EQ(e.rowPropSizeVersion->currentText(), "Version 7");
    EXPECT_EQ(e.rowPropErrorCorrectionLevel->currentText(), "H");
  });
}

TEST_F(BarcodeEditor, CancelGivesNothingAndKeepsTheData) {
  QString data = QStringLiteral("symbology=Code39|text=KEEP");
  // The old packed form is used on purpose: Cancel must not even turn it into XML.
  const QString before = data;
  auto png = Edit(data, [](TwinEditorBarcode& e) { e.rowPropText->setPlainText(QStringLiteral("CHANGED")); },
                  "btnCancel");
  EXPECT_FALSE(png);
  EXPECT_EQ(data, before);
}

TEST_F(BarcodeEditor, TextLibzintRefusesKeepsTheWindowOpen) {
  QString data;
  auto editor = Editor();
  bool refused = false;
  xqvtest::TModalAnswers answers({[&](QWidget*) {
    editor->rowPropSymbology->setCurrentText(QStringLiteral("EAN-13"));
    editor->rowPropText->setPlainText(QStringLiteral("letters"));
    EXPECT_TRUE(editor->ColorValue().isValid());
    // EAN-13 takes digits, so "letters" cannot be encoded and this OK must not close the window.
    editor->findChild<QPushButton*>("btnOK")->click();
    // Noted while the window is up, since the second OK closes it before the call returns.
    refused = editor->isVisible();
    // Twelve digits are enough, as the thirteenth is the check digit.
    editor->rowPropText->setPlainText(QStringLiteral("590123412345"));
    editor->findChild<QPushButton*>("btnOK")->click();
  }});
  // Without a notification service the refusal is silent; the window stays.
  auto png = editor->EditBarcodeAndGeneratePNG(data);
  EXPECT_TRUE(refused);
  ASSERT_TRUE(png);
}

// What a scanner reads in the stored picture, for the symbologies zbar
// knows; black modules are written as RGB 08 08 08, other colours as chosen.
TEST_F(BarcodeEditor, ThePictureScansAsItsText) {
  XQV_REQUIRE_TOOL(QStringLiteral("zbarimg"));
  struct TCase {
    const char* Symbology;
    const char* Text;
    const char* Rotation;
    QColor Color;
    const char* Scanned;
  };
  // EAN-13 scans one digit longer than typed: 590123412345 has 17 in its odd places and 22 in its
  // even ones, 17 + 3 * 22 = 83, and 7 more reach 90, so the check digit is 7. Interleaved 2 of 5
  // codes digits in pairs, so its text has an even length.
  const TCase cases[] = {
      {"QR Code", "https://example.org/a?b=1", "0", Qt::black, "QR-Code:https://example.org/a?b=1"},
      {"QR Code", "Grüße", "90", QColor(0, 0, 160), "QR-Code:Grüße"},
      {"Code 128", "Scrivane-42", "0", QColor(160, 0, 0), "CODE-128:Scrivane-42"},
      {"Code 39", "ABC123", "180", Qt::black, "CODE-39:ABC123"},
      {"EAN-13", "590123412345", "-90", Qt::black, "EAN-13:5901234123457"},
      {"Interleaved 2 of 5", "12345678", "0", Qt::black, "I2/5:12345678"},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Scanned);
    QString data;
    auto png = Edit(data, [&](TwinEditorBarcode& e) {
      e.rowPropSymbology->setCurrentText(QString::fromLatin1(k.Symbology));
      // The text is UTF-8 in the table; read as Latin-1, the umlaut would become two characters
      // and the scan would differ.
      e.rowPropText->setPlainText(QString::fromUtf8(k.Text));
      e.rowPropRotationAngle->setCurrentText(QString::fromLatin1(k.Rotation));
      // A check character would be one more character in the symbol, while the scanned text is
      // compared exactly.
      e.rowPropChecksum->setChecked(false);
      e.SetColorValue(k.Color);
    });
    ASSERT_TRUE(png);
    const QImage image = Picture(*png);
    ASSERT_FALSE(image.isNull());
    // The darkest pixel is the module colour (black written as 08 08 08).
    QRgb darkest = qRgb(255, 255, 255);
    // qGray weighs red 11, green 16 and blue 5 parts of 32, so the blue 0,0,160 counts as 25 and
    // the red 160,0,0 as 55, both far below white's 255.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < qGray(darkest)) darkest = image.pixel(x, y);
    const QColor expected = k.Color == QColor(Qt::black) ? QColor(8, 8, 8) : k.Color;
    EXPECT_EQ(QColor(darkest), expected);
    const QString file = dir.filePath(QStringLiteral("code.png"));
    {
      // The block closes the file, and so flushes it, before zbarimg opens it. The next case
      // overwrites the same name.
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(png->data());
    }
    // zbarimg ends with a non-zero code when it finds no symbol, so a picture that does not scan
    // already fails on the exit code.
    const auto r = xqvtest::runProcess(QStringLiteral("zbarimg"), {QStringLiteral("-q"), file});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), QString::fromUtf8(k.Scanned));
  }
}

}  // namespace
