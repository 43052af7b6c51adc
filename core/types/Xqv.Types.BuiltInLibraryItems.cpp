/*
 * Holds the fixed table of built-in library items and finds a caption by id in it. The ids are
 * constants, while the captions go through XqvTr whenever the table is built.
 */
#include "Xqv.Types.BuiltInLibraryItems.h"

#include "Xqv.SysUtils.h"

// Builds a new list on each call and keeps nothing, so a translation installed later shows up in
// the next call. A caller that needs stable captions must hold on to its copy.
QList<TXqvBuiltInLibraryItem> XqvBuiltInLibraryItems() {
  return {
      {QStringLiteral("B9235B49A5C64DEEAD6502F78F73EC3D"), XqvTr("Project Title")},
      {QStringLiteral("AC51F826D7DC46FE87CA564F5541A6B7"), XqvTr("Project Copyright")},
      {QStringLiteral("CF7150479D3B46889E6D1C41742D7173"), XqvTr("Project Author")},
      {QStringLiteral("EEAE286DB25D4A9AB26A596ED5E76F39"), XqvTr("Project Version")},
      {QStringLiteral("3F8D1A5F6D97428C86FFC2BF75EA047C"), XqvTr("Project Summary")},
      {QStringLiteral("76216A9BE275454EA7B940F39655BE9E"), XqvTr("Project Comment")},
      {QStringLiteral("6B1CCA8480784B0DA83E2D173605ACEC"), XqvTr("Date")},
      {QStringLiteral("8A6A46D3C9D34B558D829A3EBDF9440D"), XqvTr("Date - long")},
      {QStringLiteral("AE9B94E597074036869BD4F5F6E43ED5"), XqvTr("Day")},
      {QStringLiteral("476707ED1F624EE48FF896D15DD5211A"), XqvTr("Day - long")},
      {QStringLiteral("3E656C47DBA342D8B1459F4A62A38956"), XqvTr("Month")},
      {QStringLiteral("D0BCC520090046CB9857363166EEB75C"), XqvTr("Month - long")},
      {QStringLiteral("48024B1A532C487987F5A4AC6F9F5148"), XqvTr("Current Date/Time")},
      {QStringLiteral("F8E10321CC6B4D6D981EB13776E2AA16"), XqvTr("Current Page Number")},
      {QStringLiteral("0A564A207AD24A2C8FA189CD7D5094E5"), XqvTr("Total Number of Pages")},
      {QStringLiteral("CA58D6C455B54579BB715B5963A94A82"), XqvTr("Time")},
      {QStringLiteral("BF107718A22A4A838A8BCBFB6939F484"), XqvTr("Time - long")},
      {QStringLiteral("28B12790AD814335B259D5BF8DC67AD1"), XqvTr("Topic Title")},
      {QStringLiteral("7F954CA9E198407099F1CF5A85D20F09"), XqvTr("Year")},
      {QStringLiteral("09911E0E49C44D75A706105FB8797E5A"), XqvTr("Year - long")},
  };
}

// Builds the whole table and searches it from the front, which suits single lookups; for many ids,
// fetch the list once. The comparison is case-sensitive, so an id in lower case finds nothing and
// gives an empty string.
QString XqvBuiltInLibraryItemCaption(const QString& anId) {
  for (const TXqvBuiltInLibraryItem& item : XqvBuiltInLibraryItems())
    if (item.Id == anId) return item.Caption;
  return {};
}
