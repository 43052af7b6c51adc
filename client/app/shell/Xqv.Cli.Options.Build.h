#pragma once
// What the command line says for the build command: which builds run and
// the per-build overrides of output, template, statuses and tags.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "Xqv.Di.h"

// A map from build name to a value whose keys compare without regard to
// letter case and that enumerates in insertion order. Setting a key that is
// present replaces its value and keeps its place and its first spelling.
template <class V>
class TXqvCliBuildNameMap {
 public:
  using Entry = std::pair<QString, V>;

  void AddOrSetValue(const QString& aKey, const V& aValue) {
    for (Entry& e : FEntries) {
      if (e.first.compare(aKey, Qt::CaseInsensitive) == 0) {
        e.second = aValue;
        return;
      }
    }
    FEntries.emplace_back(aKey, aValue);
  }
  const V* Find(const QString& aKey) const {
    for (const Entry& e : FEntries)
      if (e.first.compare(aKey, Qt::CaseInsensitive) == 0) return &e.second;
    return nullptr;
  }
  bool ContainsKey(const QString& aKey) const { return Find(aKey) != nullptr; }
  qsizetype Count() const { return static_cast<qsizetype>(FEntries.size()); }
  void Clear() { FEntries.clear(); }
  typename std::vector<Entry>::const_iterator begin() const { return FEntries.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return FEntries.end(); }

 private:
  std::vector<Entry> FEntries;
};

using TXqvCliBuildTextMap = TXqvCliBuildNameMap<QString>;
using TXqvCliBuildListMap = TXqvCliBuildNameMap<QStringList>;

class IXqvCliOptionsBuild {
 public:
  virtual ~IXqvCliOptionsBuild() = default;
  // The getters hand out the live collections.
  virtual QStringList& GetExcept() = 0;
  virtual QStringList& GetOnly() = 0;
  virtual bool GetShowHelp() const = 0;
  virtual TXqvCliBuildListMap& GetStatusesOverrides() = 0;
  virtual TXqvCliBuildListMap& GetTagOverrides() = 0;
  virtual TXqvCliBuildTextMap& GetTemplateOverrides() = 0;
  virtual TXqvCliBuildTextMap& GetOutputOverrides() = 0;
  virtual void SetShowHelp(bool aValue) = 0;
  virtual void AddExcept(const QString& aValue) = 0;
  virtual void AddOnly(const QString& aValue) = 0;
  // "<build name>:<text>", split at the first colon (see the .cpp).
  virtual void AddOutputOverride(const QString& aValue) = 0;
  virtual void AddStatusOverride(const QString& aValue) = 0;
  virtual void AddTagOverride(const QString& aValue) = 0;
  virtual void AddTemplateOverride(const QString& aValue) = 0;
  virtual void ClearExcept() = 0;
  virtual void ClearOnly() = 0;
};

class TXqvCliOptionsBuild : public IXqvCliOptionsBuild {
 public:
  QStringList& GetExcept() override { return FExcept; }
  QStringList& GetOnly() override { return FOnly; }
  bool GetShowHelp() const override { return FShowHelp; }
  TXqvCliBuildListMap& GetStatusesOverrides() override { return FStatusesOverrides; }
  TXqvCliBuildListMap& GetTagOverrides() override { return FTagOverrides; }
  TXqvCliBuildTextMap& GetTemplateOverrides() override { return FTemplateOverrides; }
  TXqvCliBuildTextMap& GetOutputOverrides() override { return FOutputOverrides; }
  void SetShowHelp(bool aValue) override { FShowHelp = aValue; }
  void AddExcept(const QString& aValue) override { FExcept.append(aValue); }
  void AddOnly(const QString& aValue) override { FOnly.append(aValue); }
  void AddOutputOverride(const QString& aValue) override;
  void AddStatusOverride(const QString& aValue) override;
  void AddTagOverride(const QString& aValue) override;
  void AddTemplateOverride(const QString& aValue) override;
  void ClearExcept() override { FExcept.clear(); }
  void ClearOnly() override { FOnly.clear(); }

 private:
  QStringList FExcept;
  QStringList FOnly;
  TXqvCliBuildTextMap FOutputOverrides;
  TXqvCliBuildTextMap FTemplateOverrides;
  TXqvCliBuildListMap FStatusesOverrides;
  TXqvCliBuildListMap FTagOverrides;
  bool FShowHelp = false;
};

// Splits an override value: trimmed, then at the first ":" into build name
// and text (no colon: the whole value is the name, the text is empty).
// False when nothing is to be stored (blank value or empty build name).
bool XqvCliSplitBuildOverride(const QString& aValue, QString& aBuildName, QString& aText);

// Registers TXqvCliOptionsBuild as the singleton for IXqvCliOptionsBuild.
void RegisterOptionsBuild(xqv::di::Container& aContainer);
