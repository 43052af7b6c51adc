/*
 * Copies chosen topics, library items and keywords from another project file into the open
 * project. DoImport first has ReadSource load the selection into a TSource without writing
 * anything, then has WriteTarget create the entries, noting each new one in a TCreated that
 * Rollback uses to delete them if a write fails. New entries get new ids, so the maps from old id
 * to new id tie the steps together: documents are stored only after topics and library items
 * exist, because their links and references are rewritten through those maps. Style templates of
 * the two projects are matched by name, since their ids belong to separate collections.
 */
#include "u_Cli_ImporterXqvProject.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "Xqv.Cli.Analyzer.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.StyleRepository.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.Services.XqvSQLiteProject.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_KeywordsMeta.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Styles.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsProperties.h"
#include "u_Cli_Func_TopicsTags.h"

namespace {

// The native stream options of the program's editors: documents are read
// and written as the topic editor reads and writes them.
constexpr TRVFOptions kContentOptions = rvfoConvUnknownStylesToZero | rvfoConvLargeImageIdxToZero | rvfoSaveBinary |
                                        rvfoSaveTextStyles | rvfoSaveParaStyles;

using TDoc = std::unique_ptr<TRVDocumentData>;

// Every item of a document: the body (tables and notes included) and the
// headers and footers.
void ForEachItem(TRVDocumentData& aDoc, const std::function<void(TCustomRVData&, int)>& aFunc) {
  // The callback answers true for each item so that the iteration goes on to the end of the
  // document.
  const auto walk = [&](TCustomRVData& d, int i) {
    aFunc(d, i);
    return true;
  };
  aDoc.IterateForward(walk);
  // A document need not have each kind of header or footer; FindHeaderFooter gives null for those
  // it lacks, and they are skipped.
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
    if (TCustomRVData* hf = aDoc.FindHeaderFooter(k)) hf->IterateForward(walk);
}

// A link item's target, when the item is a link.
bool LinkOf(TCustomRVData& aData, int anItemNo, TXqvHyperlinkInfo& aLink) {
  // Without the editor helper a tag cannot be decoded, so nothing counts as a link then. aLink is
  // filled only when the result is true.
  if (!XqvEditorHelper || aData.GetItemTag(anItemNo).isEmpty() || !XqvAnalyzerIsHyperlink(aData, anItemNo))
    return false;
  aLink = XqvEditorHelper->GetHyperlinkInfoFromString(aData.GetItemTag(anItemNo));
  return true;
}

// The library items a document uses: references, pictures and counter
// links (ids as the document has them).
QStringList LibraryReferences(TRVDocumentData& aDoc) {
  QStringList out;
  // The list may name the same item several times, once per use; ReadSource drops the repeats when
  // it works through it.
  ForEachItem(aDoc, [&](TCustomRVData& d, int i) {
    const QString id = XqvAnalyzerReferencedLibItemId(*d.GetItem(i));
    if (!id.isEmpty()) out << id;
    TXqvHyperlinkInfo link;
    // A counter link carries the id of its library item in Param1, so it counts as a use just as
    // an inserted item does.
    if (LinkOf(d, i, link) && link.Kind == TXqvHyperlinkKind::xlkCounter && !link.Param1.isEmpty())
      out << link.Param1;
  });
  return out;
}

// Points the document's links to copied topics at the copies and its
// references to library items at their counterparts here. Links to topics
// that were not copied keep their id: it names no topic here, which is the
// form of a link whose topic is gone (the analyzer lists it as broken, the
// outputs leave the text without a target).
void RemapIds(TRVDocumentData& aDoc, const QHash<QString, QString>& aTopics, const QHash<QString, QString>& aLibrary) {
  ForEachItem(aDoc, [&](TCustomRVData& d, int i) {
    TCustomRVItemInfo* item = d.GetItem(i);
    // An inserted library item holds its id in a field of its own, while a picture holds it as its
    // item text, hence the two branches. An id without an entry in aLibrary is left as it is.
    if (auto lib = dynamic_cast<TXqvRVItemFromLib*>(item)) {
      if (const auto it = aLibrary.constFind(lib->LibItemId()); it != aLibrary.constEnd()) lib->SetLibItemId(*it);
    } else if (XqvAnalyzerIsPictureItem(*item)) {
      if (const auto it = aLibrary.constFind(item->ItemText); it != aLibrary.constEnd()) d.SetItemText(i, *it);
    }
    // This runs for the items handled above as well, because a picture can also be a link: its
    // library id and its link target are then both remapped.
    TXqvHyperlinkInfo link;
    if (!LinkOf(d, i, link)) return;
    // The kind of link decides which map its Param1 is looked up in. Other kinds hold no id that
    // the import changes, so their tags stay untouched.
    const QHash<QString, QString>* map = link.Kind == TXqvHyperlinkKind::xlkTopic     ? &aTopics
                                         : link.Kind == TXqvHyperlinkKind::xlkCounter ? &aLibrary
                                                                                      : nullptr;
    if (!map) return;
    const auto it = map->constFind(link.Param1);
    if (it == map->constEnd()) return;
    link.Param1 = *it;
    // The tag is rebuilt from the decoded link with only Param1 replaced, so the other decoded
    // settings of the link go back in with it.
    d.SetItemTag(i, XqvEditorHelper->SetHyperlinkInfoToString(link));
  });
}

// The children of each parent id, in the order aLess gives.
template <class Row>
QHash<QString, QList<const Row*>> ChildrenOf(const QList<Row>& aRows, const std::function<QString(const Row&)>& aParent,
                                             const std::function<bool(const Row*, const Row*)>& aLess) {
  // The lists hold pointers into aRows, so aRows must outlive the result and must not be changed
  // while it is in use.
  QHash<QString, QList<const Row*>> out;
  for (const Row& r : aRows) out[aParent(r)] << &r;
  // The sort is stable, so rows that aLess treats as equal, such as two topics with the same order
  // value, keep their sequence from the file.
  for (auto it = out.begin(); it != out.end(); ++it) std::stable_sort(it->begin(), it->end(), aLess);
  return out;
}

// Walks a tree in pre-order from aRoot's children: aVisit gets each row and
// the id its copy goes under, and answers the id its children's copies go
// under. A row met twice (a looping file) is not walked again; the walk
// keeps its own stack, so no depth of a file's tree can exhaust the call
// stack.
template <class Row>
void WalkTree(const QString& aRootId, const QString& aTargetRoot, const QHash<QString, QList<const Row*>>& aChildren,
              const std::function<QString(const Row&)>& anId,
              const std::function<QString(const Row&, const QString&)>& aVisit) {
  // The root id counts as seen from the start, so a row that leads back to it is not visited as
  // its own descendant.
  QSet<QString> seen{aRootId};
  std::vector<std::pair<const Row*, QString>> pending;
  const auto push = [&](const QString& aParent, const QString& aCopyParent) {
    const QList<const Row*> children = aChildren.value(aParent);
    // Children are pushed last to first because the stack is popped from its end. With children A
    // and B, B is pushed, then A; A is popped, its own children land above B, and B comes after
    // all of them.
    for (auto it = children.crbegin(); it != children.crend(); ++it) pending.emplace_back(*it, aCopyParent);
  };
  push(aRootId, aTargetRoot);
  while (!pending.empty()) {
    // The pair is taken by value, since pop_back destroys the element and the push below may
    // reallocate the vector.
    const auto [row, copyParent] = pending.back();
    pending.pop_back();
    const QString id = anId(*row);
    if (seen.contains(id)) continue;
    seen.insert(id);
    // aVisit runs before the children are pushed, so the copy of a parent exists by the time a
    // child is to be placed under it.
    push(id, aVisit(*row, copyParent));
  }
}

// Gives the caption form used as a key, so that built-in variables are matched without regard to
// case.
QString Lower(const QString& aText) { return aText.toLower(); }

// A new entry made by aCreate and put in place by aPlace, recorded in
// aCreated as soon as it exists (so that a failure can remove it); raises
// when either step fails.
QString CreatePlaced(const std::function<QString()>& aCreate, const std::function<bool(const QString&)>& aPlace,
                     QStringList& aCreated, const char* aWhat, const QString& aCaption) {
  const QString id = aCreate();
  if (id.isEmpty()) throw Exception(Format(XqvTr("\"%s\" could not be created as a %s."), {aCaption, XqvTr(aWhat)}));
  // The id is recorded before aPlace runs, so an entry that was created but could not be placed is
  // still found by Rollback.
  aCreated << id;
  if (!aPlace(id)) throw Exception(Format(XqvTr("\"%s\" could not be placed as a %s."), {aCaption, XqvTr(aWhat)}));
  return id;
}

// Stores an entry's key/value rows through its meta object.
template <class Meta>
void CopyMeta(Meta* aMeta, const QString& anId, const QHash<QString, QVariant>& aValues) {
  // The meta services are optional: with a null one the values are dropped and the import goes on.
  if (!aMeta) return;
  for (auto it = aValues.begin(); it != aValues.end(); ++it) aMeta->SetItemMetaStringValue(anId, it.key(), it.value().toString());
}

}  // namespace

// ---------------------------------------------------------------- styles

TRVStyle* XqvProjectStyleSheet() {
  // The sheet is asked for through an event: a handler puts its object into the pointer passed to
  // Invoke. The result is null when there is no event service, no handler answers, or the object
  // is not a style repository. The returned style is a member of that repository, so the caller
  // must not delete it.
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  if (!events) return nullptr;
  QObject* sheet = nullptr;
  events->OnMainRVStyleTemplateNeeded().Invoke(sheet);
  auto* repository = dynamic_cast<TXqvStyleRepository*>(sheet);
  return repository ? &repository->Style : nullptr;
}

// Adds the named templates of aSource that aTarget lacks and returns how many were added. A name
// that aTarget already has keeps the target's definition. It takes two passes, because a parent
// may stand later in the source than its child: if "Heading" at index 0 has "Normal" at index 1 as
// its parent, "Normal" is not in the target yet when "Heading" is added.
int XqvAddMissingStyleTemplates(TRVStyleTemplateCollection& aTarget, const TRVStyleTemplateCollection& aSource) {
  QList<QPair<int, const TRVStyleTemplate*>> added;  // index in aTarget, source template
  for (int i = 0; i < aSource.Count(); ++i) {
    const TRVStyleTemplate& s = aSource[i];
    if (s.Name.isEmpty() || aTarget.FindByName(s.Name) >= 0) continue;
    TRVStyleTemplate copy = s;
    // These ids belong to the source collection and could mean a different template in the target,
    // so they are cleared; parent and next are filled in by the second pass.
    copy.Id = copy.ParentId = copy.NextId = -1;
    aTarget.Add(copy);
    added << qMakePair(aTarget.Count() - 1, &s);
  }
  // Goes from a source id to the template's name and from there to the id of the target template
  // with that name; -1 when either lookup fails.
  const auto idByName = [&](int aSourceId) {
    const TRVStyleTemplate* t = aSource.FindItemById(aSourceId);
    const int j = t ? aTarget.FindByName(t->Name) : -1;
    return j < 0 ? -1 : aTarget[j].Id;
  };
  for (const auto& [index, source] : added) {
    // Works also when the parent was not added by this call: a parent the target had before is
    // found by its name in the same way.
    aTarget[index].ParentId = idByName(source->ParentId);
    aTarget[index].NextId = idByName(source->NextId);
  }
  return int(added.size());
}

// Moves a document's styles from its own template collection to aTarget. With aKeepLook only the
// template ids in the text and paragraph styles are renumbered, and their formatting is left
// alone. Without it, ChangeStyleTemplates applies the target's templates.
void XqvRebindStyleTemplates(TRVStyle& aStyle, const TRVStyleTemplateCollection& aTarget, bool aKeepLook) {
  if (aKeepLook) {
    // Looks the old id up in the document's own templates, so it has to run before
    // aStyle.StyleTemplates is replaced below; afterwards the same number would be read against
    // the wrong collection.
    const auto remap = [&](int anId) {
      const TRVStyleTemplate* t = aStyle.StyleTemplates.FindItemById(anId);
      const int j = t ? aTarget.FindByName(t->Name) : -1;
      return j < 0 ? -1 : aTarget[j].Id;
    };
    for (int i = 0; i < aStyle.TextStyles.Count(); ++i) {
      TFontInfo& f = aStyle.TextStyles[i];
      f.StyleTemplateId = remap(f.StyleTemplateId);
      f.ParaStyleTemplateId = remap(f.ParaStyleTemplateId);
    }
    for (int i = 0; i < aStyle.ParaStyles.Count(); ++i)
      aStyle.ParaStyles[i].StyleTemplateId = remap(aStyle.ParaStyles[i].StyleTemplateId);
    aStyle.StyleTemplates = aTarget;
    // The styles were edited in place above, so the indexes over both lists are invalidated before
    // anything looks a style up again.
    aStyle.TextStyles.InvalidateIndex();
    aStyle.ParaStyles.InvalidateIndex();
    return;
  }
  // The change of templates binds by name: a template the target lacks is
  // given, for the binding only, the name it falls back to.
  const TRVStyleTemplate* normal = aTarget.NormalStyleTemplate();
  // Example: if the target has neither a paragraph template "Quote" nor a text template "Code",
  // "Quote" takes the name of the target's normal template and binds to that, while "Code" gets an
  // empty name and binds to nothing. If the target has no normal template, "Quote" gets an empty
  // name too.
  for (int i = 0; i < aStyle.StyleTemplates.Count(); ++i) {
    TRVStyleTemplate& t = aStyle.StyleTemplates[i];
    if (aTarget.FindByName(t.Name) >= 0) continue;
    if (t.Kind != TRVStyleTemplateKind::rvstkText && normal) t.Name = normal->Name;
    else t.Name.clear();  // an empty name meets no template
  }
  aStyle.ChangeStyleTemplates(aTarget);
}

// ---------------------------------------------------------------- the copy

// Everything read from the other project before anything is written.
struct TXqvImporterXqvProject::TSource {
  QList<TXqvSPModelTopic> Topics;
  QList<TXqvSPModelLibraryItem> Library;
  QList<TXqvSPModelKeyword> Keywords;
  // These three hashes point into the lists above, so the lists must stay unchanged once the
  // hashes are filled.
  QHash<QString, const TXqvSPModelTopic*> TopicById;
  QHash<QString, const TXqvSPModelLibraryItem*> ItemById;
  QHash<QString, const TXqvSPModelKeyword*> KeywordById;
  TRVStyleTemplateCollection Templates;
  // Of the topics to copy.
  QSet<QString> TopicsToCopy;
  // Has no entry for a topic whose content is empty or could not be read. A std::map can hold the
  // move-only document pointers.
  std::map<QString, TDoc> TopicDocs;
  QHash<QString, QHash<QString, QVariant>> TopicMeta;
  QHash<QString, QList<QPair<QString, QString>>> TopicProperties;
  QHash<QString, QStringList> TopicTags;
  // Filled with all statuses of the other project, not just those in use; WriteTarget creates one
  // here only when a copied topic needs it.
  QHash<QString, QPair<QString, int>> Statuses;  // id -> caption, colour
  QHash<QString, QStringList> TopicKeywords;
  // Of the library items to copy.
  QSet<QString> ItemsToCopy;
  // ItemContent holds the raw bytes of items other than snippets and folders; snippets are parsed
  // into SnippetDocs instead, because their ids and styles must be rewritten.
  QHash<QString, QByteArray> ItemContent, ItemSource;
  // May also hold snippets that are not to be copied, read just to follow the references inside
  // them.
  std::map<QString, TDoc> SnippetDocs;
  QHash<QString, QHash<QString, QVariant>> ItemMeta;
  // Of the keywords to copy.
  QSet<QString> KeywordsToCopy;
  QHash<QString, QHash<QString, QVariant>> KeywordMeta;
  QStringList Warnings;
};

// What this import made, removed again when a write fails.
struct TXqvImporterXqvProject::TCreated {
  // Holds only entries newly made here. Folders and keywords of this project that were reused are
  // left out, so Rollback does not delete them.
  QStringList Topics, Items, Keywords;
  // Set only when templates were really added, so it also serves as the flag that the style sheet
  // changed.
  std::unique_ptr<TRVStyleTemplateCollection> TemplatesBefore;
  TRVStyle* Sheet = nullptr;
};

TXqvImporterXqvProject::TXqvImporterXqvProject(const QString& aFileName, IXqvServiceXqvSQLiteProject& aReader,
                                               std::shared_ptr<IXqvSPDataRepository> aRepository)
    : TXqvImporterBase(aFileName), FReader(aReader), FRepository(std::move(aRepository)) {
  // May be null; each use of the log tests for that.
  FSvcDebugLogging = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>();
}

TXqvImporterXqvProject::~TXqvImporterXqvProject() = default;

bool TXqvImporterXqvProject::DoImport() {
  // The object may have run before, so the results of an earlier run are dropped first.
  FImportedTopics.clear();
  FImportedLibraryItems.clear();
  FImportedKeywords.clear();
  FReferencesLibraryItems.clear();
  const auto fail = [&](const QString& aReason) {
    AddError(Format(XqvTr("Couldn't import \"%s\": %s"), {FileName(), aReason}));
    return false;
  };
  // WriteTarget and Rollback use these three services without testing them again, so this check
  // has to come first.
  if (!XqvTopics || !XqvLibraryItems || !XqvKeywords || XqvTopics->GetProjectTopic().isEmpty())
    return fail(XqvTr("No project is open."));
  TSource source;
  try {
    ReadSource(source);
  } catch (...) {
    // Nothing has been written yet.
    FReferencesLibraryItems.clear();
    return fail(XqvExceptionMessage(std::current_exception()));
  }
  // Warnings are only logged; an unreadable document does not make the import fail.
  for (const QString& w : source.Warnings)
    if (FSvcDebugLogging) FSvcDebugLogging->LogWarning(QStringLiteral("TXqvImporterXqvProject: %s"), {w});
  TCreated created;
  try {
    // created is declared outside the try block, so it still lists what was made up to the point
    // of failure when the handler needs it.
    WriteTarget(source, created);
  } catch (...) {
    const QString reason = XqvExceptionMessage(std::current_exception());
    if (FSvcDebugLogging) FSvcDebugLogging->LogError(QStringLiteral("TXqvImporterXqvProject.DoImport: %s"), {reason});
    Rollback(created);
    // The maps name entries that Rollback has just deleted, so callers must not see them after a
    // failure.
    FImportedTopics.clear();
    FImportedLibraryItems.clear();
    FImportedKeywords.clear();
    return fail(reason);
  }
  return true;
}

void TXqvImporterXqvProject::ReadSource(TSource& s) {
  // The amount of work is not known while reading, so -1 is passed for both step and total;
  // WriteTarget passes real counts.
  UpdateProgress(Format(XqvTr("Reading \"%s\""), {QFileInfo(FileName()).fileName()}), -1, -1);
  const QString project = FRepository->GetProjectId();
  // Runs a query whose single placeholder is the id of the other project.
  const auto rows = [&](const QString& aSql) { return FRepository->Query(aSql, {project}); };

  // The other project's style templates, as its editors used them.
  {
    const QVariant v = FRepository->GetScalar(
        QStringLiteral("SELECT \"value\" FROM projectsmeta WHERE idproject = ? AND \"key\" = ?"),
        {project, QStringLiteral("StyleTemplates")});
    const QString text = v.isNull() ? QString() : v.toString();
    TXqvIniDocument ini;
    // The templates are stored as one text with the lines of an INI file joined by "|" and quoted
    // with double quotes where needed. "[A]|x=1" becomes the two lines "[A]" and "x=1", which the
    // INI reader can load.
    ini.LoadFromText(XqvDelimitedTextParse(text, QLatin1Char('|'), QLatin1Char('"'), false).join(QLatin1Char('\n')));
    TXqvStyles::LoadStyleTemplatesFromIni(s.Templates, ini);
    // Without stored templates the built-in ones are taken, so that the template ids in the
    // documents have something to be looked up in.
    if (s.Templates.Count() == 0) TXqvStyles::AddBuiltInStyleTemplates(s.Templates);
  }

  s.Topics = FReader.Topics().GetAll();
  s.Library = FReader.LibraryItems().GetAll();
  s.Keywords = FReader.Keywords().GetAll();
  // The pointers stay valid because the lists are complete at this point and are only read from
  // here on.
  for (const auto& t : s.Topics) s.TopicById.insert(t.idtopics, &t);
  for (const auto& i : s.Library) s.ItemById.insert(i.idlibraryitems, &i);
  for (const auto& k : s.Keywords) s.KeywordById.insert(k.idkeywords, &k);

  // Turns stored bytes into a document. Null means either no content or unreadable content; only
  // the second adds a warning. Neither raises, so one damaged document does not stop the import.
  const auto parse = [&](const QByteArray& aBytes, const QString& aWhat) -> TDoc {
    if (aBytes.isEmpty()) return nullptr;
    auto doc = std::make_unique<TRVDocumentData>();
    doc->RVFOptions = kContentOptions;
    // XqvRebindStyleTemplates later looks ids up in the document's own collection, so the other
    // project's templates are put there before loading.
    doc->Style().StyleTemplates = s.Templates;
    QString error;
    bool ok = false;
    try {
      // A failed load may show as a false result or as an exception; both end in the same warning.
      ok = RVLoadFromBytes(*doc, aBytes, &error);
    } catch (...) {
      error = XqvExceptionMessage(std::current_exception());
    }
    if (ok) return doc;
    s.Warnings << Format(QStringLiteral("the content of %s cannot be read (%s): it is left empty"), {aWhat, error});
    return nullptr;
  };

  // Topics: the chosen ones that hang below the project topic.
  if (Selection.ImportTopics) {
    for (const auto& t : s.Topics) {
      // A row directly under the tree root is a project topic itself. It is not copied; its
      // children go under the chosen parent instead.
      if (!Selection.Topics.contains(t.idtopics) || t.idparent == XQV_TREE_ROOT_ID) continue;
      QSet<QString> seen;
      QString at = t.idparent;
      // Climbs until an id has no topic row. For topic T under project topic P, the climb goes
      // from P to the tree root id and T is accepted. A chain that ends at an unknown id, or that
      // runs in a circle and is stopped by seen, leaves the topic out.
      while (s.TopicById.contains(at) && !seen.contains(at)) {
        seen.insert(at);
        at = s.TopicById.value(at)->idparent;
      }
      if (at == XQV_TREE_ROOT_ID) s.TopicsToCopy.insert(t.idtopics);
    }
    for (const QString& id : s.TopicsToCopy) {
      UpdateProgress(Format(XqvTr("Reading \"%s\""), {s.TopicById.value(id)->caption}), -1, -1);
      if (TDoc doc = parse(FReader.Topics().GetStream(id, false), Format(QStringLiteral("topic \"%s\""), {id})))
        s.TopicDocs.emplace(id, std::move(doc));
      s.TopicMeta.insert(id, FReader.Topics().Meta().GetAllAsVariants(id));
      s.TopicKeywords.insert(id, FReader.TopicsKeywords().GetTargetIdsForParent(id));
    }
    auto props = rows(QStringLiteral("SELECT idtopic, \"key\", \"value\" FROM topicsproperties WHERE idproject = ?"));
    // The query returns the rows of the whole project, and those of topics that are not copied are
    // dropped here.
    for (const QVariantList& r : props->Rows)
      if (s.TopicsToCopy.contains(r.value(0).toString()))
        s.TopicProperties[r.value(0).toString()] << qMakePair(r.value(1).toString(), r.value(2).toString());
    auto tags = rows(QStringLiteral("SELECT idtopic, tagName FROM topics_tags WHERE idproject = ?"));
    for (const QVariantList& r : tags->Rows)
      if (s.TopicsToCopy.contains(r.value(0).toString())) s.TopicTags[r.value(0).toString()] << r.value(1).toString();
    auto statuses = rows(QStringLiteral("SELECT idstatus, caption, color FROM status WHERE idproject = ?"));
    for (const QVariantList& r : statuses->Rows)
      s.Statuses.insert(r.value(0).toString(), qMakePair(r.value(1).toString(), r.value(2).toInt()));
  }

  // Library items the copied topics use, snippets followed.
  QStringList pending;
  // If no topics are imported there are no documents here, so nothing counts as referenced and the
  // choice of only referenced items yields none.
  for (const auto& [id, doc] : s.TopicDocs) pending << LibraryReferences(*doc);
  QSet<QString> referenced;
  while (!pending.isEmpty()) {
    const QString id = pending.takeFirst();
    const TXqvSPModelLibraryItem* item = s.ItemById.value(id);
    // Skips ids that name no item and items already handled. The second test also ends circles: if
    // snippet A uses B and B uses A, the queue gives A, then B, then A again, which is dropped.
    if (!item || referenced.contains(id)) continue;
    referenced.insert(id);
    // Collected even when no library items are to be imported.
    FReferencesLibraryItems << id;
    if (item->kind != xlkSnippet || s.SnippetDocs.count(id)) continue;
    if (TDoc doc = parse(FReader.LibraryItems().GetStream(id, false), Format(QStringLiteral("snippet \"%s\""), {id}))) {
      // What a snippet uses joins the same queue, so items nested several snippets deep are found
      // too.
      pending << LibraryReferences(*doc);
      s.SnippetDocs.emplace(id, std::move(doc));
    }
  }
  if (Selection.ImportLibraryItems) {
    // Never the root, never a built-in variable or what lies below one.
    const auto copiable = [&](const QString& anId) {
      QSet<QString> seen;
      // Climbs from the item towards the library root and accepts it only if the root is reached.
      // An item with a missing ancestor or in a circle falls out of the loop and is refused.
      for (QString at = anId; s.ItemById.contains(at) && !seen.contains(at); at = s.ItemById.value(at)->idparent) {
        seen.insert(at);
        const TXqvSPModelLibraryItem* i = s.ItemById.value(at);
        if (i->kind == xlkSystemVariable) return false;
        // For the root itself at equals anId on the first turn, which gives false; for an item in
        // a folder the root is met two steps later and gives true.
        if (i->kind == xlkRoot || at == QLatin1String(kXqvLibraryRootItemId)) return at != anId;
      }
      return false;
    };
    if (Selection.OnlyReferencedLibraryItems) {
      for (const QString& id : referenced) {
        if (!copiable(id)) continue;
        // With the folders it lies in.
        QSet<QString> seen;
        // copiable is false for the root, which ends the climb. For a picture in folder B inside
        // folder A, the picture, B and A are added.
        for (QString at = id; copiable(at) && !seen.contains(at); at = s.ItemById.value(at)->idparent) {
          seen.insert(at);
          s.ItemsToCopy.insert(at);
        }
      }
    } else {
      // Folders are not added on their own here: an item chosen without its folder goes under the
      // copy of its nearest chosen ancestor, or under the library root.
      for (const QString& id : Selection.LibraryItems)
        if (copiable(id)) s.ItemsToCopy.insert(id);
    }
    for (const QString& id : s.ItemsToCopy) {
      const TXqvSPModelLibraryItem* item = s.ItemById.value(id);
      if (item->kind == xlkFolder) continue;
      UpdateProgress(Format(XqvTr("Reading \"%s\""), {item->caption}), -1, -1);
      if (item->kind == xlkSnippet) {
        // The snippet may have been parsed already while references were followed.
        if (!s.SnippetDocs.count(id))
          if (TDoc doc = parse(FReader.LibraryItems().GetStream(id, false), Format(QStringLiteral("snippet \"%s\""), {id})))
            s.SnippetDocs.emplace(id, std::move(doc));
      } else {
        s.ItemContent.insert(id, FReader.LibraryItems().GetStream(id, false));
      }
      s.ItemSource.insert(id, FReader.LibraryItems().GetStream(id, true));
      s.ItemMeta.insert(id, FReader.LibraryItems().Meta().GetAllAsVariants(id));
    }
  }

  // Keywords.
  if (Selection.ImportKeywords) {
    // An id without a row also counts as a root, so climbing stops there and a selected id that
    // does not exist is ignored.
    const auto isRoot = [&](const QString& anId) {
      return anId == QLatin1String(kXqvProjectKeywordId) || !s.KeywordById.contains(anId);
    };
    // Takes the keywords linked to the copied topics together with all their ancestors, so that
    // each keeps its place in the tree.
    if (Selection.OnlyLinkedKeywords) {
      for (const QStringList& linked : s.TopicKeywords)
        for (const QString& id : linked) {
          QSet<QString> seen;
          for (QString at = id; !isRoot(at) && !seen.contains(at); at = s.KeywordById.value(at)->idparent) {
            seen.insert(at);
            s.KeywordsToCopy.insert(at);
          }
        }
    } else {
      for (const QString& id : Selection.Keywords)
        if (!isRoot(id)) s.KeywordsToCopy.insert(id);
    }
    for (const QString& id : s.KeywordsToCopy) s.KeywordMeta.insert(id, FReader.Keywords().Meta().GetAllAsVariants(id));
  }
}

// Makes the entries in the order their ids are needed: style templates, topics, library items,
// then the documents that refer to them, and at the end keywords and their links to topics. It
// raises on a failure and leaves the clean-up to DoImport; c must therefore be up to date at each
// moment.
void TXqvImporterXqvProject::WriteTarget(TSource& s, TCreated& c) {
  // An entry with a document counts twice, once when it is created and once when its content is
  // stored: two topics with content and one keyword give 2 + 1 + 2 = 5 steps.
  const int total = int(s.TopicsToCopy.size() + s.ItemsToCopy.size() + s.KeywordsToCopy.size()) +
                    int(s.TopicDocs.size() + s.SnippetDocs.size());
  int step = 0;
  const auto progress = [&](const QString& aCaption) {
    UpdateProgress(Format(XqvTr("Importing \"%s\""), {aCaption}), ++step, total);
  };

  // The target's templates: the general module's style sheet, else the
  // project's stored ones.
  TRVStyle localSheet;
  c.Sheet = XqvProjectStyleSheet();
  const bool ownSheet = c.Sheet != nullptr;
  if (!ownSheet) {
    if (XqvStyles) XqvStyles->_LoadFromProject(&localSheet);
    c.Sheet = &localSheet;
  }
  const bool hasContent = !s.TopicDocs.empty() || !s.SnippetDocs.empty();
  if (Selection.KeepOriginalStyles && hasContent) {
    // The copy has to be taken before the call below changes the collection; it is kept only if
    // something was added.
    auto before = std::make_unique<TRVStyleTemplateCollection>(c.Sheet->StyleTemplates);
    if (XqvAddMissingStyleTemplates(c.Sheet->StyleTemplates, s.Templates) > 0) c.TemplatesBefore = std::move(before);
  }
  // localSheet ends with this method while c lives on in DoImport, so the pointer must not stay in
  // c. From here on a null c.Sheet means that localSheet is the one to use.
  if (!ownSheet) c.Sheet = nullptr;  // a local sheet is not put back on failure: it was never stored

  // Topics, in the other project's order, as last children of the parent.
  const QString parent = ParentTopic();
  const auto topicChildren = ChildrenOf<TXqvSPModelTopic>(
      s.Topics, [](const TXqvSPModelTopic& t) { return t.idparent; },
      [](const TXqvSPModelTopic* a, const TXqvSPModelTopic* b) { return a->order < b->order; });
  const QString projectFolder = XqvProjects ? QFileInfo(XqvProjects->GetProjectName()).absolutePath() : QString();
  const QString otherFolder = QFileInfo(FileName()).absolutePath();
  // Starts at each project topic of the other file and walks its children, so the project topics
  // are not copied themselves.
  for (const TXqvSPModelTopic* root : topicChildren.value(XQV_TREE_ROOT_ID)) {
    WalkTree<TXqvSPModelTopic>(
        root->idtopics, parent, topicChildren, [](const TXqvSPModelTopic& t) { return t.idtopics; },
        [&](const TXqvSPModelTopic& t, const QString& aCopyParent) -> QString {
          // A topic that is not copied passes on the parent it was given. If A contains B and B
          // contains C, and only A and C are chosen, C becomes a child of the copy of A.
          if (!s.TopicsToCopy.contains(t.idtopics)) return aCopyParent;
          progress(t.caption);
          const QString id = CreatePlaced(
              [] { return XqvTopics->CreateTopic(); },
              [&](const QString& anId) { return XqvTopics->MoveTopic(anId, aCopyParent, xtamAddChild); }, c.Topics,
              "topic", t.caption);
          XqvTopics->SetTopicCaption(id, t.caption);
          if (!t.helpid.isEmpty()) XqvTopics->SetTopicHelpId(id, t.helpid);
          XqvTopics->SetTopicHelpContext(id, t.helpcontext);
          XqvTopics->SetTopicKind(id, t.kind);
          XqvTopics->SetTopicDescription(id, t.description);
          XqvTopics->SetTopicVisibility(id, t.visibility);
          XqvTopics->SetTopicIconIndex(id, t.iconindex);
          XqvTopics->SetTopicHeaderKind(id, t.headerkind);
          XqvTopics->SetTopicHeaderText(id, t.headertext);
          XqvTopics->SetTopicFooterKind(id, t.footerkind);
          XqvTopics->SetTopicFooterText(id, t.footertext);
          XqvTopics->SetTopicUrlLink(id, t.urllink);
          XqvTopics->SetTopicUrlFile(id, t.urlfile);
          if (XqvStatus && s.Statuses.contains(t.idstatus)) {
            // Statuses meet by caption; one this project lacks is added.
            const auto [caption, color] = s.Statuses.value(t.idstatus);
            // A status created for one topic is found by its caption for the next, so each missing
            // status is made once. Without a caption there is nothing to match, and the topic's
            // status is not set.
            QString status = XqvStatus->GetStatusByCaption(caption);
            if (status.isEmpty() && !caption.isEmpty()) {
              status = XqvStatus->CreateStatus();
              XqvStatus->SetStatusCaption(status, caption);
              XqvStatus->SetStatusColor(status, color);
            }
            if (!status.isEmpty()) XqvTopics->SetTopicStatusId(id, status);
          }
          CopyMeta(XqvTopicsMeta, id, s.TopicMeta.value(t.idtopics));
          if (XqvTopicsProperties)
            for (const auto& [key, value] : s.TopicProperties.value(t.idtopics))
              XqvTopicsProperties->SetTopicCustomPropertyValue(id, key, value);
          if (XqvTopicsTags)
            for (const QString& tag : s.TopicTags.value(t.idtopics)) {
              // A tag known neither as a system tag nor as a custom one is created before the
              // topic is associated with it.
              if (XqvTags && !XqvTags->IsSystemTag(tag) && !XqvTags->IsCustomTag(tag)) XqvTags->CreateTag(tag);
              XqvTopicsTags->AssociateTopicWithTag(id, tag);
            }
          // Maps old id to new id. Links may point to topics that come later in the walk, which is
          // why contents are written only after the map is complete.
          FImportedTopics.insert(t.idtopics, id);
          return id;
        });
  }

  // Library items, folders before what they hold. The built-in variables
  // are this project's own: references to them meet by caption.
  const QString libraryRoot = XqvLibraryItems->GetProjectItem();
  // Used to rewrite references. Unlike FImportedLibraryItems it also covers the built-in
  // variables, which are matched but not imported.
  QHash<QString, QString> libraryMap;
  {
    QHash<QString, QString> systemVariables;
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({xlkSystemVariable}))
      systemVariables.insert(Lower(i.Caption), i.Id);
    for (const auto& i : s.Library)
      if (i.kind == xlkSystemVariable && systemVariables.contains(Lower(i.caption)))
        libraryMap.insert(i.idlibraryitems, systemVariables.value(Lower(i.caption)));
  }
  const auto libraryChildren = ChildrenOf<TXqvSPModelLibraryItem>(
      s.Library, [](const TXqvSPModelLibraryItem& i) { return i.idparent; },
      [](const TXqvSPModelLibraryItem* a, const TXqvSPModelLibraryItem* b) {
        return a->caption.compare(b->caption, Qt::CaseInsensitive) < 0;
      });
  const auto existingFolder = [&](const QString& aParent, const QString& aCaption) {
    // The folders are asked for afresh each time, so one made earlier in this import counts too:
    // of two sibling folders "Images" and "images", the second is merged into the first.
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({xlkFolder}))
      if (XqvLibraryItems->GetItemParent(i.Id) == aParent && i.Caption.compare(aCaption, Qt::CaseInsensitive) == 0)
        return i.Id;
    return QString();
  };
  for (const auto& root : s.Library) {
    // The root is recognised by its kind or by its fixed id; the walk starts below it, and its
    // children go under this project's library root.
    if (root.kind != xlkRoot && root.idlibraryitems != QLatin1String(kXqvLibraryRootItemId)) continue;
    WalkTree<TXqvSPModelLibraryItem>(
        root.idlibraryitems, libraryRoot, libraryChildren,
        [](const TXqvSPModelLibraryItem& i) { return i.idlibraryitems; },
        [&](const TXqvSPModelLibraryItem& i, const QString& aCopyParent) -> QString {
          if (!s.ItemsToCopy.contains(i.idlibraryitems)) return aCopyParent;
          progress(i.caption);
          // A folder of the same caption at the same place takes the items.
          if (i.kind == xlkFolder) {
            const QString folder = existingFolder(aCopyParent, i.caption);
            if (!folder.isEmpty()) {
              // A reused folder is entered in the maps but not in c.Items, so Rollback leaves it
              // in place.
              libraryMap.insert(i.idlibraryitems, folder);
              FImportedLibraryItems.insert(i.idlibraryitems, folder);
              return folder;
            }
          }
          const QString id = CreatePlaced(
              [] { return XqvLibraryItems->CreateItem(); },
              [&](const QString& anId) { return XqvLibraryItems->MoveItem(anId, aCopyParent, xlamAddChild); },
              c.Items, "library item", i.caption);
          XqvLibraryItems->SetItemKind(id, i.kind);
          XqvLibraryItems->SetItemCaption(id, i.caption);
          XqvLibraryItems->SetItemSource(id, i.source);
          XqvLibraryItems->SetItemExtension(id, i.extension);
          XqvLibraryItems->SetItemUrlLink(id, i.urllink);
          // A file named relative to the other project's folder is named
          // from here by its full path when the folders differ.
          QString file = i.urlfile;
          // Example: with the other project in /p/old, the file ../img/a.png becomes /p/img/a.png.
          // An absolute path, or a project here whose folder is not known, leaves the name as it
          // is.
          if (!file.isEmpty() && QFileInfo(file).isRelative() && !projectFolder.isEmpty() &&
              QDir::cleanPath(projectFolder) != QDir::cleanPath(otherFolder))
            file = QDir::cleanPath(QDir(otherFolder).absoluteFilePath(file));
          XqvLibraryItems->SetItemUrlFile(id, file);
          // Snippets have no entry in ItemContent; their content follows below, once libraryMap is
          // complete.
          if (s.ItemContent.contains(i.idlibraryitems) &&
              !XqvLibraryItems->SetItemContentFromBytes(id, s.ItemContent.value(i.idlibraryitems)))
            throw Exception(Format(XqvTr("The content of \"%s\" could not be stored."), {i.caption}));
          if (const QByteArray source = s.ItemSource.value(i.idlibraryitems); !source.isEmpty()) {
            QBuffer b;
            b.setData(source);
            // The setter reads from a device, so the buffer must be opened for reading first.
            b.open(QIODevice::ReadOnly);
            XqvLibraryItems->SetItemSourceContent(id, &b);
          }
          CopyMeta(XqvLibraryItemsMeta, id, s.ItemMeta.value(i.idlibraryitems));
          libraryMap.insert(i.idlibraryitems, id);
          FImportedLibraryItems.insert(i.idlibraryitems, id);
          return id;
        });
  }

  // Contents, their ids and styles brought to this project.
  const auto prepare = [&](TRVDocumentData& aDoc) {
    // Changes the document in place, from old ids to new ones, so each document must go through
    // here only once.
    RemapIds(aDoc, FImportedTopics, libraryMap);
    // The sheet already holds the templates added above, so with the original styles kept, the
    // document's named templates find their counterpart by name.
    XqvRebindStyleTemplates(aDoc.Style(), c.Sheet ? c.Sheet->StyleTemplates : localSheet.StyleTemplates,
                            Selection.KeepOriginalStyles);
    return RVSaveToBytes(aDoc, kContentOptions);
  };
  for (const auto& [old, doc] : s.TopicDocs) {
    const QString id = FImportedTopics.value(old);
    if (id.isEmpty()) continue;
    progress(s.TopicById.value(old)->caption);
    QBuffer b;
    b.setData(prepare(*doc));
    b.open(QIODevice::ReadOnly);
    XqvTopics->SetTopicContent(id, &b);
  }
  for (const auto& [old, doc] : s.SnippetDocs) {
    const QString id = FImportedLibraryItems.value(old);
    // Leaves out snippets that were read only to follow their references; they have no copy to
    // write to.
    if (id.isEmpty() || !s.ItemsToCopy.contains(old)) continue;
    progress(s.ItemById.value(old)->caption);
    if (!XqvLibraryItems->SetItemContentFromBytes(id, prepare(*doc)))
      throw Exception(Format(XqvTr("The content of \"%s\" could not be stored."), {s.ItemById.value(old)->caption}));
  }

  // Keywords: one of the same caption under the same parent is used.
  if (!s.KeywordsToCopy.isEmpty()) {
    const QString keywordRoot = XqvKeywords->GetProjectKeyword();
    const auto keywordChildren = ChildrenOf<TXqvSPModelKeyword>(
        s.Keywords, [](const TXqvSPModelKeyword& k) { return k.idparent; },
        [](const TXqvSPModelKeyword* a, const TXqvSPModelKeyword* b) {
          return a->caption.compare(b->caption, Qt::CaseInsensitive) < 0;
        });
    QSet<QString> roots;
    for (const auto& k : s.Keywords) {
      // A parent id without a row marks the top of a tree. If the project keyword has a row of its
      // own, the walk visits it, finds it is not to be copied and passes keywordRoot on to its
      // children.
      if (!s.KeywordById.contains(k.idparent)) roots.insert(k.idparent);
    }
    for (const QString& root : roots)
      WalkTree<TXqvSPModelKeyword>(
          root, keywordRoot, keywordChildren, [](const TXqvSPModelKeyword& k) { return k.idkeywords; },
          [&](const TXqvSPModelKeyword& k, const QString& aCopyParent) -> QString {
            if (!s.KeywordsToCopy.contains(k.idkeywords)) return aCopyParent;
            progress(k.caption);
            // An existing keyword is used as it is: its own metadata is not overwritten, and it is
            // not listed for removal.
            QString id = XqvKeywords->GetKeywordByCaption(k.caption, aCopyParent);
            if (id.isEmpty()) {
              id = CreatePlaced(
                  [] { return XqvKeywords->CreateKeyword(); },
                  [&](const QString& anId) { return XqvKeywords->MoveKeyword(anId, aCopyParent, xkamAddChild); },
                  c.Keywords, "keyword", k.caption);
              XqvKeywords->SetKeywordCaption(id, k.caption);
              CopyMeta(XqvKeywordsMeta, id, s.KeywordMeta.value(k.idkeywords));
            }
            FImportedKeywords.insert(k.idkeywords, id);
            return id;
          });
    // Runs after all keywords are mapped. A keyword that was linked in the other project but not
    // imported has no entry in the map, and its link is dropped.
    if (XqvTopicsKeywords)
      for (auto it = FImportedTopics.begin(); it != FImportedTopics.end(); ++it)
        for (const QString& keyword : s.TopicKeywords.value(it.key()))
          if (const QString target = FImportedKeywords.value(keyword); !target.isEmpty())
            XqvTopicsKeywords->AssociateTopicWithKeyword(it.value(), target);
  }

  if (c.TemplatesBefore) {
    // The local sheet is stored only here, after all else has succeeded, so an earlier failure
    // leaves the project's stored templates unchanged.
    if (!ownSheet && XqvStyles) XqvStyles->_SaveToProject(&localSheet);
    if (XqvStyles) XqvStyles->_NotifyStyleTemplatesChange();
  }
}

void TXqvImporterXqvProject::Rollback(const TCreated& c) {
  // Newest first, each on its own: one that cannot go does not keep the
  // others.
  const auto each = [](const QStringList& anIds, const std::function<void(const QString&)>& aDelete) {
    // Entries were recorded parents first, so going backwards deletes children before the parents
    // that hold them.
    for (auto it = anIds.crbegin(); it != anIds.crend(); ++it) try {
        aDelete(*it);
      } catch (...) {
      }
  };
  each(c.Keywords, [](const QString& anId) { XqvKeywords->DeleteKeyword(anId); });
  each(c.Topics, [](const QString& anId) {
    // Deletes the topic only if it still exists.
    if (!XqvTopics->GetTopicInfo(anId).Id.isEmpty()) XqvTopics->DeleteTopic(anId);
  });
  each(c.Items, [](const QString& anId) {
    // A kind of -1 is taken to mean that the item is gone.
    if (XqvLibraryItems->GetItemKind(anId) != -1) XqvLibraryItems->DeleteItem(anId);
  });
  // Needed only if templates were added to the shared style sheet. The collection is put back as a
  // whole, and listeners are told as they are after a successful change.
  if (c.TemplatesBefore && c.Sheet) {
    c.Sheet->StyleTemplates = *c.TemplatesBefore;
    if (XqvStyles) XqvStyles->_NotifyStyleTemplatesChange();
  }
}
