#include "Xqv.Svr.Services.Migrations.V4ToV5.h"

#include <algorithm>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"

namespace {
QStringList Cols(std::initializer_list<const char*> aNames) {
  QStringList list;
  for (const char* n : aNames) list << QLatin1String(n);
  return list;
}
bool Empty(const QVariant& v) { return !v.isValid() || v.toString().isEmpty(); }
}  // namespace

void TXqvSvrServiceMigration_V4ToV5::ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                                                    IXqvSvrServiceMigrations& aMigrationService) {
  try {
    TXqvSqlConnection& c = aConnection;
    IXqvSvrServiceMigrations& m = aMigrationService;
    const bool ran = RunSubStep(c, aSchemaVersion, 5000, StepName() + QStringLiteral(".ApplyMigration"), [&] {
      Migrate_Table_XqvMeta(c, m);
      Migrate_Table_Project(c, m);
      Migrate_Table_ProjectMeta(c, m);
      Migrate_Table_Keywords(c, m);
      Migrate_Table_KeywordsMeta(c, m);
      Migrate_Table_Library(c, m);
      Migrate_Table_LibraryMeta(c, m);
      Migrate_Table_LibraryContent(c, m);
      Migrate_Table_Status(c, m);
      Migrate_Table_Topics(c, m);
      Migrate_Table_TopicsMeta(c, m);
      Migrate_Table_TopicsKeywords(c, m);
    });
    if (ran) VacuumDb(c);
  } catch (...) {
    LogException(Format(StepName() + QStringLiteral(".ApplyMigration(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_XqvMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_XqvMeta", [&] {
    Deduplicate(c, QStringLiteral("xqvmeta"), Cols({"key", "value"}));
    RebuildTable(c, m, QStringLiteral("xqvmeta"), Cols({"key", "value"}));
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_Project(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_Project", [&] {
    RebuildTable(c, m, QStringLiteral("projects"),
                 Cols({"idproject", "author", "summary", "copyright", "comment", "version", "language", "charset",
                       "iddefaulttopic", "datecreated", "datemodified"}));
  });
}

TXqvV4BuildInfoArray TXqvSvrServiceMigration_V4ToV5::GetBuildListFromV4(TXqvSqlConnection& aConnection) {
  static const char* const endings[] = {"_order", "_name", "_enabled", "_kind", "_output", "_template"};
  TXqvV4BuildInfoArray builds;
  TXqvSqlCommand cmd(aConnection, QStringLiteral("SELECT `key`, `value`, `idproject` FROM `projectsmeta_old` "
                                                 "WHERE `key` LIKE :pattern AND NOT `key` LIKE :custom ORDER BY rowid"));
  // Custom settings ("build_<id>_cstm_<name>") belong to buildsmeta; one
  // whose name happens to end like a build property is no build.
  cmd.SetParams({{QStringLiteral("pattern"), QStringLiteral("build_%")}, {QStringLiteral("custom"), QStringLiteral("build_%_cstm_%")}});
  for (bool row = cmd.Open(); row; row = cmd.Next()) {
    if (cmd.FieldIsNull(0) || cmd.FieldIsNull(1) || cmd.FieldIsNull(2)) continue;
    const QString key = cmd.Field(0).toString();
    const QString value = cmd.Field(1).toString();
    int property = -1;
    for (int i = 0; i < 6 && property < 0; ++i)
      if (key.endsWith(QLatin1String(endings[i]), Qt::CaseInsensitive)) property = i;
    if (property < 0) continue;
    QString id = key.left(key.size() - qstrlen(endings[property]));
    if (id.startsWith(QLatin1String("build_"), Qt::CaseInsensitive)) id = id.mid(6);
    auto it = std::find_if(builds.begin(), builds.end(), [&](const TXqvV4BuildInfo& b) { return b.Id == id; });
    if (it == builds.end()) {
      TXqvV4BuildInfo b;
      b.Id = id;
      b.IdProject = cmd.Field(2).toString();
      builds << b;
      it = builds.end() - 1;
    }
    switch (property) {
      case 0: {
        bool ok = false;
        const int order = value.trimmed().toInt(&ok);
        it->Order = ok ? order : 0;
        break;
      }
      case 1: it->Name = value; break;
      case 2: {
        bool isNumber = false;
        const qlonglong n = value.trimmed().toLongLong(&isNumber);
        it->Enabled = isNumber ? n != 0 : value.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
        break;
      }
      case 3: it->Kind = value; break;
      case 4: it->Output = value; break;
      case 5: it->Template = value; break;
    }
  }
  std::stable_sort(builds.begin(), builds.end(),
                   [](const TXqvV4BuildInfo& a, const TXqvV4BuildInfo& b) { return a.Order < b.Order; });
  return builds;
}

void TXqvSvrServiceMigration_V4ToV5::DoMigrateBuildTags(TXqvSqlConnection& c) {
  Run("DoMigrateBuildTags", [&] {
    TXqvSqlCommand cmd(c, QStringLiteral("SELECT `value`, `idbuild`, `idproject` FROM `buildsmeta` WHERE `key` = :key"));
    cmd.SetParam(QStringLiteral("key"), QStringLiteral("TagList"));
    QList<QStringList> rows;
    for (bool row = cmd.Open(); row; row = cmd.Next())
      rows << QStringList{cmd.Field(0).toString(), cmd.Field(1).toString(), cmd.Field(2).toString()};
    if (rows.isEmpty()) return;
    TXqvSqlCommand ins(c, QStringLiteral("INSERT INTO `builds_tags` (`idbuild`, `tagName`, `idproject`) "
                                         "VALUES (:idbuild, :tagname, :idproject)"));
    for (const QStringList& r : rows) {
      if (r[0].isEmpty() || r[1].isEmpty() || r[2].isEmpty()) continue;
      for (const QString& tag : XqvSvrSplitNameList(r[0], QLatin1Char(','))) {
        ins.SetParams({{QStringLiteral("idbuild"), r[1]}, {QStringLiteral("tagname"), tag}, {QStringLiteral("idproject"), r[2]}});
        ins.Execute();
      }
    }
    c.ExecSql(QStringLiteral("DELETE FROM `buildsmeta` WHERE `key` = :key"), {{QStringLiteral("key"), QStringLiteral("TagList")}});
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_ProjectMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_ProjectMeta", [&] {
    Deduplicate(c, QStringLiteral("projectsmeta"), Cols({"key", "idproject"}));
    RemoveOrphans(c, QStringLiteral("projectsmeta"), QStringLiteral("idproject"), QStringLiteral("projects"),
                  QStringLiteral("idproject"));
    RenameForRebuild(c, QStringLiteral("projectsmeta"));
    XqvSvrCreateTable(m, c, QStringLiteral("projectsmeta"));
    // Only these settings survive; the build settings move below.
    TXqvSqlParams kept;
    QStringList marks;
    for (const char* key : {"ActiveDictionaryList", "StyleTemplates", "StatusToc", "StatusKw", "StatusLib",
                            "SynchronizeHelpId", "CompressIncludedPics"}) {
      marks << QStringLiteral(":k%1").arg(kept.size());
      kept.append({QStringLiteral("k%1").arg(kept.size()), QLatin1String(key)});
    }
    c.ExecSql(QStringLiteral("INSERT INTO `projectsmeta` (`key`, `value`, `idproject`) SELECT `key`, `value`, "
                             "`idproject` FROM `projectsmeta_old` WHERE `key` IN (") +
                  marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
              kept);
    c.ExecSql(QStringLiteral("UPDATE `projects` SET `iddefaulttopic` = (SELECT `value` FROM `projectsmeta_old` "
                             "WHERE `key` = :key LIMIT 1)"),
              {{QStringLiteral("key"), QStringLiteral("DefaultTopic")}});

    XqvSvrCreateTable(m, c, QStringLiteral("tags"));
    {
      TXqvSqlCommand list(c, QStringLiteral("SELECT `value`, `idproject` FROM `projectsmeta_old` WHERE `key` = :key LIMIT 1"));
      list.SetParam(QStringLiteral("key"), QStringLiteral("BuildTags"));
      if (list.Open()) {
        const QStringList tags = XqvSvrSplitNameList(list.Field(0).toString(), QLatin1Char('|'));
        const QVariant project = list.Field(1);
        list.Close();
        TXqvSqlCommand ins(c, QStringLiteral("INSERT INTO `tags` (`name`, `idproject`) VALUES (:name, :idproject)"));
        for (const QString& tag : tags) {
          ins.SetParams({{QStringLiteral("name"), tag}, {QStringLiteral("idproject"), project}});
          ins.Execute();
        }
      }
    }

    XqvSvrCreateTable(m, c, QStringLiteral("builds"));
    const TXqvV4BuildInfoArray builds = GetBuildListFromV4(c);
    TXqvSqlCommand ins(c, QStringLiteral("INSERT INTO `builds` (`idbuilds`, `order`, `name`, `kind`, `enabled`, `output`, "
                                         "`template`, `idproject`) VALUES (:idbuilds, :order, :name, :kind, :enabled, "
                                         ":output, :template, :idproject)"));
    for (const TXqvV4BuildInfo& b : builds) {
      ins.SetParams({{QStringLiteral("idbuilds"), b.Id},
                     {QStringLiteral("order"), b.Order},
                     {QStringLiteral("name"), b.Name},
                     {QStringLiteral("kind"), b.Kind},
                     {QStringLiteral("enabled"), b.Enabled ? -1 : 0},
                     {QStringLiteral("output"), b.Output},
                     {QStringLiteral("template"), b.Template},
                     {QStringLiteral("idproject"), b.IdProject}});
      ins.Execute();
    }

    XqvSvrCreateTable(m, c, QStringLiteral("buildsmeta"));
    // "build_" + 32-character build id + "_cstm_" + setting name.
    c.ExecSql(QStringLiteral("INSERT INTO `buildsmeta` (`key`, `value`, `idbuild`, `idproject`) "
                             "SELECT SUBSTR(`key`, 45), `value`, SUBSTR(`key`, 7, 32), `idproject` "
                             "FROM `projectsmeta_old` WHERE `key` LIKE :pattern"),
              {{QStringLiteral("pattern"), QStringLiteral("build_%_cstm_%")}});
    XqvSvrCreateTable(m, c, QStringLiteral("builds_tags"));
    DoMigrateBuildTags(c);
    DropTable(c, QStringLiteral("projectsmeta_old"));
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_Keywords(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_Keywords", [&] {
    RebuildTable(c, m, QStringLiteral("keywords"), Cols({"idkeywords", "idparent", "caption", "idproject"}));
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_KeywordsMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_KeywordsMeta", [&] {
    const QStringList cols = Cols({"key", "value", "idkeywords", "idproject"});
    Deduplicate(c, QStringLiteral("keywordsmeta"), cols);
    RemoveOrphans(c, QStringLiteral("keywordsmeta"), QStringLiteral("idkeywords"), QStringLiteral("keywords"),
                  QStringLiteral("idkeywords"));
    RebuildTable(c, m, QStringLiteral("keywordsmeta"), cols);
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_Library(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_Library", [&] {
    c.ExecSql(QStringLiteral("UPDATE `libraryitems` SET `idparent` = :root WHERE `idparent` = '' OR `idparent` IS NULL"),
              {{QStringLiteral("root"), QStringLiteral(XQV_ID_LIBRARY_ROOT)}});
    RebuildTable(c, m, QStringLiteral("libraryitems"),
                 Cols({"idlibraryitems", "idparent", "caption", "extension", "urllink", "urlfile", "kind", "source",
                       "idproject"}));
    c.ExecSql(QStringLiteral("UPDATE `libraryitems` SET `idparent` = :treeroot WHERE `idlibraryitems` = :root"),
              {{QStringLiteral("treeroot"), QStringLiteral(XQV_ID_TREE_ROOT)},
               {QStringLiteral("root"), QStringLiteral(XQV_ID_LIBRARY_ROOT)}});
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_LibraryMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_LibraryMeta", [&] {
    const QStringList cols = Cols({"key", "value", "idlibraryitem", "idproject"});
    Deduplicate(c, QStringLiteral("libraryitemsmeta"), cols);
    RemoveOrphans(c, QStringLiteral("libraryitemsmeta"), QStringLiteral("idlibraryitem"), QStringLiteral("libraryitems"),
                  QStringLiteral("idlibraryitems"));
    RebuildTable(c, m, QStringLiteral("libraryitemsmeta"), cols);
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_LibraryContent(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_LibraryContent", [&] {
    if (c.TableExists(QStringLiteral("libraryitemscontent"))) {
      // A table that has the column already needs nothing.
      const bool has = c.SelectValue(QStringLiteral("SELECT count(*) FROM pragma_table_info('libraryitemscontent') "
                                                    "WHERE name = 'lockedby'"))
                           .toInt() > 0;
      if (has || TryExecuteSql(c, QStringLiteral("ALTER TABLE `libraryitemscontent` ADD COLUMN `lockedby` NVARCHAR(32) NULL")))
        return;
    }
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogWarning(QStringLiteral("Couldn't migrate libraryitemscontent table. Trying to re-create it instead..."));
    XqvSvrCreateTable(m, c, QStringLiteral("libraryitemscontent"));
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_Status(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_Status", [&] {
    RenameForRebuild(c, QStringLiteral("status"));
    XqvSvrCreateTable(m, c, QStringLiteral("status"));
    XqvSvrCreateTable(m, c, QStringLiteral("builds_status"));
    CopyColumns(c, QStringLiteral("status_old"), QStringLiteral("status"), Cols({"idstatus", "caption", "color", "idproject"}));
    DropTable(c, QStringLiteral("status_old"));
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_Topics(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_Topics", [&] {
    RenameForRebuild(c, QStringLiteral("topics"));
    XqvSvrCreateTable(m, c, QStringLiteral("topics"));
    XqvSvrCreateTable(m, c, QStringLiteral("topicscontent"));
    QStringList to = Cols({"idtopics", "idparent", "order", "kind", "caption", "urllink", "urlfile", "headertext",
                           "headerkind", "footertext", "footerkind", "helpid", "helpcontext", "visibility", "iconindex",
                           "datecreated", "datemodified", "idstatus", "idproject"});
    QStringList from = to;
    from[to.indexOf(QStringLiteral("visibility"))] = QStringLiteral("isvisible");
    CopyColumns(c, QStringLiteral("topics_old"), QStringLiteral("topics"), to, from);
    CopyColumns(c, QStringLiteral("topics_old"), QStringLiteral("topicscontent"), Cols({"idtopics", "content", "idproject"}));
    c.ExecSql(QStringLiteral("UPDATE `topics` SET `visibility` = NULL WHERE `idtopics` = :id"),
              {{QStringLiteral("id"), QStringLiteral(XQV_ID_PROJECT_TOPIC)}});
    DropTable(c, QStringLiteral("topics_old"));
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_TopicsMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_TopicsMeta", [&] {
    const QStringList cols = Cols({"key", "value", "idtopic", "idproject"});
    Deduplicate(c, QStringLiteral("topicsmeta"), cols);
    RemoveOrphans(c, QStringLiteral("topicsmeta"), QStringLiteral("idtopic"), QStringLiteral("topics"),
                  QStringLiteral("idtopics"));
    RenameForRebuild(c, QStringLiteral("topicsmeta"));
    XqvSvrCreateTable(m, c, QStringLiteral("topics_tags"));
    QList<QStringList> lists;
    {
      TXqvSqlCommand cmd(c, QStringLiteral("SELECT `value`, `idtopic`, `idproject` FROM `topicsmeta_old` WHERE `key` = :key"));
      cmd.SetParam(QStringLiteral("key"), QStringLiteral("taglist"));
      for (bool row = cmd.Open(); row; row = cmd.Next())
        if (!Empty(cmd.Field(0)) && !Empty(cmd.Field(1)) && !Empty(cmd.Field(2)))
          lists << QStringList{cmd.Field(0).toString(), cmd.Field(1).toString(), cmd.Field(2).toString()};
    }
    TXqvSqlCommand ins(c, QStringLiteral("INSERT INTO `topics_tags` (`idtopic`, `tagName`, `idproject`) "
                                         "VALUES (:idtopic, :tagname, :idproject)"));
    for (const QStringList& l : lists) {
      for (const QString& tag : XqvSvrSplitNameList(l[0], QLatin1Char('|'))) {
        ins.SetParams({{QStringLiteral("idtopic"), l[1]}, {QStringLiteral("tagname"), tag}, {QStringLiteral("idproject"), l[2]}});
        ins.Execute();
      }
    }
    ExecuteSql(c, QStringLiteral("DELETE FROM `topics_tags` WHERE `tagName` NOT IN (SELECT `name` FROM `tags`)"));
    c.ExecSql(QStringLiteral("DELETE FROM `topicsmeta_old` WHERE `key` = :key"), {{QStringLiteral("key"), QStringLiteral("taglist")}});
    XqvSvrCreateTable(m, c, QStringLiteral("topicsmeta"));
    CopyColumns(c, QStringLiteral("topicsmeta_old"), QStringLiteral("topicsmeta"), cols);
    DropTable(c, QStringLiteral("topicsmeta_old"));
  });
}

void TXqvSvrServiceMigration_V4ToV5::Migrate_Table_TopicsKeywords(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m) {
  Run("Migrate_Table_TopicsKeywords", [&] {
    RebuildTable(c, m, QStringLiteral("topics_keywords"), Cols({"idtopic", "idkeyword", "idproject"}));
  });
}
