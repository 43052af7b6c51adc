#pragma once
// The main program's stateless utility service: Base64, HTML, JavaScript,
// URL and host-name (IDNA) encoders and decoders, list numbers with
// alphabetic and Roman numerals, colour texts, string-array and stream
// helpers, typed conversions of variant values with defaults, and opening a
// folder or a web address with the desktop.
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

#include "Xqv.Cli.Services.Utils.Intf.h"

void RegisterServiceUtils(xqv::di::Container& aContainer);

// --- The running generation, as HTMLEncode sees it ---------------------------

// What HTMLEncode needs of a generation in progress: whether its output files
// are written in the project's code page, and the project's character set.
struct TXqvRunningGenerationEncoding {
  bool ForceOutputEncoding = false;
  int ProjectCharset = 0;
};
// Answers for the generator that is compiling, or nothing when no generation
// runs. The generator pipeline installs it; without one no generation runs.
using TXqvRunningGenerationProbe = std::function<std::optional<TXqvRunningGenerationEncoding>()>;
void SetRunningGenerationProbe(TXqvRunningGenerationProbe aProbe);

// The character set number of Central European projects: their output in the
// project's code page gets the Windows-1250 adaptation in HTMLEncode.
inline constexpr int cXqvCharsetEastEurope = 238;

// --- Punycode (RFC 3492) -------------------------------------------------------

// The Punycode form of a label of code points (without the "xn--" prefix);
// nothing when it would overflow.
std::optional<QString> XqvPunycodeEncode(const QString& aLabel);
// The label of a Punycode form (without the "xn--" prefix); nothing for text
// that is not valid Punycode.
std::optional<QString> XqvPunycodeDecode(const QString& aPunycode);
