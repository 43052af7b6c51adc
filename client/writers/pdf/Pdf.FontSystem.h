#pragma once
// The writer's view of the installed fonts, through fontconfig: the families
// of faces with TrueType outlines, the families that fontconfig's alias rules
// bind a name to, and its best match for a generic family.
#include <QString>
#include <QStringList>

// Every family name of an installed face with TrueType outlines, sorted
// without regard to case, each name once. Read once per process.
const QStringList& InstalledTrueTypeFamilies();

// The families that fontconfig's configuration binds aFamily to (metric
// aliases such as Arial to Liberation Sans), strongest first, without the
// generic fall-backs that any unknown name gets.
QStringList FontConfigAliases(const QString& aFamily);

// The family of the best installed TrueType-outline face for aFamily
// (a generic name such as "sans-serif" works), or empty.
QString FontConfigBestTrueTypeFamily(const QString& aFamily);

// Case-insensitive order of the family list.
int CompareFamilyNames(const QString& A, const QString& B);
