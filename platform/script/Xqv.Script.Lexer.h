#pragma once
// Tokens of the script language. The lexer reads a whole script with its
// includes into one token list.
#include "Xqv.Script.Core.h"

#include <functional>
#include <optional>

namespace xqvs {

enum class Tk : uint8_t { Eof, Ident, Kw, Int, Float, Str, Sym };

struct Token {
  Tk kind = Tk::Eof;
  QString text;   // identifiers as written; the symbol; the string's value
  QString lower;  // identifiers and keywords in lower case
  int64_t ival = 0;
  double fval = 0;
  Pos pos;
};

struct LexMessage {
  TXqvScriptMessageInfo::TKind kind;
  QString text;
  Pos pos;
};

struct LexInput {
  // Reads an include: the name as written and the index of the including
  // file; gives the file's text and its index in the file list, or nothing.
  std::function<std::optional<std::pair<QString, int>>(const QString&, int)> include;
  qint64 maxSource = 16 * 1024 * 1024;
};

// Appends the tokens of aText (file index aFile) to aOut; messages (errors,
// {$HINT}, {$WARNING}) go to aMsgs. Returns false after an error.
bool Tokenize(const QString& aText, int aFile, const LexInput& aIn, std::vector<Token>& aOut,
              std::vector<LexMessage>& aMsgs, int aDepth = 0, qint64* aTotal = nullptr);

bool IsKeyword(const QString& aLower);

}  // namespace xqvs
