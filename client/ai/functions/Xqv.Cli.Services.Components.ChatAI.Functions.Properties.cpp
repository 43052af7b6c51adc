// The tools on statuses, tags, topic-tag associations, headers and footers
// and the system properties of topics.
#include <QJsonArray>

#include "Xqv.Cli.Services.Components.ChatAI.Functions.Tools.h"
#include "Xqv.Di.h"
#include "Xqv.Services.HTML.h"
#include "Xqv.Types.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsTags.h"

using namespace xqv_genai;

namespace {

// Keys of the two properties that are kept in the topic's metadata through XqvTopicsMeta.
// SystemPropertiesObject reads and the system properties tool writes under the same constants, so
// a value set by the tool is the one it reports back.
const char* const kAliases = "Aliases";
const char* const kPageBreakBefore = "PageBreakBefore";

// Two texts for a closed project: assign_status_to_topic answers with this one, the other five
// tools with ClosedB.
QString ClosedA() { return XqvGenAiErrorText(QString::fromLatin1(kXqvGenAiProjectClosedA)); }
QString ClosedB() { return XqvGenAiErrorText(QString::fromLatin1(kXqvGenAiProjectClosedB)); }
// Turns a plain message into the tool's answer. The helpers that build or return messages leave
// them unwrapped, so an Execute must pass them through here exactly once.
QString Error(const QString& aMessage) { return XqvGenAiErrorText(aMessage); }

// Gate at the top of each Execute. The three pointers are tested along with the project because
// the code below dereferences them without another test, so nothing that touches them may run
// before this.
bool Open() { return ProjectIsOpen() && XqvTags && XqvTopicsTags && XqvTopicsMeta; }

// Both places are filled by one arg() call, in a single pass, so an action text that itself
// contains "%2" is quoted as typed and not replaced by the word list.
QString InvalidAction(const QString& anAction, const char* aWords) {
  return QStringLiteral("Invalid action \"%1\". Expected one of: %2").arg(anAction, QLatin1String(aWords));
}

QString StatusNotFound(const QString& anId) {
  return QStringLiteral("Status with id \"%1\" couldn't be found in this project").arg(anId);
}
QString TagNotFound(const QString& aName) {
  return QStringLiteral("Tag \"%1\" couldn't be found in this project").arg(aName);
}

// ------------------------------------------------------------ statuses

std::shared_ptr<IXqvServiceHTML> Html() { return xqv::di::GlobalContainer().TryResolve<IXqvServiceHTML>(); }

// "#" and six lower-case hexadecimal digits.
QString ColorHex(int aColor) {
  // The HTML service is optional here: without it XqvColorToHex does the conversion. toLower()
  // covers both paths, so the letter case of the answer doesn't depend on which one ran.
  const auto html = Html();
  return (html ? html->ColorAndOpacityToString(TColor(aColor), 255, true) : XqvColorToHex(TColor(aColor))).toLower();
}

// A colour the model gave ("#" required); false when it is no colour.
bool ParseColor(const QString& aText, int& aColor) {
  // Unlike ColorHex there is no fallback: without the HTML service no text is accepted as a
  // colour. aColor is written only on success, so a caller's initial value survives a failure. The
  // opacity is read because the call asks for it and is then dropped.
  const auto html = Html();
  TColor color = 0;
  quint8 opacity = 255;
  if (!html || !html->StringToColorAndOpacity(aText, true, color, opacity)) return false;
  aColor = int(color);
  return true;
}

// Reads each value from XqvStatus at the time of the call, so after a change the answer shows what
// is stored and not what was asked for. The id isn't checked here; callers pass one from the
// status list, one that passed StatusExists or one just created.
QJsonObject StatusObject(const QString& anId) {
  QJsonObject o;
  o.insert(QStringLiteral("status_id"), anId);
  o.insert(QStringLiteral("caption"), XqvStatus->GetStatusCaption(anId));
  o.insert(QStringLiteral("color_hex"), ColorHex(XqvStatus->GetStatusColor(anId)));
  o.insert(QStringLiteral("order"), XqvStatus->GetStatusOrder(anId));
  return o;
}

// Takes the object by value, so adding the flag leaves the caller's object as it was. Used for
// actions that change something; plain reads go to XqvGenAiResultText without the flag.
QString Success(QJsonObject anObject) {
  anObject.insert(QStringLiteral("success"), true);
  return XqvGenAiResultText(anObject);
}

// ------------------------------------------------------------ tags

// The stored name of a tag of the project (letter case ignored), empty when
// there is none.
QString FindTag(const QString& aName) {
  // A linear search in which the first match wins. With "Draft" stored, both "draft" and "DRAFT"
  // give "Draft", and callers go on with that spelling instead of the model's.
  for (const QString& tag : XqvTags->GetTagListAll())
    if (tag.compare(aName, Qt::CaseInsensitive) == 0) return tag;
  return QString();
}

// Reports the name as passed, so callers hand over the stored spelling from FindTag, CreateTag or
// a tag list.
QJsonObject TagObject(const QString& aName) {
  return {{QStringLiteral("tag_name"), aName}, {QStringLiteral("is_system"), XqvTags->IsSystemTag(aName)}};
}

// ------------------------------------------------------------ headers and footers

const char* const kKindWords[3] = {"default", "custom", "hidden"};

// Describes one section for the answer. aKind is an index into the three-word tables: 0 is
// default, 1 custom, 2 hidden. ReadSection maps words to the same numbers, so the order of
// kKindWords and of both text tables must stay in step.
QJsonObject SectionObject(int aKind, const QString& aText, const QString& aCalculated, bool isHeader) {
  static const char* const headerTexts[3] = {"Header displays the topic's title.", "Header displays a custom title.",
                                             "Header is hidden."};
  static const char* const footerTexts[3] = {"Footer displays the project's copyright.",
                                             "Footer displays a custom title.", "Footer is hidden."};
  // Guards the table lookups below. A kind outside 0 to 2 is still reported: 3 would give kind
  // "3", kind_id 3 and an empty description instead of a read past the arrays.
  const bool known = aKind >= 0 && aKind <= 2;
  QJsonObject o;
  o.insert(QStringLiteral("kind"), known ? QString::fromLatin1(kKindWords[aKind]) : QString::number(aKind));
  o.insert(QStringLiteral("kind_id"), aKind);
  o.insert(QStringLiteral("kind_description"),
           known ? QString::fromLatin1(isHeader ? headerTexts[aKind] : footerTexts[aKind]) : QString());
  // The stored text and the calculated one are reported side by side, so the model can tell what
  // was entered from what XqvTopics works out for the section.
  o.insert(QStringLiteral("text"), aText);
  o.insert(QStringLiteral("calculated_text"), aCalculated);
  return o;
}

// Shared by get and set of the header and footer tool. Since it reads everything back from
// XqvTopics, the answer to a set shows both sections, including the one that wasn't changed.
QJsonObject HeaderFooterObject(const QString& aTopicId) {
  QJsonObject o;
  o.insert(QStringLiteral("topic_id"), aTopicId);
  o.insert(QStringLiteral("topic_caption"), XqvTopics->GetTopicCaption(aTopicId));
  o.insert(QStringLiteral("header"),
           SectionObject(XqvTopics->GetTopicHeaderKind(aTopicId), XqvTopics->GetTopicHeaderText(aTopicId),
                         XqvTopics->GetTopicHeaderTextCalculated(aTopicId), true));
  o.insert(QStringLiteral("footer"),
           SectionObject(XqvTopics->GetTopicFooterKind(aTopicId), XqvTopics->GetTopicFooterText(aTopicId),
                         XqvTopics->GetTopicFooterTextCalculated(aTopicId), false));
  return o;
}

// What the model asked of one section: the kind (-1: leave it) and the
// text (null: leave it). An error text when a member is not understood.
struct TSectionChange {
  // -1 can stand for "leave it" because the valid kinds start at 0. The optional does the same for
  // the text, where an empty string has to remain a possible value.
  int Kind = -1;
  std::optional<QString> Text;
  // Lets the caller refuse a set that names nothing to change.
  bool Any() const { return Kind >= 0 || Text.has_value(); }
};

// Returns an empty string on success, also when the section is missing altogether, in which case
// aChange keeps its "leave it" values. aName, "header" or "footer", only serves the messages.
// After an error aChange may be partly filled, so the caller must drop it.
QString ReadSection(const std::optional<QJsonObject>& aSection, const char* aName, TSectionChange& aChange) {
  if (!aSection) return QString();
  QString kind;
  bool isNull = true;
  // A failed read counts as an error only when the key is present. An absent kind passes, isNull
  // stays true and the kind is left alone.
  if (!TXqvGenAiFn_Base::TryGetString(*aSection, QStringLiteral("kind"), kind, isNull) &&
      aSection->contains(QStringLiteral("kind")))
    return QStringLiteral("Invalid %1.kind. Expected a string or null").arg(QLatin1String(aName));
  if (!isNull) {
    // Accepts the word in any letter case or the number as text: "Hidden" and "2" both give Kind
    // 2, matching the kind_id that SectionObject reports.
    for (int i = 0; i < 3; ++i)
      if (XqvSameTextAscii(kind, QLatin1String(kKindWords[i])) || kind == QString::number(i)) aChange.Kind = i;
    // Kind is still -1 when none of the three matched, so an unknown word such as "none" is
    // refused here and not mistaken for "leave it".
    if (aChange.Kind < 0)
      return QStringLiteral("Invalid %1.kind \"%2\". Expected one of: default, custom, hidden")
          .arg(QLatin1String(aName), kind);
  }
  QString text;
  // isNull is shared by the two reads and has to be reset; otherwise the false left by a given
  // kind would make an absent text look given.
  isNull = true;
  if (!TXqvGenAiFn_Base::TryGetString(*aSection, QStringLiteral("text"), text, isNull) &&
      aSection->contains(QStringLiteral("text")))
    return QStringLiteral("Invalid %1.text. Expected a string or null").arg(QLatin1String(aName));
  if (!isNull) aChange.Text = text;
  return QString();
}

// ------------------------------------------------------------ system properties

QJsonObject SystemPropertiesObject(const QString& aTopicId) {
  // Read once, so that the text and the number in the answer describe the same value.
  const int visibility = XqvTopics->GetTopicVisibility(aTopicId);
  QJsonObject o;
  o.insert(QStringLiteral("topic_id"), aTopicId);
  o.insert(QStringLiteral("topic_caption"), XqvTopics->GetTopicCaption(aTopicId));
  o.insert(QStringLiteral("icon_index"), XqvTopics->GetTopicIconIndex(aTopicId));
  o.insert(QStringLiteral("visibility"), VisibilityText(visibility));
  o.insert(QStringLiteral("visibility_id"), visibility);
  o.insert(QStringLiteral("description"), XqvTopics->GetTopicDescription(aTopicId));
  o.insert(QStringLiteral("help_id"), XqvTopics->GetTopicHelpId(aTopicId));
  o.insert(QStringLiteral("help_context"), XqvTopics->GetTopicHelpContext(aTopicId));
  // Page break and aliases come from the topic's metadata, the other properties from XqvTopics.
  // The set branch of the tool is split the same way.
  o.insert(QStringLiteral("page_break_before"),
           XqvTopicsMeta->GetItemMetaBoolValue(aTopicId, QLatin1String(kPageBreakBefore), false));
  o.insert(QStringLiteral("aliases"),
           QJsonArray::fromStringList(XqvTopicsMeta->GetItemMetaListValue(aTopicId, QLatin1String(kAliases))));
  return o;
}

// The action and the topic of the two topic tools, checked in this order;
// an error text otherwise.
QString ReadActionAndTopic(TXqvGenAiFnArgs& args, QString& anAction, QString& aTopic) {
  anAction = args.String("action");
  aTopic = args.String("topic_id");
  // One test after both reads is enough, and it has to come before the empty checks so that an
  // argument error is reported as such and not as a missing value.
  if (args.Failed()) return args.Error();
  if (anAction.isEmpty()) return QStringLiteral("Missing action");
  if (aTopic.isEmpty()) return QStringLiteral("Missing topic_id");
  if (!TopicExists(aTopic)) return TopicNotFound(aTopic);
  return QString();
}

}  // namespace

// ------------------------------------------------------------ manage_status

TXqvGenAiFn_ManageStatus::TXqvGenAiFn_ManageStatus()
    : TXqvGenAiFn_Base("manage_status",
                       "Manage project statuses using a single tool. Supports listing statuses, getting status "
                       "details, creating a status, updating a status caption or color, and moving a status in the "
                       "ordered status list.") {}

// JSON schema the model fills in. All six members are required plain strings, so one that doesn't
// apply to the action has to arrive as some string; Execute takes an empty one as not given.
// Member names must match those Execute reads, and the text must not contain a closing parenthesis
// followed by a quote, which would end the raw literal.
QString TXqvGenAiFn_ManageStatus::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"action":{"type":"string","enum":["list","get","create","update","move"],"description":"The status operation to perform."},
"status_id":{"type":"string","description":"The ID of the status for get, update, or move operations."},
"caption":{"type":"string","description":"The status caption to set when creating or updating a status."},
"color_hex":{"type":"string","description":"The status color in #RRGGBB format when creating or updating a status."},
"move_position":{"type":"string","enum":["first","last","before","after"],"description":"The target position for a move action."},
"reference_status_id":{"type":"string","description":"The reference status ID used when move_position is before or after."}},
"required":["action","status_id","caption","color_hex","move_position","reference_status_id"],"additionalProperties":false})");
}

// Checks run before changes: first the arguments as a whole, then the action, then the status id,
// then what the single action needs. The answers of create, update and move come from StatusObject
// and show the status as it is stored afterwards.
QString TXqvGenAiFn_ManageStatus::Execute(const QString& anArguments) {
  if (!Open()) return ClosedB();
  TXqvGenAiFnArgs args(anArguments);
  const QString action = args.String("action");
  const QString id = args.String("status_id");
  const QString caption = args.String("caption");
  const QString colorText = args.String("color_hex");
  const QString position = args.String("move_position");
  const QString ref = args.String("reference_status_id");
  // A single test covers the six reads above, before any of the values is used.
  if (args.Failed()) return Error(args.Error());

  // Handled before the id check because listing needs no status; the other arguments are ignored.
  // An empty project list gives count 0 and an empty array.
  if (XqvSameTextAscii(action, QStringLiteral("list"))) {
    QJsonArray statuses;
    for (const TXqvStatusInfo& s : XqvStatus->GetStatusList()) statuses.append(StatusObject(s.Id));
    return XqvGenAiResultText({{QStringLiteral("count"), statuses.size()}, {QStringLiteral("statuses"), statuses}});
  }
  const bool isGet = XqvSameTextAscii(action, QStringLiteral("get"));
  const bool isCreate = XqvSameTextAscii(action, QStringLiteral("create"));
  const bool isUpdate = XqvSameTextAscii(action, QStringLiteral("update"));
  const bool isMove = XqvSameTextAscii(action, QStringLiteral("move"));
  // There is no separate test for a missing action: an empty one matches none of the words and is
  // answered as an invalid action with an empty name.
  if (!isGet && !isCreate && !isUpdate && !isMove)
    return Error(InvalidAction(action, "list, get, create, update, move"));
  // Create ignores a given status_id, since the new id comes from CreateStatus. The other three
  // actions work on an existing status, so past this point id can be used unchecked.
  if (!isCreate) {
    if (id.isEmpty()) return Error(QStringLiteral("Missing status_id"));
    if (!StatusExists(id)) return Error(StatusNotFound(id));
  }
  if (isGet) return XqvGenAiResultText(StatusObject(id));

  if (isCreate || isUpdate) {
    // The colour is read before anything changes, so a bad one leaves no
    // half-made status behind.
    int color = 0;
    // An empty text means no colour was given. color then stays 0, but that value isn't stored,
    // because the call to SetStatusColor below depends on the same test.
    if (!colorText.isEmpty() && !ParseColor(colorText, color))
      return Error(
          QStringLiteral("Invalid color_hex \"%1\". Expected an HTML color string such as #RRGGBB").arg(colorText));
    QString target = id;
    if (isCreate) {
      // From here on target is the id to write to: the new one for create, the given one for
      // update. An empty id signals that creation failed, and nothing must be set on it.
      target = XqvStatus->CreateStatus();
      if (target.isEmpty()) return Error(QStringLiteral("Status couldn't be created"));
    }
    // Empty means "leave it", so an update with only a colour keeps the caption. It also means
    // this tool can't clear a caption. A created status without one keeps what CreateStatus gave
    // it.
    if (!caption.isEmpty()) XqvStatus->SetStatusCaption(target, caption);
    if (!colorText.isEmpty()) XqvStatus->SetStatusColor(target, color);
    return Success(StatusObject(target));
  }

  // move
  const bool before = XqvSameTextAscii(position, QStringLiteral("before"));
  // Worked out ahead of the chain because before and after share one branch: both need a reference
  // status, while first and last ignore it.
  const bool after = XqvSameTextAscii(position, QStringLiteral("after"));
  if (XqvSameTextAscii(position, QStringLiteral("first"))) {
    XqvStatus->MoveStatusFirst(id);
  } else if (XqvSameTextAscii(position, QStringLiteral("last"))) {
    XqvStatus->MoveStatusLast(id);
  } else if (before || after) {
    const QString word = before ? QStringLiteral("before") : QStringLiteral("after");
    // The reference is tested for being given and for existing before the list is touched, so a
    // refused move leaves the order as it was.
    if (ref.isEmpty()) return Error(QStringLiteral("Missing reference_status_id for move_position \"%1\"").arg(word));
    if (!StatusExists(ref))
      return Error(QStringLiteral("Reference status with id \"%1\" couldn't be found in this project").arg(ref));
    // id is the status that moves, ref the one it is placed next to; swapping them would move the
    // wrong status.
    if (before) XqvStatus->MoveStatusBefore(id, ref);
    else XqvStatus->MoveStatusAfter(id, ref);
  } else {
    return Error(
        QStringLiteral("Invalid move_position \"%1\". Expected one of: first, last, before, after").arg(position));
  }
  // Built after the move, so "order" in the answer is the new position.
  return Success(StatusObject(id));
}

// ------------------------------------------------------------ assign_status_to_topic

TXqvGenAiFn_AssignStatusToTopic::TXqvGenAiFn_AssignStatusToTopic()
    : TXqvGenAiFn_Base("assign_status_to_topic",
                       "Assign an existing status to a specific topic by specifying the topic ID and the status ID.") {}

// Both members are required, and here neither has an optional meaning: Execute refuses an empty
// one.
QString TXqvGenAiFn_AssignStatusToTopic::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"topic_id":{"type":"string","description":"The ID of the topic that should receive the status."},
"status_id":{"type":"string","description":"The ID of the status to assign to the topic."}},
"required":["topic_id","status_id"],"additionalProperties":false})");
}

// Empty ids are refused first, with a message that names the member, then both ids are looked up.
// The assignment is made only once the topic and the status are known to exist, so a topic can't
// be given an unknown status id through this tool.
QString TXqvGenAiFn_AssignStatusToTopic::Execute(const QString& anArguments) {
  if (!Open()) return ClosedA();
  TXqvGenAiFnArgs args(anArguments);
  const QString topic = args.String("topic_id");
  const QString status = args.String("status_id");
  if (args.Failed()) return Error(args.Error());
  if (topic.isEmpty()) return Error(QStringLiteral("Missing topic_id"));
  if (status.isEmpty()) return Error(QStringLiteral("Missing status_id"));
  if (!TopicExists(topic)) return Error(TopicNotFound(topic));
  if (!StatusExists(status)) return Error(StatusNotFound(status));
  XqvTopics->SetTopicStatusId(topic, status);
  QJsonObject o;
  o.insert(QStringLiteral("success"), true);
  o.insert(QStringLiteral("topic_id"), topic);
  // The captions are added so that the model can confirm the assignment by name without a further
  // call.
  o.insert(QStringLiteral("topic_caption"), XqvTopics->GetTopicCaption(topic));
  o.insert(QStringLiteral("status_id"), status);
  o.insert(QStringLiteral("status_caption"), XqvStatus->GetStatusCaption(status));
  return XqvGenAiResultText(o);
}

// ------------------------------------------------------------ manage_tags

TXqvGenAiFn_ManageTags::TXqvGenAiFn_ManageTags()
    : TXqvGenAiFn_Base("manage_tags",
                       "Manage project tags using a single tool. Supports listing tags, getting tag details, "
                       "creating a custom tag, and deleting a custom tag.") {}

// scope and tag_name may be null here, since list needs no tag name and the other actions need no
// scope. Execute treats an empty scope as "all".
QString TXqvGenAiFn_ManageTags::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"action":{"type":"string","enum":["list","get","create","delete"],"description":"Whether to list tags, get a single tag, create a custom tag, or delete a custom tag."},
"scope":{"type":["string","null"],"enum":["all","custom","system",null],"description":"Which tag set to list for action list. Use null or all to include every tag."},
"tag_name":{"type":["string","null"],"description":"The tag name to inspect, create, or delete. Use null when it is not needed."}},
"required":["action","scope","tag_name"],"additionalProperties":false})");
}

// List is dealt with first because it is the one action that works without a tag name. The others
// share the name test that follows it and then look the tag up or create it.
QString TXqvGenAiFn_ManageTags::Execute(const QString& anArguments) {
  if (!Open()) return ClosedB();
  TXqvGenAiFnArgs args(anArguments);
  const QString action = args.String("action");
  QString scope = args.String("scope");
  // Blanks around the name are cut, so " Draft " finds "Draft". A name of blanks only becomes
  // empty and is answered as missing.
  const QString name = args.String("tag_name").trimmed();
  if (args.Failed()) return Error(args.Error());
  if (action.isEmpty()) return Error(QStringLiteral("Missing action"));

  if (XqvSameTextAscii(action, QStringLiteral("list"))) {
    // The default is written into scope itself, so the answer reports "all" and not an empty text.
    if (scope.isEmpty()) scope = QStringLiteral("all");
    QStringList tags;
    if (XqvSameTextAscii(scope, QStringLiteral("all"))) tags = XqvTags->GetTagListAll();
    else if (XqvSameTextAscii(scope, QStringLiteral("custom"))) tags = XqvTags->GetTagListCustom();
    else if (XqvSameTextAscii(scope, QStringLiteral("system"))) tags = XqvTags->GetTagListSystem();
    else return Error(QStringLiteral("Invalid scope \"%1\". Expected one of: all, custom, system").arg(scope));
    QJsonArray list;
    for (const QString& tag : tags) list.append(TagObject(tag));
    QJsonObject o;
    // The scope was compared without regard to letter case; lowering it gives one spelling in the
    // answer, so "Custom" comes back as "custom".
    o.insert(QStringLiteral("scope"), XqvLowerAscii(scope));
    o.insert(QStringLiteral("count"), list.size());
    o.insert(QStringLiteral("tags"), list);
    return XqvGenAiResultText(o);
  }
  // Comes before the action is recognised, so an unknown action without a tag name gets this
  // message, and one with a name reaches the invalid action error at the end.
  if (name.isEmpty()) return Error(QStringLiteral("Missing tag_name"));
  if (XqvSameTextAscii(action, QStringLiteral("get"))) {
    const QString stored = FindTag(name);
    if (stored.isEmpty()) return Error(TagNotFound(name));
    return XqvGenAiResultText(TagObject(stored));
  }
  if (XqvSameTextAscii(action, QStringLiteral("create"))) {
    // The answer is built from the name CreateTag returns, not from the one given, as the two may
    // differ. An empty return means the tag was refused.
    const QString stored = XqvTags->CreateTag(name);
    if (stored.isEmpty())
      return Error(QStringLiteral("Unable to create the tag. The name may be empty or reserved by a system tag."));
    return Success(TagObject(stored));
  }
  if (XqvSameTextAscii(action, QStringLiteral("delete"))) {
    // Tested before the lookup so that a system tag gets its own explanation and doesn't reach
    // DeleteCustomTag.
    if (XqvTags->IsSystemTag(name))
      return Error(QStringLiteral("Tag \"%1\" is a system tag and cannot be deleted").arg(name));
    const QString stored = FindTag(name);
    if (stored.isEmpty()) return Error(TagNotFound(name));
    // Deletes by the stored spelling: a request for "draft" passes on "Draft" when that is the
    // name in the project.
    XqvTags->DeleteCustomTag(stored);
    return XqvGenAiResultText({{QStringLiteral("success"), true}, {QStringLiteral("tag_name"), stored}});
  }
  return Error(InvalidAction(action, "list, get, create, delete"));
}

// ------------------------------------------------------------ manage_topic_tag_associations

TXqvGenAiFn_ManageTopicTagAssociations::TXqvGenAiFn_ManageTopicTagAssociations()
    : TXqvGenAiFn_Base("manage_topic_tag_associations",
                       "Manage associations between topics and tags using a single tool. Supports listing tags for a "
                       "topic, listing topics for a tag, checking an association, creating an association, removing "
                       "a single association, and removing all associations for a topic or a tag.") {}

// topic_id and tag_name may be null because the list and "all" actions need just one of them. The
// seven action words are repeated in Execute, in the word table and in the error text, and the
// three must agree.
QString TXqvGenAiFn_ManageTopicTagAssociations::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"action":{"type":"string","enum":["list_tags_for_topic","list_topics_for_tag","check","associate","dissociate","dissociate_all_for_topic","dissociate_all_for_tag"],"description":"Whether to inspect or update the associations between topics and tags."},
"topic_id":{"type":["string","null"],"description":"The topic ID to inspect or update. Use null when the action only targets a tag."},
"tag_name":{"type":["string","null"],"description":"The tag name to inspect or update. Use null when the action only targets a topic."}},
"required":["action","topic_id","tag_name"],"additionalProperties":false})");
}

// The action word is turned into a number first. From it follows which of topic and tag are
// needed; these are checked in one place, so the branches after that can use them without further
// tests.
QString TXqvGenAiFn_ManageTopicTagAssociations::Execute(const QString& anArguments) {
  if (!Open()) return ClosedB();
  TXqvGenAiFnArgs args(anArguments);
  const QString action = args.String("action");
  const QString topic = args.String("topic_id");
  const QString name = args.String("tag_name").trimmed();
  if (args.Failed()) return Error(args.Error());
  if (action.isEmpty()) return Error(QStringLiteral("Missing action"));

  // The enumerators index the table below, so both must keep the same order. aCount has to stay
  // last, as it gives the table its size; an enumerator added without its word would leave a null
  // pointer in the table.
  enum { aListTags, aListTopics, aCheck, aAssociate, aDissociate, aAllForTopic, aAllForTag, aCount };
  static const char* const words[aCount] = {"list_tags_for_topic", "list_topics_for_tag", "check", "associate",
                                            "dissociate", "dissociate_all_for_topic", "dissociate_all_for_tag"};
  int act = -1;
  // The index found is the enumerator: "check" stands at index 2, which is aCheck. No match leaves
  // -1.
  for (int i = 0; i < aCount; ++i)
    if (XqvSameTextAscii(action, QLatin1String(words[i]))) act = i;
  if (act < 0)
    return Error(InvalidAction(action,
                               "list_tags_for_topic, list_topics_for_tag, check, associate, dissociate, "
                               "dissociate_all_for_topic, dissociate_all_for_tag"));
  // Only the two actions that start from a tag do without a topic, and only the two that start
  // from a topic do without a tag. An action added to the enum counts as needing both unless it is
  // excluded here.
  const bool needsTopic = act != aListTopics && act != aAllForTag;
  const bool needsTag = act != aListTags && act != aAllForTopic;
  // Missing values are reported before unknown ones, and the topic before the tag.
  if (needsTopic && topic.isEmpty()) return Error(QStringLiteral("Missing topic_id"));
  if (needsTag && name.isEmpty()) return Error(QStringLiteral("Missing tag_name"));
  if (needsTopic && !TopicExists(topic)) return Error(TopicNotFound(topic));
  // From here on tag, the stored spelling, is used instead of name. It is empty when the action
  // doesn't need a tag, even if one was given, so such a name is ignored and not looked up.
  const QString tag = needsTag ? FindTag(name) : QString();
  if (needsTag && tag.isEmpty()) return Error(TagNotFound(name));

  QJsonObject o;
  switch (act) {
    case aListTags: {
      const QStringList tags = XqvTopicsTags->GetTagsAssociatedWithTopic(topic);
      o.insert(QStringLiteral("topic_id"), topic);
      o.insert(QStringLiteral("topic_caption"), XqvTopics->GetTopicCaption(topic));
      o.insert(QStringLiteral("count"), tags.size());
      o.insert(QStringLiteral("tag_names"), QJsonArray::fromStringList(tags));
      return XqvGenAiResultText(o);
    }
    case aListTopics: {
      const QStringList topics = XqvTopicsTags->GetTopicsAssociatedWithTag(tag);
      o.insert(QStringLiteral("tag_name"), tag);
      o.insert(QStringLiteral("is_system"), XqvTags->IsSystemTag(tag));
      o.insert(QStringLiteral("count"), topics.size());
      // Only the ids are listed; captions aren't included, so the model has to ask for them
      // separately.
      o.insert(QStringLiteral("topic_ids"), QJsonArray::fromStringList(topics));
      return XqvGenAiResultText(o);
    }
    // Goes through Success because it changes the project, unlike the two list branches above.
    case aAllForTopic:
      XqvTopicsTags->DissociateAllForTopic(topic);
      o.insert(QStringLiteral("topic_id"), topic);
      o.insert(QStringLiteral("topic_caption"), XqvTopics->GetTopicCaption(topic));
      return Success(o);
    case aAllForTag:
      XqvTopicsTags->DissociateAllForTag(tag);
      o.insert(QStringLiteral("tag_name"), tag);
      o.insert(QStringLiteral("is_system"), XqvTags->IsSystemTag(tag));
      return Success(o);
    // Check, associate and dissociate leave the switch here. All three need topic and tag, so both
    // are known to exist in the code below.
    default:
      break;
  }
  // check, associate, dissociate
  o.insert(QStringLiteral("topic_id"), topic);
  o.insert(QStringLiteral("topic_caption"), XqvTopics->GetTopicCaption(topic));
  o.insert(QStringLiteral("tag_name"), tag);
  // Returns before either change is reached, so a check leaves the association alone.
  if (act == aCheck) {
    o.insert(QStringLiteral("associated"), XqvTopicsTags->AreTopicAndTagAssociated(topic, tag));
    return XqvGenAiResultText(o);
  }
  // Associating can be refused even though topic and tag both exist, so the result decides between
  // error and success. "associated" is set only after it has worked.
  if (act == aAssociate) {
    if (!XqvTopicsTags->AssociateTopicWithTag(topic, tag))
      return Error(QStringLiteral("Unable to associate the topic with the tag. The association may be forbidden for "
                                  "this topic or invalid for the current project."));
    o.insert(QStringLiteral("associated"), true);
    return Success(o);
  }
  // What remains is dissociate. Whether the association exists isn't tested first, so removing one
  // that isn't there is answered in the same way as removing one that is.
  XqvTopicsTags->DissociateTopicFromTag(topic, tag);
  o.insert(QStringLiteral("associated"), false);
  return Success(o);
}

// ------------------------------------------------------------ manage_topic_header_footer

TXqvGenAiFn_ManageTopicHeaderFooter::TXqvGenAiFn_ManageTopicHeaderFooter()
    : TXqvGenAiFn_Base("manage_topic_header_footer",
                       "Get or update the header and footer settings for a specific topic, including each section's "
                       "kind and custom text. Supports action `get` and action `set`.") {}

// Null has a meaning at two levels: a null section leaves the whole header or footer alone, a null
// kind or text leaves just that member. "required" makes the model state this explicitly.
QString TXqvGenAiFn_ManageTopicHeaderFooter::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"action":{"type":"string","enum":["get","set"],"description":"Whether to retrieve the current topic header/footer settings or update them."},
"topic_id":{"type":"string","description":"The ID of the topic whose header/footer settings should be read or updated."},
"header":{"type":["object","null"],"additionalProperties":false,"properties":{
 "kind":{"type":["string","null"],"enum":["default","custom","hidden",null],"description":"The header mode to set. Use null to leave it unchanged. default shows the topic title, custom shows custom text, hidden hides the header."},
 "text":{"type":["string","null"],"description":"The custom header text to store. Use null to leave it unchanged."}},
 "required":["kind","text"]},
"footer":{"type":["object","null"],"additionalProperties":false,"properties":{
 "kind":{"type":["string","null"],"enum":["default","custom","hidden",null],"description":"The footer mode to set. Use null to leave it unchanged. default shows the project copyright, custom shows custom text, hidden hides the footer."},
 "text":{"type":["string","null"],"description":"The custom footer text to store. Use null to leave it unchanged."}},
 "required":["kind","text"]}},
"required":["action","topic_id","header","footer"],"additionalProperties":false})");
}

// Get needs only the action and the topic and returns before header and footer are read. Set
// gathers its requests in two TSectionChange values and stores them only after both have been
// accepted.
QString TXqvGenAiFn_ManageTopicHeaderFooter::Execute(const QString& anArguments) {
  if (!Open()) return ClosedB();
  TXqvGenAiFnArgs args(anArguments);
  QString action, topic;
  // The error is declared inside the if, so its name is limited to that statement and can be used
  // again for the two sections below.
  if (const QString error = ReadActionAndTopic(args, action, topic); !error.isEmpty()) return Error(error);
  if (XqvSameTextAscii(action, QStringLiteral("get"))) return XqvGenAiResultText(HeaderFooterObject(topic));
  if (!XqvSameTextAscii(action, QStringLiteral("set"))) return Error(InvalidAction(action, "get, set"));

  // Both sections are read and checked before either is stored.
  const std::optional<QJsonObject> headerArg = args.Object("header");
  const std::optional<QJsonObject> footerArg = args.Object("footer");
  if (args.Failed()) return Error(args.Error());
  TSectionChange header, footer;
  // A fault in the footer must also stop a valid header from being stored, so both calls come
  // before the first setter.
  if (const QString error = ReadSection(headerArg, "header", header); !error.isEmpty()) return Error(error);
  if (const QString error = ReadSection(footerArg, "footer", footer); !error.isEmpty()) return Error(error);
  // A set with nothing to change is refused, so the model isn't told of a success when nothing was
  // stored.
  if (!header.Any() && !footer.Any())
    return Error(QStringLiteral("Missing header.kind, header.text, footer.kind, or footer.text for action \"set\""));
  // Four independent writes. A header with kind "custom" and text "Intro" and a null footer give
  // Kind 1 and the text, so only the two header setters run. A text given without a kind is stored
  // while the kind stays as it is.
  if (header.Kind >= 0) XqvTopics->SetTopicHeaderKind(topic, header.Kind);
  if (header.Text) XqvTopics->SetTopicHeaderText(topic, *header.Text);
  if (footer.Kind >= 0) XqvTopics->SetTopicFooterKind(topic, footer.Kind);
  if (footer.Text) XqvTopics->SetTopicFooterText(topic, *footer.Text);
  return Success(HeaderFooterObject(topic));
}

// ------------------------------------------------------------ manage_topic_system_properties

TXqvGenAiFn_ManageTopicSystemProperties::TXqvGenAiFn_ManageTopicSystemProperties()
    : TXqvGenAiFn_Base("manage_topic_system_properties",
                       "Get or update core system properties for a specific topic, including icon index, visibility, "
                       "description, help id, help context, aliases, and page break before. Supports action get and "
                       "action set.") {}

// Apart from action and topic_id each member may be null, meaning "leave it". The permitted range
// of visibility_id isn't part of the schema, so Execute has to check it.
QString TXqvGenAiFn_ManageTopicSystemProperties::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{
"action":{"type":"string","enum":["get","set"],"description":"Whether to retrieve the current topic system properties or update them."},
"topic_id":{"type":"string","description":"The ID of the topic whose system properties should be read or updated."},
"icon_index":{"type":["integer","null"],"description":"The topic icon index to set. Use null to leave it unchanged."},
"visibility_id":{"type":["integer","null"],"description":"The numeric topic visibility value to set. Use null to leave it unchanged."},
"description":{"type":["string","null"],"description":"The topic description to set. Use null to leave it unchanged."},
"help_id":{"type":["string","null"],"description":"The help ID to set. Use null to leave it unchanged."},
"help_context":{"type":["integer","null"],"description":"The help context number to set. Use null to leave it unchanged."},
"aliases":{"type":["array","null"],"items":{"type":"string"},"description":"The full list of topic aliases to set. Use null to leave it unchanged."},
"page_break_before":{"type":["boolean","null"],"description":"Whether the topic should have a page break before it. Use null to leave it unchanged."}},
"required":["action","topic_id","icon_index","visibility_id","description","help_id","help_context","aliases","page_break_before"],"additionalProperties":false})");
}

// Works like the header and footer tool: get returns early, set reads all members, validates,
// stores those that were given and answers with the properties read back.
QString TXqvGenAiFn_ManageTopicSystemProperties::Execute(const QString& anArguments) {
  if (!Open()) return ClosedB();
  TXqvGenAiFnArgs args(anArguments);
  QString action, topic;
  if (const QString error = ReadActionAndTopic(args, action, topic); !error.isEmpty()) return Error(error);
  if (XqvSameTextAscii(action, QStringLiteral("get"))) return XqvGenAiResultText(SystemPropertiesObject(topic));
  if (!XqvSameTextAscii(action, QStringLiteral("set"))) return Error(InvalidAction(action, "get, set"));

  // Every member is read and checked before the first one is stored.
  const std::optional<int> icon = args.Integer("icon_index");
  const std::optional<int> visibility = args.Integer("visibility_id");
  // String() returns a plain QString, which can't tell an omitted description from an empty one.
  // Given() keeps that apart and decides below whether to store; the help id is handled in the
  // same way.
  const bool hasDescription = args.Given("description");
  const QString description = args.String("description");
  const bool hasHelpId = args.Given("help_id");
  const QString helpId = args.String("help_id");
  const std::optional<int> helpContext = args.Integer("help_context");
  const std::optional<QStringList> aliases = args.StringList("aliases");
  const std::optional<bool> pageBreak = args.Boolean("page_break_before");
  // One test for all the reads above. It must come before the first setter, or a wrong type in a
  // late member would leave the earlier ones already changed.
  if (args.Failed()) return Error(args.Error());
  // Only 0, 1 and 2 are accepted; an omitted value skips the test. A 3 gives: Invalid
  // visibility_id "3". Expected one of: 0, 2, 1.
  if (visibility && (*visibility < 0 || *visibility > 2))
    return Error(QStringLiteral("Invalid visibility_id \"%1\". Expected one of: %2, %3, %4")
                     .arg(*visibility)
                     .arg(0)
                     .arg(2)
                     .arg(1));
  // These tests ask whether a member was given, not what it holds: an icon index of 0 or a page
  // break of false counts as something to set.
  if (!icon && !visibility && !hasDescription && !hasHelpId && !helpContext && !aliases && !pageBreak)
    return Error(QStringLiteral("Missing icon_index, visibility_id, description, help_id, help_context, aliases, or "
                                "page_break_before for action \"set\""));
  // Each property is stored on its own, so members that weren't given keep their values. As above,
  // the optionals are tested for presence, so a help context of 0 is stored too.
  if (icon) XqvTopics->SetTopicIconIndex(topic, *icon);
  if (visibility) XqvTopics->SetTopicVisibility(topic, *visibility);
  if (hasDescription) XqvTopics->SetTopicDescription(topic, description);
  if (hasHelpId) XqvTopics->SetTopicHelpId(topic, helpId);
  if (helpContext) XqvTopics->SetTopicHelpContext(topic, *helpContext);
  // The list is handed over whole and not merged with the present aliases here, so a caller who
  // wants to add one must send the existing ones along.
  if (aliases) XqvTopicsMeta->SetItemMetaListValue(topic, QLatin1String(kAliases), *aliases);
  // pageBreak tests whether a value was given and *pageBreak is the value; writing only the former
  // would make it impossible to switch the page break off.
  if (pageBreak) XqvTopicsMeta->SetItemMetaBoolValue(topic, QLatin1String(kPageBreakBefore), *pageBreak);
  return Success(SystemPropertiesObject(topic));
}
