#include "Xqv.Cli.Types.ImportInstructions.h"

#include "Xqv.SysUtils.h"

namespace {
qsizetype LastDelimiter(const QString& aText) {
  return std::max(aText.lastIndexOf(QLatin1Char('\\')), aText.lastIndexOf(QLatin1Char(':')));
}
bool IsBlank(const QString& aText) {
  for (QChar c : aText)
    if (c.unicode() > ' ') return false;
  return true;
}
}  // namespace

QString TXqvImportInstruction::FileName() const { return FFilePathFull.mid(LastDelimiter(FFilePathFull) + 1); }

void TXqvImportInstruction::SetFilePathRelative(const QString& aValue) {
  FFilePathRelative = aValue;
  const QString dir = aValue.left(LastDelimiter(aValue) + 1);
  QStringList parts;
  QString part;
  for (QChar c : dir) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
      parts.append(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.append(part);
  for (qsizetype i = parts.size() - 1; i >= 0; --i)
    if (IsBlank(parts[i])) parts.removeAt(i);
  FFolderHierarchyRelative = parts;
}

void TXqvImportInstructionList::AddInstruction(const QString& aFilePathFull, const QString& aFilePathRelative) {
  auto i = std::make_unique<TXqvImportInstruction>();
  i->SetFilePathFull(aFilePathFull);
  i->SetFilePathRelative(aFilePathRelative);
  FInstructionList.push_back(std::move(i));
}

TXqvImportInstruction& TXqvImportInstructionList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
  return *FInstructionList[Index];
}

void TXqvImportInstructionList::SetItem(int Index, std::unique_ptr<TXqvImportInstruction> Value) {
  if (Index < 0 || Index >= Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
  if (!Value) throw EArgumentException(QStringLiteral("An import instruction is required"));
  FInstructionList[Index] = std::move(Value);
}
