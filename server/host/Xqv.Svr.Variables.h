#pragma once
// Library-wide values of the server.
#include <QString>

// The server library's own version as "%d.%d.%d.%d"; empty until the
// application service sets it at start, cleared at unload.
QString ProgramVersion();
void SetProgramVersion(const QString& aValue);
