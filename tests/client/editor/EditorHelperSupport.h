#pragma once
// The ground of the editor helper tests: a data connection over rows (topics
// and library items, payloads pending), the graphics service, a helper, and
// generators that stand in for the HTML, CHM, Word and Markdown builds with
// their link formats and library folders.
#include <gtest/gtest.h>

#include <QDir>

#include "EditorTestSupport.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "libraryitems/LibraryItemsFixture.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"

namespace helpertest {

// A generator of the HTML family or Markdown: link formats, the library
// folder (absolute, with its delimiter) and the links' library folder.
template <class... Families>
class TScriptGenerator : public editortest::TFakeGeneratorBase, public Families... {
 public:
  explicit TScriptGenerator(const char* aKind) : TFakeGeneratorBase(aKind) {}
  QString GetLibraryItemsExportPath() override { return ExportPath; }
  QString GetLinkFormatTopic() override { return TopicFormat; }
  QString GetLinkFormatAnchor() override { return AnchorFormat; }
  QString GetHtmlPiece(const QString&) { return {}; }
  QString GetTopicMarkdown(const QString&) { return {}; }
  QString ExportPath, TopicFormat = QStringLiteral("%helpid%.html"),
                      AnchorFormat = QStringLiteral("%HelpId%.html#%anchorname%");
};

class THtmlGenerator : public TScriptGenerator<IXqvGenerator_ScriptHtml, IXqvGenerator_Html> {
 public:
  THtmlGenerator() : TScriptGenerator("html") {}
  QString GetHtmlPiece(const QString&) override { return {}; }
};
class TChmGenerator : public TScriptGenerator<IXqvGenerator_ScriptHtml, IXqvGenerator_Chm> {
 public:
  TChmGenerator() : TScriptGenerator("chm") {}
  QString GetHtmlPiece(const QString&) override { return {}; }
};
class TMarkdownGenerator : public TScriptGenerator<IXqvGenerator_Script, IXqvGenerator_Markdown> {
 public:
  TMarkdownGenerator() : TScriptGenerator("markdown") {}
  QString GetTopicMarkdown(const QString&) override { return {}; }
};
using TWordGenerator = editortest::TFakeReportGenerator;

class HelperFixture : public libtest::RowsFixture {
 protected:
  const QString PT = QString::fromLatin1(kXqvProjectTopicId);
  void SetUp() override {
    RowsFixture::SetUp();
    editortest::RegisterItems();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceGraphics>()) RegisterServiceGraphics(c);
    Add({{"idtopics", PT}, {"caption", QStringLiteral("Guide")}, {"helpid", QStringLiteral("Guide")}}, "topics");
    Helper = std::make_unique<TXqvEditorHelper>();
  }
  void TearDown() override {
    Helper.reset();
    RowsFixture::TearDown();
  }
  // A topic under aParent at aOrder.
  void Topic(const char* anId, const char* aHelpId, const QString& aParent, int anOrder, int aVisibility = 0) {
    Add({{"idtopics", QLatin1String(anId)}, {"idparent", aParent}, {"order", anOrder},
         {"caption", QLatin1String(aHelpId)}, {"helpid", QLatin1String(aHelpId)}, {"visibility", aVisibility}},
        "topics");
  }
  // A picture stored in the project (source 1) with its content pending.
  QString StoredPicture(const QString& aCaption, const QByteArray& aBytes, const QString& anExt = QStringLiteral("png")) {
    const QString id = Item(aCaption, xlkPicture);
    XqvLibraryItems->SetItemSource(id, xlsStored);
    XqvLibraryItems->SetItemExtension(id, anExt);
    QBuffer b;
    b.setData(aBytes);
    b.open(QIODevice::ReadOnly);
    XqvLibraryItems->SetItemContent(id, &b);
    return id;
  }
  std::unique_ptr<TXqvEditorHelper> Helper;
};

}  // namespace helpertest
