#pragma once
// The style-template collection as key/value pairs, and the standard style
// templates.
//
// The pairs are the content of one section of a settings document (the
// program puts them into an INI section): one key per property of a
// template, "StyleTemplate<n>.<property>", the text properties under
// "StyleTemplate<n>.Text.", the paragraph properties under
// "StyleTemplate<n>.Para.", its tabs under "StyleTemplate<n>.Para.Tab<k>.".
// A property is written only when it differs from a new template's; the
// id, the name and the kind always are. Numbers are decimal, colours
// hexadecimal ("0x00BBGGRR"), Booleans 1 and 0, enumerations their ordinal,
// valid-property sets the property names joined by ",".
//
// Reading never fails: templates come in the order of their numbers, a
// template exists when its name is there, a value that cannot be read
// leaves that property at its default, unknown keys and property names are
// ignored, an id that is missing, out of range or taken gets a fresh one,
// and parent and next links that name no template of the set become -1.
// Keys compare without regard to letter case.
#include "Xqv.RichText.Style.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

using TRVKeyValueList = QList<QPair<QString, QString>>;

// At most this many templates and this many tabs per template are read.
constexpr int RVMaxStyleTemplates = 10000;
constexpr int RVMaxStyleTemplateTabs = 256;

TRVKeyValueList RVStyleTemplatesToKeyValues(const TRVStyleTemplateCollection& aTemplates);
// Replaces the whole collection.
void RVStyleTemplatesFromKeyValues(TRVStyleTemplateCollection& aTemplates, const TRVKeyValueList& aValues);

// The names of the standard style templates in their order; a name ending
// in "%d" stands for nine templates, the name with 1 to 9 in its place
// ("heading 1" .. "heading 9").
QStringList RVStandardStyleTemplateNames();
// Adds the standard template of that name (letter case ignored; a name of
// the "%d" kind with its number) with its standard formatting, linked to
// its parent and next templates by name when the collection holds them. A
// name that is no standard one gets a paragraph template without
// formatting.
TRVStyleTemplate& RVAddStandardStyleTemplate(TRVStyleTemplateCollection& aTemplates, const QString& aName);
