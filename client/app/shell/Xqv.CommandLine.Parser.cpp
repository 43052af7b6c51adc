/*
 * Turns an argument list into recorded values, actions and error texts, and formats the option and
 * command lines of a usage text. Arguments are handled strictly left to right: one is sorted into
 * option or plain argument, resolved against the definitions, then applied, which records the
 * value before its action runs. The command chosen along the way changes how later arguments are
 * resolved, so order on the line matters. Errors are only collected, so actions may already have
 * run when the result reports some.
 */
#include "Xqv.CommandLine.Parser.h"

#include <algorithm>

#include "Xqv.SysUtils.h"

// Aliases are not consulted. The empty check keeps a command defined without a name from being
// matched by an empty argument.
const TXqvCommandLineCommand* TXqvCommandLineDefinitions::FindCommand(const QString& aName) const {
  if (aName.isEmpty()) return nullptr;
  for (const TXqvCommandLineCommand& c : Commands)
    if (c.Name.compare(aName, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

// aValue is written only on success, so a caller's default survives an unknown word. The signs
// count as words too: "-wrap:-" switches a flag named wrap off.
bool XqvCommandLineTextToBool(const QString& aText, bool& aValue) {
  static const char* const trueWords[] = {"True", "T", "+", "Yes", "Y", "On", "Enable", "Enabled", "1", "-1"};
  static const char* const falseWords[] = {"False", "F", "-", "No", "N", "Off", "Disable", "Disabled"};
  for (const char* w : trueWords) {
    if (aText.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
      aValue = true;
      return true;
    }
  }
  for (const char* w : falseWords) {
    if (aText.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
      aValue = false;
      return true;
    }
  }
  return false;
}

namespace {

// List order decides: an earlier option's short name wins over a later option's equal long name.
// Unnamed options are skipped, as they are filled by position only.
const TXqvCommandLineOption* FindOption(const QList<TXqvCommandLineOption>& aOptions, const QString& aName) {
  if (aName.isEmpty()) return nullptr;
  for (const TXqvCommandLineOption& o : aOptions) {
    if (o.IsUnnamed()) continue;
    if (o.LongName.compare(aName, Qt::CaseInsensitive) == 0) return &o;
    if (!o.ShortName.isEmpty() && o.ShortName.compare(aName, Qt::CaseInsensitive) == 0) return &o;
  }
  return nullptr;
}

// One enclosing pair of matching quotes is dropped from a written value.
QString Unquote(const QString& aValue) {
  // Two characters are the minimum, so that a lone quote is not taken for both ends of a pair.
  if (aValue.size() >= 2) {
    const QChar first = aValue.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && aValue.back() == first)
      return aValue.mid(1, aValue.size() - 2);
  }
  return aValue;
}

// Holds the state of one pass over a line. Nothing resets the command, the counters or the result,
// so a second line needs a new parser.
class TParser {
 public:
  TParser(const TXqvCommandLineDefinitions& aDefs, bool doRunActions) : FDefs(aDefs), FRunActions(doRunActions) {}

  TXqvCommandLineParseResult Run(const QStringList& aArgs) {
    for (const QString& arg : aArgs) ParseArgument(arg);
    // Gives the name as spelled in the definitions, not as typed.
    if (FCommand) FResult.Command = FCommand->Name;
    return FResult;
  }

 private:
  // Until a command is chosen only global options are found, so a command's own option has to
  // follow the command on the line. A command's option hides a global one of the same name.
  const TXqvCommandLineOption* Lookup(const QString& aName, bool& isGlobal) const {
    if (FCommand) {
      if (const TXqvCommandLineOption* o = FindOption(FCommand->Options, aName)) {
        isGlobal = false;
        return o;
      }
    }
    isGlobal = true;
    return FindOption(FDefs.GlobalOptions, aName);
  }

  void SplitNameValue(const QString& aBody, QString& aName, QString& aValue, bool& hasValue) const {
    // The first separator splits, so with ":" the body "log:C:/a" gives "log" and "C:/a". An empty
    // separator needs the guard because indexOf finds an empty string at 0, which would leave
    // every name empty.
    const qsizetype sep = FDefs.NameValueSeparator.isEmpty() ? -1 : aBody.indexOf(FDefs.NameValueSeparator);
    // "log:" has a value, an empty one, while "log" has none; Apply treats the two differently.
    hasValue = sep >= 0;
    aName = hasValue ? aBody.left(sep) : aBody;
    aValue = hasValue ? aBody.mid(sep + FDefs.NameValueSeparator.size()) : QString();
  }

  void ParseArgument(const QString& aArg) {
    if (aArg.startsWith(QLatin1Char('@'))) {
      // Option files are not supported by any option of the program.
      FResult.Errors.append(QStringLiteral("Unknown command line option : ") + aArg);
      return;
    }
    QString body;
    bool isOption = false;
    // Must be tested before the single dash, which would also match and leave a dash in the name.
    if (aArg.startsWith(QLatin1String("--"))) {
      body = aArg.mid(2);
      isOption = true;
    } else if (aArg.startsWith(QLatin1Char('-'))) {
      body = aArg.mid(1);
      isOption = true;
    } else if (aArg.startsWith(QLatin1Char('/'))) {
      // "/" is also how every absolute path starts: only a known option name
      // makes it an option.
      QString name, value;
      bool hasValue = false, isGlobal = true;
      // A trial split, used only to see whether the name is known; ParseOption splits the body
      // again.
      SplitNameValue(aArg.mid(1), name, value, hasValue);
      if (Lookup(name, isGlobal)) {
        body = aArg.mid(1);
        isOption = true;
      }
    }
    if (isOption)
      ParseOption(aArg, body);
    else
      ParsePlain(aArg);
  }

  void ParseOption(const QString& aArg, const QString& aBody) {
    QString name, value;
    bool hasValue = false, isGlobal = true;
    SplitNameValue(aBody, name, value, hasValue);
    const TXqvCommandLineOption* opt = Lookup(name, isGlobal);
    if (!opt) {
      FResult.Errors.append(QStringLiteral("Unknown command line option : ") + aArg);
      return;
    }
    // Only values written after a separator lose their quotes; plain arguments are passed on as
    // they came.
    if (hasValue) value = Unquote(value);
    Apply(*opt, isGlobal, hasValue, value);
  }

  void ParsePlain(const QString& aArg) {
    // Once a command is chosen, a further command name is an ordinary plain argument.
    if (!FCommand) {
      if (const TXqvCommandLineCommand* c = FDefs.FindCommand(aArg)) {
        FCommand = c;
        return;
      }
    }
    const QList<TXqvCommandLineOption>& scope = FCommand ? FCommand->Options : FDefs.GlobalOptions;
    // A reference, so the increment below lands in the counter of the scope in use.
    int& used = FCommand ? FUsedCommandUnnamed : FUsedGlobalUnnamed;
    int seen = 0;
    for (const TXqvCommandLineOption& o : scope) {
      if (!o.IsUnnamed()) continue;
      // Skips the unnamed options already filled. With used at 1, the first one is passed over (0
      // < 1) and the second is taken (1 < 1 fails), which raises used to 2.
      if (seen++ < used) continue;
      ++used;
      Apply(o, FCommand == nullptr, true, aArg);
      return;
    }
    FResult.Errors.append(QStringLiteral("Unknown option : ") + aArg);
  }

  void Apply(const TXqvCommandLineOption& aOption, bool isGlobal, bool hasValue, const QString& aValue) {
    TXqvCommandLineValue v;
    v.Option = &aOption;
    v.IsGlobal = isGlobal;
    v.Value = aValue;
    if (aOption.IsFlag) {
      // A flag named without a value means true; its recorded text then stays empty.
      bool flag = true;
      if (hasValue && !XqvCommandLineTextToBool(aValue, flag)) {
        FResult.Errors.append(QStringLiteral("Error setting option : %1 to %2 : Invalid value, not boolean")
                                  .arg(aOption.LongName, aValue));
        return;
      }
      v.Flag = flag;
      FResult.Values.append(v);
      RunAction([&] {
        if (aOption.OnFlag) aOption.OnFlag(flag);
      }, aOption, aValue);
      return;
    }
    // The value must be in the same argument: with ":" as separator, "-log run.log" ends here for
    // "-log", and "run.log" is then parsed as a plain argument.
    if (!hasValue) {
      FResult.Errors.append(QStringLiteral("Option [%1] expected a following %2<value> but none was found")
                                .arg(aOption.LongName, FDefs.NameValueSeparator));
      return;
    }
    // Recorded ahead of the action, so the value stays in the result even if the action throws.
    FResult.Values.append(v);
    RunAction([&] {
      if (aOption.OnValue) aOption.OnValue(aValue);
    }, aOption, aValue);
  }

  template <class F>
  void RunAction(F&& aAction, const TXqvCommandLineOption& aOption, const QString& aValue) {
    // An exception from an action becomes an error entry, and parsing goes on with the next
    // argument.
    if (!FRunActions) return;
    try {
      aAction();
    } catch (...) {
      FResult.Errors.append(QStringLiteral("Error setting option : %1 to %2 : %3")
                                .arg(aOption.LongName, aValue, XqvExceptionMessage(std::current_exception())));
    }
  }

  const TXqvCommandLineDefinitions& FDefs;
  const bool FRunActions;
  const TXqvCommandLineCommand* FCommand = nullptr;
  int FUsedGlobalUnnamed = 0;
  int FUsedCommandUnnamed = 0;
  TXqvCommandLineParseResult FResult;
};

}  // namespace

// Values hold pointers to elements of the definitions' lists, so aDefinitions must stay alive and
// unchanged while they are used.
TXqvCommandLineParseResult XqvParseCommandLine(const TXqvCommandLineDefinitions& aDefinitions,
                                               const QStringList& aArgs, bool doRunActions) {
  return TParser(aDefinitions, doRunActions).Run(aArgs);
}

QStringList XqvCommandLineOptionLines(const QList<TXqvCommandLineOption>& aOptions) {
  QList<const TXqvCommandLineOption*> sorted;
  for (const TXqvCommandLineOption& o : aOptions)
    if (!o.Hidden) sorted.append(&o);
  // The stable sort keeps options with equal names, such as several unnamed ones, in definition
  // order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TXqvCommandLineOption* a, const TXqvCommandLineOption* b) {
    return a->LongName.compare(b->LongName, Qt::CaseInsensitive) < 0;
  });
  QStringList lines;
  for (const TXqvCommandLineOption* o : sorted) {
    const QString name = QLatin1Char('-') + o->LongName;
    const QString shortName = QStringLiteral("(-") + o->ShortName + QLatin1Char(')');
    // The dash counts towards the 13, so "-log" gets nine blanks. Help text starts after 21
    // characters (1 + 13 + 1 + 5 + 1) unless a longer name pushes it right.
    lines.append(QLatin1Char(' ') + name.leftJustified(13) + QLatin1Char(' ') + shortName.leftJustified(5) +
                 QLatin1Char(' ') + o->HelpText);
  }
  return lines;
}

QStringList XqvCommandLineCommandLines(const QList<TXqvCommandLineCommand>& aCommands) {
  QList<const TXqvCommandLineCommand*> sorted;
  for (const TXqvCommandLineCommand& c : aCommands)
    if (c.Visible) sorted.append(&c);
  std::stable_sort(sorted.begin(), sorted.end(), [](const TXqvCommandLineCommand* a, const TXqvCommandLineCommand* b) {
    return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
  });
  QStringList lines;
  // 1 + 19 + 1 characters precede the description, so it lines up with the help text of the option
  // lines; change both widths together.
  for (const TXqvCommandLineCommand* c : sorted)
    lines.append(QLatin1Char(' ') + c->Name.leftJustified(19) + QLatin1Char(' ') + c->Description);
  return lines;
}
