/*
 * Holds a template's movie tags as one ordered list, fills it from the "tags" folder, writes it
 * back and picks the HTML for a movie's extension. A tag's extensions live only in its file name,
 * so the name built by XqvTemplateHtmlTagFileName and the splitting in LoadFromFolder have to stay
 * mirror images. The files service fetched by Inject is needed only when a save removes entries
 * that the list no longer names.
 */
#include "Xqv.Cli.Services.Templates.HTML.Tags.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "Xqv.Cli.Templates.Files.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"

const QString XqvTemplateHtmlTagFrameSnippet = QStringLiteral(
    "<iframe width=\"%WIDTH%\" height=\"%HEIGHT%\" src=\"%LOCATION%\" frameborder=\"0\" allowfullscreen=\"true\" "
    "allow=\"accelerometer; autoplay; encrypted-media; fullscreen; gyroscope; picture-in-picture\"></iframe>");
const QString XqvTemplateHtmlTagVideoSnippet = QStringLiteral(
    "<video width=\"%WIDTH%\" height=\"%HEIGHT%\" controls><source src=\"%LOCATION%\">"
    "Your browser does not support the video tag.</video>");

namespace {

const QString kTagsFolder = QStringLiteral("tags");
const QString kMovieWord = QStringLiteral("movie");

// aCount is the first refused index, so deletion passes Count() and insertion Count() + 1: with
// three tags, index 3 is refused for a deletion but appends on an insertion. The test comes first
// because QList itself only asserts on a bad index.
void CheckIndex(int anIndex, int aCount) {
  if (anIndex < 0 || anIndex >= aCount) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(anIndex));
}

}  // namespace

QString XqvTemplateHtmlTagFileName(const TXqvCliServiceTemplateHtmlTag& aTag) {
  const QString extensions = aTag.ExtensionsAsString();
  return kMovieWord + (extensions.isEmpty() ? QString() : QLatin1Char('_') + extensions) + QStringLiteral(".html");
}

void TXqvCliServiceTemplateHtmlTagList::Inject(xqv::di::Container& aContainer) {
  // Without a registered service the pointer stays null. Loading and writing still work then, but
  // XqvTemplateDeleteEntry raises as soon as a save has an entry to remove.
  FSvcFiles = aContainer.TryResolve<IXqvServiceFiles>();
}

void TXqvCliServiceTemplateHtmlTagList::AddItem(const TXqvCliServiceTemplateHtmlTag& anItem) { FList.append(anItem); }

void TXqvCliServiceTemplateHtmlTagList::Clear() { FList.clear(); }

int TXqvCliServiceTemplateHtmlTagList::Count() const { return int(FList.size()); }

void TXqvCliServiceTemplateHtmlTagList::DeleteItem(int Index) {
  CheckIndex(Index, Count());
  FList.removeAt(Index);
}

QList<TXqvCliServiceTemplateHtmlTag>& TXqvCliServiceTemplateHtmlTagList::GetItems() { return FList; }

QString TXqvCliServiceTemplateHtmlTagList::GetTagContentFor(TXqvTemplateHtmlTagKind aTagKind,
                                                            const QString& anExtension) const {
  QString result;
  // The built-in snippet is only a starting value that the loop may replace; for another kind than
  // htkMovie it starts empty.
  if (aTagKind == htkMovie)
    result = anExtension.compare(QLatin1String("vimeo"), Qt::CaseInsensitive) == 0 ||
                     anExtension.compare(QLatin1String("youtube"), Qt::CaseInsensitive) == 0
                 ? XqvTemplateHtmlTagFrameSnippet
                 : XqvTemplateHtmlTagVideoSnippet;
  // A tag naming the extension ends the search, while one without extensions is only remembered,
  // since a later tag may still name it. With a general tag A followed by an "mp4" tag B, "mp4"
  // gives B and "avi" gives A.
  for (const TXqvCliServiceTemplateHtmlTag& tag : FList) {
    if (tag.Kind != aTagKind) continue;
    if (tag.Extensions.isEmpty())
      result = tag.Content;
    else if (tag.HasExtension(anExtension))
      return tag.Content;
  }
  return result;
}

void TXqvCliServiceTemplateHtmlTagList::InsertItem(int Index, const TXqvCliServiceTemplateHtmlTag& anItem) {
  CheckIndex(Index, Count() + 1);
  FList.insert(Index, anItem);
}

void TXqvCliServiceTemplateHtmlTagList::LoadFromFolder(const QString& aFolder) {
  // Cleared before the folder is tested, so that a missing folder does not leave the tags of an
  // earlier load.
  Clear();
  const QString folder = XqvTemplateWithSlash(aFolder) + kTagsFolder;
  if (!QFileInfo(folder).isDir()) return;
  for (const QFileInfo& fi : XqvTemplateFolderEntries(folder)) {
    if (!fi.isFile()) continue;  // folders, and pipes or devices that would never end a read
    // Only the last suffix is cut off: "movie_mp4,webm.html" gives "movie" and "mp4,webm". The
    // split yields at least one part even for an empty name, so first() below has something to
    // return.
    const QStringList parts = fi.completeBaseName().split(QLatin1Char('_'));
    if (parts.first().compare(kMovieWord, Qt::CaseInsensitive) != 0) continue;
    TXqvCliServiceTemplateHtmlTag tag;
    tag.Kind = htkMovie;
    // The extensions keep the spelling of the file name.
    if (parts.size() > 1) tag.Extensions = parts[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
    tag.Content = XqvTemplateReadTextFile(fi.filePath());
    FList.append(tag);
  }
}

void TXqvCliServiceTemplateHtmlTagList::SaveToFolder(const QString& aFolder) {
  const QString folder = XqvTemplateWithSlash(aFolder) + kTagsFolder + QLatin1Char('/');
  if (FList.isEmpty() && !QFileInfo(folder).isDir()) return;
  if (!QDir().mkpath(folder)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
  // Collects the names this save has written. Everything else in the folder is deleted at the end,
  // including subfolders and files that LoadFromFolder passes over.
  QSet<QString> written;
  for (const TXqvCliServiceTemplateHtmlTag& tag : std::as_const(FList)) {
    // Tags before the offending one are already written at this point, but nothing has been
    // removed yet.
    if (tag.Kind != htkMovie) throw EInvalidOperation(QStringLiteral("Internal Error: Unknown tag kind"));
    const QString name = XqvTemplateHtmlTagFileName(tag);
    XqvTemplateCheckFileName(name, QStringLiteral("tag"));
    XqvTemplateWriteTextFile(folder + name, tag.Content);
    written.insert(name);
  }
  for (const QFileInfo& fi : XqvTemplateFolderEntries(folder))
    if (!written.contains(fi.fileName())) XqvTemplateDeleteEntry(FSvcFiles.get(), fi.filePath());
}

std::shared_ptr<IXqvCliServiceTemplateHtmlTagList> XqvNewTemplateHtmlTagList(xqv::di::Container& aContainer) {
  if (auto list = aContainer.TryResolve<IXqvCliServiceTemplateHtmlTagList>()) return list;
  auto own = std::make_shared<TXqvCliServiceTemplateHtmlTagList>();
  // This list was not created by the container, so it has to be injected by hand to get its files
  // service.
  own->Inject(aContainer);
  return own;
}

void RegisterServiceTemplatesHtmlTags(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceTemplateHtmlTagList, TXqvCliServiceTemplateHtmlTagList>();
}
