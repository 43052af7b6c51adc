#pragma once
// The rule tables behind the highlighters: a language is a set of states;
// each state tries its rules in order at the current position (a regular
// expression anchored there), gives the match the rule's attribute (or, for a
// word rule, the attribute of the key word it is, else the identifier one)
// and may move to another state. A character that no rule takes gets the
// state's default attribute. A state left open at the end of a line is where
// the next line starts (block comments, tags, long strings).
#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <vector>

#include "Xqv.Cli.SynEdit.Highlighters.h"

struct TXqvSynRule {
  QRegularExpression Pattern;
  int Attr = 0;
  int Next = -1;       // the state after the match; -1 stays
  bool Words = false;  // look the match up among the key words
};

struct TXqvSynState {
  std::vector<TXqvSynRule> Rules;
  int Default = 0;
  int LineEnd = -1;  // the state the next line starts in; -1 stays
};

struct TXqvSynGrammar {
  QString ClassType;
  QString Name;
  QString FriendlyName;
  bool CaseSensitive = true;
  std::vector<TXqvSynAttribute> Attributes;  // built-in colours
  std::vector<TXqvSynState> States;
  QHash<QString, int> KeyWords;  // lower case unless case-sensitive
  int Identifier = 0;
};

class TXqvSynRuleHighlighter : public TXqvSynHighlighter {
 public:
  explicit TXqvSynRuleHighlighter(std::shared_ptr<const TXqvSynGrammar> aGrammar)
      : FGrammar(std::move(aGrammar)), FAttributes(FGrammar->Attributes) {}
  QString LanguageName() const override { return FGrammar->Name; }
  QString FriendlyLanguageName() const override { return FGrammar->FriendlyName; }
  std::vector<TXqvSynAttribute>& Attributes() override { return FAttributes; }
  TXqvSynTokens TokenizeLine(QStringView aLine, int& aState) const override;

 private:
  std::shared_ptr<const TXqvSynGrammar> FGrammar;
  std::vector<TXqvSynAttribute> FAttributes;
};

// The language table (Xqv.Cli.SynEdit.Languages.cpp), in registration order.
std::vector<std::shared_ptr<const TXqvSynGrammar>> XqvBuildSynGrammars();
