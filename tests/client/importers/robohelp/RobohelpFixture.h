#pragma once
// For the RoboHelp importer tests: a project folder written file by file,
// and readers of what an import made besides topics (keywords, library
// items).
#include <QMap>

#include "ImportersFixture.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_ImporterRobohelp.h"

namespace xqvtest {

class TRobohelpFixture : public TImportersFixture {
 protected:
  // A file of the RoboHelp project folder "rh"; its path.
  QString Put(const QString& aName, const QByteArray& aBytes) { return Write(QStringLiteral("rh/") + aName, aBytes); }
  QString Folder() const { return FDir.file(QStringLiteral("rh")); }

  static QByteArray Html(const QByteArray& aTitle, const QByteArray& aBody, const QByteArray& aHead = {}) {
    return "<html><head><title>" + aTitle + "</title>" + aHead + "</head><body>" + aBody + "</body></html>";
  }

  // Keywords in the order the API lists them (by caption, each after its
  // parent), a tab per level below the first.
  QStringList KeywordOutline() {
    QStringList out;
    const QString root = XqvKeywords->GetProjectKeyword();
    for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(false)) {
      int level = 0;
      for (QString p = k.ParentId; !p.isEmpty() && p != root; p = XqvKeywords->GetKeywordParent(p)) ++level;
      out << QString(level, QLatin1Char('\t')) + k.Caption;
    }
    return out;
  }
  // Captions of the keywords associated with the topic, sorted.
  QStringList KeywordsOf(const QString& aTopicId) {
    QStringList out;
    for (const QString& k : XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(aTopicId))
      out << XqvKeywords->GetKeywordCaption(k);
    out.sort();
    return out;
  }
  // Library items of a kind: caption -> text of their content (a snippet's
  // text as its document reads).
  QMap<QString, QString> Items(int aKind) {
    QMap<QString, QString> out;
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({aKind})) {
      if (aKind == 7) {
        QObject* editor = XqvEditor->CreateTemporaryEditor();
        XqvEditor->InsertFileFromLibraryItem(editor, i.Id, false);
        out.insert(i.Caption, XqvEditor->GetContentAsText(editor).trimmed());
        XqvEditor->DestroyTemporaryEditor(editor);
      } else {
        out.insert(i.Caption, XqvLibraryItems->GetItemContentAsText(i.Id));
      }
    }
    return out;
  }
};

}  // namespace xqvtest
