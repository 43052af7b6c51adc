#pragma once
// Helpers of the editor core tests: the program's item classes registered,
// generators that stand in for the documentation generators (a report, an
// HTML-family and a Markdown generator with a map of topic link targets),
// and small documents.
#include <gtest/gtest.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_Generator.h"

namespace editortest {

// Registers the nineteen classes once for the test program.
inline void RegisterItems() {
  static const bool once = [] {
    XqvRegisterRichViewItemClasses();
    return true;
  }();
  (void)once;
}

struct TLinkTarget {
  QString Title;
  int Page = -1;
  QString Bookmark;
};

// What every fake generator keeps: its link targets and log lines.
class TFakeGeneratorBase : public TXqvGeneratorAbstract {
 public:
  QString Kind() const override { return FKind; }
  bool GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage, QString& aBookmarkName) override {
    if (FailLinkTargets) throw std::runtime_error("link targets failed");
    auto it = Targets.constFind(aTopicId);
    if (it == Targets.constEnd()) return false;
    aTitle = it->Title;
    aPage = it->Page;
    aBookmarkName = it->Bookmark;
    return true;
  }
  QString CurrentTopic() const { return GetGeneratorInfo()->GetCurrentTopic(); }

  QHash<QString, TLinkTarget> Targets;
  bool FailLinkTargets = false;
  QStringList Lines;

 protected:
  explicit TFakeGeneratorBase(const char* aKind) : FKind(QString::fromLatin1(aKind)) {}
  void WriteLogLine(const QString& aLogLines, TXqvGeneratorLogType) override { Lines << aLogLines; }

 private:
  QString FKind;
};

// A Word generator: its current page and the highest page of the pass.
class TFakeReportGenerator : public TFakeGeneratorBase, public IXqvGenerator_Report, public IXqvGenerator_Word {
 public:
  TFakeReportGenerator() : TFakeGeneratorBase("word") {}
  int GetCurrentPageNumber() override {
    if (FailPages) throw std::runtime_error("pages failed");
    return CurrentPage;
  }
  int GetTotalPageNumber() override {
    if (FailPages) throw std::runtime_error("pages failed");
    return TotalPages;
  }
  int CurrentPage = 0;
  int TotalPages = 0;
  bool FailPages = false;
};

class TFakeHtmlGenerator : public TFakeGeneratorBase, public IXqvGenerator_ScriptHtml, public IXqvGenerator_Html {
 public:
  TFakeHtmlGenerator() : TFakeGeneratorBase("html") {}
  QString GetHtmlPiece(const QString&) override { return {}; }
};

class TFakeMarkdownGenerator : public TFakeGeneratorBase, public IXqvGenerator_Markdown, public IXqvGenerator_Script {
 public:
  TFakeMarkdownGenerator() : TFakeGeneratorBase("markdown") {}
  QString GetTopicMarkdown(const QString&) override { return {}; }
};

// The document's bytes with its styles.
inline QByteArray Save(const TRVDocumentData& aDoc) {
  return RVSaveToBytes(aDoc, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
}

// Adds aItem at the end of aData's last paragraph (or as its first item).
template <class T>
T* Append(TCustomRVData& aData, std::unique_ptr<T> aItem, const QString& aName = QString()) {
  T* raw = aItem.get();
  aItem->ParaNo = -1;
  aData.AddItem(aName, std::move(aItem));
  return raw;
}

}  // namespace editortest
