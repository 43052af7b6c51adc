// The tools on the project, its table of contents and its keyword index.
#include <QBuffer>
#include <QJsonArray>

#include "Xqv.Cli.Services.Components.ChatAI.Functions.Tools.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_UI.h"

using namespace xqv_genai;

namespace xqv_genai {

// The precondition of the tools below: their Execute methods ask this first and then use the five
// module pointers without testing them again. XqvEditor and XqvUI are not covered, so code that
// needs those tests them itself.
bool ProjectIsOpen() {
  return TXqvProjects::GetProjectIsOpen() && XqvProjects && XqvTopics && XqvKeywords && XqvTopicsKeywords &&
         XqvStatus;
}

// An unknown topic shows as a record whose Id is empty. An empty id is refused before the lookup.
// XqvTopics is used untested, so ProjectIsOpen must have answered true before.
bool TopicExists(const QString& aTopicId) {
  return !aTopicId.isEmpty() && !XqvTopics->GetTopicInfo(aTopicId).Id.isEmpty();
}

bool KeywordExists(const QString& aKeywordId) {
  return !aKeywordId.isEmpty() && !XqvKeywords->GetKeywordInfo(aKeywordId).Id.isEmpty();
}

bool StatusExists(const QString& aStatusId) { return !aStatusId.isEmpty() && XqvStatus->GetStatusExists(aStatusId); }

// The words for the kinds belong to TXqvTopicsInfo, so a throwaway record with just its Kind set
// does the translation.
QString KindText(int aKind) {
  TXqvTopicsInfo info;
  info.Kind = aKind;
  return info.KindAsString();
}

// Works like KindText, with the visibility as the one field set.
QString VisibilityText(int aVisibility) {
  TXqvTopicsInfo info;
  info.Visibility = aVisibility;
  return info.VisibilityAsString();
}

// Gives the bare message; the caller wraps it, either through Error or together with the empty
// list its answer carries.
QString TopicNotFound(const QString& aTopicId) {
  return QStringLiteral("Topic with id \"%1\" couldn't be found in this project").arg(aTopicId);
}

}  // namespace xqv_genai

namespace {

QString ClosedA() { return XqvGenAiErrorText(QString::fromLatin1(kXqvGenAiProjectClosedA)); }
// For tools that answer with a list: the error goes out with an empty array under the list's own
// name, so ClosedB("topics") passes "topics": [] along with the message.
QString ClosedB(const char* aListName) {
  return XqvGenAiErrorText(QString::fromLatin1(kXqvGenAiProjectClosedB),
                           {{QString::fromLatin1(aListName), QJsonArray()}});
}
QString Error(const QString& aMessage) { return XqvGenAiErrorText(aMessage); }

QString KeywordNotFound(const QString& anId) {
  return QStringLiteral("Keyword with id \"%1\" couldn't be found in this project").arg(anId);
}

// The members every topic listing carries.
void AddTopicMembers(QJsonObject& o, const TXqvTopicsInfo& anInfo, bool doWithParent) {
  // The id is left to the caller, because the listing names it "id" and create_topic names it
  // "topic_id".
  o.insert(QStringLiteral("caption"), anInfo.Caption);
  o.insert(QStringLiteral("help_id"), anInfo.HelpId);
  o.insert(QStringLiteral("help_context"), anInfo.HelpContext);
  o.insert(QStringLiteral("kind"), KindText(anInfo.Kind));
  o.insert(QStringLiteral("order"), anInfo.Order);
  o.insert(QStringLiteral("visibility"), VisibilityText(anInfo.Visibility));
  if (doWithParent) o.insert(QStringLiteral("parent_topic_id"), anInfo.ParentId);
}

// A temporary edit control, destroyed on every way out.
class TTemporaryEditor {
 public:
  // Without an editor module the control stays null. Construction does not report this, so users
  // of the class test Control() or Edit() before going on.
  TTemporaryEditor() : FControl(XqvEditor ? XqvEditor->CreateTemporaryEditor() : nullptr) {}
  ~TTemporaryEditor() {
    // XqvEditor needs no test here: a control that is not null can only have come from it.
    if (FControl) XqvEditor->DestroyTemporaryEditor(FControl);
  }
  // A copy would hold the same control and destroy it a second time.
  TTemporaryEditor(const TTemporaryEditor&) = delete;
  TTemporaryEditor& operator=(const TTemporaryEditor&) = delete;
  QObject* Control() const { return FControl; }
  // The cast gives null when the view is not an editable one, so the result has to be tested
  // before use.
  TCustomRichViewEdit* Edit() const { return dynamic_cast<TCustomRichViewEdit*>(TXqvEditor::RichViewOf(FControl)); }

 private:
  // Owned by this object, but given back through XqvEditor, which made it, and not deleted
  // directly.
  QObject* FControl;
};

QString TopicContentAsMarkdown(const QString& aTopicId) {
  // The topic is loaded into a temporary control and exported from there. The returned text is
  // complete before the guard's destructor removes the control. Without a control the result is
  // empty, which the caller passes on as empty content.
  TTemporaryEditor editor;
  if (!editor.Control()) return QString();
  XqvEditor->InsertTopicContent(editor.Control(), aTopicId);
  return XqvEditor->GetContentAsMarkdown(editor.Control());
}

// The detailed members of get_topic_info and get_current_topic_info.
QJsonObject TopicDetails(const QString& aTopicId, bool doWithParent) {
  // The id is not refused here, even when empty: get_topic_info has checked it already, while
  // get_current_topic_info hands over whatever the UI reports. The existence test further down
  // keeps the content export away from ids that name no topic.
  const TXqvTopicsInfo info = XqvTopics->GetTopicInfo(aTopicId);
  QJsonObject o;
  o.insert(QStringLiteral("id"), aTopicId);
  o.insert(QStringLiteral("caption"), info.Caption);
  o.insert(QStringLiteral("description"), XqvTopics->GetTopicDescription(aTopicId));
  o.insert(QStringLiteral("help_id"), info.HelpId);
  o.insert(QStringLiteral("help_context"), info.HelpContext);
  o.insert(QStringLiteral("kind"), KindText(info.Kind));
  o.insert(QStringLiteral("order"), info.Order);
  o.insert(QStringLiteral("visibility"), VisibilityText(info.Visibility));
  if (doWithParent) o.insert(QStringLiteral("parent_topic_id"), info.ParentId);
  // Kinds 1, 2 and 3 count as having no content of their own; kind 2 gets a URL member and kind 3
  // a file member below. The content member is written in either case: a topic of kind 2 has it as
  // an empty string next to "links_to_url", while one of kind 0 gets its exported text.
  const bool ownContent = info.Kind != 1 && info.Kind != 2 && info.Kind != 3;
  o.insert(QStringLiteral("content_as_markdown"),
           ownContent && !aTopicId.isEmpty() && TopicExists(aTopicId) ? TopicContentAsMarkdown(aTopicId) : QString());
  if (info.Kind == 2) o.insert(QStringLiteral("links_to_url"), XqvTopics->GetTopicUrlLink(aTopicId));
  if (info.Kind == 3) o.insert(QStringLiteral("links_to_file"), XqvTopics->GetTopicUrlFile(aTopicId));
  return o;
}

// Pictures that the Markdown names by path or address are kept by name
// only (the native stream stores no picture bytes), so nothing of a local
// file the model names enters the project.
void StoreMarkdownAsTopicContent(const QString& aTopicId, const QString& aMarkdown) {
  TTemporaryEditor editor;
  TCustomRichViewEdit* edit = editor.Edit();
  if (!edit) return;
  // Empty Markdown skips the import but not the storing, so the topic then receives the content of
  // a fresh, empty editor.
  if (!aMarkdown.isEmpty()) {
    InsertMarkdownFromStreamEd(edit->Editor(), aMarkdown.toUtf8(), QString(), 65001, edit->ReaderSettings());
  }
  // The order is import, format, store: the document in the control has to be finished before it
  // is taken over as the topic's content.
  edit->Format();
  XqvEditor->SetAsTopicContent(editor.Control(), aTopicId);
}

// move_topic_tree and move_keyword_tree: the same checks in the same order.
struct TMoveWords {
  const char* Entity;       // "topic" / "keyword"
  const char* EntityUpper;  // "Topic" / "Keyword"
  const char* IdName;       // "topic_id"
  const char* RefName;      // "reference_topic_id"
  // The position of a word is its meaning: MoveTree hands the index of the matching word to the
  // caller, which uses it in its own array of modes. Reordering one list without the other would
  // make a word select a different placement.
  const char* ModeWords[5];
};

}  // namespace

// ------------------------------------------------------------ get_project_info

TXqvGenAiFn_GetProjectInfo::TXqvGenAiFn_GetProjectInfo()
    : TXqvGenAiFn_Base("get_project_info",
                       "Get various information about the currently opened project such as id, name/title, file "
                       "path, author, summary, copyright, comment, version, language, charset, default topic id") {}

QString TXqvGenAiFn_GetProjectInfo::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  // This tool reads no argument, yet the text is still parsed, so arguments that the parser
  // rejects are answered with an error instead of being passed over.
  TXqvGenAiFnArgs args(anArguments);
  if (args.Failed()) return Error(args.Error());
  QJsonObject o;
  o.insert(QStringLiteral("id"), XqvProjects->GetProjectId());
  o.insert(QStringLiteral("title"), XqvProjects->GetProjectTitle());
  // A project that was never saved gets a sentence in place of a path, so the answer does not
  // present its name as a file location.
  o.insert(QStringLiteral("path"), XqvProjects->GetProjectNeverSaved()
                                       ? QStringLiteral("Unknown: Project hasn't been saved yet")
                                       : XqvProjects->GetProjectName());
  o.insert(QStringLiteral("author"), XqvProjects->GetProjectAuthor());
  o.insert(QStringLiteral("summary"), XqvProjects->GetProjectSummary());
  o.insert(QStringLiteral("copyright"), XqvProjects->GetProjectCopyright());
  o.insert(QStringLiteral("comment"), XqvProjects->GetProjectComment());
  o.insert(QStringLiteral("version"), XqvProjects->GetProjectVersion());
  o.insert(QStringLiteral("language"), XqvProjects->GetProjectLanguageCode());
  o.insert(QStringLiteral("charset"), XqvProjects->GetProjectCharset());
  o.insert(QStringLiteral("default_topic_id"), XqvProjects->GetProjectDefaultTopic());
  o.insert(QStringLiteral("topic_count"), XqvTopics->GetTopicCount());
  return XqvGenAiResultText(o);
}

// ------------------------------------------------------------ get_topic_list

TXqvGenAiFn_GetTopicList::TXqvGenAiFn_GetTopicList()
    : TXqvGenAiFn_Base("get_topic_list",
                       "Returns a list of topics, each containing Id, Caption, HelpID, HelpContext, Kind, Order, "
                       "Visibility, and Parent topic's ID fields") {}

QString TXqvGenAiFn_GetTopicList::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedB("topics");
  TXqvGenAiFnArgs args(anArguments);
  // Refusals keep the shape of the answer: the empty "topics" array goes along with the parser's
  // message, as it does for a closed project.
  if (args.Failed()) return XqvGenAiErrorText(args.Error(), {{QStringLiteral("topics"), QJsonArray()}});
  QJsonArray topics;
  for (const TXqvTopicsInfo& info : XqvTopics->GetTopicList(false)) {
    QJsonObject t;
    t.insert(QStringLiteral("id"), info.Id);
    AddTopicMembers(t, info, true);
    topics.append(t);
  }
  QJsonObject o;
  // Taken from the finished array, so the count and the list agree.
  o.insert(QStringLiteral("count"), topics.size());
  o.insert(QStringLiteral("topics"), topics);
  return XqvGenAiResultText(o);
}

// ------------------------------------------------------------ get_topic_info

TXqvGenAiFn_GetTopicInfo::TXqvGenAiFn_GetTopicInfo()
    : TXqvGenAiFn_Base("get_topic_info",
                       "Get detailed information about a specific topic such as its caption, description, help id, "
                       "help context, kind, order, visibility, content as Markdown, and any associated URL or file "
                       "link") {}

QString TXqvGenAiFn_GetTopicInfo::GetParameters() const {
  // The member names here must match those Execute asks for. The text must also remain one
  // complete JSON object, because ToDefinition puts an empty parameters object in place of a
  // schema it cannot parse, and the model would then see no parameters.
  return QStringLiteral(R"({"type":"object","properties":{
"topic_id":{"type":"string","description":"The ID of the topic"}},
"required":["topic_id"],"additionalProperties":false})");
}

QString TXqvGenAiFn_GetTopicInfo::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  // The argument is read before Failed is asked, so that a problem noted during the read is
  // reported as well as one from parsing.
  const QString id = args.String("topic_id");
  if (args.Failed()) return Error(args.Error());
  // An empty id needs no message of its own: TopicExists refuses it, and the answer then names the
  // id "" as not found.
  if (!TopicExists(id)) return Error(TopicNotFound(id));
  return XqvGenAiResultText(TopicDetails(id, true));
}

// ------------------------------------------------------------ get_current_topic_info

TXqvGenAiFn_GetCurrentTopicInfo::TXqvGenAiFn_GetCurrentTopicInfo()
    : TXqvGenAiFn_Base("get_current_topic_info",
                       "Get detailed information about the currently selected topic such as its id, caption, "
                       "description, help id, help context, kind, order, visibility, content as Markdown, and any "
                       "associated URL or file link") {}

QString TXqvGenAiFn_GetCurrentTopicInfo::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  if (args.Failed()) return Error(args.Error());
  // ProjectIsOpen does not vouch for XqvUI, hence the test. With no UI, or no current topic, the
  // id can be empty; the call still succeeds and answers with an empty "id" and empty content.
  // Unlike get_topic_info, it leaves out "parent_topic_id".
  const QString id = XqvUI ? XqvUI->GetCurrentTopic() : QString();
  return XqvGenAiResultText(TopicDetails(id, false));
}

// ------------------------------------------------------------ get_current_selected_topic_ids

TXqvGenAiFn_GetCurrentSelectedTopicIds::TXqvGenAiFn_GetCurrentSelectedTopicIds()
    : TXqvGenAiFn_Base("get_current_selected_topic_ids",
                       "Returns the IDs of the topics currently selected in the table of contents. Useful for batch "
                       "operations on the current multi-selection.") {}

QString TXqvGenAiFn_GetCurrentSelectedTopicIds::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedB("topic_ids");
  TXqvGenAiFnArgs args(anArguments);
  if (args.Failed()) return XqvGenAiErrorText(args.Error(), {{QStringLiteral("topic_ids"), QJsonArray()}});
  // A missing UI is treated like an empty selection: the answer is a count of 0 and an empty
  // array, not an error.
  const QStringList ids = XqvUI ? XqvUI->GetCurrentSelectedTopics() : QStringList();
  QJsonObject o;
  o.insert(QStringLiteral("count"), ids.size());
  o.insert(QStringLiteral("topic_ids"), QJsonArray::fromStringList(ids));
  return XqvGenAiResultText(o);
}

// ------------------------------------------------------------ create_topic

TXqvGenAiFn_CreateTopic::TXqvGenAiFn_CreateTopic()
    : TXqvGenAiFn_Base("create_topic",
                       "Create a new topic in the project's table of contents, specifying its caption, Markdown "
                       "content, and optional parent topic for TOC placement") {}

QString TXqvGenAiFn_CreateTopic::GetParameters() const {
  // The three members are all listed as required, while the last two are marked nullable: the
  // model has to name them but may have nothing to say in them. An empty parent means the root
  // level.
  return QStringLiteral(R"({"type":"object","properties":{
"caption":{"type":"string","description":"A concise title for the new topic. This will be used as the topic's heading in the document and table of contents."},
"content_as_markdown":{"type":"string","nullable":true,"description":"The full body content of the topic, formatted in Markdown. Supports headings, lists, code blocks, and other Markdown features."},
"parent_topic_id":{"type":"string","nullable":true,"description":"The identifier of the topic under which the new topic should be nested. Leave empty or omit to insert the new topic at the end of the root-level table of contents."}},
"required":["caption","content_as_markdown","parent_topic_id"],"additionalProperties":false})");
}

// Works in two halves. First the arguments are read and the parent is settled, with nothing
// changed in the project; then the topic is created, captioned, moved and filled, and its stored
// data is read back for the answer.
QString TXqvGenAiFn_CreateTopic::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  const QString project = XqvTopics->GetProjectTopic();
  const QString caption = args.String("caption", XqvTr("New topic"));
  const QString content = args.String("content_as_markdown");
  QString parent = args.String("parent_topic_id");
  if (args.Failed()) return Error(args.Error());
  // Both ways of naming the root are brought to the project's own spelling, because the test
  // before the move compares exactly. If the root id is "Ab1" and the call sends "ab1", parent
  // becomes "Ab1" and no move is tried; without this the new topic would be moved under the root
  // as a child.
  if (parent.isEmpty() || XqvSameTextAscii(parent, project)) parent = project;
  // Checked before anything is made, so a refused call leaves no topic behind.
  else if (!TopicExists(parent))
    return Error(QStringLiteral("Parent topic with id \"%1\" couldn't be found in this project").arg(parent));

  // The first change to the project. An empty id means that no topic was made, and the later
  // steps, which all need the id, are not reached.
  const QString id = XqvTopics->CreateTopic();
  if (id.isEmpty()) return Error(QStringLiteral("Topic couldn't be created"));
  XqvTopics->SetTopicCaption(id, caption);
  // For the root level the topic stays where CreateTopic put it; for another parent it becomes
  // that topic's last child.
  if (parent != project) XqvTopics->MoveTopic(id, parent, xtamAddChild);
  StoreMarkdownAsTopicContent(id, content);

  // Read after the move, so that the parent and order in the answer describe the final place.
  const TXqvTopicsInfo info = XqvTopics->GetTopicInfo(id);
  QJsonObject o;
  o.insert(QStringLiteral("success"), true);
  o.insert(QStringLiteral("topic_id"), id);
  o.insert(QStringLiteral("topic_url"), QStringLiteral("xqv-topic://%1").arg(id));
  AddTopicMembers(o, info, true);
  return XqvGenAiResultText(o);
}

// ------------------------------------------------------------ moving trees

namespace {

// What a tree move was asked: the id, the reference and the mode as sent.
struct TMoveCall {
  QString Id, Ref, Mode;
};

// Runs the checks of a tree move and the move itself; aMove gets the mode
// index (0..4 in the order of the words) and answers whether it moved. An
// error text, or empty once moved.
template <class TExists, class TMove>
QString MoveTree(TXqvGenAiFnArgs& args, const TMoveWords& w, const QString& aRoot, TExists anExists, TMove aMove,
                 TMoveCall& aCall) {
  // The values are stored in aCall as they are read, before the checks, and the caller uses them
  // once the returned text is empty. They keep the spelling that was sent, so a mode accepted in
  // other letter case is echoed as it came.
  const QString id = aCall.Id = args.String(w.IdName);
  const QString ref = aCall.Ref = args.String(w.RefName);
  const QString mode = aCall.Mode = args.String("attach_mode");
  // The callers have asked this already, but before the three reads above; asking again catches
  // what went wrong in those.
  if (args.Failed()) return args.Error();
  if (id.isEmpty()) return QStringLiteral("Missing %1").arg(QLatin1String(w.IdName));
  if (ref.isEmpty()) return QStringLiteral("Missing %1").arg(QLatin1String(w.RefName));
  // The root and self tests ignore ASCII letter case, as the root test in create_topic does, so
  // another spelling of the root id does not get past them.
  if (XqvSameTextAscii(id, aRoot))
    return QStringLiteral("The project root %1 cannot be moved").arg(QLatin1String(w.Entity));
  if (XqvSameTextAscii(id, ref))
    return QStringLiteral("A %1 cannot be moved relative to itself").arg(QLatin1String(w.Entity));
  // Finds the placement by the position of its word, ignoring ASCII letter case. For topics
  // "xtamaddchild" matches at i = 2, so aMove is called with 2; an empty or unknown mode leaves -1
  // and is answered with the five accepted words.
  int modeIndex = -1;
  for (int i = 0; i < 5; ++i)
    if (XqvSameTextAscii(mode, QLatin1String(w.ModeWords[i]))) modeIndex = i;
  if (modeIndex < 0) {
    QStringList words;
    for (const char* word : w.ModeWords) words << QLatin1String(word);
    // Both values go into a single arg call, which fills the places in one pass; a "%2" inside the
    // mode that was sent is therefore left as text.
    return QStringLiteral("Invalid attach_mode \"%1\". Expected one of: %2")
        .arg(mode, words.join(QStringLiteral(", ")));
  }
  // Existence is tested after the cheaper checks on the words, and for the moved item first: when
  // neither id is known, the message names the one to be moved.
  if (!anExists(id))
    return QStringLiteral("%1 with id \"%2\" couldn't be found in this project").arg(QLatin1String(w.EntityUpper), id);
  if (!anExists(ref))
    return QStringLiteral("Reference %1 with id \"%2\" couldn't be found in this project")
        .arg(QLatin1String(w.Entity), ref);
  // The one step that changes the project. Whatever else may forbid a placement is left to the
  // move itself, whose false answer becomes this message with both ids and the mode.
  if (!aMove(id, ref, modeIndex))
    return QStringLiteral("%1 \"%2\" couldn't be moved using attach_mode \"%3\" relative to %4 \"%5\"")
        .arg(QLatin1String(w.EntityUpper), id, mode, QLatin1String(w.Entity), ref);
  return QString();
}

}  // namespace

TXqvGenAiFn_MoveTopicTree::TXqvGenAiFn_MoveTopicTree()
    : TXqvGenAiFn_Base("move_topic_tree",
                       "Move an existing topic and its child topic tree to a new position in the table of contents "
                       "using one of the TXqvTopicsAttachMode placement options") {}

QString TXqvGenAiFn_MoveTopicTree::GetParameters() const {
  // The five words of the enumeration are repeated in the word list of Execute. A word offered
  // here but absent there would be refused as an invalid attach_mode.
  return QStringLiteral(R"({"type":"object","properties":{
"topic_id":{"type":"string","description":"The ID of the existing topic to move. Its child topics move with it."},
"reference_topic_id":{"type":"string","description":"The ID of the topic used as the placement reference. The meaning depends on attach_mode."},
"attach_mode":{"type":"string","enum":["xtamAdd","xtamAddFirst","xtamAddChild","xtamAddChildFirst","xtamInsertBefore"],"description":"TXqvTopicsAttachMode value. xtamAdd places the topic last at the reference topic's level; xtamAddFirst places it first at the reference topic's level; xtamAddChild places it as the last child of the reference topic; xtamAddChildFirst places it as the first child of the reference topic; xtamInsertBefore places it before the reference at the same level."}},
"required":["topic_id","reference_topic_id","attach_mode"],"additionalProperties":false})");
}

QString TXqvGenAiFn_MoveTopicTree::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  if (args.Failed()) return Error(args.Error());
  static const TMoveWords words{"topic", "Topic", "topic_id", "reference_topic_id",
                                {"xtamAdd", "xtamAddFirst", "xtamAddChild", "xtamAddChildFirst", "xtamInsertBefore"}};
  // Runs parallel to the mode words above: index 2 is xtamAddChild in both. The last pair differs
  // in name, as the word "xtamInsertBefore" selects the enumerator xtamInsert. Being static, the
  // array can be used by the lambda below without a capture.
  static const TXqvTopicsAttachMode modes[5] = {xtamAdd, xtamAddFirst, xtamAddChild, xtamAddChildFirst, xtamInsert};
  TMoveCall moved;
  // MoveTree does the checking and the wording of errors; this tool supplies the root id, the
  // existence test and the actual move. An empty text back means the topic has moved.
  const QString error = MoveTree(
      args, words, XqvTopics->GetProjectTopic(), TopicExists,
      [](const QString& anId, const QString& aRef, int aMode) {
        return XqvTopics->MoveTopic(anId, aRef, modes[aMode]);
      },
      moved);
  if (!error.isEmpty()) return Error(error);
  const QString id = moved.Id;
  // Fetched after the move, so "parent_topic_id" and "order" tell the new place, not the one the
  // topic left.
  const TXqvTopicsInfo info = XqvTopics->GetTopicInfo(id);
  QJsonObject o;
  o.insert(QStringLiteral("success"), true);
  o.insert(QStringLiteral("topic_id"), id);
  o.insert(QStringLiteral("caption"), info.Caption);
  o.insert(QStringLiteral("reference_topic_id"), moved.Ref);
  o.insert(QStringLiteral("attach_mode"), moved.Mode);
  o.insert(QStringLiteral("parent_topic_id"), info.ParentId);
  o.insert(QStringLiteral("order"), info.Order);
  return XqvGenAiResultText(o);
}

// ------------------------------------------------------------ keywords

TXqvGenAiFn_GetKeywordList::TXqvGenAiFn_GetKeywordList()
    : TXqvGenAiFn_Base("get_keyword_list",
                       "Returns a list of keywords, each containing Id, Caption, and Parent Keyword's Id fields") {}

QString TXqvGenAiFn_GetKeywordList::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedB("keywords");
  TXqvGenAiFnArgs args(anArguments);
  if (args.Failed()) return XqvGenAiErrorText(args.Error(), {{QStringLiteral("keywords"), QJsonArray()}});
  QJsonArray keywords;
  // The answer is a flat array; the hierarchy can be rebuilt from the parent id each entry
  // carries.
  for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(false)) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), k.Id);
    o.insert(QStringLiteral("caption"), k.Caption);
    o.insert(QStringLiteral("parent_keyword_id"), k.ParentId);
    keywords.append(o);
  }
  QJsonObject o;
  o.insert(QStringLiteral("count"), keywords.size());
  o.insert(QStringLiteral("keywords"), keywords);
  return XqvGenAiResultText(o);
}

TXqvGenAiFn_CreateKeyword::TXqvGenAiFn_CreateKeyword()
    : TXqvGenAiFn_Base("create_keyword",
                       "Create a new keyword in the project's keyword hierarchy, specifying its caption, optional "
                       "parent keyword for structural placement, and an optional list of associated topic IDs") {}

QString TXqvGenAiFn_CreateKeyword::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"caption":{"type":"string","description":"The display name of the keyword as it will appear in the project\u2019s keyword list."},
"parent_keyword_id":{"type":"string","nullable":true,"description":"The identifier of an existing keyword under which this new keyword will be nested; if omitted, the keyword is created at the root level."},
"associated_topic_ids":{"type":"array","items":{"type":"string"},"nullable":true,"description":"A list of topic identifiers that should be linked to this keyword; if not provided, the keyword is created without associated topics."}},
"required":["caption","parent_keyword_id","associated_topic_ids"],"additionalProperties":false})");
}

QString TXqvGenAiFn_CreateKeyword::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  const QString project = XqvKeywords->GetProjectKeyword();
  const QString caption = args.String("caption", XqvTr("New keyword"));
  QString parent = args.String("parent_keyword_id");
  // The list comes back as an optional value; when there is none, an empty list takes its place
  // and the keyword is made without associations.
  const QStringList topics = args.StringList("associated_topic_ids").value_or(QStringList());
  if (args.Failed()) return Error(args.Error());
  // Every id is checked before the keyword is made, so a refused call
  // leaves nothing behind.
  if (parent.isEmpty() || XqvSameTextAscii(parent, project)) parent = project;
  else if (!KeywordExists(parent))
    return Error(QStringLiteral("Parent keyword with id \"%1\" couldn't be found in this project").arg(parent));
  // Stops at the first unknown topic and names that one, so a call with two wrong ids reports them
  // one at a time.
  for (const QString& topic : topics)
    if (!TopicExists(topic)) return Error(TopicNotFound(topic));

  // Up to here the project is unchanged. The id made here is needed by the caption, the move and
  // the associations, so an empty one ends the call.
  const QString id = XqvKeywords->CreateKeyword();
  if (id.isEmpty()) return Error(QStringLiteral("Keyword couldn't be created"));
  XqvKeywords->SetKeywordCaption(id, caption);
  // The exact comparison is enough, since an empty parent or another spelling of the root id was
  // replaced by project above.
  if (parent != project) XqvKeywords->MoveKeyword(id, parent, xkamAddChild);
  for (const QString& topic : topics) XqvTopicsKeywords->AssociateTopicWithKeyword(topic, id);

  const TXqvKeywordsInfo info = XqvKeywords->GetKeywordInfo(id);
  QJsonObject o;
  o.insert(QStringLiteral("success"), true);
  o.insert(QStringLiteral("keyword_id"), id);
  o.insert(QStringLiteral("caption"), info.Caption);
  o.insert(QStringLiteral("parent_keyword_id"), info.ParentId);
  return XqvGenAiResultText(o);
}

TXqvGenAiFn_MoveKeywordTree::TXqvGenAiFn_MoveKeywordTree()
    : TXqvGenAiFn_Base("move_keyword_tree",
                       "Move an existing keyword and its child keyword tree to a new position in the keyword "
                       "hierarchy using one of the TXqvKeywordsAttachMode placement options") {}

QString TXqvGenAiFn_MoveKeywordTree::GetParameters() const {
  // As with topics, the mode words have to agree with the word list in Execute, and the three
  // member names with the ones read there.
  return QStringLiteral(R"({"type":"object","properties":{
"keyword_id":{"type":"string","description":"The ID of the existing keyword to move. Its child keywords move with it."},
"reference_keyword_id":{"type":"string","description":"The ID of the keyword used as the placement reference. The meaning depends on attach_mode."},
"attach_mode":{"type":"string","enum":["xkamAdd","xkamAddFirst","xkamAddChild","xkamAddChildFirst","xkamInsertBefore"],"description":"TXqvKeywordsAttachMode value. xkamAdd, xkamAddFirst, and xkamInsertBefore currently all move the keyword under the reference keyword's parent using the existing MoveKeyword implementation; xkamAddChild and xkamAddChildFirst move it under the reference keyword."}},
"required":["keyword_id","reference_keyword_id","attach_mode"],"additionalProperties":false})");
}

QString TXqvGenAiFn_MoveKeywordTree::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  if (args.Failed()) return Error(args.Error());
  static const TMoveWords words{"keyword", "Keyword", "keyword_id", "reference_keyword_id",
                                {"xkamAdd", "xkamAddFirst", "xkamAddChild", "xkamAddChildFirst", "xkamInsertBefore"}};
  // Paired by position with the words above, and static so that the lambda can use it without a
  // capture. The word "xkamInsertBefore" at index 4 selects the enumerator xkamInsert.
  static const TXqvKeywordsAttachMode modes[5] = {xkamAdd, xkamAddFirst, xkamAddChild, xkamAddChildFirst, xkamInsert};
  TMoveCall moved;
  // The same checks as for topics, with the keyword root and KeywordExists in their place. The
  // root keyword therefore cannot be moved either, and the messages speak of keywords through the
  // words passed in.
  const QString error = MoveTree(
      args, words, XqvKeywords->GetProjectKeyword(), KeywordExists,
      [](const QString& anId, const QString& aRef, int aMode) {
        return XqvKeywords->MoveKeyword(anId, aRef, modes[aMode]);
      },
      moved);
  if (!error.isEmpty()) return Error(error);
  const QString id = moved.Id;
  // Read back after the move for the new parent. The answer has no "order" member, unlike the one
  // for topics.
  const TXqvKeywordsInfo info = XqvKeywords->GetKeywordInfo(id);
  QJsonObject o;
  o.insert(QStringLiteral("success"), true);
  o.insert(QStringLiteral("keyword_id"), id);
  o.insert(QStringLiteral("caption"), info.Caption);
  o.insert(QStringLiteral("reference_keyword_id"), moved.Ref);
  o.insert(QStringLiteral("attach_mode"), moved.Mode);
  o.insert(QStringLiteral("parent_keyword_id"), info.ParentId);
  return XqvGenAiResultText(o);
}

// ------------------------------------------------------------ topics and keywords

namespace {

// The topic and keyword of an association call, both required and known;
// an error text otherwise.
QString ReadPair(TXqvGenAiFnArgs& args, QString& aTopic, QString& aKeyword) {
  // Both outputs are filled before the checks, so they name a known topic and keyword only when
  // the returned text is empty. A missing id and an unknown one get different messages, and the
  // topic is looked up first: with both unknown, the error names the topic.
  aTopic = args.String("topic_id");
  aKeyword = args.String("keyword_id");
  if (args.Failed()) return args.Error();
  if (aTopic.isEmpty()) return QStringLiteral("Missing topic_id");
  if (aKeyword.isEmpty()) return QStringLiteral("Missing keyword_id");
  if (!TopicExists(aTopic)) return TopicNotFound(aTopic);
  if (!KeywordExists(aKeyword)) return KeywordNotFound(aKeyword);
  return QString();
}

}  // namespace

TXqvGenAiFn_AssociateTopicWithKeyword::TXqvGenAiFn_AssociateTopicWithKeyword()
    : TXqvGenAiFn_Base("associate_topic_with_keyword",
                       "Associate an existing topic with a keyword by specifying their IDs. Both the topic and "
                       "keyword must already exist, and the association links the topic to the keyword within the "
                       "project's classification structure") {}

QString TXqvGenAiFn_AssociateTopicWithKeyword::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"topic_id":{"type":"string","description":"The identifier of the existing topic to associate with the keyword."},
"keyword_id":{"type":"string","description":"The identifier of the existing keyword to which the topic will be linked."}},
"required":["topic_id","keyword_id"],"additionalProperties":false})");
}

QString TXqvGenAiFn_AssociateTopicWithKeyword::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  QString topic, keyword;
  // The error text lives just for this statement; past it, topic and keyword hold ids that were
  // found in the project.
  if (const QString error = ReadPair(args, topic, keyword); !error.isEmpty()) return Error(error);
  // Known ids do not guarantee a link: the module can still refuse the pair, and its false answer
  // is turned into an error here.
  if (!XqvTopicsKeywords->AssociateTopicWithKeyword(topic, keyword))
    return Error(QStringLiteral("Unable to associate the topic with the keyword. The association may be forbidden "
                                "for this topic or keyword."));
  return XqvGenAiResultText({{QStringLiteral("success"), true}});
}

TXqvGenAiFn_DissociateTopicFromKeyword::TXqvGenAiFn_DissociateTopicFromKeyword()
    : TXqvGenAiFn_Base("dissociate_topic_from_keyword",
                       "Remove the association between a topic and a keyword by specifying their IDs. Both the topic "
                       "and keyword must already exist, and the operation removes the link between them within the "
                       "project's classification structure") {}

QString TXqvGenAiFn_DissociateTopicFromKeyword::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"topic_id":{"type":"string","description":"The unique identifier of the existing topic whose association with the keyword should be removed."},
"keyword_id":{"type":"string","description":"The unique identifier of the existing keyword from which the topic will be dissociated."}},
"required":["topic_id","keyword_id"],"additionalProperties":false})");
}

QString TXqvGenAiFn_DissociateTopicFromKeyword::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  QString topic, keyword;
  if (const QString error = ReadPair(args, topic, keyword); !error.isEmpty()) return Error(error);
  // Success here means that both ids were known and the request was passed on; it does not tell
  // whether the two were linked before.
  XqvTopicsKeywords->DissociateTopicFromKeyword(topic, keyword);
  return XqvGenAiResultText({{QStringLiteral("success"), true}});
}

TXqvGenAiFn_GetKeywordsAssociatedWithTopic::TXqvGenAiFn_GetKeywordsAssociatedWithTopic()
    : TXqvGenAiFn_Base("get_keywords_associated_with_topic_id",
                       "Returns a list of keyword IDs that are associated with the specified topic's ID.") {}

QString TXqvGenAiFn_GetKeywordsAssociatedWithTopic::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"topic_id":{"type":"string","description":"The ID of the topic to check"}},
"required":["topic_id"],"additionalProperties":false})");
}

QString TXqvGenAiFn_GetKeywordsAssociatedWithTopic::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedB("keywords");
  TXqvGenAiFnArgs args(anArguments);
  const QString topic = args.String("topic_id");
  // Shared by the three refusals below, so an error about the arguments, a missing id or an
  // unknown topic comes with the same empty "keywords" array as a closed project.
  const QJsonObject empty{{QStringLiteral("keywords"), QJsonArray()}};
  if (args.Failed()) return XqvGenAiErrorText(args.Error(), empty);
  if (topic.isEmpty()) return XqvGenAiErrorText(QStringLiteral("Missing topic_id"), empty);
  if (!TopicExists(topic)) return XqvGenAiErrorText(TopicNotFound(topic), empty);
  // The array holds bare id strings, while get_keyword_list puts objects under the same member
  // name; captions have to be looked up there.
  const QStringList ids = XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(topic);
  QJsonObject o;
  o.insert(QStringLiteral("count"), ids.size());
  o.insert(QStringLiteral("keywords"), QJsonArray::fromStringList(ids));
  return XqvGenAiResultText(o);
}

TXqvGenAiFn_GetTopicsAssociatedWithKeyword::TXqvGenAiFn_GetTopicsAssociatedWithKeyword()
    : TXqvGenAiFn_Base("get_topics_associated_with_keyword_id",
                       "Returns a list of topic IDs that are associated with the specified keyword's ID.") {}

QString TXqvGenAiFn_GetTopicsAssociatedWithKeyword::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"keyword_id":{"type":"string","description":"The ID of the keyword"}},
"required":["keyword_id"],"additionalProperties":false})");
}

QString TXqvGenAiFn_GetTopicsAssociatedWithKeyword::Execute(const QString& anArguments) {
  if (!ProjectIsOpen()) return ClosedB("topics");
  TXqvGenAiFnArgs args(anArguments);
  const QString keyword = args.String("keyword_id");
  // The counterpart for topics: the refusals below carry an empty "topics" array, matching what
  // ClosedB gives above.
  const QJsonObject empty{{QStringLiteral("topics"), QJsonArray()}};
  if (args.Failed()) return XqvGenAiErrorText(args.Error(), empty);
  if (keyword.isEmpty()) return XqvGenAiErrorText(QStringLiteral("Missing keyword_id"), empty);
  if (!KeywordExists(keyword)) return XqvGenAiErrorText(KeywordNotFound(keyword), empty);
  // A known keyword without topics is no error and gives a count of 0. As in the reverse lookup,
  // the entries are plain ids, not the objects of get_topic_list.
  const QStringList ids = XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(keyword);
  QJsonObject o;
  o.insert(QStringLiteral("count"), ids.size());
  o.insert(QStringLiteral("topics"), QJsonArray::fromStringList(ids));
  return XqvGenAiResultText(o);
}

// ------------------------------------------------------------ the fixed list

const std::vector<TXqvGenAiFn_BaseClass>& XqvGenAiFunctionClasses() {
  // Turns a class into a function that creates it. The pointer serves to carry the type and is
  // never dereferenced, which is why the calls below can pass a null pointer cast to the class.
  auto make = [](auto* aTag) -> TXqvGenAiFn_BaseClass {
    using T = std::remove_pointer_t<decltype(aTag)>;
    // Nothing is captured, so the function stays usable after make returns. Calling it makes a new
    // tool, owned by whoever receives the pointer.
    return [] { return std::unique_ptr<TXqvGenAiFn_Base>(new T()); };
  };
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. A tool class has to be entered here to be reachable through this list, and the list
  // keeps the order written.
  static const std::vector<TXqvGenAiFn_BaseClass> classes{
      make(static_cast<TXqvGenAiFn_GetProjectInfo*>(nullptr)),
      make(static_cast<TXqvGenAiFn_CreateTopic*>(nullptr)),
      make(static_cast<TXqvGenAiFn_MoveTopicTree*>(nullptr)),
      make(static_cast<TXqvGenAiFn_GetTopicInfo*>(nullptr)),
      make(static_cast<TXqvGenAiFn_GetCurrentTopicInfo*>(nullptr)),
      make(static_cast<TXqvGenAiFn_GetCurrentSelectedTopicIds*>(nullptr)),
      make(static_cast<TXqvGenAiFn_ManageTopicHeaderFooter*>(nullptr)),
      make(static_cast<TXqvGenAiFn_ManageTopicSystemProperties*>(nullptr)),
      make(static_cast<TXqvGenAiFn_GetTopicList*>(nullptr)),
      make(static_cast<TXqvGenAiFn_CreateKeyword*>(nullptr)),
      make(static_cast<TXqvGenAiFn_MoveKeywordTree*>(nullptr)),
      make(static_cast<TXqvGenAiFn_GetKeywordList*>(nullptr)),
      make(static_cast<TXqvGenAiFn_ManageTags*>(nullptr)),
      make(static_cast<TXqvGenAiFn_ManageTopicTagAssociations*>(nullptr)),
      make(static_cast<TXqvGenAiFn_ManageStatus*>(nullptr)),
      make(static_cast<TXqvGenAiFn_AssignStatusToTopic*>(nullptr)),
      make(static_cast<TXqvGenAiFn_AssociateTopicWithKeyword*>(nullptr)),
      make(static_cast<TXqvGenAiFn_DissociateTopicFromKeyword*>(nullptr)),
      make(static_cast<TXqvGenAiFn_GetKeywordsAssociatedWithTopic*>(nullptr)),
      make(static_cast<TXqvGenAiFn_GetTopicsAssociatedWithKeyword*>(nullptr)),
  };
  return classes;
}
