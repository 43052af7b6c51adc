/*
 * Helpers for importers that rebuild a table of contents and its links: placing topics by level,
 * turning link targets into hyperlink tags, and reading source files within limits. The tree logic
 * works through callbacks, so it doesn't depend on the topic API itself.
 */
#include "u_Cli_ImporterToc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "Xqv.Utils.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"

void XqvImporterPlaceInTree(const TXqvImporterTreeOps& anOps, const QString& anId, int aTargetLevel,
                            int aPreviousLevel, const QString& aPreviousId) {
  const QString root = anOps.Root();
  // With no usable predecessor the topic stays where it was created.
  if (aPreviousLevel <= 0 || aPreviousId.isEmpty() || aPreviousId == root) return;
  if (aTargetLevel < aPreviousLevel) {
    QString reached = aPreviousId;
    // Going from level 4 back to level 2 climbs two parents and places the topic beside the one
    // reached. The climb stops below the root, so nothing lands next to the project topic.
    for (int k = aPreviousLevel - aTargetLevel; k > 0; --k) {
      const QString parent = anOps.Parent(reached);
      if (parent.isEmpty() || parent == root) break;
      reached = parent;
    }
    anOps.Move(anId, reached, false);
  } else if (aTargetLevel == aPreviousLevel) {
    anOps.Move(anId, aPreviousId, false);
  } else {
    // A jump from level 2 to 5 still goes down only one step.
    anOps.Move(anId, aPreviousId, true);
  }
}

TXqvImporterTreeOps XqvImporterTopicTreeOps() {
  TXqvImporterTreeOps ops;
  // The callbacks use XqvTopics unchecked, so it must exist when they run.
  ops.Parent = [](const QString& anId) { return XqvTopics->GetTopicParent(anId); };
  ops.Root = [] { return XqvTopics->GetProjectTopic(); };
  ops.Move = [](const QString& anId, const QString& aReference, bool asChild) {
    XqvTopics->MoveTopic(anId, aReference, asChild ? xtamAddChild : xtamAdd);
  };
  return ops;
}

namespace {

QString Tag(TXqvHyperlinkKind aKind, const QString& a1, const QString& a2) {
  TXqvHyperlinkInfo h;
  h.Kind = aKind;
  h.Param1 = a1;
  h.Param2 = a2;
  return XqvEditorHelper ? XqvEditorHelper->SetHyperlinkInfoToString(h) : QString();
}

}  // namespace

QString XqvImporterLinkTag(const QString& aTarget, const QString& anExtras, bool doLowerAnchors,
                           const std::function<QString(const QString& aPath, const QString& aDocument)>& aFindTopic) {
  if (aTarget.isEmpty()) return {};
  const auto anchor = [&](const QString& a) { return doLowerAnchors ? a.toLower() : a; };
  if (aTarget.startsWith(QLatin1Char('#')))
    return Tag(TXqvHyperlinkKind::xlkTopic, XqvTopics ? XqvTopics->GetCurrentTopic() : QString(),
               anchor(aTarget.mid(1)));
  if (IsUrl(aTarget) || IsMailToLink(aTarget)) return Tag(TXqvHyperlinkKind::xlkInternetMail, aTarget, anExtras);
  const QUrl uri(aTarget);
  const QString path = uri.path(QUrl::FullyDecoded);
  // "docs/a.html#Intro" splits into folder "docs" and document "a.html"; if no topic is found, the
  // target is kept unchanged as an external link.
  const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString document = path.mid(slash + 1);
  const QString folder = slash < 0 ? QString() : path.left(slash);
  const QString topic = document.isEmpty() || !aFindTopic ? QString() : aFindTopic(folder, document);
  if (!topic.isEmpty()) return Tag(TXqvHyperlinkKind::xlkTopic, topic, anchor(uri.fragment(QUrl::FullyDecoded)));
  return Tag(TXqvHyperlinkKind::xlkInternetMail, aTarget, anExtras);
}

bool XqvImporterPathIsInside(const QString& aFolder, const QString& aFile) {
  // Canonical paths resolve links and "..", and are empty for anything that doesn't exist.
  const QString folder = QFileInfo(aFolder).canonicalFilePath();
  const QString file = QFileInfo(aFile).canonicalFilePath();
  if (folder.isEmpty() || file.isEmpty()) return false;
  // The added slash keeps "/a/bc" from counting as inside "/a/b".
  return file.startsWith(folder + QLatin1Char('/'));
}

QByteArray XqvImporterReadFile(const QString& aFile, qint64 aMaxBytes) {
  QFile f(aFile);
  // Too large, unreadable and empty files all give empty bytes.
  if (!f.open(QIODevice::ReadOnly) || f.size() > aMaxBytes) return {};
  return f.readAll();
}
