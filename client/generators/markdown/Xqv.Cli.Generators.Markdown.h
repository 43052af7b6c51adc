#pragma once
// The Markdown generator (build kind "markdown"). Before the template's
// scripts run, every generated topic is laid into one hidden editor between
// marker items (table-of-contents order, topics hidden in the contents
// included), the document is resolved once (conditions, counters, library
// items, style overrides) and saved once as Markdown with the build's writer
// options; the text is then cut at the markers into one Markdown text per
// topic, which the scripts read through XqvTopics.GetTopicContentAsMarkdown
// and write into files of their own.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

#include "Xqv.Cli.Generators.Base.Script.h"

class QObject;

// The Markdown of each topic in aText, keyed by the lower-cased topic id.
// aWalk is the order in which the topics were laid out: a marker is taken
// only when it names the next topic of the walk (framed by the separator's
// own line breaks, when such a one follows), so text inside a topic that
// looks like a marker (raw HTML, an imported page) stays that topic's text.
// Each text loses the line breaks (not the blanks) at both of its ends.
// aCheck is called once per marker taken (the cancellation check).
QHash<QString, QString> XqvSplitMarkdownTopics(const QString& aText, const QStringList& aWalk,
                                               const std::function<void()>& aCheck = {});

class TXqvGeneratorMarkdown : public TXqvGeneratorBaseScript, public IXqvGenerator_Markdown {
 public:
  TXqvGeneratorMarkdown();

  static QString ClassKind() { return QStringLiteral("markdown"); }
  QString Kind() const override { return ClassKind(); }

  // The script family's variables, then "CompactMarkdownStyle",
  // "LineWidth" and "UseSetextStyleHeading".
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);

  // "%helpid%.md" and "%helpid%.md#%anchorname%".
  QString GetDefaultLinkFormat(bool isTopicLink) override;
  // The stored Markdown of the topic aKey (letter case ignored), or empty.
  QString GetTopicMarkdown(const QString& aKey) override;

  // The writer options of the build forced onto an editor's document.
  void ApplyMarkdownOptions(QObject* anEditor);

 protected:
  bool DoBeforeCompile() override;
  bool DoRunGenerationStage(const QString& aStageName, bool isAfter) override;
  // Called with the hidden editor right after it is made (nothing here).
  virtual void DoPrepareTemporaryEditor(QObject* anEditor);
  // Replaces the library-item placeholders of the assembled document; false
  // when some could not be replaced.
  virtual bool DoReplaceLibraryItems(QObject* anEditor);

 private:
  bool PrepareTopics(QObject* anEditor);
  QHash<QString, QString> FTopicsAsMarkdown;  // keys lower-cased
};

// Enters TXqvGeneratorMarkdown in the generator registry under "markdown".
void RegisterGeneratorMarkdown();
