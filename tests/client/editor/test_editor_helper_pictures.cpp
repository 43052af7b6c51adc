// Pictures of stored documents (web pictures from a loopback python3 server,
// library pictures, the broken picture, table and cell backgrounds, the
// placeholder of a generation) and the library picture export of an HTML
// build into its library folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "EditorHelperSupport.h"
#include "RVMarkdownWriter.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.Services.HTTP.Client.h"
#include "XqvTestSupport.h"

using namespace helpertest;

namespace {

QSize SizeOf(const std::unique_ptr<TXqvPicture>& aPicture) {
  return aPicture ? QSize(aPicture->GetWidth(), aPicture->GetHeight()) : QSize();
}
QSize SizeOf(const QByteArray& aBytes) { return QImage::fromData(aBytes).size(); }
// The broken picture is the program's own 16 x 16 PNG.
const QSize kBroken(16, 16);

class EditorPictures : public HelperFixture {
 protected:
  void SetUp() override {
    HelperFixture::SetUp();
    Helper->SetupEditorProperties(&Edit);
  }
  std::unique_ptr<TXqvPicture> Resolve(const QString& aName, TCustomRVItemInfo* anItem = nullptr, int i1 = -1,
                                       int i2 = -1) {
    std::unique_ptr<TXqvPicture> gr;
    TRVGraphicItemInfo picture;
    Helper->DoOnRVFPictureNeeded(Edit, aName, anItem ? anItem : &picture, i1, i2, gr);
    return gr;
  }
  TRichViewEdit Edit;
};

TEST_F(EditorPictures, WebPicturesWithinBoundsLibraryPicturesAndTheBrokenOne) {
  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  if (!xqv::di::GlobalContainer().IsRegistered<IXqvServiceHTTPClient>())
    RegisterServiceHTTPClient(xqv::di::GlobalContainer());
  qputenv("no_proxy", "127.0.0.1,localhost");
  QProcess server;
  server.start(QStringLiteral("python3"), {QStringLiteral(XQV_TEST_DATA_DIR "/../../core/net/http_test_server.py")});
  ASSERT_TRUE(server.waitForStarted(10000));
  while (!server.canReadLine() && server.waitForReadyRead(10000)) {
  }
  const int port = server.readLine().trimmed().toInt();
  ASSERT_GT(port, 0);
  auto url = [port](const char* aScheme, const char* aPath) {
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(aScheme)).arg(port).arg(QLatin1String(aPath));
  };
  Helper->WebPictureTimeOut = 1500;
  Helper->MaxWebPictureBytes = 65536;
  const struct {
    QString Name;
    QSize Size;
  } cases[] = {
      {url("http", "/png"), QSize(2, 3)},
      {url("HTTP", "/png"), QSize(2, 3)},  // the scheme in capitals
      {url("http", "/missing"), kBroken},  // 404
      {url("http", "/slow"), kBroken},     // slower than the time-out
      {url("http", "/drip"), kBroken},     // never idle, but too slow as a whole
      {url("http", "/big"), kBroken},      // larger than the bound
      {url("http", "/big-unannounced"), kBroken},
      {url("http", "/text"), kBroken},     // no picture
      {QStringLiteral("http://user:secret@127.0.0.1:%1/png").arg(port), kBroken},  // no credentials
      {QStringLiteral("NOPE"), kBroken},  // no such library item
  };
  for (const auto& c : cases) EXPECT_EQ(SizeOf(Resolve(c.Name)), c.Size) << c.Name.toStdString();
  server.closeWriteChannel();
  if (!server.waitForFinished(5000)) server.kill();

  const QString stored = StoredPicture(QStringLiteral("Photo"), libtest::Picture(QSize(5, 4), "png"));
  EXPECT_EQ(SizeOf(Resolve(stored)), QSize(5, 4));
  // During a generation: the placeholder that knows the picture, not its data.
  THtmlGenerator html;
  const TXqvCurrentGeneratorScope scope(&html);
  const std::unique_ptr<TXqvPicture> placeholder = Resolve(stored);
  auto* g = dynamic_cast<TXqvGeneratorGraphic*>(placeholder.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->AssociatedLibItemId(), stored);
  EXPECT_FALSE(Resolve(QString()));
}

TEST_F(EditorPictures, TableAndCellBackgroundsKeepTheirOwnPictures) {
  // A 3 x 3 table with a background of its own; every cell of the first row
  // and column has its own, the others none.
  TRVDocumentData doc;
  doc.Style().Assign(Edit.Style());
  auto table = std::make_unique<TRVTableItemInfo>(3, 3);
  QHash<QString, QSize> sizes;
  auto picture = [&](int w, int h) {
    const QString id = StoredPicture(QStringLiteral("bg %1").arg(w), libtest::Picture(QSize(w, h), "png"));
    sizes.insert(id, QSize(w, h));
    return id;
  };
  table->BackgroundImageFileName = picture(9, 9);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      table->Cell(r, c)->AddNL(QStringLiteral("x"), 0, 0);
      if (r == 0 || c == 0) table->Cell(r, c)->BackgroundImageFileName = picture(10 + 3 * r + c, 2);
    }
  doc.AddItem(QString(), std::move(table));
  const QByteArray stream = RVSaveToBytes(doc, Edit.RVFOptions());
  ASSERT_TRUE(Edit.Editor().LoadRVF(stream));
  TRVTableItemInfo* t = nullptr;
  for (int i = 0; i < Edit.RVData().ItemCount() && !t; ++i) t = dynamic_cast<TRVTableItemInfo*>(Edit.RVData().GetItem(i));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(SizeOf(t->BackgroundImageData), sizes.value(t->BackgroundImageFileName));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const TRVTableCellData* cell = t->Cell(r, c);
      if (r == 0 || c == 0)
        EXPECT_EQ(SizeOf(cell->BackgroundImageData), sizes.value(cell->BackgroundImageFileName)) << r << "," << c;
      else
        EXPECT_TRUE(cell->BackgroundImageData.isEmpty()) << r << "," << c;
    }
}

// A fake HTML build writing library pictures into its library folder.
TEST_F(EditorPictures, HtmlBuildExportsLibraryPicturesSafely) {
  XQV_REQUIRE_TOOL(QStringLiteral("file"));
  THtmlGenerator html;
  const QString root = dir.path() + QStringLiteral("/out");
  html.ExportPath = root + QStringLiteral("/lib/");
  html.GetGeneratorInfo()->SetOutputDirLib(QStringLiteral("lib/"));
  const TXqvCurrentGeneratorScope scope(&html);
  // Two items share a caption (rows written directly, as an older project
  // may hold them); one caption tries to leave the folder.
  auto row = [&](const char* anId, const char* aCaption, const QByteArray& aBytes, const char* anExt) {
    Add({{"idlibraryitems", QLatin1String(anId)}, {"idparent", libtest::Root()}, {"caption", QLatin1String(aCaption)},
         {"kind", xlkPicture}, {"source", xlsStored}, {"extension", QLatin1String(anExt)}});
    QBuffer b;
    b.setData(aBytes);
    b.open(QIODevice::ReadOnly);
    XqvLibraryItems->SetItemContent(QLatin1String(anId), &b);
    return QLatin1String(anId);
  };
  const QString evil = row("E1", "a/../../x", libtest::Picture(QSize(3, 3), "png"), "png");
  const QString logo1 = row("L1", "logo", libtest::Picture(QSize(4, 4), "png"), "png");
  const QString logo2 = row("L2", "logo", libtest::Picture(QSize(6, 6), "bmp"), "bmp");  // made PNG on the way
  const QString link = row("U1", "web", {}, "");
  XqvLibraryItems->SetItemSource(link, xlsUrl);
  XqvLibraryItems->SetItemUrlLink(link, QStringLiteral("https://example.com/p.png"));

  auto save = [&](const QString& anId) {
    TRVDocumentData doc;
    auto pic = std::make_unique<TRVGraphicItemInfo>();
    doc.AddItem(anId, std::move(pic));
    QString location = QStringLiteral("unchanged");
    bool doDefault = true;
    Helper->DoOnHTMLSaveImage(Edit, &doc, 0, {}, clNone, location, doDefault);
    EXPECT_FALSE(doDefault);
    return location;
  };
  const QString locEvil = save(evil), locLogo1 = save(logo1), locLogo2 = save(logo2);
  EXPECT_EQ(save(logo1), locLogo1);  // the same item reuses its file
  EXPECT_EQ(save(link), QStringLiteral("https://example.com/p.png"));
  EXPECT_EQ(locLogo1, QStringLiteral("lib/logo.png"));  // a caption met first keeps its name
  // A caption with characters an address cannot carry raw: the file keeps
  // them, the page's address encodes them.
  const QString spaced = row("S1", "My logo #1", libtest::Picture(QSize(5, 5), "png"), "png");
  EXPECT_EQ(save(spaced), QStringLiteral("lib/My%20logo%20%231.png"));
  EXPECT_TRUE(QFile::exists(root + QStringLiteral("/lib/My logo #1.png")));
  ASSERT_TRUE(QFile::remove(root + QStringLiteral("/lib/My logo #1.png")));
  const QStringList locations{locEvil, locLogo1, locLogo2};
  EXPECT_EQ(QSet<QString>(locations.begin(), locations.end()).size(), 3) << locations.join(' ').toStdString();
  for (const QString& l : locations) {
    ASSERT_TRUE(l.startsWith(QLatin1String("lib/"))) << l.toStdString();
    EXPECT_FALSE(l.mid(4).contains(QLatin1Char('/'))) << l.toStdString();
    const QString file = root + QLatin1Char('/') + l;
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    const auto r = xqvtest::runProcess(QStringLiteral("file"), {QStringLiteral("-b"), file});
    EXPECT_TRUE(r.out.startsWith("PNG image data")) << l.toStdString() << ": " << r.out.toStdString();
  }
  // Nothing was written outside the library folder.
  EXPECT_EQ(QDir(root + QStringLiteral("/lib")).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
  EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList());
  EXPECT_EQ(html.GetGeneratorInfo()->GetGeneratedFiles().size(), 5);  // logo1 twice, the spaced one, no entry for the address

  // Pictures that are no library items: 1, 2, ... skipping files that exist.
  ASSERT_TRUE(QFile(root + QStringLiteral("/lib/2.png")).open(QIODevice::WriteOnly));
  const QByteArray png = libtest::Picture(QSize(2, 2), "png");
  int saveNo = 0;
  QStringList got;
  for (int i = 0; i < 2; ++i) {
    QString location;
    bool doDefault = true;
    Helper->DoOnSaveImage2(Edit, png, QStringLiteral("png"), TRVSaveFormat::rvsfHTML, {}, {}, saveNo, location,
                           doDefault);
    EXPECT_FALSE(doDefault);
    got << location;
  }
  EXPECT_EQ(got, (QStringList{"lib/1.png", "lib/3.png"}));
  EXPECT_TRUE(html.GetGeneratorInfo()->GetAssetsList().contains(QStringLiteral("lib\\3.png")));
  // The size rule: with "ForceImgWidthHeight" on, a picture without its own
  // width (or height) gets the picture's; off, it keeps none.
  const QString sized = row("S1", "sized", libtest::Picture(QSize(5, 4), "png"), "png");
  for (const bool force : {false, true}) {
    TXqvTemplateInfo info;
    TXqvTemplateVariableInfo v;
    v.id = QStringLiteral("ForceImgWidthHeight");
    v.kind = QStringLiteral("bool");
    v.default_ = force ? QStringLiteral("True") : QStringLiteral("False");
    info.variables.push_back(v);
    html.GetGeneratorInfo()->SetTemplateInfo(info);
    TRVDocumentData doc;
    auto pic = std::make_unique<TRVGraphicItemInfo>();
    pic->ImageHeight = 7;
    auto* raw = pic.get();
    doc.AddItem(sized, std::move(pic));
    QString loc;
    bool dd = true;
    Helper->DoOnHTMLSaveImage(Edit, &doc, 0, {}, clNone, loc, dd);
    EXPECT_EQ(QSize(raw->ImageWidth, raw->ImageHeight), force ? QSize(5, 7) : QSize(0, 7));
  }
  // Another save format or no HTML build: the writer's own.
  QString location;
  bool doDefault = false;
  Helper->DoOnSaveImage2(Edit, png, QStringLiteral("png"), TRVSaveFormat::rvsfRTF, {}, {}, saveNo, location, doDefault);
  EXPECT_TRUE(doDefault);
}

}  // namespace

namespace {

// A Markdown build: the Markdown writer's picture hook hands a library picture
// to the export (no size rule), and links to where it went.
TEST_F(EditorPictures, MarkdownBuildExportsLibraryPictures) {
  TMarkdownGenerator md;
  const QString root = dir.path() + QStringLiteral("/md");
  md.ExportPath = root + QStringLiteral("/lib/");
  md.GetGeneratorInfo()->SetOutputDirLib(QStringLiteral("lib/"));
  const QByteArray bytes = libtest::Picture(QSize(3, 2), "png");
  const QString id = StoredPicture(QStringLiteral("Diagram"), bytes);
  auto pic = std::make_unique<TRVGraphicItemInfo>();
  pic->GraphicData = bytes;
  pic->GraphicFormat = QStringLiteral("png");
  Edit.RVData().Clear();
  Edit.RVData().AddItem(id, std::move(pic));
  const TXqvCurrentGeneratorScope scope(&md);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(SaveMarkdownToStream(Edit.RVData(), out, root));
  EXPECT_TRUE(out.data().contains("(<lib/Diagram.png>)")) << out.data().toStdString();
  QFile written(root + QStringLiteral("/lib/Diagram.png"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), bytes);
  EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList());  // the writer wrote no copy of its own
}

}  // namespace
