#include "Xqv.Svr.Remoting.Xqv5Project.h"

#include <QRegularExpression>

#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Remoting.Wire.h"
#include "Xqv.Svr.Schema.Tables.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Svr.Utils.h"
#include "Xqv.Svr.WrappedErrors.h"

namespace {
const QString kClass = QStringLiteral("TXqvSvrRemotingXqv5Project");
[[noreturn]] void NotYet(const char* aOperation) {
  XqvSvrRaiseNotImplemented(kClass + QLatin1Char('.') + QLatin1String(aOperation));
}
TXqvRoValue Text(const QString& s) { return TXqvRoValue::Text(s); }

// Runs an operation whose failures leave it in the wrapped form: logged
// with the trace title, then raised as a general exception with the
// operation's own text before the caught message and class.
template <class F>
auto Wrapped(IXqvServiceDebugLogging* aLog, const QString& aTitle, const QVariantList& aArgs, const char* aMessage,
             F&& aRun) -> decltype(aRun()) {
  try {
    return aRun();
  } catch (...) {
    if (aLog) aLog->LogException(aTitle, aArgs);
    XqvSvrRaiseWrapped(XqvTr(aMessage));
  }
}
TXqvRoValue Bool(bool b) { return TXqvRoValue::Boolean(b); }
TXqvRoValue Bin(const QByteArray& b) { return TXqvRoValue::Binary(b); }
}  // namespace

TXqvSvrRemotingXqv5Project::TXqvSvrRemotingXqv5Project() {
  FSvcDebugLogging = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>();
  RegisterOperations();
}

void TXqvSvrRemotingXqv5Project::Invoke(TXqvRoCallContext& aContext, const TXqvRoParams& aIn, TXqvRoParams& aOut) {
  FContext = &aContext;
  struct Reset {
    TXqvRoCallContext*& p;
    ~Reset() { p = nullptr; }
  } reset{FContext};
  TXqvRoServiceBase::Invoke(aContext, aIn, aOut);
}

QString TXqvSvrRemotingXqv5Project::SessionValue(const QString& aKey) const {
  return FContext && FContext->Session ? FContext->Session->ValueText(aKey) : QString();
}
void TXqvSvrRemotingXqv5Project::SetSessionValue(const QString& aKey, const QString& aValue) const {
  if (FContext && FContext->Session) FContext->Session->SetValue(aKey, aValue);
}

void TXqvSvrRemotingXqv5Project::RegisterOperations() {
  using P = const TXqvRoParams&;
  using O = TXqvRoParams&;
  using C = TXqvRoCallContext&;
  auto reg = [this](const char* aName, TXqvRoServiceBase::Operation aOp) {
    RegisterOperation(QString::fromLatin1(aName), std::move(aOp));
  };
  auto t = [](P in, const char* n) { return in.GetText(QString::fromLatin1(n)); };
  auto res = [](O out, TXqvRoValue v) { out.Add(QStringLiteral("Result"), std::move(v)); };

  // Data access.
  reg("GetSchema", [=, this](C, P in, O out) {
    const TXqvRoValue* filter = in.Find(QStringLiteral("aFilter"));
    res(out, Bin(XqvDaEncodeSchema(GetSchema(filter ? filter->AsText() : QString()))));
  });
  reg("GetData", [=, this](C, P in, O out) {
    const QStringList names = in.GetStringArray(QStringLiteral("aTableNameArray"));
    const QList<TXqvDaTableRequest> requests =
        XqvDaDecodeRequests(in.GetBinary(QStringLiteral("aTableRequestInfoArray")));
    res(out, Bin(XqvDaEncodeDataStreams(GetData(names, requests))));
  });
  reg("UpdateData", [=, this](C, P in, O out) {
    res(out, Bin(XqvDaEncodeDeltas(UpdateData(XqvDaDecodeDeltas(in.GetBinary(QStringLiteral("aDelta")))))));
  });
  reg("GetDatasetScripts", [=, this](C, P in, O out) { res(out, Text(GetDatasetScripts(t(in, "DatasetNames")))); });
  reg("GetTableSchema", [=, this](C, P in, O out) {
    const QStringList names = in.GetStringArray(QStringLiteral("aTableNameArray"));
    const TXqvDaSchema all = GetSchema(QString());
    TXqvDaSchema some;
    for (const QString& n : names)
      if (const TXqvDaTableSchema* ts = all.Find(n)) some.Tables.append(*ts);
    res(out, Bin(XqvDaEncodeSchema(some)));
  });
  // Commands, SQL text and change notifications are not part of this
  // server: a peer must never have its own SQL run.
  for (const char* refused : {"ExecuteCommand", "ExecuteCommandEx", "GetCommandSchema", "SQLGetData", "SQLGetDataEx",
                              "SQLExecuteCommand", "SQLExecuteCommandEx", "RegisterForDataChangeNotification",
                              "UnregisterForDataChangeNotification"}) {
    const QString name = QString::fromLatin1(refused);
    reg(refused, [name](C, P, O) {
      throw ENotSupportedException(QStringLiteral("The operation \"%1\" is not supported by this server").arg(name));
    });
  }

  // The service's own operations.
  reg("_GenerateException", [=, this](C, P, O) { _GenerateException(); });
  reg("BackupProject", [=, this](C, P in, O out) {
    const QString loc = t(in, "aBackupLocation");
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".BackupProject(\"%s\")"), {loc},
                          "An error occurred while trying to backup the project", [&] { return BackupProject(loc); })));
  });
  reg("CloseProject", [=, this](C, P, O out) {
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".CloseProject"), {},
                          "An error occurred while trying to close the project", [&] { return CloseProject(); })));
  });
  reg("CopyProject", [=, this](C, P in, O out) {
    const QString name = t(in, "aNewProjectName");
    const bool openNew = in.GetBoolean(QStringLiteral("OpenNewOne"));
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".CopyProject(\"%s\", %s)"),
                          {name, openNew ? QStringLiteral("True") : QStringLiteral("False")},
                          "An error occurred while trying to copy the project file",
                          [&] { return CopyProject(name, openNew); })));
  });
  reg("DeleteProject", [=, this](C, P in, O out) {
    const QString name = t(in, "aProjectName");
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".DeleteProject(\"%s\")"), {name},
                          "An error occurred while trying to delete the project file",
                          [&] { return DeleteProject(name); })));
  });
  reg("GetDateTime", [=, this](C, P, O out) { res(out, TXqvRoValue::DateTime(XqvRoDateTimeToDays(GetDateTime()))); });
  reg("GetDbVersion", [=, this](C, P, O out) {
    res(out, Text(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".GetDbVersion"), {},
                          "An error occurred while trying to ge the database version", [&] { return GetDbVersion(); })));
  });
  reg("GetMemoryUsed_FastMM", [=, this](C, P, O out) { res(out, TXqvRoValue::Int64(GetMemoryUsed_FastMM())); });
  reg("GetMemoryUsed_PageFile", [=, this](C, P, O out) { res(out, TXqvRoValue::Int64(GetMemoryUsed_PageFile())); });
  reg("IsResourceLocked", [=, this](C, P in, O out) {
    QString by;
    QDateTime at;
    const bool locked = IsResourceLocked(in.GetEnum(QStringLiteral("aResourceType"), QLatin1String(kXqvResourceTypeName)),
                                         t(in, "aResourceId"), by, at);
    res(out, Bool(locked));
    out.Add(QStringLiteral("isLockedBy"), Text(by));
    out.Add(QStringLiteral("aLockedDateTime"), TXqvRoValue::DateTime(XqvRoDateTimeToDays(at)));
  });
  reg("LockResource", [=, this](C, P in, O out) {
    res(out, Bool(LockResource(in.GetEnum(QStringLiteral("aResourceType"), QLatin1String(kXqvResourceTypeName)),
                               t(in, "aResourceId"), in.GetBoolean(QStringLiteral("doForceLock")))));
  });
  reg("UnlockResource", [=, this](C, P in, O) {
    UnlockResource(in.GetEnum(QStringLiteral("aResourceType"), QLatin1String(kXqvResourceTypeName)),
                   t(in, "aResourceId"));
  });
  reg("MigrateDirectory", [=, this](C, P in, O out) { res(out, TXqvRoValue::StringArray(MigrateDirectory(t(in, "aDirectory")))); });
  reg("MoveProject", [=, this](C, P in, O out) {
    const QString name = t(in, "aNewProjectName");
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".MoveProject(\"%s\")"), {name},
                          "An error occurred while trying to move the project file", [&] { return MoveProject(name); })));
  });
  reg("NewProject", [=, this](C, P in, O out) {
    const QString name = t(in, "aProjectName");
    res(out, Text(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".NewProject(\"%s\")"), {name},
                          "An error occurred while trying to create a new project", [&] { return NewProject(name); })));
  });
  reg("OpenProject", [=, this](C, P in, O out) {
    res(out, Text(OpenProject(t(in, "aProjectName"), in.GetBoolean(QStringLiteral("doApplyMigrations")))));
  });
  reg("VacuumProject", [=, this](C, P, O out) {
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".VacuumProject"), {},
                          "An error occurred while trying to vacuum the project", [&] { return VacuumProject(); })));
  });
  reg("GetBuildAssetContent", [=, this](C, P in, O out) { res(out, Bin(GetBuildAssetContent(t(in, "aBuildAssetId")))); });
  reg("GetBuildAssetContentChecksum", [=, this](C, P in, O out) {
    res(out, Text(GetBuildAssetContentChecksum(t(in, "aBuildAssetId"))));
  });
  reg("SetBuildAssetContent", [=, this](C, P in, O out) {
    res(out, Bool(SetBuildAssetContent(t(in, "aBuildAssetId"), in.GetBinary(QStringLiteral("aBuildAssetContent")))));
  });
  reg("Delete_Library_Overrides_Content", [=, this](C, P in, O out) {
    res(out, Bool(Delete_Library_Overrides_Content(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("GetBuilds_Library_Overrides_Content", [=, this](C, P in, O out) {
    res(out, Bin(GetBuilds_Library_Overrides_Content(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("GetBuilds_Library_Overrides_Content_Checksum", [=, this](C, P in, O out) {
    res(out, Text(GetBuilds_Library_Overrides_Content_Checksum(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("SetBuilds_Library_Overrides_Content", [=, this](C, P in, O out) {
    res(out, Bool(SetBuilds_Library_Overrides_Content(t(in, "aBuildId"), t(in, "aLibraryItemId"),
                                                      in.GetBinary(QStringLiteral("aContent")))));
  });
  reg("Delete_Library_Overrides_Source", [=, this](C, P in, O out) {
    res(out, Bool(Delete_Library_Overrides_Source(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("GetBuilds_Library_Overrides_Source", [=, this](C, P in, O out) {
    res(out, Bin(GetBuilds_Library_Overrides_Source(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("GetBuilds_Library_Overrides_Source_Checksum", [=, this](C, P in, O out) {
    res(out, Text(GetBuilds_Library_Overrides_Source_Checksum(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("SetBuilds_Library_Overrides_Source", [=, this](C, P in, O out) {
    res(out, Bool(SetBuilds_Library_Overrides_Source(t(in, "aBuildId"), t(in, "aLibraryItemId"),
                                                     in.GetBinary(QStringLiteral("aContent")))));
  });
  reg("GetLibraryItemContent", [=, this](C, P in, O out) { res(out, Bin(GetLibraryItemContent(t(in, "anItemId")))); });
  reg("SetLibraryItemContent", [=, this](C, P in, O out) {
    res(out, Bool(SetLibraryItemContent(t(in, "anItemId"), in.GetBinary(QStringLiteral("anItemContent")))));
  });
  reg("GetLibraryItemContentChecksum", [=, this](C, P in, O out) {
    res(out, Text(GetLibraryItemContentChecksum(t(in, "anItemId"))));
  });
  reg("DeleteLibraryItemContent", [=, this](C, P in, O out) { res(out, Bool(DeleteLibraryItemContent(t(in, "anItemId")))); });
  reg("GetLibraryItemsWithSameContent", [=, this](C, P in, O out) {
    res(out, TXqvRoValue::StringArray(GetLibraryItemsWithSameContent(
                 t(in, "anItemId"), in.GetStringArray(QStringLiteral("anExclustionList")))));
  });
  reg("GetLibraryItemSourceContent", [=, this](C, P in, O out) { res(out, Bin(GetLibraryItemSourceContent(t(in, "anItemId")))); });
  reg("SetLibraryItemSourceContent", [=, this](C, P in, O out) {
    res(out, Bool(SetLibraryItemSourceContent(t(in, "anItemId"), in.GetBinary(QStringLiteral("anItemContent")))));
  });
  reg("GetLibraryItemSourceContentChecksum", [=, this](C, P in, O out) {
    res(out, Text(GetLibraryItemSourceContentChecksum(t(in, "anItemId"))));
  });
  reg("DeleteLibraryItemSourceContent", [=, this](C, P in, O out) {
    res(out, Bool(DeleteLibraryItemSourceContent(t(in, "anItemId"))));
  });
  reg("GetTopicContent", [=, this](C, P in, O out) { res(out, Bin(GetTopicContent(t(in, "aTopicId")))); });
  reg("GetTopicContentChecksum", [=, this](C, P in, O out) { res(out, Text(GetTopicContentChecksum(t(in, "aTopicId")))); });
  reg("SetTopicContent", [=, this](C, P in, O out) {
    res(out, Bool(SetTopicContent(t(in, "aTopicId"), in.GetBinary(QStringLiteral("aTopicContent")))));
  });
}

// ---- operations ----

namespace {
TXqvDaFieldType ServedType(TXqvSvrFieldType t) {
  switch (t) {
    case TXqvSvrFieldType::Text: return TXqvDaFieldType::String;
    case TXqvSvrFieldType::FixedChar: return TXqvDaFieldType::FixedChar;
    case TXqvSvrFieldType::Memo: return TXqvDaFieldType::Memo;
    case TXqvSvrFieldType::Int32: return TXqvDaFieldType::Int32;
    case TXqvSvrFieldType::Int8: return TXqvDaFieldType::Int8;
    case TXqvSvrFieldType::DateTime: return TXqvDaFieldType::DateTime;
    case TXqvSvrFieldType::Blob: return TXqvDaFieldType::Blob;
  }
  return TXqvDaFieldType::Memo;
}
}  // namespace

// The served datasets, in the order of the served schema; the filter names
// datasets separated by "," or ";" (empty: all).
TXqvDaSchema TXqvSvrRemotingXqv5Project::GetSchema(const QString& aFilter) {
  try {
    const QStringList wanted = aFilter.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    TXqvDaSchema schema;
    for (const QString& name : XqvSvrServedDatasetNames()) {
      if (!wanted.isEmpty() && !wanted.contains(name, Qt::CaseInsensitive)) continue;
      const TXqvSvrTable* t = XqvSvrFindTable(name);
      if (!t) continue;
      TXqvDaTableSchema ts;
      ts.Name = t->Name;
      for (const TXqvSvrColumn& c : t->Columns) {
        TXqvDaField f;
        f.Name = c.Name;
        f.Type = ServedType(c.FieldType);
        f.Size = c.Size;
        f.Required = c.NotNull;
        f.InPrimaryKey = c.PrimaryKey;
        f.Default = c.ServedDefault;
        ts.Fields.append(f);
      }
      schema.Tables.append(ts);
    }
    return schema;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.GetSchema(\"%s\")"), {aFilter});
    throw;
  }
}
QList<TXqvDaDataStream> TXqvSvrRemotingXqv5Project::GetData(const QStringList&, const QList<TXqvDaTableRequest>&) {
  NotYet("GetData");
}
QList<TXqvDaDelta> TXqvSvrRemotingXqv5Project::UpdateData(const QList<TXqvDaDelta>&) { NotYet("UpdateData"); }
// No client-side rule scripts are served: the rules live in the program.
QString TXqvSvrRemotingXqv5Project::GetDatasetScripts(const QString&) { return {}; }

void TXqvSvrRemotingXqv5Project::_GenerateException() {}
bool TXqvSvrRemotingXqv5Project::BackupProject(const QString&) { NotYet("BackupProject"); }
bool TXqvSvrRemotingXqv5Project::CloseProject() { NotYet("CloseProject"); }
bool TXqvSvrRemotingXqv5Project::CopyProject(const QString&, bool) { NotYet("CopyProject"); }
bool TXqvSvrRemotingXqv5Project::DeleteProject(const QString&) { NotYet("DeleteProject"); }
QDateTime TXqvSvrRemotingXqv5Project::GetDateTime() {
  try {
    return QDateTime::currentDateTime();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.GetDateTime"));
    throw;
  }
}
QString TXqvSvrRemotingXqv5Project::GetDbVersion() { NotYet("GetDbVersion"); }
qint64 TXqvSvrRemotingXqv5Project::GetMemoryUsed_FastMM() {
  try {
    return static_cast<qint64>(GetMemoryManagerUsage());
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.GetMemoryUsed_FastMM"));
    throw;
  }
}
qint64 TXqvSvrRemotingXqv5Project::GetMemoryUsed_PageFile() {
  try {
    return static_cast<qint64>(GetProcessPageFileUsage());
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.GetMemoryUsed_PageFile"));
    throw;
  }
}

bool TXqvSvrRemotingXqv5Project::IsResourceLocked(const QString& aResourceType, const QString& aResourceId,
                                                  QString& isLockedBy, QDateTime& aLockedDateTime) {
  try {
    isLockedBy.clear();
    aLockedDateTime = QDateTime();
    XqvResourceType type;
    if (!XqvSvrResourceTypeFromName(aResourceType, type))
      throw Exception(XqvTr("Internal Error: Unknown resource type"));
    NotYet("IsResourceLocked");
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.IsResourceLocked(RESOURCTYPE, \"%s\")"),
                                     {aResourceId});
    throw;
  }
}
bool TXqvSvrRemotingXqv5Project::LockResource(const QString& aResourceType, const QString&, bool) {
  XqvResourceType type;
  if (!XqvSvrResourceTypeFromName(aResourceType, type)) return false;
  NotYet("LockResource");
}
void TXqvSvrRemotingXqv5Project::UnlockResource(const QString& aResourceType, const QString&) {
  XqvResourceType type;
  if (!XqvSvrResourceTypeFromName(aResourceType, type)) return;
  NotYet("UnlockResource");
}
QStringList TXqvSvrRemotingXqv5Project::MigrateDirectory(const QString&) { NotYet("MigrateDirectory"); }
bool TXqvSvrRemotingXqv5Project::MoveProject(const QString&) { NotYet("MoveProject"); }
QString TXqvSvrRemotingXqv5Project::NewProject(const QString&) { NotYet("NewProject"); }
QString TXqvSvrRemotingXqv5Project::OpenProject(const QString&, bool) { NotYet("OpenProject"); }
bool TXqvSvrRemotingXqv5Project::VacuumProject() { NotYet("VacuumProject"); }
QByteArray TXqvSvrRemotingXqv5Project::GetBuildAssetContent(const QString&) { NotYet("GetBuildAssetContent"); }
QString TXqvSvrRemotingXqv5Project::GetBuildAssetContentChecksum(const QString&) { NotYet("GetBuildAssetContentChecksum"); }
bool TXqvSvrRemotingXqv5Project::SetBuildAssetContent(const QString&, const QByteArray&) { NotYet("SetBuildAssetContent"); }
bool TXqvSvrRemotingXqv5Project::Delete_Library_Overrides_Content(const QString&, const QString&) {
  NotYet("Delete_Library_Overrides_Content");
}
QByteArray TXqvSvrRemotingXqv5Project::GetBuilds_Library_Overrides_Content(const QString&, const QString&) {
  NotYet("GetBuilds_Library_Overrides_Content");
}
QString TXqvSvrRemotingXqv5Project::GetBuilds_Library_Overrides_Content_Checksum(const QString&, const QString&) {
  NotYet("GetBuilds_Library_Overrides_Content_Checksum");
}
bool TXqvSvrRemotingXqv5Project::SetBuilds_Library_Overrides_Content(const QString&, const QString&, const QByteArray&) {
  NotYet("SetBuilds_Library_Overrides_Content");
}
bool TXqvSvrRemotingXqv5Project::Delete_Library_Overrides_Source(const QString&, const QString&) {
  NotYet("Delete_Library_Overrides_Source");
}
QByteArray TXqvSvrRemotingXqv5Project::GetBuilds_Library_Overrides_Source(const QString&, const QString&) {
  NotYet("GetBuilds_Library_Overrides_Source");
}
QString TXqvSvrRemotingXqv5Project::GetBuilds_Library_Overrides_Source_Checksum(const QString&, const QString&) {
  NotYet("GetBuilds_Library_Overrides_Source_Checksum");
}
bool TXqvSvrRemotingXqv5Project::SetBuilds_Library_Overrides_Source(const QString&, const QString&, const QByteArray&) {
  NotYet("SetBuilds_Library_Overrides_Source");
}
QByteArray TXqvSvrRemotingXqv5Project::GetLibraryItemContent(const QString&) { NotYet("GetLibraryItemContent"); }
bool TXqvSvrRemotingXqv5Project::SetLibraryItemContent(const QString&, const QByteArray&) { NotYet("SetLibraryItemContent"); }
QString TXqvSvrRemotingXqv5Project::GetLibraryItemContentChecksum(const QString&) {
  NotYet("GetLibraryItemContentChecksum");
}
bool TXqvSvrRemotingXqv5Project::DeleteLibraryItemContent(const QString&) { NotYet("DeleteLibraryItemContent"); }
QStringList TXqvSvrRemotingXqv5Project::GetLibraryItemsWithSameContent(const QString&, const QStringList&) {
  NotYet("GetLibraryItemsWithSameContent");
}
QByteArray TXqvSvrRemotingXqv5Project::GetLibraryItemSourceContent(const QString&) {
  NotYet("GetLibraryItemSourceContent");
}
bool TXqvSvrRemotingXqv5Project::SetLibraryItemSourceContent(const QString&, const QByteArray&) {
  NotYet("SetLibraryItemSourceContent");
}
QString TXqvSvrRemotingXqv5Project::GetLibraryItemSourceContentChecksum(const QString&) {
  NotYet("GetLibraryItemSourceContentChecksum");
}
bool TXqvSvrRemotingXqv5Project::DeleteLibraryItemSourceContent(const QString&) {
  NotYet("DeleteLibraryItemSourceContent");
}
QByteArray TXqvSvrRemotingXqv5Project::GetTopicContent(const QString&) { NotYet("GetTopicContent"); }
QString TXqvSvrRemotingXqv5Project::GetTopicContentChecksum(const QString&) { NotYet("GetTopicContentChecksum"); }
bool TXqvSvrRemotingXqv5Project::SetTopicContent(const QString&, const QByteArray&) { NotYet("SetTopicContent"); }

void XqvSvrRegisterRemotingXqv5Project(TXqvRoClassFactories& aFactories) {
  aFactories.Register(TXqvRoServiceClass{QString::fromLatin1(kXqvServiceXqv5), TXqvRoServiceLifetime::Singleton, true,
                                         [] { return std::make_shared<TXqvSvrRemotingXqv5Project>(); }});
}
