#pragma once
// A small command-line layer of our own: option and command definitions,
// a parser that collects every error of a line instead of stopping at the
// first, and the option lines of a usage text.
//
// Syntax: "--name", "-name" and "/name" name an option, optionally followed
// by the separator and a value ("-log=run.log"); names compare without
// regard to letter case and match the long or the short name, first among
// the chosen command's options, then among the global ones. A "/" argument
// that names no option is a plain argument, so absolute paths pass. An "@"
// argument (an option file) is refused. A plain argument selects a command
// (full name only) while none is chosen, else fills the next unnamed option
// of the scope.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TXqvCommandLineOption {
  QString LongName;   // empty for an unnamed (positional) option
  QString ShortName;
  QString HelpText;
  bool IsFlag = false;       // a Boolean: the value is optional
  bool AllowMultiple = false;  // documents repeatable options; every occurrence runs its action
  bool Hidden = false;
  std::function<void(const QString&)> OnValue;  // options with a value
  std::function<void(bool)> OnFlag;             // flags

  bool IsUnnamed() const { return LongName.isEmpty(); }
};

struct TXqvCommandLineCommand {
  QString Name;
  QStringList Aliases;  // registered, but a command is recognised by its full name only
  QString Description;
  QString HelpText;
  QString Usage;
  bool Visible = true;
  QList<TXqvCommandLineOption> Options;
};

struct TXqvCommandLineDefinitions {
  QString NameValueSeparator = QStringLiteral(":");
  QList<TXqvCommandLineOption> GlobalOptions;
  QList<TXqvCommandLineCommand> Commands;

  // Case-insensitive; null when aName names no command.
  const TXqvCommandLineCommand* FindCommand(const QString& aName) const;
};

// One option as the parser met it (kept also when actions are not run).
struct TXqvCommandLineValue {
  const TXqvCommandLineOption* Option = nullptr;
  bool IsGlobal = true;
  QString Value;     // the value as handed to the action
  bool Flag = true;  // the value of a flag
};

struct TXqvCommandLineParseResult {
  QString Command;  // empty when none was chosen
  QStringList Errors;
  QList<TXqvCommandLineValue> Values;
  bool HasErrors() const { return !Errors.isEmpty(); }
};

// Parses aArgs (without the program name). With doRunActions false nothing
// but the result is touched, so a caller can look ahead at what a line asks
// for. The result's Values point into aDefinitions.
TXqvCommandLineParseResult XqvParseCommandLine(const TXqvCommandLineDefinitions& aDefinitions,
                                               const QStringList& aArgs, bool doRunActions = true);

// True/false for the Boolean words ("True", "Yes", "On", "1", "-1", ... in
// any case); false when aText is none of them.
bool XqvCommandLineTextToBool(const QString& aText, bool& aValue);

// The usage lines of one scope's options: sorted by long name without regard
// to letter case (the unnamed ones first), hidden ones skipped; a line is
// " -<long> (-<short>) <help>" with the two names padded to 13 and 5
// characters and never cut.
QStringList XqvCommandLineOptionLines(const QList<TXqvCommandLineOption>& aOptions);
// " <name> <description>" per visible command, sorted by name, the name
// padded to 19 characters.
QStringList XqvCommandLineCommandLines(const QList<TXqvCommandLineCommand>& aCommands);
