#pragma once
// One INI file of the program's own (Program.ini, Bars.ini): ordered groups
// of ordered key/value pairs, group and key names compared without regard to
// letter case. Stands in for a registry key with its values and subkeys:
// the group "Program" holds the key's own values, every other group a
// subkey. Saved atomically and readable by its owner only.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TXqvIniDocument {
 public:
  // An absent file loads as an empty document; one that exists but cannot
  // be read raises EInOutError. Lines that cannot be read are skipped.
  void Load(const QString& aPath);
  // Raises EInOutError when the folder or the file cannot be written; the
  // previous file is then left as it was.
  void Save(const QString& aPath) const;

  bool HasGroup(const QString& aGroup) const { return IndexOf(aGroup) >= 0; }
  QStringList GroupNames() const;
  // The keys in file order; empty for a missing group.
  QStringList Keys(const QString& aGroup) const;
  bool Read(const QString& aGroup, const QString& aKey, QString& aValue) const;
  QString ReadString(const QString& aGroup, const QString& aKey, const QString& aDefault = QString()) const;
  void Write(const QString& aGroup, const QString& aKey, const QString& aValue);
  void DeleteKey(const QString& aGroup, const QString& aKey);
  void DeleteGroup(const QString& aGroup);

 private:
  struct TGroup {
    QString Name;
    QList<QPair<QString, QString>> Values;
  };
  int IndexOf(const QString& aGroup) const;
  static int KeyIndex(const TGroup& aGroup, const QString& aKey);
  QList<TGroup> FGroups;
};
