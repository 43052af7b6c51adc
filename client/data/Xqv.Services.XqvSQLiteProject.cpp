/*
 * Gives typed read access to a project database through a repository: entity stores, their meta
 * values and content streams, and the links between topics and keywords. The stores are generic
 * and build their SQL from table and column names given at construction; Setup holds the concrete
 * names. Setup must succeed before a store is requested, as it checks the schema version first and
 * creates the stores after. Entity and link queries are limited to the repository's current
 * project, while meta values and streams are found by entity id. The repository is locked again
 * for each call, so it must outlive the service's use.
 */
#include "Xqv.Services.XqvSQLiteProject.h"

#include "Xqv.Di.h"

namespace {
const char* kMustSetup = "Repository must be assigned first. Call \"Setup\" first.";
}

// The returned pointer keeps the repository alive while the caller uses it. One never assigned and
// one already destroyed give the same error.
std::shared_ptr<IXqvSPDataRepository> XqvSPLockRepository(const std::weak_ptr<IXqvSPDataRepository>& aRepo) {
  auto r = aRepo.lock();
  if (!r) throw Exception(QString::fromLatin1(kMustSetup));
  return r;
}

// --- meta -------------------------------------------------------------------------

QString TXqvSPMetaAccessor::GetValue(const QString& anEntityID, const QString& aKey) {
  // Table and column names can't be bound as parameters, so they are inserted as quoted
  // identifiers, while the values go through the placeholders.
  const QVariant v = XqvSPLockRepository(FRepo)->GetScalar(
      QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ? AND \"%4\" = ?")
          .arg(FValueField, FTableName, FEntityField, FKeyField),
      {anEntityID, aKey});
  return v.isNull() ? QString() : v.toString();
}

QHash<QString, QVariant> TXqvSPMetaAccessor::GetAllAsVariants(const QString& anEntityID) {
  const auto ds = XqvSPLockRepository(FRepo)->Query(
      QStringLiteral("SELECT \"%1\", \"%2\" FROM \"%3\" WHERE \"%4\" = ?")
          .arg(FKeyField, FValueField, FTableName, FEntityField),
      {anEntityID});
  QHash<QString, QVariant> out;
  // Should a key occur twice for the entity, the later row replaces the earlier one.
  for (const QVariantList& r : ds->Rows) out.insert(r.value(0).toString(), r.value(1));
  return out;
}

QHash<QString, QString> TXqvSPMetaAccessor::GetAll(const QString& anEntityID) {
  QHash<QString, QString> out;
  const auto all = GetAllAsVariants(anEntityID);
  // A null value becomes a null QString, so its key still appears in the result.
  for (auto it = all.begin(); it != all.end(); ++it) out.insert(it.key(), it.value().isNull() ? QString() : it.value().toString());
  return out;
}

// --- stores -----------------------------------------------------------------------

TXqvSPEntityStoreBase::TXqvSPEntityStoreBase(std::weak_ptr<IXqvSPDataRepository> aRepo, QString aTableName,
                                             QString anIDField, TXqvSPContentResolver aContent,
                                             TXqvSPContentResolver aSource, QString aMetaTable,
                                             QString aMetaEntityField, QString aMetaKeyField, QString aMetaValueField)
    : FRepo(aRepo), FTableName(std::move(aTableName)), FIDField(std::move(anIDField)),
      FContentResolver(std::move(aContent)), FSourceResolver(std::move(aSource)) {
  // Without a meta table the accessor stays null and Meta() throws. aRepo is copied into FRepo
  // above, not moved, because it is needed again here.
  if (!aMetaTable.isEmpty())
    FMetaAccessor = std::make_unique<TXqvSPMetaAccessor>(aRepo, aMetaTable, aMetaEntityField, aMetaKeyField,
                                                         aMetaValueField);
}

std::unique_ptr<TXqvSPDataSet> TXqvSPEntityStoreBase::QueryAll() {
  // Held in a local so that one lock covers both the project id and the query.
  auto repo = XqvSPLockRepository(FRepo);
  return repo->Query(QStringLiteral("SELECT * FROM \"%1\" WHERE idproject = ?").arg(FTableName), {repo->GetProjectId()});
}

std::unique_ptr<TXqvSPDataSet> TXqvSPEntityStoreBase::QueryById(const QString& anID) {
  auto repo = XqvSPLockRepository(FRepo);
  // An id that exists only in another project gives an empty data set.
  return repo->Query(QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ? AND idproject = ?").arg(FTableName, FIDField),
                     {anID, repo->GetProjectId()});
}

QByteArray TXqvSPEntityStoreBase::GetStream(const QString& anID, bool isSource) {
  const TXqvSPContentResolver& r = isSource ? FSourceResolver : FContentResolver;
  // A store without this kind of stream throws, so the caller can tell that case from empty
  // content.
  if (!r.IsValid()) throw Exception(QStringLiteral("No content resolver configured for this store"));
  return XqvSPLockRepository(FRepo)->GetBlobStream(r.TableName, r.KeyField, anID, r.ContentField);
}

// The accessor belongs to the store, so the reference is valid only as long as the store is.
IXqvSPMetaAccessor& TXqvSPEntityStoreBase::Meta() {
  if (!FMetaAccessor) throw Exception(QStringLiteral("Meta is not configured for this store"));
  return *FMetaAccessor;
}

// --- links ------------------------------------------------------------------------

std::unique_ptr<TXqvSPDataSet> TXqvSPManyToManyAccessorBase::QueryTargets(const QString& aParentID) {
  auto repo = XqvSPLockRepository(FRepo);
  // For topics_keywords this joins keywords on tgt.idkeywords = link.idkeyword where link.idtopic
  // is the parent. Only target columns come back, and a link whose target is absent from the same
  // project drops out.
  return repo->Query(QStringLiteral("SELECT tgt.* FROM \"%1\" link JOIN \"%2\" tgt ON tgt.\"%3\" = link.\"%4\" AND "
                                    "tgt.idproject = link.idproject WHERE link.\"%5\" = ? AND link.idproject = ?")
                         .arg(FLinkTable, FTargetTable, FTargetIdField, FTargetIdInLink, FParentField),
                     {aParentID, repo->GetProjectId()});
}

QStringList TXqvSPManyToManyAccessorBase::GetTargetIdsForParent(const QString& aParentID) {
  auto repo = XqvSPLockRepository(FRepo);
  // Reads the link table alone, so unlike QueryTargets it also returns ids that have no target
  // row.
  const auto ds = repo->Query(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ? AND idproject = ?")
                                  .arg(FTargetIdInLink, FLinkTable, FParentField),
                              {aParentID, repo->GetProjectId()});
  QStringList out;
  for (const QVariantList& r : ds->Rows) out << r.value(0).toString();
  return out;
}

QStringList TXqvSPManyToManyAccessorBase::GetParentsForTarget(const QString& aTargetID) {
  auto repo = XqvSPLockRepository(FRepo);
  // DISTINCT lists a parent once even if several links lead to the target. The alias gives the
  // loop below a fixed name to read, whatever FParentField holds.
  const auto ds = repo->Query(
      QStringLiteral("SELECT DISTINCT \"%1\" AS parent_id FROM \"%2\" WHERE \"%3\" = ? AND idproject = ?")
          .arg(FParentField, FLinkTable, FTargetIdInLink),
      {aTargetID, repo->GetProjectId()});
  QStringList out;
  for (ds->First(); !ds->Eof(); ds->Next()) out << ds->AsString(QStringLiteral("parent_id"));
  return out;
}

// --- service ----------------------------------------------------------------------

void TXqvServiceXqvSQLiteProject::Setup(const std::shared_ptr<IXqvSPDataRepository>& aRepository) {
  // A service takes one repository in its lifetime. FBound is set before the version check, so
  // after a rejected project a second Setup is refused too, yet Close can still close the
  // connection.
  if (FBound) throw Exception(QStringLiteral("Repository already assigned"));
  if (!aRepository) throw Exception(QString::fromLatin1(kMustSetup));
  FRepository = aRepository;
  FBound = true;
  int version = -1;
  try {
    const QVariant v = aRepository->GetScalar(
        QStringLiteral("SELECT value FROM xqvmeta WHERE key = ? LIMIT 1"), {QStringLiteral("SchemaVersion")});
    bool ok = false;
    // ok stays false for a null value, and text that isn't wholly a number fails as well: " 9700 "
    // gives 9700, "9700a" gives -1.
    const int n = v.isNull() ? -1 : v.toString().trimmed().toInt(&ok);
    version = ok ? n : -1;
  } catch (...) {
    // A failing query, for instance because xqvmeta doesn't exist, counts as an unknown version
    // and so ends in the schema error below.
    version = -1;
  }
  // The match is exact: 9699 and 9701 are both refused.
  if (version != 9700)
    throw EXqvProjectBadSchemaVersion(XqvTr("This project can't be opened because it needs a migration first.") +
                                      QLatin1Char(' ') +
                                      XqvTr("Open the project with the latest version of Scrivane first to migrate it."));
  using R = TXqvSPContentResolver;
  // The entity key and the meta table's link to it are separate names: idbuilds here, idbuild in
  // buildsmeta. Builds and keywords have no content streams.
  FBuilds = std::make_unique<TXqvSPEntityStore<TXqvSPModelBuild>>(
      &TXqvSPModelBuild::FromDataSet, FRepository, QStringLiteral("builds"), QStringLiteral("idbuilds"), R::Empty(),
      R::Empty(), QStringLiteral("buildsmeta"), QStringLiteral("idbuild"), QStringLiteral("key"), QStringLiteral("value"));
  FKeywords = std::make_unique<TXqvSPEntityStore<TXqvSPModelKeyword>>(
      &TXqvSPModelKeyword::FromDataSet, FRepository, QStringLiteral("keywords"), QStringLiteral("idkeywords"),
      R::Empty(), R::Empty(), QStringLiteral("keywordsmeta"), QStringLiteral("idkeywords"), QStringLiteral("key"),
      QStringLiteral("value"));
  // The only store with both streams: content and source content lie in separate tables under the
  // same key name, while the meta table uses idlibraryitem.
  FLibraryItems = std::make_unique<TXqvSPEntityStore<TXqvSPModelLibraryItem>>(
      &TXqvSPModelLibraryItem::FromDataSet, FRepository, QStringLiteral("libraryitems"),
      QStringLiteral("idlibraryitems"),
      R::New(QStringLiteral("libraryitemscontent"), QStringLiteral("idlibraryitems"), QStringLiteral("content")),
      R::New(QStringLiteral("libraryitemssourcecontent"), QStringLiteral("idlibraryitems"), QStringLiteral("content")),
      QStringLiteral("libraryitemsmeta"), QStringLiteral("idlibraryitem"), QStringLiteral("key"),
      QStringLiteral("value"));
  // Topics have a content stream but no source stream.
  FTopics = std::make_unique<TXqvSPEntityStore<TXqvSPModelTopic>>(
      &TXqvSPModelTopic::FromDataSet, FRepository, QStringLiteral("topics"), QStringLiteral("idtopics"),
      R::New(QStringLiteral("topicscontent"), QStringLiteral("idtopics"), QStringLiteral("content")), R::Empty(),
      QStringLiteral("topicsmeta"), QStringLiteral("idtopic"), QStringLiteral("key"), QStringLiteral("value"));
  // The names run link table, parent column, target column in the link, target table, target key;
  // swapping the two link columns would reverse the relation.
  FTopicsKeywords = std::make_unique<TXqvSPManyToManyAccessor<TXqvSPModelKeyword>>(
      &TXqvSPModelKeyword::FromDataSet, FRepository, QStringLiteral("topics_keywords"), QStringLiteral("idtopic"),
      QStringLiteral("idkeyword"), QStringLiteral("keywords"), QStringLiteral("idkeywords"));
}

void TXqvServiceXqvSQLiteProject::RequireSetup() const {
  // FBuilds is the first store Setup creates after the version check, so a null here also catches
  // a service that was bound to a rejected project.
  if (!FBound || !FBuilds) throw Exception(QString::fromLatin1(kMustSetup));
}

void TXqvServiceXqvSQLiteProject::Close() {
  // Asks only for a bound repository, not for stores, so the connection can be closed after a
  // failed version check. The service stays bound afterwards.
  if (!FBound) throw Exception(QString::fromLatin1(kMustSetup));
  XqvSPLockRepository(FRepository)->CloseConnection();
}

// The store accessors return references into the service, which must outlive them.
TXqvSPEntityStore<TXqvSPModelBuild>& TXqvServiceXqvSQLiteProject::Builds() { RequireSetup(); return *FBuilds; }
TXqvSPEntityStore<TXqvSPModelKeyword>& TXqvServiceXqvSQLiteProject::Keywords() { RequireSetup(); return *FKeywords; }
TXqvSPEntityStore<TXqvSPModelLibraryItem>& TXqvServiceXqvSQLiteProject::LibraryItems() {
  RequireSetup();
  return *FLibraryItems;
}
TXqvSPEntityStore<TXqvSPModelTopic>& TXqvServiceXqvSQLiteProject::Topics() { RequireSetup(); return *FTopics; }
TXqvSPManyToManyAccessor<TXqvSPModelKeyword>& TXqvServiceXqvSQLiteProject::TopicsKeywords() {
  RequireSetup();
  return *FTopicsKeywords;
}

void RegisterServiceXqvSQLiteProject(xqv::di::Container& aContainer) {
  // Registered as transient because a service stays tied to its first repository: each resolved
  // one starts unbound and needs its own Setup.
  aContainer.RegisterTransient<IXqvServiceXqvSQLiteProject, TXqvServiceXqvSQLiteProject>();
}
