/*
 * Splits text into words and reports the first one that is repeated or unknown to the
 * dictionaries. FindNextError cuts the text into chunks at blanks, passes over web and mail
 * addresses when the rules say so, and puts the other words through the rules and then
 * IsValidWord. A load goes from StartLoad through the dictionary's reader, on the caller's thread
 * or a pool worker, to FinishLoad, which installs the content only if the dictionary still exists
 * and that load is still the current one. Changes to SpellingOptions take effect only after
 * UpdateRules. The user dictionary answers from memory and rewrites its whole file when a word is
 * added.
 */
#include "Xqv.Spelling.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariant>

#include <algorithm>

int XqvSpellingControlTag(const QObject* aControl) {
  if (!aControl) return 0;
  bool ok = false;
  // A missing property, or a value that does not convert to an integer, leaves ok false and so
  // counts as 0.
  const int tag = aControl->property("Tag").toInt(&ok);
  return ok ? tag : 0;
}

// --- Words ---------------------------------------------------------------------

namespace {

// Sets aSize to the code units to step over: 2 for a complete surrogate pair, else 1. An unpaired
// surrogate comes back as its own value, which IsWordChar rejects, so scans still move on. aIndex
// must lie inside the text.
char32_t CodePointAt(const QString& aText, int aIndex, int& aSize) {
  const QChar c = aText.at(aIndex);
  if (c.isHighSurrogate() && aIndex + 1 < aText.size() && aText.at(aIndex + 1).isLowSurrogate()) {
    aSize = 2;
    return QChar::surrogateToUcs4(c, aText.at(aIndex + 1));
  }
  aSize = 1;
  return c.unicode();
}

// Combining marks count as word characters, so a letter written as base plus accent does not split
// its word.
bool IsWordChar(char32_t aCp) {
  if (QChar::isLetterOrNumber(aCp)) return true;
  switch (QChar::category(aCp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      return false;
  }
}

// Characters that stay inside a word when a word character stands on both
// sides: apostrophes and hyphens.
bool IsJoiner(char32_t aCp) { return aCp == U'\'' || aCp == U'\u2019' || aCp == U'-' || aCp == U'\u2010' || aCp == U'\u2011'; }

bool IsBlank(QChar aChar) { return aChar.isSpace() || aChar.unicode() < 32; }

bool StartsWithNoCase(const QString& aText, const char* aPrefix) {
  return aText.startsWith(QLatin1String(aPrefix), Qt::CaseInsensitive);
}

bool LooksLikeUrl(const QString& aText) {
  for (const char* p : {"http://", "https://", "ftp://", "ftps://", "sftp://", "file://", "mailto:", "www."})
    if (StartsWithNoCase(aText, p) && aText.size() > int(qstrlen(p))) return true;
  return false;
}

bool LooksLikeEmail(const QString& aText) {
  const int at = int(aText.indexOf(QLatin1Char('@')));
  if (at <= 0 || at + 1 >= aText.size()) return false;
  const int dot = int(aText.indexOf(QLatin1Char('.'), at + 2));
  return dot > at + 1 && dot + 1 < aText.size() && aText.at(at - 1).isLetterOrNumber();
}

// The chunk without the punctuation around it.
QString ChunkCore(const QString& aChunk) {
  static const QString kOpen = QStringLiteral("([{\"'<\u00AB\u201C\u2018");
  static const QString kClose = QStringLiteral(")]}\"'>\u00BB\u201D\u2019.,;:!?");
  int b = 0, e = int(aChunk.size());
  while (b < e && kOpen.contains(aChunk.at(b))) ++b;
  while (e > b && kClose.contains(aChunk.at(e - 1))) --e;
  return aChunk.mid(b, e - b);
}

// InnerUpper means a capital that does not begin a part of the word, where a part starts at the
// word's start or after a joiner.
struct TCaseInfo {
  bool HasLetter = false, HasLower = false, HasUpper = false, InnerUpper = false, HasDigit = false;
};

TCaseInfo CaseOf(const QString& aWord) {
  TCaseInfo r;
  bool partStart = true;
  for (int i = 0; i < aWord.size();) {
    int size = 1;
    const char32_t cp = CodePointAt(aWord, i, size);
    i += size;
    if (IsJoiner(cp)) {
      // The letter after a joiner may be a capital without making the word mixed case: "Jean-Luc"
      // has no inner capital, "McDonald" has one at the D.
      partStart = true;
      continue;
    }
    if (QChar::isDigit(cp)) r.HasDigit = true;
    if (QChar::isLetter(cp)) {
      r.HasLetter = true;
      if (QChar::isLower(cp)) r.HasLower = true;
      if (QChar::isUpper(cp) || QChar::isTitleCase(cp)) {
        r.HasUpper = true;
        if (!partStart) r.InnerUpper = true;
      }
    }
    partStart = false;
  }
  return r;
}

}  // namespace

QList<TXqvSpellingWord> XqvSpellingWords(const QString& aText) {
  QList<TXqvSpellingWord> words;
  const int n = int(aText.size());
  int i = 0;
  while (i < n) {
    int size = 1;
    if (!IsWordChar(CodePointAt(aText, i, size))) {
      i += size;
      continue;
    }
    const int start = i;
    int end = i + size;
    i = end;
    while (i < n) {
      const char32_t cp = CodePointAt(aText, i, size);
      if (IsWordChar(cp)) {
        i += size;
        end = i;
        continue;
      }
      // A joiner is kept only when a word character follows directly. "it's -ok-" gives the words
      // {0, 4} and {6, 2}: the apostrophe stays, the outer hyphens do not. Two joiners in a row,
      // as in "a--b", end the word.
      if (IsJoiner(cp) && i + size < n) {
        int nextSize = 1;
        if (IsWordChar(CodePointAt(aText, i + size, nextSize))) {
          i += size + nextSize;
          end = i;
          continue;
        }
      }
      break;
    }
    words.append({start, end - start});
    i = end;
  }
  return words;
}

// --- Dictionaries -----------------------------------------------------------------

TXqvSpellCheckerDictionary::TXqvSpellCheckerDictionary(TXqvSpellChecker& aChecker)
    : FChecker(aChecker), FSerial(aChecker.FNextSerial++) {}

TXqvSpellCheckerDictionary::~TXqvSpellCheckerDictionary() = default;

QStringList TXqvSpellCheckerDictionary::Suggest(const QString&) const { return {}; }

void TXqvSpellCheckerDictionary::SetEnabled(bool aValue) {
  if (FEnabled == aValue) return;
  FEnabled = aValue;
  // Only the change of the switch is told here; enabling a dictionary that is not loaded does not
  // load it, as Activate does.
  FChecker.NotifyChanged();
}

void TXqvSpellCheckerDictionary::Activate() {
  const bool wasEnabled = FEnabled;
  // Set before the load starts: an unthreaded load finishes inside StartLoad and notifies the
  // listeners, who must already find the dictionary active.
  FEnabled = true;
  if (!FLoaded) FChecker.StartLoad(*this);
  if (!wasEnabled) FChecker.NotifyChanged();
}

void TXqvSpellCheckerDictionary::Load() {
  if (!FLoaded) FChecker.StartLoad(*this);
}

void TXqvSpellCheckerDictionary::Unload() {
  // A reader may still be running and cannot be stopped; with the ticket moved on, FinishLoad
  // ignores its result. Clearing FLoading lets a new load start without waiting for the old one.
  ++FTicket;
  const bool had = FLoaded;
  FLoading = false;
  FLoaded = false;
  Drop();
  if (had) FChecker.NotifyChanged();
}

// --- Checker ----------------------------------------------------------------------

// One word-check rule, built from an option.
struct TXqvSpellChecker::TRule {
  // The first five kinds let text pass without a report; Repeated is the one that adds a report.
  enum Kind { Emails, Urls, MixedCase, UpperCase, WithNumbers, Repeated } What;
};

TXqvSpellChecker::TXqvSpellChecker() : FContext(std::make_unique<QObject>()) {
  // At most two dictionaries are read at a time; further loads wait in the pool's queue.
  FPool.setMaxThreadCount(2);
  UpdateRules();
}

TXqvSpellChecker::~TXqvSpellChecker() {
  // The order matters: waiting tasks are removed first, then the running ones are waited for,
  // because they still post to FContext. Only after that may FContext go, and with it the
  // completions that would call into this object.
  FPool.clear();
  FPool.waitForDone();
  FContext.reset();  // drops the completions still queued
  FListeners.clear();
  FDictionaries.clear();
}

// An index out of range is ignored. References to the dictionary end here; a load still running
// for it finds no matching serial later and is dropped.
void TXqvSpellChecker::DeleteDictionary(int aIndex) {
  if (aIndex < 0 || aIndex >= DictionaryCount()) return;
  FDictionaries.erase(FDictionaries.begin() + aIndex);
  NotifyChanged();
}

int TXqvSpellChecker::ActiveDictionaryCount() const {
  return int(std::count_if(FDictionaries.begin(), FDictionaries.end(), [](const auto& d) { return d->Active(); }));
}

// The index counts active dictionaries only: with the first and third of three active, index 1 is
// the third. An index beyond them throws.
TXqvSpellCheckerDictionary& TXqvSpellChecker::ActiveDictionaries(int aIndex) const {
  int i = 0;
  for (const auto& d : FDictionaries)
    if (d->Active() && i++ == aIndex) return *d;
  throw std::out_of_range("active dictionary index out of range");
}

TXqvUserSpellCheckerDictionary* TXqvSpellChecker::UserDictionary() const {
  for (const auto& d : FDictionaries)
    if (d->IsUserDictionary()) return static_cast<TXqvUserSpellCheckerDictionary*>(d.get());
  return nullptr;
}

void TXqvSpellChecker::LoadDictionaries() {
  // Walks by index and reads the size anew at each step, because an unthreaded load calls
  // listeners inside the loop and one that adds a dictionary would invalidate iterators.
  for (size_t i = 0; i < FDictionaries.size(); ++i) {
    TXqvSpellCheckerDictionary& d = *FDictionaries[i];
    if (d.Enabled() && !d.Loaded()) StartLoad(d);
  }
  // With threaded loading the event comes from FinishLoad instead, when the last load in flight
  // has ended.
  if (!UseThreadedLoad && OnEnabledDictionariesLoaded) OnEnabledDictionariesLoaded();
}

void TXqvSpellChecker::StartLoad(TXqvSpellCheckerDictionary& aDictionary) {
  if (aDictionary.FLoaded || aDictionary.FLoading) return;
  aDictionary.FLoading = true;
  const quint64 ticket = ++aDictionary.FTicket;
  const quint64 serial = aDictionary.FSerial;
  // Made on the checker's thread, so that the task carries its own copies of the paths and the
  // dictionary may change or be deleted while it runs.
  std::function<std::shared_ptr<void>()> reader = aDictionary.Reader();
  if (!UseThreadedLoad) {
    std::shared_ptr<void> content;
    try {
      content = reader();
    } catch (...) {
    }
    // Called after a failure too, with null content, since FLoading has to be cleared before
    // another load can start.
    FinishLoad(serial, ticket, std::move(content), false);
    return;
  }
  ++FLoadsInFlight;
  QObject* context = FContext.get();
  FPool.start([this, context, serial, ticket, reader = std::move(reader)] {
    std::shared_ptr<void> content;
    try {
      content = reader();
    } catch (...) {
      // An unreadable dictionary simply does not load.
    }
    // The queued call runs FinishLoad on the thread FContext belongs to, so the worker itself
    // changes nothing of the checker. A dictionary is named by serial and ticket, not by pointer,
    // as it may be gone by then.
    QMetaObject::invokeMethod(
        context, [this, serial, ticket, content] { FinishLoad(serial, ticket, content, true); }, Qt::QueuedConnection);
  });
}

void TXqvSpellChecker::FinishLoad(quint64 aSerial, quint64 aTicket, std::shared_ptr<void> aContent, bool aThreaded) {
  if (aThreaded) --FLoadsInFlight;
  auto it = std::find_if(FDictionaries.begin(), FDictionaries.end(),
                         [aSerial](const auto& d) { return d->FSerial == aSerial; });
  // The serial finds the dictionary even if its position has changed; the ticket tells whether
  // this load is the latest. For an outdated ticket FLoading is left alone, as it may belong to a
  // newer load.
  if (it != FDictionaries.end() && (*it)->FTicket == aTicket && (*it)->FLoading) {
    TXqvSpellCheckerDictionary& d = **it;
    d.FLoading = false;
    if (aContent) {
      d.Install(std::move(aContent));
      // Set after Install and before the notification, so listeners that check words at once get
      // answers from the new content.
      d.FLoaded = true;
      NotifyChanged();
    }
  }
  if (aThreaded && FLoadsInFlight == 0 && OnEnabledDictionariesLoaded) OnEnabledDictionariesLoaded();
}

bool TXqvSpellChecker::WaitForLoads(int aTimeoutMs) {
  QElapsedTimer timer;
  timer.start();
  // Completions arrive as queued events on this thread, so the count can fall only while events
  // are processed; a plain blocking wait would run to the timeout.
  while (FLoadsInFlight > 0 && timer.elapsed() < aTimeoutMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return FLoadsInFlight == 0;
}

void TXqvSpellChecker::UpdateRules() {
  FRules.clear();
  auto add = [this](TRule::Kind k) { FRules.push_back(std::make_shared<TRule>(TRule{k})); };
  if (SpellingOptions.IgnoreEmails) add(TRule::Emails);
  if (SpellingOptions.IgnoreUrls) add(TRule::Urls);
  if (SpellingOptions.IgnoreMixedCaseWords) add(TRule::MixedCase);
  if (SpellingOptions.IgnoreUpperCaseWords) add(TRule::UpperCase);
  if (SpellingOptions.IgnoreWordsWithNumbers) add(TRule::WithNumbers);
  // The sense is reversed here: the rule exists when repeated words are not to be ignored.
  if (!SpellingOptions.IgnoreRepeatedWords) add(TRule::Repeated);
  NotifyChanged();
}

bool TXqvSpellChecker::HasLanguageDictionaryActive() const {
  return std::any_of(FDictionaries.begin(), FDictionaries.end(),
                     [](const auto& d) { return d->Active() && !d->IsUserDictionary(); });
}

bool TXqvSpellChecker::IsValidWord(const QString& aWord) const {
  // The ignore list is matched exactly, case included. User dictionaries do not count as something
  // to check against, so a user list on its own reports nothing.
  if (aWord.isEmpty() || !HasLanguageDictionaryActive() || FIgnoreList.contains(aWord)) return true;
  // Typographic apostrophes are also tried as plain ones: word lists are
  // written with either.
  QString plain = aWord;
  plain.replace(QChar(0x2019), QLatin1Char('\''));
  for (const auto& d : FDictionaries) {
    if (!d->Active()) continue;
    if (d->HasWord(aWord) || (plain != aWord && d->HasWord(plain))) return true;
  }
  return false;
}

// In "the the cat" with aFrom 4 the scan backs up to 0, remembers the first "the" without
// reporting it, as it starts before aFrom, and reports the second at 4 as repeated. A word that
// aFrom falls inside is skipped the same way.
bool TXqvSpellChecker::FindNextError(const QString& aText, int aFrom, TXqvSpellingError& aError) const {
  auto has = [this](TRule::Kind k) {
    return std::any_of(FRules.begin(), FRules.end(), [k](const auto& r) { return r->What == k; });
  };
  const bool emails = has(TRule::Emails), urls = has(TRule::Urls), mixed = has(TRule::MixedCase),
             upper = has(TRule::UpperCase), numbers = has(TRule::WithNumbers), repeated = has(TRule::Repeated);
  QString previous;
  int previousEnd = -1;
  const int n = int(aText.size());
  // The scan starts at the chunk before the one holding aFrom: far enough
  // back to know the word before, so a walk through a long text stays linear.
  int i = std::clamp(aFrom, 0, n);
  while (i > 0 && !IsBlank(aText.at(i - 1))) --i;
  while (i > 0 && IsBlank(aText.at(i - 1))) --i;
  while (i > 0 && !IsBlank(aText.at(i - 1))) --i;
  while (i < n) {
    while (i < n && IsBlank(aText.at(i))) ++i;
    const int chunkStart = i;
    while (i < n && !IsBlank(aText.at(i))) ++i;
    if (i == chunkStart) break;
    const QString chunk = aText.mid(chunkStart, i - chunkStart);
    const QString core = ChunkCore(chunk);
    if ((urls && LooksLikeUrl(core)) || (emails && LooksLikeEmail(core))) {
      // Forgetting the word before keeps two equal words on either side of an address from
      // counting as a repeat.
      previous.clear();
      continue;
    }
    for (const TXqvSpellingWord& w : XqvSpellingWords(chunk)) {
      const int start = chunkStart + w.Start;
      const QString word = chunk.mid(w.Start, w.Length);
      // A repeat needs nothing but blanks between the two words: "that that" is one, "that, that"
      // is not. Line breaks are blanks, so a repeat across lines is found.
      const bool onlyBlanksBetween = previousEnd >= 0 && [&] {
        for (int k = previousEnd; k < start; ++k)
          if (!IsBlank(aText.at(k))) return false;
        return true;
      }();
      const bool isRepeat = repeated && !previous.isEmpty() && onlyBlanksBetween &&
                            word.compare(previous, Qt::CaseInsensitive) == 0;
      // Recorded before the tests below, so words that they skip still serve as the word before
      // for the next one.
      previous = word;
      previousEnd = start + w.Length;
      if (start < aFrom) continue;
      const TCaseInfo c = CaseOf(word);
      // Tested ahead of the skipping rules, so a repeated word in capitals or with digits is still
      // reported; repeated plain numbers are not.
      if (isRepeat && c.HasLetter) {
        aError = {start, w.Length, word, TXqvSpellingErrorKind::Repeated};
        return true;
      }
      if (!c.HasLetter) continue;  // numbers are no words
      if (numbers && c.HasDigit) continue;
      if (upper && !c.HasLower) continue;
      // Both conditions are needed: "iPhone" passes as mixed case, while "USA" has no small letter
      // and is left to the upper-case rule.
      if (mixed && c.InnerUpper && c.HasLower) continue;
      if (!IsValidWord(word)) {
        aError = {start, w.Length, word, TXqvSpellingErrorKind::Misspelled};
        return true;
      }
    }
  }
  return false;
}

QStringList TXqvSpellChecker::GetSuggestions(const QString& aWord, int aMaxCount) const {
  QStringList r;
  for (const auto& d : FDictionaries) {
    if (!d->Active()) continue;
    for (const QString& s : d->Suggest(aWord)) {
      if (r.contains(s)) continue;
      r << s;
      if (aMaxCount > 0 && r.size() >= aMaxCount) return r;
    }
  }
  return r;
}

bool TXqvSpellChecker::AddWord(const QString& aWord) {
  // Only the first active user dictionary is tried; if it refuses the word, later ones are not
  // asked.
  for (const auto& d : FDictionaries)
    if (d->IsUserDictionary() && d->Active()) {
      if (!static_cast<TXqvUserSpellCheckerDictionary&>(*d).AddWord(aWord)) return false;
      NotifyChanged();
      return true;
    }
  return false;
}

void TXqvSpellChecker::IgnoreAll(const QString& aWord) {
  if (aWord.isEmpty() || FIgnoreList.contains(aWord)) return;
  FIgnoreList.insert(aWord);
  NotifyChanged();
}

void TXqvCheckAsYouTypeOptions::SetActive(bool aValue) {
  if (FActive == aValue) return;
  FActive = aValue;
  FChecker.NotifyChanged();
}

bool TXqvSpellChecker::CanCheckAsYouType(QObject* aControl) {
  bool allow = true;
  if (OnCheckAsYouTypeStart) OnCheckAsYouTypeStart(aControl, allow);
  return allow;
}

bool TXqvSpellChecker::CanAutoCorrect(QObject* aControl) {
  bool allow = true;
  if (OnAutoCorrectStart) OnAutoCorrectStart(aControl, allow);
  return allow;
}

bool TXqvSpellChecker::CanCheckControlInContainer(QObject* aControl, bool& aContinue) {
  bool allow = true;
  aContinue = true;
  if (OnCheckControlInContainer) OnCheckControlInContainer(aControl, allow, aContinue);
  return allow;
}

void TXqvSpellChecker::SpellFormAction(const QString& aWord, const QString& aReplacement, TXqvSpellFormAction aAction,
                                       bool aReplacingItemText) {
  if (OnSpellFormAction) OnSpellFormAction(aWord, aReplacement, aAction, aReplacingItemText);
}

bool TXqvSpellChecker::SpellingComplete() {
  bool handled = false;
  if (OnSpellingComplete) OnSpellingComplete(handled);
  return handled;
}

int TXqvSpellChecker::AddChangeListener(std::function<void()> aListener) {
  // Ids start at 1 and are not reused, so 0 can stand for no listener.
  FListeners.emplace_back(FNextListenerId, std::move(aListener));
  return FNextListenerId++;
}

void TXqvSpellChecker::RemoveChangeListener(int anId) {
  FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(), [anId](const auto& l) { return l.first == anId; }),
                   FListeners.end());
}

void TXqvSpellChecker::NotifyChanged() {
  // The copy lets a listener add or remove listeners while the loop runs. One removed during the
  // round is still called in that round.
  const auto snapshot = FListeners;
  for (const auto& l : snapshot)
    if (l.second) l.second();
}

// --- User dictionary ----------------------------------------------------------------

TXqvUserSpellCheckerDictionary::TXqvUserSpellCheckerDictionary(TXqvSpellChecker& aChecker)
    : TXqvSpellCheckerDictionary(aChecker) {}

void TXqvUserSpellCheckerDictionary::SetDictionaryPath(const QString& aValue) {
  if (aValue == FDictionaryPath) return;
  FDictionaryPath = aValue;
  FilesChanged();
}

namespace {

// Forbidding blanks and control characters keeps the file at one word per line. The limit of 256
// is in UTF-16 code units.
bool IsAcceptableUserWord(const QString& aWord) {
  if (aWord.trimmed().isEmpty() || aWord.size() > 256) return false;
  return std::none_of(aWord.begin(), aWord.end(), [](QChar c) { return IsBlank(c) || c.category() == QChar::Other_Control; });
}

}  // namespace

std::function<std::shared_ptr<void>()> TXqvUserSpellCheckerDictionary::Reader() const {
  return [path = FDictionaryPath]() -> std::shared_ptr<void> {
    auto words = std::make_shared<QStringList>();
    QFile f(path);
    // No file yet means an empty list that counts as loaded, which lets AddWord create the file
    // with the first word.
    if (path.isEmpty() || !f.exists()) return words;
    // A file that exists but cannot be opened fails the load instead of giving an empty list;
    // AddWord refuses while not loaded, so it cannot replace that file with a list of one word.
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    QString text = QString::fromUtf8(f.readAll());
    // The byte order mark would otherwise stay attached to the first word.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      const QString w = line.trimmed();
      if (IsAcceptableUserWord(w) && !words->contains(w)) words->append(w);
    }
    return words;
  };
}

void TXqvUserSpellCheckerDictionary::Install(TContent aContent) {
  Drop();
  for (const QString& w : *std::static_pointer_cast<QStringList>(aContent)) {
    FWords << w;
    FExact.insert(w);
    FUpper.insert(w.toUpper());
  }
}

void TXqvUserSpellCheckerDictionary::Drop() {
  FWords.clear();
  FExact.clear();
  FUpper.clear();
}

// With "Haus" stored, "Haus" and "HAUS" are known but "haus" is not; with "tree" stored, "Tree"
// and "TREE" are known too, but "TRee" is not.
bool TXqvUserSpellCheckerDictionary::HasWord(const QString& aWord) const {
  if (!Loaded() || aWord.isEmpty()) return false;
  if (FExact.contains(aWord)) return true;
  QString lowered = aWord;
  lowered[0] = lowered[0].toLower();
  if (lowered != aWord && FExact.contains(lowered)) return true;
  return aWord == aWord.toUpper() && FUpper.contains(aWord);
}

// Does not notify listeners; the checker's AddWord does that after success.
bool TXqvUserSpellCheckerDictionary::AddWord(const QString& aWord) {
  if (!Loaded() || !IsAcceptableUserWord(aWord)) return false;
  if (FExact.contains(aWord)) return true;
  const QFileInfo info(FDictionaryPath);
  if (FDictionaryPath.isEmpty() || !QDir().mkpath(info.absolutePath())) return false;
  // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
  // leaves the previous list in place.
  QSaveFile f(FDictionaryPath);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = (QStringList(FWords) << aWord).join(QLatin1Char('\n')).toUtf8() + '\n';
  if (f.write(bytes) != bytes.size() || !f.commit()) return false;
  // Memory changes only after the commit, so a failed save leaves the lists as they were, in step
  // with the file.
  FWords << aWord;
  FExact.insert(aWord);
  FUpper.insert(aWord.toUpper());
  return true;
}
