#pragma once
// The custom HTML tags of an HTML-based template: HTML code that replaces
// what the rich-text HTML writer produces for a movie. A template keeps them
// in its folder "tags", one file per tag, named "movie" (a tag for every
// movie) or "movie_" followed by the extensions it serves joined with ","
// ("movie_mp4,webm.html"); the file holds the HTML with the placeholders
// "%LOCATION%", "%WIDTH%" and "%HEIGHT%". Tag files are written as UTF-8
// without a byte-order mark and read by XqvDecodeTextDetect.
//
// Every resolve gives a new, empty list (transient): each template model and
// each HTML generator owns its own.
#include <QList>
#include <QString>

#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Di.h"

class IXqvServiceFiles;

// The built-in snippets a movie gets when no tag of the template serves it.
extern const QString XqvTemplateHtmlTagFrameSnippet;  // YouTube and Vimeo addresses
extern const QString XqvTemplateHtmlTagVideoSnippet;  // movie files

class IXqvCliServiceTemplateHtmlTagList : public virtual IXqvCliService {
 public:
  // Appends a copy.
  virtual void AddItem(const TXqvCliServiceTemplateHtmlTag& anItem) = 0;
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  // Raises EListError for an index outside the list.
  virtual void DeleteItem(int Index) = 0;
  // The list itself (not a copy).
  virtual QList<TXqvCliServiceTemplateHtmlTag>& GetItems() = 0;
  // The HTML for a movie of that extension ("youtube", "vimeo" or the file's
  // extension, any case): the first tag naming the extension; else the last
  // tag without extensions; else the built-in snippet.
  virtual QString GetTagContentFor(TXqvTemplateHtmlTagKind aTagKind, const QString& anExtension) const = 0;
  // Inserts a copy at Index (0..Count); raises EListError outside that.
  virtual void InsertItem(int Index, const TXqvCliServiceTemplateHtmlTag& anItem) = 0;
  // Replaces the list with the tags of aFolder's "tags" folder (files in
  // name order, letter case ignored; a missing folder gives an empty list).
  // A tag file that cannot be read raises EInOutError.
  virtual void LoadFromFolder(const QString& aFolder) = 0;
  // Makes aFolder's "tags" folder hold exactly the list: every tag file is
  // written first, then every other entry of the folder is removed, so a
  // failed write loses no tag. An empty list empties an existing folder and
  // creates none. Raises EInOutError when a file cannot be written,
  // "Internal Error: Unknown tag kind" for a tag of another kind than movie.
  virtual void SaveToFolder(const QString& aFolder) = 0;
};

class TXqvCliServiceTemplateHtmlTagList : public TXqvCliService, public IXqvCliServiceTemplateHtmlTagList {
 public:
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  void AddItem(const TXqvCliServiceTemplateHtmlTag& anItem) override;
  void Clear() override;
  int Count() const override;
  void DeleteItem(int Index) override;
  QList<TXqvCliServiceTemplateHtmlTag>& GetItems() override;
  QString GetTagContentFor(TXqvTemplateHtmlTagKind aTagKind, const QString& anExtension) const override;
  void InsertItem(int Index, const TXqvCliServiceTemplateHtmlTag& anItem) override;
  void LoadFromFolder(const QString& aFolder) override;
  void SaveToFolder(const QString& aFolder) override;

 private:
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  QList<TXqvCliServiceTemplateHtmlTag> FList;
};

// The file name of a tag ("movie.html", "movie_mp4,webm.html").
QString XqvTemplateHtmlTagFileName(const TXqvCliServiceTemplateHtmlTag& aTag);

// A new tag list from the container, or one of its own (injected from the
// container) where the container has no registration.
std::shared_ptr<IXqvCliServiceTemplateHtmlTagList> XqvNewTemplateHtmlTagList(xqv::di::Container& aContainer);

// Registers TXqvCliServiceTemplateHtmlTagList as the transient implementation
// of IXqvCliServiceTemplateHtmlTagList.
void RegisterServiceTemplatesHtmlTags(xqv::di::Container& aContainer);
