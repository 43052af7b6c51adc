/*
 * Turns rows of one project's tables into typed models on demand. The untyped base classes hold
 * the table and field names and run the queries, while the templates on top only walk the
 * resulting data set and pass it to a map function that reads the current row. Meta values are
 * reached through an accessor that a store owns. Setup hands the service its repository, and the
 * getters give out the stores and the link accessor by reference.
 */
#pragma once
// The service over a directly read project file: entity stores of builds,
// keywords, library items and topics (rows of the repository's project
// only), their meta values and blobs, and the topic-keyword links. The
// service and its stores hold the repository weakly: its creator keeps it.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Services.h"
#include "Xqv.Types.XqvSQLiteProject.h"

namespace xqv::di {
class Container;
}

// The repository of an accessor, or the misuse error when it is gone.
std::shared_ptr<IXqvSPDataRepository> XqvSPLockRepository(const std::weak_ptr<IXqvSPDataRepository>& aRepo);

class IXqvSPMetaAccessor {
 public:
  // Virtual because a store deletes its concrete accessor through a pointer to this interface.
  virtual ~IXqvSPMetaAccessor() = default;
  virtual QString GetValue(const QString& anEntityID, const QString& aKey) = 0;
  virtual QHash<QString, QString> GetAll(const QString& anEntityID) = 0;
  virtual QHash<QString, QVariant> GetAllAsVariants(const QString& anEntityID) = 0;
};

class TXqvSPMetaAccessor : public IXqvSPMetaAccessor {
 public:
  // Only stores the names. No query runs here, so a wrong table or field name shows up at the
  // first read, not at construction.
  TXqvSPMetaAccessor(std::weak_ptr<IXqvSPDataRepository> aRepo, QString aTableName, QString anEntityField,
                     QString aKeyField, QString aValueField)
      : FRepo(std::move(aRepo)), FTableName(std::move(aTableName)), FEntityField(std::move(anEntityField)),
        FKeyField(std::move(aKeyField)), FValueField(std::move(aValueField)) {}
  QString GetValue(const QString& anEntityID, const QString& aKey) override;
  QHash<QString, QString> GetAll(const QString& anEntityID) override;
  QHash<QString, QVariant> GetAllAsVariants(const QString& anEntityID) override;

 private:
  std::weak_ptr<IXqvSPDataRepository> FRepo;
  QString FTableName, FEntityField, FKeyField, FValueField;
};

// The untyped part of an entity store.
class TXqvSPEntityStoreBase {
 public:
  // The four meta names default to empty, so a store can be built from the first five arguments
  // alone.
  TXqvSPEntityStoreBase(std::weak_ptr<IXqvSPDataRepository> aRepo, QString aTableName, QString anIDField,
                        TXqvSPContentResolver aContent, TXqvSPContentResolver aSource, QString aMetaTable = {},
                        QString aMetaEntityField = {}, QString aMetaKeyField = {}, QString aMetaValueField = {});
  virtual ~TXqvSPEntityStoreBase() = default;
  QByteArray GetStream(const QString& anID, bool isSource);
  IXqvSPMetaAccessor& Meta();

 protected:
  // The caller owns the returned data set and moves its cursor itself, as GetAll of the derived
  // template does.
  std::unique_ptr<TXqvSPDataSet> QueryAll();
  std::unique_ptr<TXqvSPDataSet> QueryById(const QString& anID);
  std::weak_ptr<IXqvSPDataRepository> FRepo;
  QString FTableName, FIDField;
  TXqvSPContentResolver FContentResolver, FSourceResolver;
  std::unique_ptr<IXqvSPMetaAccessor> FMetaAccessor;
};

template <class T>
class TXqvSPEntityStore : public TXqvSPEntityStoreBase {
 public:
  using TMapProc = std::function<T(const TXqvSPDataSet&)>;
  // Everything after the map goes unchanged to the base constructor, so the arguments follow its
  // order: repository, table, id field, content resolver, source resolver, then the optional meta
  // names.
  template <class... A>
  TXqvSPEntityStore(TMapProc aMap, A&&... args)
      : TXqvSPEntityStoreBase(std::forward<A>(args)...), FMapProc(std::move(aMap)) {}
  // The map gets the whole data set and reads the row the cursor stands on. Three rows give three
  // calls with the same object, and an empty result gives an empty list.
  QList<T> GetAll() {
    QList<T> out;
    auto ds = QueryAll();
    for (ds->First(); !ds->Eof(); ds->Next()) out << FMapProc(*ds);
    return out;
  }
  // An id without a row gives a default-made T and no error, so a caller has to look at a field,
  // such as the id, to tell. The cursor of a new data set is on its first row, so further rows are
  // ignored.
  T GetById(const QString& anID) {
    auto ds = QueryById(anID);
    return ds->Eof() ? T{} : FMapProc(*ds);
  }

 private:
  TMapProc FMapProc;
};

class TXqvSPManyToManyAccessorBase {
 public:
  // The link table holds the parent field and the target's id; the target table has that id under
  // a field name of its own, hence two names for it.
  TXqvSPManyToManyAccessorBase(std::weak_ptr<IXqvSPDataRepository> aRepo, QString aLinkTable, QString aParentField,
                               QString aTargetIdInLink, QString aTargetTable, QString aTargetIdField)
      : FRepo(std::move(aRepo)), FLinkTable(std::move(aLinkTable)), FParentField(std::move(aParentField)),
        FTargetIdInLink(std::move(aTargetIdInLink)), FTargetTable(std::move(aTargetTable)),
        FTargetIdField(std::move(aTargetIdField)) {}
  virtual ~TXqvSPManyToManyAccessorBase() = default;
  QStringList GetTargetIdsForParent(const QString& aParentID);
  QStringList GetParentsForTarget(const QString& aTargetID);

 protected:
  std::unique_ptr<TXqvSPDataSet> QueryTargets(const QString& aParentID);
  std::weak_ptr<IXqvSPDataRepository> FRepo;
  QString FLinkTable, FParentField, FTargetIdInLink, FTargetTable, FTargetIdField;
};

template <class T>
class TXqvSPManyToManyAccessor : public TXqvSPManyToManyAccessorBase {
 public:
  // As in the entity store, the map comes first and the rest is forwarded in the order of the base
  // constructor.
  template <class... A>
  TXqvSPManyToManyAccessor(std::function<T(const TXqvSPDataSet&)> aMap, A&&... args)
      : TXqvSPManyToManyAccessorBase(std::forward<A>(args)...), FTargetMap(std::move(aMap)) {}
  // The map sees the columns that QueryTargets selects, so the two must agree on the column names;
  // a name that is absent reads as null.
  QList<T> GetTargetsForParent(const QString& aParentID) {
    QList<T> out;
    auto ds = QueryTargets(aParentID);
    for (ds->First(); !ds->Eof(); ds->Next()) out << FTargetMap(*ds);
    return out;
  }

 private:
  std::function<T(const TXqvSPDataSet&)> FTargetMap;
};

// The virtual base lets an implementation that also reaches IXqvService by another virtual path
// hold a single copy of it.
class IXqvServiceXqvSQLiteProject : public virtual IXqvService {
 public:
  virtual void Setup(const std::shared_ptr<IXqvSPDataRepository>& aRepository) = 0;
  virtual void Close() = 0;
  virtual TXqvSPEntityStore<TXqvSPModelBuild>& Builds() = 0;
  virtual TXqvSPEntityStore<TXqvSPModelKeyword>& Keywords() = 0;
  virtual TXqvSPEntityStore<TXqvSPModelLibraryItem>& LibraryItems() = 0;
  virtual TXqvSPEntityStore<TXqvSPModelTopic>& Topics() = 0;
  virtual TXqvSPManyToManyAccessor<TXqvSPModelKeyword>& TopicsKeywords() = 0;
};

class TXqvServiceXqvSQLiteProject : public TXqvService, public IXqvServiceXqvSQLiteProject {
 public:
  void Setup(const std::shared_ptr<IXqvSPDataRepository>& aRepository) override;
  void Close() override;
  TXqvSPEntityStore<TXqvSPModelBuild>& Builds() override;
  TXqvSPEntityStore<TXqvSPModelKeyword>& Keywords() override;
  TXqvSPEntityStore<TXqvSPModelLibraryItem>& LibraryItems() override;
  TXqvSPEntityStore<TXqvSPModelTopic>& Topics() override;
  TXqvSPManyToManyAccessor<TXqvSPModelKeyword>& TopicsKeywords() override;

 private:
  void RequireSetup() const;
  bool FBound = false;
  std::weak_ptr<IXqvSPDataRepository> FRepository;
  // The service owns its stores and the link accessor, so a reference taken from a getter must not
  // be kept longer than the service.
  std::unique_ptr<TXqvSPEntityStore<TXqvSPModelBuild>> FBuilds;
  std::unique_ptr<TXqvSPEntityStore<TXqvSPModelKeyword>> FKeywords;
  std::unique_ptr<TXqvSPEntityStore<TXqvSPModelLibraryItem>> FLibraryItems;
  std::unique_ptr<TXqvSPEntityStore<TXqvSPModelTopic>> FTopics;
  std::unique_ptr<TXqvSPManyToManyAccessor<TXqvSPModelKeyword>> FTopicsKeywords;
};

// Transient: a new service at every resolution.
void RegisterServiceXqvSQLiteProject(xqv::di::Container& aContainer);
