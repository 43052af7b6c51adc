/*
 * Answers questions about tags and edits the project's custom ones, which are rows of a data
 * table, while the system tags are a fixed list in code. Methods that touch the table first take a
 * TXqvFuncStateGuard and give an empty answer or do nothing when its Saved() is false. Lists from
 * either source pass through SortedList. Listing, counting, creating and deleting log a failure
 * and let it pass on; the two name checks do not log.
 */
#include "u_Cli_Func_Tags.h"


#include "m_Cli_DataConnection.h"

TXqvTags* XqvTags = nullptr;

namespace {
const QString kName = QStringLiteral("name");

// A sorted list without duplicates, letter case ignored (the first spelling
// of a name stays).
QStringList SortedList(const QStringList& aNames) {
  // For example "Beta", "alpha", "BETA" becomes "alpha", "Beta": the later spelling is dropped
  // before the sort.
  QStringList r;
  for (const QString& n : aNames)
    if (!r.contains(n, Qt::CaseInsensitive)) r << n;
  std::stable_sort(r.begin(), r.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return r;
}
}  // namespace

const QStringList& XqvSystemTags() {
  // Built at the first call, so the list is ready whenever it is asked for, even during static
  // initialisation.
  static const QStringList tags{QStringLiteral("chm"),      QStringLiteral("code"), QStringLiteral("epub"),
                                QStringLiteral("html"),     QStringLiteral("markdown"), QStringLiteral("mobi"),
                                QStringLiteral("pdf"),      QStringLiteral("qthelp"), QStringLiteral("word")};
  return tags;
}

QStringList TXqvTags::GetTagListSystem() {
  try {
    return SortedList(XqvSystemTags());
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTags.GetTagListSystem"));
    throw;
  }
}

bool TXqvTags::IsSystemTag(const QString& aTagName) {
  return XqvSystemTags().contains(aTagName.trimmed(), Qt::CaseInsensitive);
}

QStringList TXqvTags::GetTagListCustom() {
  try {
    QStringList names;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return names;
    TXqvMemDataTable& t = *FDataTable;
    for (t.First(); !t.Eof(); t.Next()) names << t.AsString(kName);
    return SortedList(names);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTags.GetTagListCustom"));
    throw;
  }
}

QStringList TXqvTags::GetTagListAll() {
  try {
    // The system tags come first, so on a clash their spelling is the one that stays.
    return SortedList(XqvSystemTags() + GetTagListCustom());
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTags.GetTagListAll"));
    throw;
  }
}

int TXqvTags::GetTagCount(bool doIncludeSystemTags) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return 0;
    // With a filter on, the count could miss rows. Four custom tags give 4, or 13 with the nine
    // system tags.
    FDataTable->SetFiltered(false);
    return FDataTable->RecordCount() + (doIncludeSystemTags ? XqvSystemTags().size() : 0);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTags.GetTagCount(%s)"),
               {doIncludeSystemTags ? QStringLiteral("True") : QStringLiteral("False")});
    throw;
  }
}

bool TXqvTags::IsCustomTag(const QString& aTagName) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return false;
  // The filter goes off first so that a hidden row is found as well.
  FDataTable->SetFiltered(false);
  return FDataTable->Locate(kName, {aTagName.trimmed()}, true);
}

QString TXqvTags::CreateTag(const QString& aTagName) {
  const QString name = aTagName.trimmed();
  try {
    // An empty result means refused: a blank name, or one that a system tag holds in any letter
    // case.
    if (name.isEmpty() || IsSystemTag(name)) return QString();
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return QString();
    // Keeps names unique without regard to case. The result is the trimmed name as passed in,
    // which may differ in case from the stored one.
    if (IsCustomTag(name)) return name;
    TXqvMemDataTable& t = *FDataTable;
    t.Append();
    XqvPostOrCancel(t, [&] { t.SetValue(kName, name); });
    return name;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTags.CreateTag(\"%s\")"), {name});
    throw;
  }
}

void TXqvTags::DeleteCustomTag(const QString& aTagName) {
  const QString name = aTagName.trimmed();
  try {
    if (name.isEmpty()) return;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    FDataTable->SetFiltered(false);
    // A name that is not stored is no failure; nothing changes then.
    if (FDataTable->Locate(kName, {name}, true)) FDataTable->Delete();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTags.DeleteCustomTag(\"%s\")"), {name});
    throw;
  }
}

void TXqvTags::DeleteAllCustomTags() {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    // The loop runs until the table is empty, so rows hidden by a filter must be visible to be
    // deleted too.
    FDataTable->SetFiltered(false);
    FDataTable->First();
    while (!FDataTable->IsEmpty()) FDataTable->Delete();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTags.DeleteAllCustomTags"));
    throw;
  }
}
