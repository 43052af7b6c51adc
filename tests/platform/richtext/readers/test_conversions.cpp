// Readings checked against real tools: LibreOffice's own HTML and text of a
// .fodt fixture, and the HTML that pandoc and cmark make of Markdown.
#include "ReaderTestSupport.h"

#include "XqvTestSupport.h"
#include "Xqv.RichText.Style.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <memory>

using namespace rvreadtest;

namespace {

const QString kData = QStringLiteral(XQV_TEST_DATA_DIR "/data");

// soffice's html and txt of the fixture: converted now when LibreOffice is
// there, else the outputs committed beside it (converted by the same command).
bool Converted(const QString& aFormat, const QString& aFilter, QByteArray& aOut, QString& aDir) {
  static std::unique_ptr<xqvtest::TempDir> tmp;  // goes, with soffice's profile, when the process ends
  if (xqvtest::useTool(QStringLiteral("soffice"))) {
    if (!tmp) tmp = std::make_unique<xqvtest::TempDir>();
    const QString profile = QUrl::fromLocalFile(tmp->file(QStringLiteral("profile"))).toString();
    QFile::copy(kData + QStringLiteral("/red.png"), tmp->file(QStringLiteral("red.png")));
    auto r = xqvtest::runProcess(QStringLiteral("soffice"),
                                 {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                  QStringLiteral("--convert-to"), aFilter, QStringLiteral("--outdir"), tmp->path(),
                                  kData + QStringLiteral("/sample.fodt")},
                                 {}, 120000);
    const QString out = tmp->file(QStringLiteral("sample.") + aFormat);
    if (r.exitCode == 0 && QFileInfo::exists(out)) {
      aOut = xqvtest::readFile(out);
      aDir = tmp->path();
      return true;
    }
  }
  aOut = xqvtest::readFile(kData + QStringLiteral("/sample.") + aFormat);
  aDir = kData;
  return !aOut.isEmpty();
}

QByteArray Tool(const QString& aProgram, const QStringList& aArgs, const QByteArray& aInput) {
  auto r = xqvtest::runProcess(aProgram, aArgs, aInput);
  return r.exitCode == 0 ? r.out : QByteArray();
}

}  // namespace

TEST(ReaderConversions, LibreOfficeHtmlAndText) {
  QByteArray html, txt;
  QString htmlDir, txtDir;
  ASSERT_TRUE(Converted(QStringLiteral("html"), QStringLiteral("html"), html, htmlDir));
  ASSERT_TRUE(Converted(QStringLiteral("txt"), QStringLiteral("txt:Text (encoded):UTF8"), txt, txtDir));
  TRVReaderSettings s;
  s.BasePath = htmlDir;
  TReadDoc r = Read(TRVReaderFormat::rvrfHTML, html, s);
  ASSERT_TRUE(r.Ok);
  // The text of the read document is LibreOffice's own text export.
  EXPECT_EQ(NormalizedText(r.Doc->GetPlainText()), NormalizedText(RVDecodeUtf8Text(txt)));
  // The plain text reader gives that text back unchanged.
  TReadDoc t = Read(TRVReaderFormat::rvrfText, txt);
  EXPECT_EQ(NormalizedText(t.Doc->GetPlainText()), NormalizedText(RVDecodeUtf8Text(txt)));

  const QString d = Describe(*r.Doc);
  EXPECT_TRUE(d.contains(QLatin1String("H1 **Getting started**"))) << d.toStdString();
  EXPECT_TRUE(d.contains(QLatin1String("H2 **Setup**")));
  EXPECT_TRUE(d.contains(QLatin1String("L0 First point\nL1 Nested point\nL0 Second point\nL0 One\nL0 Two\nL0 Three")));
  EXPECT_TRUE(d.contains(QLatin1String("{Merged head(2x1)|Left;Right}")));
  EXPECT_TRUE(d.contains(QLatin1String("This is **bold**, _italic_ and red text with a [link](https://example.com/).")));
  EXPECT_TRUE(d.contains(QLatin1String("See [the setup](#setup) again.")));
  EXPECT_GE(r.Doc->FindCheckpointByName(QStringLiteral("setup")), 0);
  // The red word is red (0x00BBGGRR), the picture is read from its file.
  TRVStyle& st = r.Doc->Style();
  bool red = false, picture = false;
  r.Doc->IterateForward([&](TCustomRVData& data, int i) {
    TCustomRVItemInfo* it = data.GetItem(i);
    if (it->IsText() && it->ItemText == QLatin1String("red")) red = st.TextStyles[it->StyleNo].Color == 0x0000FF;
    if (it->StyleNo == rvsPicture) {
      auto* p = static_cast<TRVGraphicItemInfo*>(it);
      picture = p->GraphicFormat == QLatin1String("png") && p->ImageFileName.endsWith(QLatin1String("red.png"));
    }
    return true;
  });
  EXPECT_TRUE(red);
  EXPECT_TRUE(picture);
  // Two ordered lists of one numbering and one bulleted list style.
  EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(ReaderConversions, MarkdownAgreesWithPandocAndCmarkHtml) {
  TRVReaderSettings s;
  s.MDKeepLineBreaks = false;   // HTML has no soft line breaks to keep
  for (const char* name : {"topic.md", "simple.md"}) {
    SCOPED_TRACE(name);
    const QByteArray md = xqvtest::readFile(kData + QLatin1Char('/') + QLatin1String(name));
    ASSERT_FALSE(md.isEmpty());
    TReadDoc direct = Read(TRVReaderFormat::rvrfMarkdown, md, s);
    ASSERT_TRUE(direct.Ok);
    const QString expected = Describe(*direct.Doc);
    EXPECT_TRUE(expected.contains(QLatin1String("H1 "))) << expected.toStdString();
    if (xqvtest::useTool(QStringLiteral("pandoc"))) {
      const QByteArray html = Tool(QStringLiteral("pandoc"),
                                   {QStringLiteral("-f"), QStringLiteral("commonmark+pipe_tables+footnotes"),
                                    QStringLiteral("-t"), QStringLiteral("html")},
                                   md);
      ASSERT_FALSE(html.isEmpty());
      TReadDoc viaHtml = Read(TRVReaderFormat::rvrfHTML, html, s);
      EXPECT_EQ(Describe(*viaHtml.Doc), expected) << html.toStdString();
    }
    // cmark knows neither tables nor footnotes: only the plain fixture.
    if (xqvtest::useTool(QStringLiteral("cmark")) && QLatin1String(name) == QLatin1String("simple.md")) {
      const QByteArray html = Tool(QStringLiteral("cmark"), {}, md);
      ASSERT_FALSE(html.isEmpty());
      TReadDoc viaHtml = Read(TRVReaderFormat::rvrfHTML, html, s);
      EXPECT_EQ(Describe(*viaHtml.Doc), expected) << html.toStdString();
    }
  }
  // The fixture's footnotes, table and nested numbering as read.
  TReadDoc topic = Read(TRVReaderFormat::rvrfMarkdown, xqvtest::readFile(kData + QStringLiteral("/topic.md")), s);
  const QString d = Describe(*topic.Doc);
  EXPECT_TRUE(d.contains(QLatin1String("[manual](https://example.com/manual) first^{The manual is online.}."))) << d.toStdString();
  EXPECT_TRUE(d.contains(QLatin1String("Last words^{And this is **the end**.}.")));
  EXPECT_TRUE(d.contains(QLatin1String("L0 Run the installer\nL1 accept the licence")));
  EXPECT_TRUE(d.contains(QLatin1String("{**Key**;**Action**|F1;_Help_|F5;Build}")));
}
