#pragma once
// For the importer tests: the program's container, the real server library,
// a new project with the editor API, and helpers that read what an import
// made (topic tree as an outline, a topic's text, its hyperlink tags and
// anchors, the keywords with their topics). The error boxes an importer
// shows are recorded by the scripted dialogs; each one needs an answer
// (Expect).
#include <QBuffer>
#include <QDir>
#include <QFile>

#include <memory>

#include "Xqv.RichText.Control.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "XqvProgramFixture.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"

namespace xqvtest {

class TImportersFixture : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    Project = NewProject();
    ASSERT_FALSE(Project.isEmpty());
    Root = XqvTopics->GetProjectTopic();
    // A new project brings topics of its own; the checks start from none.
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false))
      if (XqvTopics->GetTopicParent(t.Id) == Root) XqvTopics->DeleteTopic(t.Id);
  }

  // The editor API and its helper live with the function objects, which the
  // data connection makes.
  void BeforeDataConnection() override {
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
  }

  // A file in the test's folder with the given bytes; its path.
  QString Write(const QString& aName, const QByteArray& aBytes) {
    const QString path = FDir.file(aName);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aBytes);
    return path;
  }

  // The next error box gets OK.
  void Expect(int aCount = 1) {
    for (int i = 0; i < aCount; ++i) {
      TDialogAnswer a;
      a.Result = 1;
      Dialogs->Then(a);
    }
  }
  QStringList Messages() const {
    QStringList out;
    for (const TDialogRequest& r : Dialogs->Requests())
      if (r.Kind == QLatin1String("message")) out << r.Text;
    return out;
  }

  // Every topic below the project topic, one line each: a tab per level
  // below the first, then the caption.
  QStringList Outline() {
    QStringList out;
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false))
      out << QString(std::max(0, XqvTopics->GetTopicLevel(t.Id) - 1), QLatin1Char('\t')) + t.Caption;
    return out;
  }
  // The id of the topic with that caption (the first one), or empty.
  QString TopicNamed(const QString& aCaption) {
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false))
      if (t.Caption == aCaption) return t.Id;
    return {};
  }

  // The topic's document loaded into a hidden editor, for the readers below.
  struct TLoaded {
    QObject* Editor = nullptr;
    ~TLoaded() {
      if (Editor) XqvEditor->DestroyTemporaryEditor(Editor);
    }
    TCustomRichViewEdit& Edit() const { return *dynamic_cast<TCustomRichViewEdit*>(RVControlOf(Editor)); }
  };
  std::unique_ptr<TLoaded> Load(const QString& aTopicId) {
    auto loaded = std::make_unique<TLoaded>();
    loaded->Editor = XqvEditor->CreateTemporaryEditor();
    const std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(aTopicId);
    if (content && content->size() > 0) XqvEditor->SetContent(loaded->Editor, content.get());
    return loaded;
  }
  QString Text(const QString& aTopicId) {
    const auto loaded = Load(aTopicId);
    return XqvEditor->GetContentAsText(loaded->Editor).trimmed();
  }
  // The document's hyperlinks in document order: "caption#anchor" for a
  // topic link ("ROOT" for the project topic), "url:" and the address else.
  QStringList Links(const QString& aTopicId) {
    const auto loaded = Load(aTopicId);
    QStringList out;
    TCustomRichViewEdit& e = loaded->Edit();
    e.Format();
    e.RVData().IterateForward([&](TCustomRVData& d, int i) {
      if (d.GetItemTag(i).isEmpty() || !d.GetItem(i)->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &e.Style()))
        return true;
      const TXqvHyperlinkInfo h = XqvEditorHelper->GetHyperlinkInfoFromString(d.GetItemTag(i));
      if (h.Kind != TXqvHyperlinkKind::xlkTopic) out << QStringLiteral("url:") + h.Param1;
      else out << (h.Param1 == Root ? QStringLiteral("ROOT") : XqvTopics->GetTopicCaption(h.Param1)) + '#' + h.Param2;
      return true;
    });
    return out;
  }
  // Every keyword, one line each: a tab per level below the first, the
  // caption, ": " and the captions of its topics (sorted, comma-separated).
  QStringList Keywords() {
    QStringList out;
    for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(false)) {
      QStringList topics;
      for (const QString& t : XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(k.Id))
        topics << XqvTopics->GetTopicCaption(t);
      topics.sort();
      out << QString(std::max(0, XqvKeywords->GetKeywordLevel(k.Id) - 1), QLatin1Char('\t')) + k.Caption +
                 QStringLiteral(": ") + topics.join(QLatin1Char(','));
    }
    return out;
  }
  QStringList Anchors(const QString& aTopicId) {
    const auto loaded = Load(aTopicId);
    return XqvEditor->GetAnchorList(loaded->Editor);
  }
  QString Project, Root;
};

}  // namespace xqvtest
