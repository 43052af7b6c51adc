#pragma once
// The twenty tools of the registry, and what they share: the project check,
// the existence of topics, keywords and statuses, and the texts of topic
// kinds and visibilities.
#include <QJsonObject>
#include <QString>

#include "Xqv.Cli.Services.Components.ChatAI.Functions.h"

#define XQV_GENAI_TOOL(aClass)                                 \
  class aClass : public TXqvGenAiFn_Base {                     \
   public:                                                     \
    aClass();                                                  \
    QString Execute(const QString& anArguments) override;      \
  };
#define XQV_GENAI_TOOL_WITH_PARAMETERS(aClass)                 \
  class aClass : public TXqvGenAiFn_Base {                     \
   public:                                                     \
    aClass();                                                  \
    QString GetParameters() const override;                    \
    QString Execute(const QString& anArguments) override;      \
  };

// Project, table of contents and keywords.
XQV_GENAI_TOOL(TXqvGenAiFn_GetProjectInfo)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_CreateTopic)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_MoveTopicTree)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_GetTopicInfo)
XQV_GENAI_TOOL(TXqvGenAiFn_GetCurrentTopicInfo)
XQV_GENAI_TOOL(TXqvGenAiFn_GetCurrentSelectedTopicIds)
XQV_GENAI_TOOL(TXqvGenAiFn_GetTopicList)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_CreateKeyword)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_MoveKeywordTree)
XQV_GENAI_TOOL(TXqvGenAiFn_GetKeywordList)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_AssociateTopicWithKeyword)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_DissociateTopicFromKeyword)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_GetKeywordsAssociatedWithTopic)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_GetTopicsAssociatedWithKeyword)

// Statuses, tags and topic properties.
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_ManageTopicHeaderFooter)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_ManageTopicSystemProperties)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_ManageTags)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_ManageTopicTagAssociations)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_ManageStatus)
XQV_GENAI_TOOL_WITH_PARAMETERS(TXqvGenAiFn_AssignStatusToTopic)

#undef XQV_GENAI_TOOL
#undef XQV_GENAI_TOOL_WITH_PARAMETERS

namespace xqv_genai {

// Whether a project is open and the content API is there to reach it.
bool ProjectIsOpen();
// Whether the id names a row. (Not a non-empty caption: a topic may be
// given an empty caption.)
bool TopicExists(const QString& aTopicId);
bool KeywordExists(const QString& aKeywordId);
bool StatusExists(const QString& aStatusId);
QString KindText(int aKind);
QString VisibilityText(int aVisibility);
// "Topic with id \"<id>\" couldn't be found in this project".
QString TopicNotFound(const QString& aTopicId);

}  // namespace xqv_genai
