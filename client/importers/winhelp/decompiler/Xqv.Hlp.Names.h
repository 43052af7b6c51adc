#pragma once
// Context ids: a help file keeps only a 32-bit hash of each topic id, so the
// decompiler gives every hash a name that hashes to it. Names met in the
// file (macro arguments, words of the text, titles, keywords) are tried
// first; a hash none of them matches gets a name spelt from the hash
// itself, which the help compiler hashes to the same value.
#include <QByteArray>
#include <QHash>
#include <QList>

// The help compiler's hash of a context id (letters compared without case).
uint32_t XqvHlpContextHash(const QByteArray& anId);

class TXqvHlpNames {
 public:
  // At most aMaxCandidates names are tried (a multiple of the file's size,
  // so that what they take stays in proportion to it).
  explicit TXqvHlpNames(qsizetype aMaxCandidates = 1 << 20) : FMax(aMaxCandidates) {}
  // Candidates, in order of preference within each rank: rank 0 for names an
  // author wrote (macro arguments), rank 1 for words and titles, of which a
  // lower-case spelling is preferred.
  void AddCandidate(const QByteArray& aName, int aRank);
  // Every identifier-like word of aText as a candidate (and, for rank 1,
  // aText without its blanks and with blanks as underscores).
  void AddCandidatesOf(const QByteArray& aText, int aRank);
  // The name for aHash: a candidate that hashes to it, else one spelt from it.
  QByteArray NameOf(uint32_t aHash);
  qsizetype CandidateCount() const { return FCount; }

 private:
  struct TFound {
    QByteArray Name;
    int Rank = 0;
    bool Lower = false;
  };
  QHash<uint32_t, TFound> FFound;
  QHash<uint32_t, QByteArray> FNamed;
  qsizetype FCount = 0;
  qsizetype FMax;
};

// A name spelt from the hash: letters, digits and underscores only.
QByteArray XqvHlpSpellHash(uint32_t aHash);
