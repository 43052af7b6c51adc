#pragma once
// One INI document of the program: ordered groups of ordered key/value
// pairs, group and key names compared without regard to letter case. It
// serves every INI text the program reads or writes itself: Program.ini and
// Bars.ini of the program settings (where the group "Program" stands for a
// registry key's own values and every other group for a subkey), the
// "template.info" files of the template catalogue, the dictionaries' info
// files and the style sets. Keys, values and group names use the token form
// of XqvIniEncode, so that anything written reads back unchanged, also with
// Python's configparser. Files are saved atomically and readable by their
// owner only.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TXqvIniDocument {
 public:
  // An absent file loads as an empty document; one that exists but cannot
  // be read raises EInOutError. Lines that cannot be read are skipped. The
  // bytes are decoded by XqvDecodeTextDetect (files written by other tools
  // may be in the ANSI code page or carry a byte-order mark).
  void Load(const QString& aPath);
  // Raises EInOutError when the folder or the file cannot be written; the
  // previous file is then left as it was.
  void Save(const QString& aPath) const;
  // The same on text (a leading byte-order mark is dropped; line ends LF or
  // CR LF). LoadFromText replaces the whole content.
  void LoadFromText(const QString& aText);
  QString SaveToText() const;

  bool HasGroup(const QString& aGroup) const { return IndexOf(aGroup) >= 0; }
  QStringList GroupNames() const;
  // The keys in file order; empty for a missing group.
  QStringList Keys(const QString& aGroup) const;
  bool Read(const QString& aGroup, const QString& aKey, QString& aValue) const;
  QString ReadString(const QString& aGroup, const QString& aKey, const QString& aDefault = QString()) const;
  // Adds the group and the key when missing (a key keeps its place and its
  // first spelling when it exists).
  void Write(const QString& aGroup, const QString& aKey, const QString& aValue);
  void DeleteKey(const QString& aGroup, const QString& aKey);
  void DeleteGroup(const QString& aGroup);
  void Clear();

 private:
  // Names are found through an index of their case-folded forms, so that
  // reading or writing a document of n keys stays linear in n.
  struct TGroup {
    QString Name;
    QList<QPair<QString, QString>> Values;
    QHash<QString, int> Index;
  };
  int IndexOf(const QString& aGroup) const;
  static int KeyIndex(const TGroup& aGroup, const QString& aKey);
  QList<TGroup> FGroups;
  QHash<QString, int> FGroupIndex;
};
