// Writes the rich-text content files of the default report templates (the
// cover, the headers and the footer as native streams) into a template
// folder: xqv_report_templates <folder>...
//
// Cover: the project title and author (system variables, replaced during
// generation). Default header: the project title. First-page header: empty
// (the cover has none). Default footer: "Page n of m" with the page-number
// items.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

namespace {

// These ids are stored in the streams in place of any text and are what generation resolves, so a
// changed id no longer finds its variable.
constexpr char kProjectTitle[] = "B9235B49A5C64DEEAD6502F78F73EC3D";
constexpr char kProjectAuthor[] = "CF7150479D3B46889E6D1C41742D7173";

// Collects one small document and its styles. Style must stay declared before Data, which is
// constructed from it and shares it, so the indexes returned by Text and Para are valid for the
// items added to Data.
struct TDoc {
  std::shared_ptr<TRVStyle> Style = std::make_shared<TRVStyle>();
  TRVDocumentData Data{Style};
  int Text(const char* aFont, int aPoints, bool isBold, TRVColor aColor) {
    TFontInfo f;
    f.FontName = QLatin1String(aFont);
    // The size is held in half points: 14 points are stored as 28.
    f.SizeDouble = aPoints * 2;
    f.Style = isBold ? fsBold : 0;
    f.Color = aColor;
    return Style->TextStyles.FindOrAdd(f);
  }
  int Para(TRVAlignment anAlign, int aSpaceBefore) {
    TParaInfo p;
    p.Alignment = anAlign;
    p.SpaceBefore = aSpaceBefore;
    return Style->ParaStyles.FindOrAdd(p);
  }
  // Starts a new paragraph with the given style. The item's own text is empty because the value is
  // only known at generation.
  void Variable(const char* anId, int aTextStyle, int aPara) {
    auto v = std::make_unique<TXqvRVItemLibVariable>(aTextStyle, QString());
    v->SetLibItemId(QLatin1String(anId));
    v->ParaNo = aPara;
    Data.AddItem(QString(), std::move(v));
  }
  // Continues the current paragraph.
  void Label(TRVItemPtr anItem) {
    // A paragraph number of -1 means "same line as the item before", so something must already
    // have opened the paragraph.
    anItem->ParaNo = -1;
    Data.AddItem(QString(), std::move(anItem));
  }
  QByteArray Bytes() {
    Data.Normalize();
    // The style tables travel with the items. Items refer to styles by index, and without the
    // tables a reader could not tell what those indexes mean.
    return RVSaveToBytes(Data, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
  }
};

QByteArray Cover() {
  TDoc d;
  // Enters a plain 11-point font ahead of the others; no cover item uses it, so the index is
  // dropped. The left-aligned paragraph style below is entered in the same way.
  d.Text("Liberation Sans", 11, false, 0);
  const int title = d.Text("Liberation Sans", 28, true, 0x64381F);
  const int author = d.Text("Liberation Sans", 14, false, 0x404040);
  d.Para(TRVAlignment::rvaLeft, 0);
  // The title is pushed down by a space of 240 before it, and the author follows as a paragraph of
  // its own after 24.
  const int top = d.Para(TRVAlignment::rvaCenter, 240);
  const int next = d.Para(TRVAlignment::rvaCenter, 24);
  d.Variable(kProjectTitle, title, top);
  d.Variable(kProjectAuthor, author, next);
  return d.Bytes();
}

QByteArray Header() {
  TDoc d;
  const int text = d.Text("Liberation Sans", 9, false, 0x606060);
  const int para = d.Para(TRVAlignment::rvaRight, 0);
  d.Variable(kProjectTitle, text, para);
  return d.Bytes();
}

QByteArray Footer() {
  TDoc d;
  const int text = d.Text("Liberation Sans", 9, false, 0x606060);
  const int para = d.Para(TRVAlignment::rvaCenter, 0);
  // Only this first piece names a paragraph style; the other three continue its line. Both number
  // items hold "1" as a placeholder, so the stored line reads "Page 1 of 1".
  d.Data.AddNL(QStringLiteral("Page "), text, para);
  d.Label(std::make_unique<TXqvRVPageNumberItem>(text, QStringLiteral("1")));
  d.Data.AddNL(QStringLiteral(" of "), text, -1);
  d.Label(std::make_unique<TXqvRVTotalPagesNumberItem>(text, QStringLiteral("1")));
  return d.Bytes();
}

// QSaveFile puts the content under the real name only at commit, so a failed write leaves an
// existing file as it was. Empty bytes pass the size test (0 == 0) and give an empty file, as
// header-first.xqc needs.
bool Write(const QString& aPath, const QByteArray& aBytes) {
  QSaveFile f(aPath);
  if (!f.open(QIODevice::WriteOnly) || f.write(aBytes) != aBytes.size() || !f.commit()) {
    std::fprintf(stderr, "xqv_report_templates: cannot write %s\n", qPrintable(aPath));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: xqv_report_templates <template folder>...\n");
    return 2;
  }
  // Built once, so every folder receives identical bytes.
  const QByteArray cover = Cover(), header = Header(), footer = Footer();
  for (int i = 1; i < argc; ++i) {
    const QString folder = QFile::decodeName(argv[i]) + QLatin1Char('/');
    // Stops at the first failure with exit code 1; files and folders already written stay. The
    // folders must exist, since QSaveFile does not create them.
    if (!Write(folder + QStringLiteral("cover.xqc"), cover) ||
        !Write(folder + QStringLiteral("header-default.xqc"), header) ||
        !Write(folder + QStringLiteral("header-first.xqc"), QByteArray()) ||
        !Write(folder + QStringLiteral("footer-default.xqc"), footer))
      return 1;
  }
  return 0;
}
