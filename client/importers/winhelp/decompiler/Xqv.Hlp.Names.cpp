#include "Xqv.Hlp.Names.h"

namespace {

// The value of each character in the hash: letters (either case) 17 to 42,
// "1" to "9" their digit, "0" 10, "!" 11, "." 12, "_" 13, anything else its
// code less 0x30.
int CharValue(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
  switch (c) {
    case '0': return 10;
    case '!': return 11;
    case '.': return 12;
    case '_': return 13;
    default: return int(int8_t(uint8_t(c - 0x30)));
  }
}

// The character a value spells, for names made from a hash: letters,
// digits and the underscore only; 0 for the values they do not cover.
char CharOf(int aValue) {
  if (aValue >= 1 && aValue <= 9) return char('0' + aValue);
  if (aValue == 10) return '0';
  if (aValue == 13) return '_';
  if (aValue >= 17 && aValue <= 42) return char('a' + aValue - 17);
  return 0;
}

bool IsIdChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Context ids longer than this are not looked for among the words.
constexpr qsizetype kMaxCandidateLength = 64;

}  // namespace

uint32_t XqvHlpContextHash(const QByteArray& anId) {
  uint32_t hash = 0;
  for (char c : anId) hash = hash * 43u + uint32_t(CharValue(uint8_t(c)));
  return hash;
}

QByteArray XqvHlpSpellHash(uint32_t aHash) {
  // The hash is the name's characters as digits of base 43, modulo 2^32:
  // try the hash and its next multiples of 2^32 until every digit is one
  // of a name's characters.
  for (uint64_t k = 0; k < 50000; ++k) {
    uint64_t v = uint64_t(aHash) + (k << 32);
    QByteArray name;
    bool ok = v != 0;
    while (v && ok) {
      const char c = CharOf(int(v % 43));
      ok = c != 0;
      name.prepend(c);
      v /= 43;
    }
    if (ok) return name;
  }
  return QByteArray("ctx") + QByteArray::number(aHash, 16);  // not reached for any 32-bit value
}

void TXqvHlpNames::AddCandidate(const QByteArray& aName, int aRank) {
  if (aName.isEmpty() || aName.size() > kMaxCandidateLength || FCount >= FMax) return;
  ++FCount;
  const uint32_t hash = XqvHlpContextHash(aName);
  const bool lower = aName == aName.toLower();
  auto it = FFound.find(hash);
  if (it == FFound.end()) {
    FFound.insert(hash, TFound{aName, aRank, lower});
  } else if (aRank < it->Rank || (aRank == it->Rank && aRank > 0 && lower && !it->Lower &&
                                  aName.compare(it->Name, Qt::CaseInsensitive) == 0)) {
    *it = TFound{aName, aRank, lower};
  }
}

void TXqvHlpNames::AddCandidatesOf(const QByteArray& aText, int aRank) {
  qsizetype i = 0;
  while (i < aText.size()) {
    while (i < aText.size() && !IsIdChar(aText[i])) ++i;
    qsizetype end = i;
    while (end < aText.size() && IsIdChar(aText[end])) ++end;
    if (end > i) {
      QByteArray word = aText.mid(i, end - i);
      while (word.endsWith('.')) word.chop(1);
      AddCandidate(word, aRank);
    }
    i = end;
  }
  if (aRank > 0) {
    const QByteArray simple = aText.simplified();
    if (simple.contains(' ')) {
      QByteArray joined = simple;
      AddCandidate(joined.replace(' ', ""), aRank);
      joined = simple;
      AddCandidate(joined.replace(' ', '_'), aRank);
    }
  }
}

QByteArray TXqvHlpNames::NameOf(uint32_t aHash) {
  auto named = FNamed.constFind(aHash);
  if (named != FNamed.cend()) return *named;
  const auto it = FFound.constFind(aHash);
  const QByteArray name = it != FFound.cend() ? it->Name : XqvHlpSpellHash(aHash);
  FNamed.insert(aHash, name);
  return name;
}
