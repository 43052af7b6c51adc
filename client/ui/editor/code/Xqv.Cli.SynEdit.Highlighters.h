#pragma once
// The syntax highlighters of the code editors: a highlighter splits one line
// of text into tokens, each coloured by one of its attributes, and carries the
// state that a construct left open (a block comment, a tag, an embedded
// script) from one line to the next. The languages are rule tables of ours
// (see Xqv.Cli.SynEdit.Languages.cpp); a highlighter instance owns its
// attributes, so that a colour scheme loaded into one instance changes no
// other.
//
// Colour scheme files: INI, one section per attribute (its internal name),
// keys "Background" and "Foreground" (decimal colour numbers, red in the low
// byte; 536870911 means no colour) and "Style" (1 bold, 2 italic,
// 4 underline, 8 strike-out). A missing section or key keeps what the
// attribute had.
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Color.h"

// Font style bits of an attribute (as stored).
enum TXqvSynFontStyle : int { xfsBold = 1, xfsItalic = 2, xfsUnderline = 4, xfsStrikeOut = 8 };

struct TXqvSynAttribute {
  QString Name;          // internal name: the scheme section
  QString FriendlyName;  // shown to the user
  TColor Foreground = clNone;
  TColor Background = clNone;
  int Style = 0;
  bool operator==(const TXqvSynAttribute&) const = default;
};

// A run of one line's text in one attribute.
struct TXqvSynToken {
  int Start = 0;
  int Length = 0;
  const TXqvSynAttribute* Attribute = nullptr;
};
using TXqvSynTokens = QList<TXqvSynToken>;

class TXqvSynHighlighter {
 public:
  virtual ~TXqvSynHighlighter() = default;
  // The language name (scheme file name) and its display name.
  virtual QString LanguageName() const = 0;
  virtual QString FriendlyLanguageName() const = 0;
  // The attributes in their own order (the list never changes size).
  virtual std::vector<TXqvSynAttribute>& Attributes() = 0;
  const std::vector<TXqvSynAttribute>& Attributes() const {
    return const_cast<TXqvSynHighlighter*>(this)->Attributes();
  }
  TXqvSynAttribute* Attribute(const QString& aName);
  // Tokens covering the whole line (adjacent runs of one attribute merged);
  // aState is the state before the line (0 at the start of a text) and
  // receives the state after it.
  virtual TXqvSynTokens TokenizeLine(QStringView aLine, int& aState) const = 0;

  // Reads a scheme file into the attributes; false when it cannot be read.
  bool LoadFromFile(const QString& aFileName);
  // Writes every attribute with its three keys; false when it cannot be
  // written.
  bool SaveToFile(const QString& aFileName) const;
  // The same as text (the file's content).
  QString SchemeText() const;
  void LoadSchemeText(const QString& aText);
};

// One registered language.
struct TXqvSynLanguage {
  QString ClassType;     // the highlighter's class name
  QString FriendlyName;  // display name
  QString Name;          // language name: highlight code and scheme file name
  std::function<std::unique_ptr<TXqvSynHighlighter>()> Create;
};

// The languages in registration order (built once).
const QList<TXqvSynLanguage>& XqvSynLanguages();
// A new highlighter of the language (exact, case-sensitive name), or null.
std::unique_ptr<TXqvSynHighlighter> XqvCreateSynHighlighter(const QString& aLanguageName);

// The whole text split into lines (CR LF, LF or CR) and tokenized line by
// line; one token list per line.
QList<TXqvSynTokens> XqvTokenizeText(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines);
// Lines split at CR LF, LF or CR.
QStringList XqvSplitCodeLines(const QString& aText);

// A highlighter that hands the ranges between a start and an end marker to
// other highlighters (markers compared without regard to case) and the rest
// to its default one. The markers themselves belong to the default
// highlighter.
class TXqvSynMultiHighlighter : public TXqvSynHighlighter {
 public:
  struct TScheme {
    QString SchemeName;
    QString StartExpr;
    QString EndExpr;
    std::unique_ptr<TXqvSynHighlighter> Highlighter;
  };
  explicit TXqvSynMultiHighlighter(std::unique_ptr<TXqvSynHighlighter> aDefault);
  void AddScheme(const QString& aName, const QString& aStartExpr, const QString& anEndExpr,
                 std::unique_ptr<TXqvSynHighlighter> aHighlighter);
  QString LanguageName() const override { return FDefault->LanguageName(); }
  QString FriendlyLanguageName() const override { return FDefault->FriendlyLanguageName(); }
  std::vector<TXqvSynAttribute>& Attributes() override { return FDefault->Attributes(); }
  TXqvSynTokens TokenizeLine(QStringView aLine, int& aState) const override;
  const std::vector<TScheme>& Schemes() const { return FSchemes; }

 private:
  std::unique_ptr<TXqvSynHighlighter> FDefault;
  std::vector<TScheme> FSchemes;
};

// The template page highlighter: HTML with style sheets, scripts and the
// "<%" ... "%>" parts of the template language.
std::unique_ptr<TXqvSynMultiHighlighter> XqvCreateTemplateHighlighter();
