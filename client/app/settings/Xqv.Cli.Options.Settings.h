#pragma once
// The program-wide settings that are not part of a project and need more
// than a key/value pair: the folder layout (system folders beside the
// executable, per-user folders the user may redirect), the external
// compilers, the recent lists, the keyboard shortcuts, the editor zoom, the
// grids whose find panel is shown, the language-changed flag, and the resets
// of the options dialog.
//
// They live in Program.ini beside the settings store's file (the same
// folder): the group [Program] holds the single values, the groups
// "RecentProjects", "RecentPlaces", "RecentHttpServerPaths" one key per
// entry ("0" = most recent) and "Shortcuts" one key per customised shortcut
// (id = text such as "Ctrl+F2"). Docking.ini and Bars.ini, in the same
// folder, keep the main window's dock layout and toolbars. All folder paths
// end in "/".
#include <QString>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Di.h"

// Registers TXqvCliOptionsSettings as the singleton for
// IXqvCliOptionsSettings (loaded at creation, saved at destruction).
void RegisterOptionsSettings(xqv::di::Container& aContainer);

// The files beside the settings store: Program.ini, Docking.ini, Bars.ini.
QString XqvCliProgramIniPath();
QString XqvCliDockingIniPath();
QString XqvCliBarsIniPath();
// The projects folder of a user who redirected nothing:
// Documents/Scrivane/Projects/.
QString XqvCliDefaultProjectsFolder();
// The group of Program.ini that holds the single values.
inline constexpr char XqvCliProgramGroup[] = "Program";
