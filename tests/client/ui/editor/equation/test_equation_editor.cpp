// The equation editor on Xvfb with the real equation page: new data shows
// the defaults and reaches the page, OK gives the XML and a PNG trimmed to
// the equation plus its padding, expressions with backslashes survive any
// number of edits, the font size row keeps 8..72, Cancel changes nothing,
// and the statements sent to the page are always plain strings.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "Xqv.Cli.Forms.Editor.Equation.h"
#include "Xqv.Cli.Models.LibItem.Equation.h"
#include "Xqv.Cli.Services.Components.WebViewHost.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"
#include "XqvClientServices.h"
#include "XqvModalAnswers.h"

namespace {

const bool kPrepared = (XqvWebViewStartEnvironment(), true);

class EquationEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    xqvtest::RegisterClientServices();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliModelLibItemEquation>()) RegisterModelLibItemEquation(c);
    if (!c.IsRegistered<IXqvCliServiceGraphics>()) RegisterServiceGraphics(c);
    if (!c.IsRegistered<IXqvCliServiceWebViewHost>()) RegisterServiceWebViewHost(c);
    if (!c.IsRegistered<IXqvCliFormEquationEditor>()) RegisterFormEditorEquation(c);
  }
  static std::shared_ptr<TwinEditorEquation> Editor() {
    return std::dynamic_pointer_cast<TwinEditorEquation>(xqv::di::GlobalContainer().Resolve<IXqvCliFormEquationEditor>());
  }
  static QString Script(const QString& aScript) {
    return xqv::di::GlobalContainer().Resolve<IXqvCliServiceWebViewHost>()->ExecuteScriptWithResult(
        Editor()->webBrowser, aScript);
  }
  // Waits until the page has typeset what it was given.
  static bool PageReady() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
      if (Script(QStringLiteral("typeof xqvWebView !== 'undefined' && !xqvWebView.IsBusy() && "
                                "document.querySelector('#equation svg') !== null")) == QLatin1String("true"))
        return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
  }
  static QString Data(const QString& anExpression, int aPadding = 0) {
    auto m = xqv::di::GlobalContainer().Resolve<IXqvCliModelLibItemEquation>();
    m->Reset(false);
    m->SetLatexExpression(anExpression);
    m->SetBackgroundPadding(aPadding);
    return m->SaveToXml(xsmPayloadOnly);
  }
  // Opens the editor on aData, lets aChange act once the page is ready,
  // then presses aButton.
  static std::unique_ptr<QBuffer> Edit(QString& aData, const std::function<void(TwinEditorEquation&)>& aChange,
                                       const char* aButton = "btnOK") {
    auto editor = Editor();
    xqvtest::TModalAnswers answers({[&](QWidget*) {
      EXPECT_TRUE(PageReady());
      aChange(*editor);
      editor->findChild<QPushButton*>(QLatin1String(aButton))->click();
    }});
    return editor->EditEquationAndGeneratePNG(aData);
  }
};

}  // namespace

TEST_F(EquationEditor, NewDataShowsTheDefaultsAndOkGivesXmlAndATrimmedPicture) {
  QString data;
  auto png = Edit(data, [](TwinEditorEquation& e) {
    EXPECT_EQ(e.rowPropBackgroundColor->currentText(), QStringLiteral("White"));
    EXPECT_EQ(e.rowPropBackgroundPadding->value(), 0);
    EXPECT_EQ(e.rowPropFontColor->currentText(), QStringLiteral("Black"));
    EXPECT_EQ(e.rowPropFontSize->currentText(), QStringLiteral("20"));
    EXPECT_EQ(e.rowPropLetterShapeStyle->currentText(), QStringLiteral("tex"));
    EXPECT_EQ(Script(QStringLiteral("xqvWebView.latexExpression")), QStringLiteral("\"$$ E=mc^2 $$\""));
    EXPECT_EQ(Script(QStringLiteral("xqvWebView.backgroundColor")), QStringLiteral("\"#FFFFFF\""));
    EXPECT_EQ(Script(QStringLiteral("xqvWebView.fontColor")), QStringLiteral("\"#000000\""));
    e.rowPropBackgroundPadding->setValue(10);
  });
  ASSERT_TRUE(png);
  EXPECT_EQ(png->pos(), 0);
  EXPECT_TRUE(data.contains(QStringLiteral("E=mc^2"))) << data.toStdString();
  EXPECT_TRUE(data.contains(QStringLiteral("background_padding=\"10\""))) << data.toStdString();
  const QImage picture = QImage::fromData(png->data(), "PNG");
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 40);
  EXPECT_LT(picture.width(), 400) << "trimmed to the equation";
  EXPECT_LT(picture.height(), 150);
  // Ten white rows above the equation, dark pixels in it.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < picture.width(); ++x) ASSERT_EQ(QColor(picture.pixel(x, y)), QColor(Qt::white)) << x << "," << y;
  int dark = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 100;
  EXPECT_GT(dark, 20);
}

TEST_F(EquationEditor, BackslashesSurviveRepeatedEdits) {
  // Stored as the page answers it: a JSON string's body.
  QString data = Data(QStringLiteral("\\\\frac{a}{b} + \\\\sqrt{2}"));
  const QString before = data;
  for (int round = 0; round < 2; ++round) {
    auto png = Edit(data, [](TwinEditorEquation&) {
      EXPECT_EQ(Script(QStringLiteral("xqvWebView.latexExpression.indexOf('\\\\frac')")), QStringLiteral("0"));
    });
    ASSERT_TRUE(png);
    EXPECT_EQ(data, before) << round;
  }
}

TEST_F(EquationEditor, FontSizeIsKeptInRangeAndCancelChangesNothing) {
  QString data = Data(QStringLiteral("x^2"));
  const QString before = data;
  auto png = Edit(
      data,
      [](TwinEditorEquation& e) {
        for (const auto& [typed, kept] : {std::pair{"200", "72"}, std::pair{"abc", "20"}, std::pair{"3", "8"}}) {
          e.rowPropFontSize->lineEdit()->setText(QLatin1String(typed));
          Q_EMIT e.rowPropFontSize->lineEdit()->editingFinished();
          EXPECT_EQ(e.rowPropFontSize->currentText(), QLatin1String(kept));
        }
        EXPECT_EQ(Script(QStringLiteral("xqvWebView.fontSize")), QStringLiteral("8"));
        e.rowPropBackgroundColor->setEditText(QStringLiteral("Red"));
        Q_EMIT e.rowPropBackgroundColor->lineEdit()->editingFinished();
        EXPECT_EQ(Script(QStringLiteral("xqvWebView.backgroundColor")), QStringLiteral("\"#FF0000\""));
      },
      "btnCancel");
  EXPECT_FALSE(png);
  EXPECT_EQ(data, before);
}

TEST(EquationEditorTexts, ColoursAndExpressionStatements) {
  EXPECT_EQ(TwinEditorEquation::ColorText(0xFFFFFF), QStringLiteral("#FFFFFF"));
  EXPECT_EQ(TwinEditorEquation::ColorText(0), QStringLiteral("#000000"));
  EXPECT_EQ(TwinEditorEquation::ColorText(XqvRGB(0x12, 0xAB, 0x0C)), QStringLiteral("#12AB0C"));
  const struct {
    const char* Stored;
    const char* Statement;
  } cases[] = {
      {"$$ E=mc^2 $$", "xqvWebView.latexExpression = \"$$ E=mc^2 $$\""},
      {"\\\\frac{a}{b}", "xqvWebView.latexExpression = \"\\\\frac{a}{b}\""},
      {"say \\\"hi\\\"", "xqvWebView.latexExpression = \"say \\\"hi\\\"\""},
      // Not a valid string body: sent as the text it is, still one string.
      {"\"; alert(1); \"", "xqvWebView.latexExpression = \"\\\"; alert(1); \\\"\""},
      {"a\\", "xqvWebView.latexExpression = \"a\\\\\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TwinEditorEquation::ExpressionStatement(QString::fromUtf8(c.Stored)), QString::fromUtf8(c.Statement))
        << c.Stored;
}
