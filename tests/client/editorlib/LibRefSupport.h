#pragma once
// Helpers of the library reference tests: library rows without a server
// (the rows fixture), HTML of a document wrapped in a page and judged by
// xmllint, and HTML-family generators with an export folder and player
// code.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>

#include "EditorTestSupport.h"
#include "LibraryItemsFixture.h"
#include "RVHTMLWriter.h"
#include "XqvTestSupport.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_LibraryItems.h"

namespace libref {

// The HTML body of aDoc as the program writes it (UTF-8, middle part);
// aXhtml writes the XHTML form.
inline QByteArray Html(TRVDocumentData& aDoc, bool aXhtml = false) {
  TRVHTMLSavingData sd;
  sd.AssignHTMLOptions(0x5124 | (aXhtml ? rvsoXHTML : 0));
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(SaveHTMLToStreamEx(aDoc, buf, clNone, nullptr, sd, TRVHTMLSavingPart::rvhtmlspMiddle));
  return buf.data();
}

// xmllint's verdict on aBody wrapped in an HTML page (aXhtml: an XHTML
// page checked as XML); empty when it passes without a message.
inline QString XmllintPage(const QByteArray& aBody, bool aXhtml = false) {
  QByteArray page;
  QStringList args;
  if (aXhtml) {
    page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T"
           "</title></head><body><div>\n" + aBody + "\n</div></body></html>\n";
    args = {QStringLiteral("--noout"), QStringLiteral("-")};
  } else {
    page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>T</title></head><body>\n" + aBody +
           "\n</body></html>\n";
    args = {QStringLiteral("--html"), QStringLiteral("--noout"), QStringLiteral("-")};
  }
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("xmllint"), args, page);
  if (r.exitCode != 0 || !r.err.isEmpty()) return QString::fromUtf8(r.err) + QString::fromUtf8(page);
  return {};
}

// An HTML generator with an export folder, a library folder of "lib/" and
// player code per key: "<object ...>" for file extensions, "<iframe ...>"
// for "youtube" and "vimeo".
class THtmlBuild : public editortest::TFakeHtmlGenerator {
 public:
  explicit THtmlBuild(const QString& anExportFolder) : FExport(anExportFolder) {
    GetGeneratorInfo()->SetOutputDirLib(QStringLiteral("lib/"));
  }
  QString GetLibraryItemsExportPath() override { return FExport; }
  QString GetTemplateHtmlTagContent(TXqvTemplateHtmlTagKind, const QString& aKey) override {
    Keys << aKey;
    if (aKey == QLatin1String("youtube") || aKey == QLatin1String("vimeo"))
      return QStringLiteral("<iframe class=\"%1\" width=\"%Width%\" height=\"%HEIGHT%\" src=\"%location%\"></iframe>")
          .arg(aKey);
    if (aKey == QLatin1String("none")) return {};
    return QStringLiteral("<object width=\"%WIDTH%\" height=\"%HEIGHT%\" data=\"%LOCATION%\"></object>");
  }
  QStringList Keys;

 private:
  QString FExport;
};

class TChmBuild : public THtmlBuild, public IXqvGenerator_Chm {
 public:
  using THtmlBuild::THtmlBuild;
};

// Library rows (no server) with the editor's services and item classes.
class LibraryRows : public libtest::RowsFixture {
 protected:
  void SetUp() override {
    RowsFixture::SetUp();
    editortest::RegisterItems();
  }
  // A stored item of a kind with a text content.
  QString Stored(const QString& aCaption, int aKind, const QString& aText = QString(), const QString& anExt = {}) {
    const QString id = Item(aCaption, aKind);
    XqvLibraryItems->SetItemSource(id, xlsStored);
    if (!anExt.isEmpty()) XqvLibraryItems->SetItemExtension(id, anExt);
    if (!aText.isNull()) XqvLibraryItems->SetItemContentFromText(id, aText);
    return id;
  }
  // A stored item with a binary content.
  QString StoredBytes(const QString& aCaption, int aKind, const QByteArray& aBytes, const QString& anExt) {
    const QString id = Stored(aCaption, aKind, QString(), anExt);
    XqvLibraryItems->SetItemContentFromBytes(id, aBytes);
    return id;
  }
};

// A reference item of class T to anId (text style 0, label "old").
template <class T>
std::unique_ptr<T> Ref(const QString& anId) {
  auto item = std::make_unique<T>(0, QStringLiteral("old"));
  item->SetLibItemId(anId);
  return item;
}

}  // namespace libref
