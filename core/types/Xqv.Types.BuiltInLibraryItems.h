#pragma once
// The twenty built-in library items: the system variables every project
// holds under its root library item (kind 4, source 1), with fixed ids, in
// the order a new project receives them. Shared by the project server,
// which creates them, and the main program, which computes their values.
#include <QList>
#include <QString>

struct TXqvBuiltInLibraryItem {
  QString Id;       // upper-case hexadecimal, compared exactly
  QString Caption;  // the resource text, in the current interface language
};
QList<TXqvBuiltInLibraryItem> XqvBuiltInLibraryItems();
// The caption of a built-in item; empty for any other id.
QString XqvBuiltInLibraryItemCaption(const QString& anId);
