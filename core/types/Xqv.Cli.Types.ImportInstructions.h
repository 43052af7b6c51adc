#pragma once
// The documents chosen for an import, each with its full path and its path
// relative to the chosen folder; importers rebuild the folder structure
// from the relative folder names.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TXqvImportInstruction {
 public:
  // The part of the full path after its last backslash or colon.
  QString FileName() const;
  const QString& FilePathFull() const { return FFilePathFull; }
  void SetFilePathFull(const QString& aValue) { FFilePathFull = aValue; }
  const QString& FilePathRelative() const { return FFilePathRelative; }
  // Also recomputes FolderHierarchyRelative: the folder names of the
  // directory part (up to the last backslash or colon), split at "/" and
  // "\", blank parts dropped.
  void SetFilePathRelative(const QString& aValue);
  const QStringList& FolderHierarchyRelative() const { return FFolderHierarchyRelative; }

 private:
  QString FFilePathFull;
  QString FFilePathRelative;
  QStringList FFolderHierarchyRelative;
};

class TXqvImportInstructionList {
 public:
  void AddInstruction(const QString& aFilePathFull, const QString& aFilePathRelative);
  void Clear() { FInstructionList.clear(); }
  int Count() const { return int(FInstructionList.size()); }
  // Raise EArgumentOutOfRangeException outside 0 .. Count - 1.
  TXqvImportInstruction& GetItem(int Index) const;
  void SetItem(int Index, std::unique_ptr<TXqvImportInstruction> Value);

 private:
  std::vector<std::unique_ptr<TXqvImportInstruction>> FInstructionList;
};
