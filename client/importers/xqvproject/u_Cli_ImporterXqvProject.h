#pragma once
// Copies chosen topics, library items and keywords of another project file
// of the program into the open project. The other file is read through the
// direct project file reader (read-only); everything the copy needs is read
// first, so that a file that cannot be read changes nothing here.
//
// Topics keep their hierarchy and order and go, as last children, under the
// parent topic (the project topic unless set); a chosen topic whose parent
// is not chosen goes under the copy of its nearest chosen ancestor, else
// under the parent topic. Every copy gets a new id; help ids are made
// unique, help contexts kept while free. Inside the copied contents, links
// to copied topics point to the copies and references to copied library
// items to the copies; the built-in variables are never copied, references
// to them point to the open project's own. Library items are the chosen
// ones, or only those the copied topics use (snippets included, with what
// they use in turn) with their folder path; keywords the chosen ones, or
// only those linked to copied topics with their path, an existing keyword of
// the same caption under the same parent being used instead of a new one.
//
// Styles: the copied contents keep their look and the templates the open
// project lacks (by name) are added to it, or the contents are bound to the
// open project's templates of the same name (its "Normal" for a paragraph
// template it lacks).
//
// A failure while writing removes what this import created and is reported
// through the importer base.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include "u_Cli_ImporterBase.h"

class IXqvSPDataRepository;
class IXqvServiceDebugLogging;
class IXqvServiceXqvSQLiteProject;
class TRVStyle;
class TRVStyleTemplateCollection;

// What to copy: the ids of the other project's chosen entries and the
// options of the import dialog.
struct TXqvXqvProjectSelection {
  bool ImportTopics = true;
  bool ImportLibraryItems = true;
  bool OnlyReferencedLibraryItems = false;
  bool ImportKeywords = true;
  bool OnlyLinkedKeywords = false;
  bool KeepOriginalStyles = true;
  QSet<QString> Topics;
  QSet<QString> LibraryItems;
  QSet<QString> Keywords;
};

class TXqvImporterXqvProject : public TXqvImporterBase {
 public:
  // aReader is set up on aRepository (the other project); both stay the
  // caller's and must outlive Import.
  TXqvImporterXqvProject(const QString& aFileName, IXqvServiceXqvSQLiteProject& aReader,
                         std::shared_ptr<IXqvSPDataRepository> aRepository);
  ~TXqvImporterXqvProject() override;

  TXqvXqvProjectSelection Selection;

  // After Import: old id -> new id of what was copied, and the library items
  // (ids of the other project) that the copied topics use.
  const QHash<QString, QString>& ImportedTopics() const { return FImportedTopics; }
  const QHash<QString, QString>& ImportedLibraryItems() const { return FImportedLibraryItems; }
  const QHash<QString, QString>& ImportedKeywords() const { return FImportedKeywords; }
  const QStringList& ReferencesLibraryItems() const { return FReferencesLibraryItems; }

 protected:
  bool DoImport() override;

 private:
  struct TSource;
  struct TCreated;
  void ReadSource(TSource& aSource);
  void WriteTarget(TSource& aSource, TCreated& aCreated);
  void Rollback(const TCreated& aCreated);

  IXqvServiceXqvSQLiteProject& FReader;
  std::shared_ptr<IXqvSPDataRepository> FRepository;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QHash<QString, QString> FImportedTopics;
  QHash<QString, QString> FImportedLibraryItems;
  QHash<QString, QString> FImportedKeywords;
  QStringList FReferencesLibraryItems;
};

// The project's style sheet whose templates the open project uses: the
// general module's when it answers, else null.
TRVStyle* XqvProjectStyleSheet();

// Binds the styles of a document whose template ids refer to aStyle's
// current templates to aTarget by template name. Keeping the look, the ids
// are renamed only (aTarget must hold every name the styles use, see
// XqvAddMissingStyleTemplates); otherwise the styles take aTarget's
// formatting as the editor does on a change of templates (formatting made
// by hand stays), a paragraph template aTarget lacks becoming its "Normal"
// one and a text template it lacks none.
void XqvRebindStyleTemplates(TRVStyle& aStyle, const TRVStyleTemplateCollection& aTarget, bool aKeepLook);
// Adds to aTarget copies of the templates of aSource whose names it lacks
// (parent and next links by name); the number added.
int XqvAddMissingStyleTemplates(TRVStyleTemplateCollection& aTarget, const TRVStyleTemplateCollection& aSource);
