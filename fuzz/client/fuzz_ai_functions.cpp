// Feeds arbitrary text as the chat model's arguments to every AI tool
// function, on a small project held in memory (the client tables filled
// straight from rows, no server). Every answer must be one JSON object in
// plain ASCII; an answer with "error" must leave every table and the unsent
// topic contents as they were, and no tool may fail with an exception.
//
// In the input, %PT, %PK, %T1, %T2, %K1 and %S1 stand for the ids of the
// project topic and keyword, two topics, a keyword and a status, so that
// inputs reach past the id checks.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Components.ChatAI.Functions.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Types.Tree.h"
#include "Xqv.Services.HTML.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_TopicsTags.h"

namespace {

TmodDataConnection* Data = nullptr;
TXqvCliServiceGenAIFunctions* Functions = nullptr;

void Add(const char* aTable, const QList<std::pair<const char*, QVariant>>& aValues) {
  TXqvMemDataTable& t = *Data->DoGetTable_API(QString::fromLatin1(aTable));
  t.Append();
  for (const auto& [f, v] : aValues) t.SetValue(QString::fromLatin1(f), v);
  t.Post();
}

void StoreText(const QString& aTopicId, const QString& aText) {
  QObject* editor = XqvEditor->CreateTemporaryEditor();
  if (auto* edit = dynamic_cast<TCustomRichViewEdit*>(TXqvEditor::RichViewOf(editor))) {
    edit->Editor().InsertText(aText);
    edit->Format();
  }
  XqvEditor->SetAsTopicContent(editor, aTopicId);
  XqvEditor->DestroyTemporaryEditor(editor);
}

// The same small project for every input; the ids it was given.
QList<std::pair<QString, QString>> Reset() {
  XqvTopicsContent->_CancelUpdates();
  for (const QString& n : Data->Tables().LogicalNames()) Data->Tables().Store(n)->LoadRows({});
  const QString pk = QString::fromLatin1(kXqvProjectKeywordId);
  const QString pt = QString::fromLatin1(kXqvProjectTopicId);
  Add("keywords", {{"idkeywords", pk}, {"idparent", XQV_TREE_ROOT_ID}});
  Add("topics", {{"idtopics", pt}, {"caption", QStringLiteral("Project")}});
  const QString t1 = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(t1, QStringLiteral("One"));
  const QString t2 = XqvTopics->CreateTopic();
  XqvTopics->MoveTopic(t2, t1, xtamAddChild);
  const QString k1 = XqvKeywords->CreateKeyword();
  const QString s1 = XqvStatus->CreateStatus();
  XqvTags->CreateTag(QStringLiteral("beta"));
  XqvTopicsKeywords->AssociateTopicWithKeyword(t1, k1);
  XqvTopicsTags->AssociateTopicWithTag(t1, QStringLiteral("beta"));
  for (const QString& id : {pt, t1, t2}) StoreText(id, QStringLiteral("Text of ") + id);
  return {{QStringLiteral("%PT"), pt}, {QStringLiteral("%PK"), pk}, {QStringLiteral("%T1"), t1},
          {QStringLiteral("%T2"), t2}, {QStringLiteral("%K1"), k1}, {QStringLiteral("%S1"), s1}};
}

// Everything a tool may change.
QString State() {
  QString s;
  for (const QString& n : Data->Tables().LogicalNames()) {
    const TXqvMemDataTable* table = Data->DoGetTable_API(n);
    if (!table) continue;
    const auto c = table->Clone();
    s += n + QLatin1Char(':') + QString::number(c->RecordCount()) + QLatin1Char('\n');
    for (int i = 0; i < c->RecordCount(); ++i)
      for (int col = 0; col < c->FieldCount(); ++col) s += c->ValueAt(i, col).toString() + QLatin1Char('\t');
  }
  return s + QString::number(XqvTopicsContent->PendingCount());
}

}  // namespace

// The font libraries keep what they load for the program's life and free
// it with structures the leak check cannot follow; what our code allocates
// is still checked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libharfbuzz.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* aArgc, char*** aArgv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Kept, like the project below, so that nothing the fonts hold is freed
  // at exit and reported as lost.
  static QGuiApplication* app = new QGuiApplication(*aArgc, *aArgv);
  (void)app;
  xqv::di::Container& c = xqv::di::GlobalContainer();
  RegisterServiceEvents(c);
  RegisterServiceUtils(c);
  RegisterServiceStrings(c);
  RegisterServiceHTML(c);
  XqvRegisterFuncObjects();
  XqvRegisterEditor();
  // Never loaded: every table is filled from rows.
  Data = new TmodDataConnection(QStringLiteral("/nonexistent/libxqv10lsvr.so"));
  XqvClientRuleHooks().ProjectId = [] { return QStringLiteral("P"); };
  Functions = new TXqvCliServiceGenAIFunctions();
  Functions->Inject(c);
  Reset();
  if (!TXqvProjects::GetProjectIsOpen()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  QString arguments = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  for (const auto& [token, id] : Reset()) arguments.replace(token, id);
  // The tools as a model is told of them; each gets the same arguments.
  static const QJsonArray definitions = QJsonDocument::fromJson(Functions->GetPayload()).array();
  if (definitions.isEmpty()) std::abort();
  QString before = State();
  for (const QJsonValue& definition : definitions) {
    const QString name = definition[QStringLiteral("function")][QStringLiteral("name")].toString();
    if (name.isEmpty()) std::abort();
    const QString result = Functions->Execute(name, arguments);
    for (const QChar ch : result)
      if (ch.unicode() >= 128) std::abort();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(result.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) std::abort();
    const QJsonValue message = doc.object().value(QStringLiteral("error"));
    if (message.isUndefined()) {
      // A tool that did its work may have changed the project.
      before = State();
      continue;
    }
    if (message.toString().startsWith(QStringLiteral("The tool \""))) std::abort();  // an exception inside
    if (State() != before) std::abort();
  }
  return 0;
}
