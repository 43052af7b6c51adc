#pragma once
#include <QString>

// The program's version parts as the build sets them.
struct TXqvVersion {
  int Major, Minor, Release, Build;
};
TXqvVersion XqvProgramVersionParts();
// "10.0.0.1": the four parts joined with ".".
QString XqvProgramVersion();
