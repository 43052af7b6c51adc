// The equation editor on Xvfb with the real equation page (a MathLive math
// field): new data shows the defaults and reaches the page, OK gives the XML
// and a PNG trimmed to the equation plus its padding on the background asked
// for, keys typed into the field change the expression read back,
// expressions stored by the earlier page survive any number of edits, the
// letter shape styles draw as the library defines them, the page asks for
// nothing but local files, the font size row keeps 8..72, Cancel changes
// nothing, and the statements sent to the page are always plain strings.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#ifdef XQV_HAVE_WEBENGINE
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#endif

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
  // Waits until the page's math field is up and its fonts are loaded.
  static bool PageReady() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
      if (Script(QStringLiteral("typeof xqvWebView !== 'undefined' && "
                                "document.getElementById('equation').shadowRoot !== null && "
                                "document.fonts.status === 'loaded' && "
                                "[...document.fonts].some(f => f.family === 'KaTeX_Main' && f.status === 'loaded')")) ==
          QLatin1String("true"))
        return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
  }
  // Lets the page draw what it was last told.
  static void Settle() {
    Script(QStringLiteral("true"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  static QImage Capture(TwinEditorEquation& anEditor) {
    Settle();
    return QImage::fromData(xqv::di::GlobalContainer().Resolve<IXqvCliServiceWebViewHost>()->CaptureToPng(
                                anEditor.webBrowser, true, 0, anEditor.webBrowserView),
                            "PNG");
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
    // The swatch beside the text is the current item's: it must be the colour named.
    EXPECT_EQ(e.rowPropBackgroundColor->itemText(e.rowPropBackgroundColor->currentIndex()), QStringLiteral("White"));
    EXPECT_EQ(e.rowPropBackgroundPadding->value(), 0);
    EXPECT_EQ(e.rowPropFontColor->currentText(), QStringLiteral("Black"));
    EXPECT_EQ(e.rowPropFontColor->itemText(e.rowPropFontColor->currentIndex()), QStringLiteral("Black"));
    EXPECT_EQ(e.rowPropFontSize->currentText(), QStringLiteral("20"));
    EXPECT_EQ(e.rowPropLetterShapeStyle->currentText(), QStringLiteral("tex"));
    EXPECT_EQ(Script(QStringLiteral("xqvWebView.latexExpression")), QStringLiteral("\"$$ E=mc^2 $$\""));
    EXPECT_EQ(Script(QStringLiteral("xqvWebView.backgroundColor")), QStringLiteral("\"#FFFFFF\""));
    EXPECT_EQ(Script(QStringLiteral("xqvWebView.fontColor")), QStringLiteral("\"#000000\""));
    e.rowPropBackgroundPadding->setValue(10);
    if (const char* out = std::getenv("XQV_TEST_OUT_DIR")) {
      Settle();
      e.grab().save(QStringLiteral("%1/equation-editor-window.png").arg(QString::fromUtf8(out)));
    }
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

TEST_F(EquationEditor, ExpressionsStoredByTheEarlierPageComeBackUnchanged) {
  // Stored bodies as the earlier page answered them (its text exactly as
  // typed, delimiters and spacing included): the field normalises what it
  // shows, but an expression that was not edited must come back as stored.
  const char* const stored[] = {
      "$$ E=mc^2 $$",
      "\\\\[ \\\\sum_{i=1}^{n} i^2 = \\\\frac{n(n+1)(2n+1)}{6} \\\\]",
      "$x_1,  x_2$",
      "\\\\begin{pmatrix} a & b \\\\\\\\ c & d \\\\end{pmatrix}",
      "\\\\text{say \\\"hi\\\"}\\n+ \\\\alpha",
      "\\\\unknowncommand{x} + \\\\sqrt[3]{y}",
  };
  for (const char* expression : stored) {
    QString data = Data(QString::fromUtf8(expression));
    const QString before = data;
    auto png = Edit(data, [](TwinEditorEquation&) {
      EXPECT_NE(Script(QStringLiteral("document.getElementById('equation').value")), QStringLiteral("\"\""));
    });
    ASSERT_TRUE(png) << expression;
    EXPECT_EQ(data, before) << expression;
  }
}

TEST_F(EquationEditor, KeysTypedIntoTheFieldChangeTheExpressionReadBack) {
  const struct {
    const char* Stored;
    const char* Keys;
    const char* ReadBack;  // what the page answers (the delimiters kept)
  } cases[] = {
      {"x", "+y", "\"x+y\""},
      {"$$ a $$", "^2", "\"$$ a^2 $$\""},
      {"\\\\[ z \\\\]", "-1", "\"\\\\[ z-1 \\\\]\""},
  };
  for (const auto& c : cases) {
    QString data = Data(QString::fromUtf8(c.Stored));
    auto png = Edit(data, [&](TwinEditorEquation& e) {
      e.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&e, 5000));
      e.webBrowser->setFocus();
      Settle();
      Script(QStringLiteral("var f = document.getElementById('equation'); f.focus(); "
                            "f.executeCommand('moveToMathfieldEnd'); true"));
      // Keys go to the field's keyboard sink once it holds the focus.
      QElapsedTimer focused;
      focused.start();
      while (focused.elapsed() < 5000 &&
             Script(QStringLiteral("var s = document.getElementById('equation').shadowRoot; "
                                   "s !== null && s.activeElement !== null && "
                                   "s.activeElement.classList.contains('ML__keyboard-sink')")) != QLatin1String("true"))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      Settle();
      QWidget* keys = e.webBrowser->focusProxy() ? e.webBrowser->focusProxy() : e.webBrowser;
      QTest::keyClicks(keys, QString::fromUtf8(c.Keys));
      // The field may wait for more keys of a shortcut before it settles.
      QElapsedTimer t;
      t.start();
      QString answer;
      while (t.elapsed() < 5000) {
        answer = Script(QStringLiteral("xqvWebView.latexExpression"));
        if (answer == QLatin1String(c.ReadBack)) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      }
      EXPECT_EQ(answer, QLatin1String(c.ReadBack)) << c.Stored;
    });
    ASSERT_TRUE(png) << c.Stored;
    const QString readBack = QString::fromUtf8(c.ReadBack);
    EXPECT_TRUE(data.contains(readBack.mid(1, readBack.size() - 2).toHtmlEscaped())) << data.toStdString();
  }
}

TEST_F(EquationEditor, PictureHasTheBackgroundFontColourAndPaddingAsked) {
  const struct {
    const char* Background;
    const char* Font;
    int Padding;
  } cases[] = {{"White", "Black", 0}, {"#FFFF00", "#0000FF", 7}, {"#102030", "White", 12}};
  for (const auto& c : cases) {
    QString data = Data(QStringLiteral("\\\\frac{a}{b} + x^2"));
    auto png = Edit(data, [&](TwinEditorEquation& e) {
      for (auto [row, text] : {std::pair{e.rowPropBackgroundColor, c.Background}, std::pair{e.rowPropFontColor, c.Font}}) {
        row->setEditText(QLatin1String(text));
        Q_EMIT row->lineEdit()->editingFinished();
      }
      e.rowPropBackgroundPadding->setValue(c.Padding);
      Settle();
    });
    ASSERT_TRUE(png) << c.Background;
    const QImage picture = QImage::fromData(png->data(), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    if (const char* out = std::getenv("XQV_TEST_OUT_DIR"))
      picture.save(QStringLiteral("%1/equation-padding-%2.png").arg(QString::fromUtf8(out)).arg(c.Padding));
    const QColor background(QLatin1String(c.Background)), font(QLatin1String(c.Font));
    const int w = picture.width(), h = picture.height(), pad = c.Padding;
    ASSERT_GT(w, 2 * pad + 20);
    ASSERT_GT(h, 2 * pad + 20);
    auto isBackground = [&](int x, int y) { return QColor(picture.pixel(x, y)) == background; };
    // The padding is background all round, and the equation touches it on
    // each side (the picture is trimmed to the equation first).
    int touching[4] = {0, 0, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inPadding = x < pad || y < pad || x >= w - pad || y >= h - pad;
        if (inPadding) {
          ASSERT_TRUE(isBackground(x, y)) << c.Background << " at " << x << "," << y;
        }
        if (isBackground(x, y)) continue;
        touching[0] += y == pad;
        touching[1] += y == h - 1 - pad;
        touching[2] += x == pad;
        touching[3] += x == w - 1 - pad;
      }
    for (int side : touching) EXPECT_GT(side, 0) << c.Background;
    int inBackground = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) inBackground += isBackground(x, y);
    EXPECT_GT(inBackground, w * h / 3) << c.Background;
    // The glyphs are drawn in the font colour (their solid parts exactly).
    int inFont = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) inFont += QColor(picture.pixel(x, y)) == font;
    EXPECT_GT(inFont, 20) << c.Font;
  }
}

TEST_F(EquationEditor, LetterShapeStylesDrawAsTheFieldDefinesThem) {
  // tex: Latin italic, capital Greek upright; iso: all italic; french:
  // lower-case Latin italic, capitals upright; upright: all upright.
  const struct {
    const char* Stored;
    std::vector<std::vector<const char*>> SamePicture;  // styles drawing alike, one group each
  } cases[] = {
      {"x", {{"tex", "iso", "french"}, {"upright"}}},
      {"x X \\\\Gamma", {{"tex"}, {"iso"}, {"french"}, {"upright"}}},
  };
  for (const auto& c : cases) {
    QString data = Data(QString::fromUtf8(c.Stored));
    auto png = Edit(data, [&](TwinEditorEquation& e) {
      std::map<std::string, QImage> pictures;
      for (const char* style : {"tex", "iso", "french", "upright"}) {
        e.rowPropLetterShapeStyle->setCurrentText(QLatin1String(style));
        EXPECT_EQ(Script(QStringLiteral("document.getElementById('equation').letterShapeStyle")),
                  QStringLiteral("\"%1\"").arg(QLatin1String(style)));
        pictures[style] = Capture(e);
        ASSERT_FALSE(pictures[style].isNull()) << style;
      }
      // The same style twice gives the same picture, so differences below
      // come from the style alone.
      e.rowPropLetterShapeStyle->setCurrentText(QStringLiteral("tex"));
      EXPECT_EQ(Capture(e), pictures["tex"]) << c.Stored;
      for (size_t g = 0; g < c.SamePicture.size(); ++g)
        for (size_t other = 0; other < c.SamePicture.size(); ++other)
          for (const char* a : c.SamePicture[g])
            for (const char* b : c.SamePicture[other]) {
              if (g == other) EXPECT_EQ(pictures[a], pictures[b]) << c.Stored << ": " << a << " = " << b;
              else EXPECT_NE(pictures[a], pictures[b]) << c.Stored << ": " << a << " != " << b;
            }
      if (const char* out = std::getenv("XQV_TEST_OUT_DIR"))
        for (const auto& [style, picture] : pictures)
          picture.save(QStringLiteral("%1/letter-shape-%2-%3.png")
                           .arg(QString::fromUtf8(out), QString::number(std::strlen(c.Stored)),
                                QString::fromStdString(style)));
    });
    ASSERT_TRUE(png);
  }
}

#ifdef XQV_HAVE_WEBENGINE
namespace {
// Records every address the page asks for.
class TRecordingInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo& anInfo) override { Requested << anInfo.requestUrl(); }
  QList<QUrl> Requested;
};
}  // namespace

TEST_F(EquationEditor, ThePageAsksForNothingButLocalFiles) {
  // A reload under a recording interceptor, then an edit with expressions
  // that name remote addresses (links the field would otherwise follow).
  auto editor = Editor();
  auto* view = qobject_cast<QWebEngineView*>(editor->webBrowser);
  ASSERT_TRUE(view);
  TRecordingInterceptor recorder;
  view->page()->profile()->setUrlRequestInterceptor(&recorder);
  QString data = Data(QStringLiteral("\\\\href{https://127.0.0.1:9/x}{a} + \\\\sqrt{b}"));
  auto png = Edit(data, [&](TwinEditorEquation&) {
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->reload();
    EXPECT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(PageReady());
    Script(QStringLiteral("xqvWebView.latexExpression = \"\\\\href{http://127.0.0.1:9/y}{c}\"; "
                          "document.getElementById('equation').executeCommand('selectAll'); true"));
    Settle();
  });
  view->page()->profile()->setUrlRequestInterceptor(nullptr);
  ASSERT_TRUE(png);
  QStringList files;
  for (const QUrl& url : recorder.Requested) {
    EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    files << url.fileName();
  }
  // The page, the library and its fonts, from the program's folder.
  EXPECT_TRUE(files.contains(QStringLiteral("index.html"))) << files.join(u' ').toStdString();
  EXPECT_TRUE(files.contains(QStringLiteral("mathlive.min.js"))) << files.join(u' ').toStdString();
}
#endif

TEST(EquationPageFiles, OnlyWhatThePageNeedsIsCopied) {
  // Beside the program: the page, the library's script and its fonts, and
  // its licence; no sounds, module builds or type files.
  const QString bin = QString::fromUtf8(XQV_BIN_DIR);
  QDir page(bin + QStringLiteral("/WebViews/MathLive"));
  QStringList files;
  QDirIterator it(page.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << page.relativeFilePath(it.next());
  files.sort();
  ASSERT_TRUE(files.contains(QStringLiteral("index.html"))) << files.join(u' ').toStdString();
  ASSERT_TRUE(files.contains(QStringLiteral("mathlive/mathlive.min.js"))) << files.join(u' ').toStdString();
  int fonts = 0;
  for (const QString& f : files) {
    if (f.startsWith(QLatin1String("mathlive/fonts/")) && f.endsWith(QLatin1String(".woff2"))) ++fonts;
    else EXPECT_TRUE(f == QLatin1String("index.html") || f == QLatin1String("mathlive/mathlive.min.js")) << f.toStdString();
  }
  EXPECT_GE(fonts, 10);
  EXPECT_TRUE(QFileInfo::exists(bin + QStringLiteral("/Licenses/MathLive-LICENSE.txt")));

  // Without the package the page is left out (the editor then has no page).
  QTemporaryDir dst;
  ASSERT_TRUE(QDir().mkpath(dst.path() + QStringLiteral("/WebViews/MathLive/mathlive")));
  QFile stale(dst.path() + QStringLiteral("/WebViews/MathLive/index.html"));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  QProcess cmake;
  cmake.start(QStringLiteral(XQV_CMAKE_COMMAND),
              {QStringLiteral("-DDST=") + dst.path(), QStringLiteral("-DMATHLIVE=") + dst.path() + QStringLiteral("/none"),
               QStringLiteral("-P"), QStringLiteral(XQV_COPY_MATHLIVE)});
  ASSERT_TRUE(cmake.waitForFinished(60000));
  EXPECT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
  EXPECT_FALSE(QFileInfo::exists(stale.fileName()));
  EXPECT_FALSE(QFileInfo::exists(dst.path() + QStringLiteral("/WebViews/MathLive/mathlive")));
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
