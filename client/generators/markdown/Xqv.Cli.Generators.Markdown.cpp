/*
 * Turns the topics of a project into one Markdown text per topic before the template's scripts
 * run. DoBeforeCompile borrows a temporary editor and hands it to PrepareTopics, which lays the
 * topics out one after another between separator items, resolves the whole document and saves it
 * as a single text. XqvSplitMarkdownTopics cuts that text apart again, guided by the same list of
 * ids that was used to lay it out. The pieces stay in FTopicsAsMarkdown, where GetTopicMarkdown
 * finds them until the finalize stage has ended.
 */
#include "Xqv.Cli.Generators.Markdown.h"

#include <memory>

#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

using LT = TXqvGeneratorLogType;

// Start, topic id and end are joined without blanks to form the marker that XqvSplitMarkdownTopics
// looks for. The text has to match what the Markdown topic separator item writes, or no topic is
// found and the result stays empty.
const QString cMarkerStart = QStringLiteral("<!--XQV-MARKDOWN-TOPIC:");
const QString cMarkerEnd = QStringLiteral(":XQV-MARKDOWN-TOPIC-->");

// Caption and description pass through the translation here, while id, kind and default are taken
// as they stand.
TXqvTemplateVariableInfo Variable(const char* anId, const char* aKind, const char* aDefault, const char* aCaption,
                                  const char* aDescription) {
  TXqvTemplateVariableInfo v;
  v.id = QLatin1String(anId);
  v.kind = QLatin1String(aKind);
  v.default_ = QLatin1String(aDefault);
  v.name = XqvTr(aCaption);
  v.description = XqvTr(aDescription);
  return v;
}

// Blanks are kept because leading ones carry meaning in Markdown: a break, two blanks, "a" and a
// break become two blanks and "a". A text of nothing but line breaks becomes empty.
QString TrimLineBreaks(const QString& aText) {
  qsizetype from = 0, to = aText.size();
  auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
  while (from < to && isBreak(aText[from])) ++from;
  while (to > from && isBreak(aText[to - 1])) --to;
  return aText.mid(from, to - from);
}

// A build variable as an integer; 0 when it does not read as one.
int IntSetting(TXqvGeneratorInfo& anInfo, const QString& anId) {
  bool ok = false;
  const int value = anInfo.GetCustomSettingValue(anId).toString().trimmed().toInt(&ok);
  return ok ? value : 0;
}

// Reads the words first, then a number, and leaves the rest to the variant's own conversion: "
// False " and "0" give false, "2" gives true, and a string such as "yes" gives true through
// toBool. The trimming matters, since toBool would take "false" with blanks around it for true.
bool BoolSetting(TXqvGeneratorInfo& anInfo, const QString& anId) {
  const QVariant v = anInfo.GetCustomSettingValue(anId);
  const QString text = v.toString().trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const int n = text.toInt(&ok);
  return ok ? n != 0 : v.toBool();
}

// Appends an item at the end of the document as a paragraph of its own.
void AppendItem(TRVDocumentData& aData, const QString& aText, TRVItemPtr anItem) {
  anItem->ParaNo = 0;
  aData.AddItem(aText, std::move(anItem));
}

// Stands on both sides of a topic's content, so that a condition left open in one topic does not
// reach into the next when the conditions of the whole document are resolved together.
void AppendReset(TRVDocumentData& aData) {
  AppendItem(aData, QStringLiteral("RESET_CONDITIONS"),
             std::make_unique<TXqvRVItemConditional>(0, QStringLiteral("RESET_CONDITIONS")));
}

}  // namespace

// With the walk A, B and a text of marker A, "Hi", marker B, "Yo", the result is a = "Hi" and b =
// "Yo". Text ahead of the first marker is dropped. When the marker of a later topic is not found,
// the topic before it takes the rest of the text and the remaining ids get no entry; without the
// first marker the result is empty.
QHash<QString, QString> XqvSplitMarkdownTopics(const QString& aText, const QStringList& aWalk,
                                               const std::function<void()>& aCheck) {
  QHash<QString, QString> result;
  // A separator writes its comment between line breaks of its own; a copy
  // of it inside a topic's text seldom comes with both, so the framed form
  // is looked for first and the bare one only when no framed one follows.
  auto find = [&](const QString& anId, qsizetype aFrom, qsizetype& aLength) {
    const QString bare = cMarkerStart + anId + cMarkerEnd;
    const QString framed = QStringLiteral("\r\n") + bare + QStringLiteral("\r\n");
    qsizetype at = aText.indexOf(framed, aFrom);
    if (at >= 0) {
      aLength = framed.size();
      return at;
    }
    aLength = bare.size();
    return aText.indexOf(bare, aFrom);
  };
  qsizetype length = 0;
  qsizetype markerAt = aWalk.isEmpty() ? -1 : find(aWalk.first(), 0, length);
  for (qsizetype i = 0; i < aWalk.size() && markerAt >= 0; ++i) {
    if (aCheck) aCheck();
    // Has to be computed before the next find, which overwrites length with the size of the
    // following marker.
    qsizetype pos = markerAt + length;
    if (aText.mid(pos, 2) == QLatin1String("\r\n"))
      pos += 2;
    else if (aText.mid(pos, 1) == QLatin1String("\n"))
      pos += 1;
    // The closing separator writes nothing: the text runs to the next
    // topic's marker.
    const qsizetype next = i + 1 < aWalk.size() ? find(aWalk[i + 1], pos, length) : -1;
    const qsizetype end = next >= 0 ? next : aText.size();
    // Lower-casing here pairs with the lookup in GetTopicMarkdown. Of two ids that differ in
    // letter case alone, the later one replaces the earlier.
    result.insert(aWalk[i].toLower(), TrimLineBreaks(aText.mid(pos, end - pos)));
    markerAt = next;
  }
  return result;
}

TXqvGeneratorMarkdown::TXqvGeneratorMarkdown() = default;

void TXqvGeneratorMarkdown::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorBaseScript::AddCustomVariables(aVariableList);
  aVariableList.push_back(Variable("CompactMarkdownStyle", "bool", "1", "Generate compact Markdown",
                                   "Generated Markdown is more compact, but less readable."));
  aVariableList.push_back(Variable("LineWidth", "int", "0", "Line width",
                                   "Preferred number of characters per line before line wrapping. Purely cosmetic "
                                   "effect."));
  aVariableList.push_back(Variable("UseSetextStyleHeading", "bool", "0", "Use Setext-style headings",
                                   "If enabled, headings are underlined. If not, atx-style headings with leading "
                                   "hash marks (#) is used."));
}

QString TXqvGeneratorMarkdown::GetDefaultLinkFormat(bool isTopicLink) {
  return isTopicLink ? QStringLiteral("%helpid%.md") : QStringLiteral("%helpid%.md#%anchorname%");
}

// Also empty before PrepareTopics has filled the table and after the finalize stage has cleared
// it.
QString TXqvGeneratorMarkdown::GetTopicMarkdown(const QString& aKey) {
  return FTopicsAsMarkdown.value(aKey.toLower());
}

// Does nothing when the editor has no rich view or the generator has no build information. Writer
// options other than the three set here keep their values.
void TXqvGeneratorMarkdown::ApplyMarkdownOptions(QObject* anEditor) {
  TCustomRichView* view = TXqvEditor::RichViewOf(anEditor);
  TXqvGeneratorInfo* info = GetGeneratorInfo();
  if (!view || !info) return;
  TRVMarkdownProperties& props = view->MarkdownProperties();
  // Clears the bit as well as setting it, so an option switched off in the build also overrides
  // one already set in the editor.
  auto setBit = [&](TRVMarkdownSaveOptions aBit, bool isOn) {
    props.SaveOptions = isOn ? (props.SaveOptions | aBit) : (props.SaveOptions & ~aBit);
  };
  setBit(rvmdsoCompact, BoolSetting(*info, QStringLiteral("CompactMarkdownStyle")));
  props.LineWidth = IntSetting(*info, QStringLiteral("LineWidth"));
  setBit(rvmdsoUseSetextHeadings, BoolSetting(*info, QStringLiteral("UseSetextStyleHeading")));
}

// A derived class that sets writer options here sees compact style, line width and heading style
// overwritten, because PrepareTopics applies the build's values right afterwards.
void TXqvGeneratorMarkdown::DoPrepareTemporaryEditor(QObject* anEditor) { (void)anEditor; }

bool TXqvGeneratorMarkdown::DoReplaceLibraryItems(QObject* anEditor) {
  return XqvEditor && XqvEditor->ReplaceLibraryItems(anEditor);
}

bool TXqvGeneratorMarkdown::DoRunGenerationStage(const QString& aStageName, bool isAfter) {
  // The texts are dropped ahead of the base class's part of this call, so whatever runs in there
  // gets empty topics.
  if (aStageName == QLatin1String(cXqvGenerationStageFinalize) && isAfter) FTopicsAsMarkdown.clear();
  return TXqvGeneratorBaseScript::DoRunGenerationStage(aStageName, isAfter);
}

bool TXqvGeneratorMarkdown::DoBeforeCompile() {
  if (!TXqvGeneratorBaseScript::DoBeforeCompile()) return false;
  // An instance that runs again must not serve texts of its previous run if the preparation fails.
  FTopicsAsMarkdown.clear();
  if (XqvProjects && XqvTopics) {
    const QString def = XqvProjects->GetProjectDefaultTopic();
    if (def.isEmpty() || def == QLatin1String(kXqvProjectTopicId))
      Log(XqvTr("No default topic setup for this project: this could cause problems with the generated "
                "documentation."),
          LT::ltWarning);
    else if (XqvTopics->GetTopicInfo(def).Kind != 0)
      Log(XqvTr("Default topic is not a normal topic: this could cause problems with the generated documentation."),
          LT::ltWarning);
  }
  // Without a topic editor no topic can be converted: say so instead of
  // failing without a reason in the log.
  QObject* editor = XqvEditor ? XqvEditor->CreateTemporaryEditor() : nullptr;
  if (!editor) {
    Log(XqvTr("The topics can't be prepared: no topic editor is available"), LT::ltError);
    return false;
  }
  // Gives the temporary editor back when PrepareTopics returns and also when it throws. XqvEditor
  // is known to be set here, since the editor came from it.
  struct TFree {
    QObject* e;
    ~TFree() { XqvEditor->DestroyTemporaryEditor(e); }
  } freeEditor{editor};
  return PrepareTopics(editor);
}

bool TXqvGeneratorMarkdown::PrepareTopics(QObject* anEditor) {
  DoPrepareTemporaryEditor(anEditor);
  ApplyMarkdownOptions(anEditor);
  // The casts also cover an editor without a view: a null view stays null and ends in the error
  // below.
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(TXqvEditor::RichViewOf(anEditor));
  if (!edit || !XqvTopicsEx || !XqvTopics) {
    Log(XqvTr("The topics can't be prepared: no topic editor is available"), LT::ltError);
    return false;
  }
  TRVDocumentData& data = edit->RVData();
  TXqvGeneratorInfo* info = GetGeneratorInfo();

  Log(XqvTr("Preparing topics") + QStringLiteral("..."), LT::ltInfo);
  // Holds the order of the markers for the split later on. It also ends the loop if the table of
  // contents leads back to an id already laid out.
  QStringList walk;
  QString id = XqvTopicsEx->GetTopicNextGenerated(QString::fromLatin1(kXqvProjectTopicId), false);
  while (!id.isEmpty() && !walk.contains(id)) {
    const TXqvTopicsInfo topic = XqvTopics->GetTopicInfo(id);
    Log(XqvTr("Preparing") + QLatin1Char(' ') + topic.Caption, LT::ltVolatile);
    CheckCancellation();
    if (info) info->SetCurrentTopic(id);
    walk << id;
    AppendItem(data, id, std::make_unique<TXqvRVItemInvisibleMarkdownTopicSeparator>(0, id));
    AppendReset(data);
    // For this kind the caret is put behind the reset just appended before the content is
    // inserted; start and end are the same place, so nothing is selected.
    if (topic.Kind == 3) edit->Editor().SetSelectionBounds(data.ItemCount() - 1, data.GetOffsAfterItem(data.ItemCount() - 1),
                                                          data.ItemCount() - 1, data.GetOffsAfterItem(data.ItemCount() - 1));
    XqvEditor->InsertTopicContent(anEditor, id);
    // Comes before the closing separator and the next topic's marker, so that neither falls under
    // a condition this topic left open.
    AppendReset(data);
    AppendItem(data, id, std::make_unique<TXqvRVItemInvisibleTopicSeparator>(0, id));
    id = XqvTopicsEx->GetTopicNextGenerated(id, false);
  }

  data.Normalize();
  // Conditions are resolved first, so that counters, library items and styles are worked out on
  // the content this build keeps.
  XqvEditor->ProcessConditionalsForCurrentBuild(anEditor);
  DoUpdateCounters(edit);
  Log(XqvTr("Replacing library items"), LT::ltInfo);
  if (!DoReplaceLibraryItems(anEditor))
    Log(XqvTr("Some library items couldn't be replaced. Make sure associated files are available and handled by "
              "Scrivane."),
        LT::ltWarning);
  DoOverrideStyles(edit, true);

  Log(XqvTr("Extracting Markdown content") + QStringLiteral("..."), LT::ltInfo);
  // The editor's writer options may have been changed by the steps above.
  ApplyMarkdownOptions(anEditor);
  const QString text = XqvEditor->GetContentAsMarkdown(anEditor);
  // The table is replaced once the split is complete; if the cancellation check throws on the way,
  // it stays empty as DoBeforeCompile left it.
  FTopicsAsMarkdown = XqvSplitMarkdownTopics(text, walk, [this] { CheckCancellation(); });
  return true;
}

void RegisterGeneratorMarkdown() {
  XqvRegisterGeneratorClass(TXqvGeneratorMarkdown::ClassKind(),
                            &TXqvGeneratorClassOf<TXqvGeneratorMarkdown>::Instance());
}
