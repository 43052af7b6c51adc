#pragma once
// The parts of a decompiled WinHelp file the importer reads as text: the help
// project file (".hpj": options, the list of topic files, the context-number
// map), the picture references of the RTF topic files, and the targets of
// jumps. Nothing here touches the project or the disk, so the fuzzer reaches
// every branch; any text reads, never more than it holds.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TXqvWinhelpProject {
  // Set only when the "OPTIONS" section gives them.
  bool HasTitle = false;
  QString Title;
  bool HasCopyright = false;
  QString Copyright;
  bool HasIndexSeparators = false;
  QString IndexSeparators;  // double quotes trimmed from both ends
  // The "FILES" section's lines as written (trimmed).
  QStringList Files;
  // The "MAP" section: topic id and context number (-1 when the number is
  // no decimal integer), in the order written.
  QList<QPair<QString, int>> Map;
};

// The project file's text: a UTF-8 file as such, anything else as Windows-1252
// (the code page such files are written in).
QString XqvWinhelpDecodeText(const QByteArray& aBytes);
// Reads the project file's text. Section names and option keys are compared
// exactly (upper case, as the help compiler writes them).
TXqvWinhelpProject XqvWinhelpReadProject(const QString& aText);

// The RTF text with every picture reference "\{bmc name\}" (also bml, bmr and
// bmct, letter case ignored) replaced by a field "XQVBMP name" that the
// importer's field handler turns into a picture; the rest stays byte for
// byte. A reference whose backslash is itself escaped, or that holds a
// group brace, is left alone: taking it out would change the document's
// groups. aCount: references replaced.
QByteArray XqvWinhelpReplacePictureReferences(const QByteArray& aRtf, int* aCount = nullptr);

// The topic id a jump's hidden text names: after the first "#" (from the
// start without one) up to the first ">" (a window name follows it), trimmed.
QString XqvWinhelpValidLink(const QString& aText);
// The id as topic infos are looked up by it: blanks and "%" (a jump shown
// without underline) trimmed from both ends.
QString XqvWinhelpLookupId(const QString& anId);
