#pragma once
// A generator that stands in for the documentation generators: it publishes
// help ids with a prefix, answers HTML pieces and Markdown from maps, and
// keeps its log lines.
#include <QHash>
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Generators.Running.h"

class TXqvFakeGenerator : public TXqvGeneratorAbstract, public IXqvGenerator_ScriptHtml, public IXqvGenerator_Markdown {
 public:
  static QString ClassKind() { return QStringLiteral("html"); }
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aList) {
    TXqvGeneratorAbstract::AddCustomVariables(aList);
    TXqvTemplateVariableInfo v;
    v.id = QStringLiteral("HideToc");
    v.name = QStringLiteral("Hide the table of contents");
    v.kind = QStringLiteral("bool");
    v.default_ = QStringLiteral("False");
    aList.push_back(v);
  }
  QString Kind() const override { return ClassKind(); }
  QString Hook_HelpID(const QString& aTopicId, const QString& aOriginalHelpId) override {
    return HelpIdPrefix.isEmpty() ? TXqvGeneratorAbstract::Hook_HelpID(aTopicId, aOriginalHelpId)
                                  : HelpIdPrefix + aOriginalHelpId;
  }
  QString GetHtmlPiece(const QString& aKey) override { return Pieces.value(aKey); }
  QString GetTopicMarkdown(const QString& aKey) override { return Markdown.value(aKey); }

  QString HelpIdPrefix;
  QHash<QString, QString> Pieces, Markdown;
  QStringList Lines;

 protected:
  void WriteLogLine(const QString& aLogLines, TXqvGeneratorLogType aLogType) override {
    Lines << QString::number(int(aLogType)) + QLatin1Char(' ') + aLogLines;
  }
};
