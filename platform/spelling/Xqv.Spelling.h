#pragma once
// The spell checker of the program: an ordered collection of dictionaries
// (Hunspell dictionaries and user dictionaries, the word lists that collect
// the words an author adds), word checks and suggestions over the active
// ones, the word-check rules built from the spelling options, the
// check-as-you-type switch and the events through which its owner decides
// which controls are checked.
//
// A dictionary is active when it is enabled and loaded. Loading reads the
// files; with UseThreadedLoad it runs on worker threads of the checker and
// each completion is handed back to the thread that owns the checker (the UI
// thread), so everything else of the checker runs on that thread only.
//
// Controls are plain objects here; a control's Tag is its "Tag" property
// (0 when it has none). The dialogs and the underlining of Qt text edits
// live in the widgets target (platform/spelling/widgets), which this one
// does not need.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

class TXqvSpellChecker;

// A control's Tag ("Tag" property; 0 when the object has none or is null).
int XqvSpellingControlTag(const QObject* aControl);

// One dictionary of a checker.
class TXqvSpellCheckerDictionary {
 public:
  virtual ~TXqvSpellCheckerDictionary();
  TXqvSpellCheckerDictionary(const TXqvSpellCheckerDictionary&) = delete;
  TXqvSpellCheckerDictionary& operator=(const TXqvSpellCheckerDictionary&) = delete;

  TXqvSpellChecker& Checker() const { return FChecker; }
  // A new dictionary is enabled. Disabling keeps what was loaded, so that
  // enabling it again is immediate.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool aValue);
  bool Loaded() const { return FLoaded; }
  bool Loading() const { return FLoading; }
  bool Active() const { return FEnabled && FLoaded; }
  // Enables the dictionary and loads it when it is not loaded yet (in the
  // background when the checker loads so).
  void Activate();
  // Loads when not loaded (nor loading) yet, enabled or not.
  void Load();
  // Forgets the loaded words (a load in progress is dropped).
  void Unload();
  // A Windows locale id (0 for none).
  quint32 Language() const { return FLanguage; }
  void SetLanguage(quint32 aValue) { FLanguage = aValue; }
  virtual bool IsUserDictionary() const { return false; }

  // Word checks on the loaded words (false and nothing when not loaded).
  virtual bool HasWord(const QString& aWord) const = 0;
  virtual QStringList Suggest(const QString& aWord) const;

 protected:
  explicit TXqvSpellCheckerDictionary(TXqvSpellChecker& aChecker);
  using TContent = std::shared_ptr<void>;
  // The reading of the files as a task that touches nothing of the checker
  // or the dictionary (it may run on a worker thread): the content, or null
  // when the files cannot be read.
  virtual std::function<TContent()> Reader() const = 0;
  // Takes a content the reader made (on the checker's thread).
  virtual void Install(TContent aContent) = 0;
  virtual void Drop() = 0;
  // The files changed: what was loaded is forgotten.
  void FilesChanged() { Unload(); }

 private:
  friend class TXqvSpellChecker;
  TXqvSpellChecker& FChecker;
  quint64 FSerial;
  quint64 FTicket = 0;  // of the load in progress; older completions are dropped
  bool FEnabled = true;
  bool FLoaded = false;
  bool FLoading = false;
  quint32 FLanguage = 0;
};

// A Hunspell dictionary: the word list (".dic", the dictionary path) and the
// affix file (".aff", the grammar path) with their own character set.
class TXqvHunspellDictionary : public TXqvSpellCheckerDictionary {
 public:
  explicit TXqvHunspellDictionary(TXqvSpellChecker& aChecker);
  ~TXqvHunspellDictionary() override;
  QString DictionaryPath() const { return FDictionaryPath; }
  void SetDictionaryPath(const QString& aValue);
  QString GrammarPath() const { return FGrammarPath; }
  void SetGrammarPath(const QString& aValue);
  bool HasWord(const QString& aWord) const override;
  QStringList Suggest(const QString& aWord) const override;

  struct TEngine;

 protected:
  std::function<TContent()> Reader() const override;
  void Install(TContent aContent) override;
  void Drop() override;

 private:
  QString FDictionaryPath, FGrammarPath;
  std::shared_ptr<TEngine> FEngine;
};

// A user dictionary: a plain word list, one word per line (UTF-8), that
// grows as words are added. A missing file loads as an empty list.
class TXqvUserSpellCheckerDictionary : public TXqvSpellCheckerDictionary {
 public:
  explicit TXqvUserSpellCheckerDictionary(TXqvSpellChecker& aChecker);
  QString DictionaryPath() const { return FDictionaryPath; }
  void SetDictionaryPath(const QString& aValue);
  bool IsUserDictionary() const override { return true; }
  // A word is known as written, with its first letter lowered (a capital at
  // the start of a sentence), or in capitals when any written form matches.
  bool HasWord(const QString& aWord) const override;
  // Adds a word and writes the file at once (the folder is made when
  // missing). False for an empty word, one with blanks or control
  // characters, when not loaded, or when the file cannot be written (the
  // word is then not added).
  bool AddWord(const QString& aWord);
  QStringList Words() const { return FWords; }

 protected:
  std::function<TContent()> Reader() const override;
  void Install(TContent aContent) override;
  void Drop() override;

 private:
  QString FDictionaryPath;
  QStringList FWords;  // file order
  QSet<QString> FExact, FUpper;
};

// The spelling options the rules are built from.
struct TXqvSpellingOptions {
  bool IgnoreEmails = true;
  bool IgnoreUrls = true;
  bool IgnoreMixedCaseWords = true;
  bool IgnoreUpperCaseWords = true;
  bool IgnoreWordsWithNumbers = true;
  bool IgnoreRepeatedWords = false;
  bool operator==(const TXqvSpellingOptions&) const = default;
};

// What a check reports.
enum class TXqvSpellingErrorKind { Misspelled, Repeated };
struct TXqvSpellingError {
  int Start = 0;   // in UTF-16 code units of the checked text
  int Length = 0;
  QString Word;
  TXqvSpellingErrorKind Kind = TXqvSpellingErrorKind::Misspelled;
};

// The actions of the spelling dialog.
enum TXqvSpellFormAction { rvdxIgnore, rvdxIgnoreAll, rvdxAdd, rvdxChange, rvdxChangeAll };

class TXqvCheckAsYouTypeOptions {
 public:
  bool Active() const { return FActive; }
  void SetActive(bool aValue);

 private:
  friend class TXqvSpellChecker;
  explicit TXqvCheckAsYouTypeOptions(TXqvSpellChecker& aChecker) : FChecker(aChecker) {}
  TXqvSpellChecker& FChecker;
  bool FActive = false;
};

class TXqvSpellChecker {
 public:
  TXqvSpellChecker();
  // Waits for loads in progress; their completions are dropped.
  ~TXqvSpellChecker();
  TXqvSpellChecker(const TXqvSpellChecker&) = delete;
  TXqvSpellChecker& operator=(const TXqvSpellChecker&) = delete;

  // Loads run on worker threads (false: at once, on the caller's thread).
  bool UseThreadedLoad = false;

  // ---- dictionaries, in the order they were added
  template <class D>
  D& AddDictionary() {
    auto d = std::make_unique<D>(*this);
    D& r = *d;
    FDictionaries.push_back(std::move(d));
    return r;
  }
  int DictionaryCount() const { return int(FDictionaries.size()); }
  TXqvSpellCheckerDictionary& Dictionaries(int aIndex) const { return *FDictionaries.at(size_t(aIndex)); }
  void DeleteDictionary(int aIndex);
  int ActiveDictionaryCount() const;
  TXqvSpellCheckerDictionary& ActiveDictionaries(int aIndex) const;
  // The first user dictionary, or null.
  TXqvUserSpellCheckerDictionary* UserDictionary() const;
  // Loads every enabled dictionary that is not loaded yet.
  void LoadDictionaries();
  // True while loads run on worker threads.
  bool IsLoading() const { return FLoadsInFlight > 0; }
  // Runs the caller's event loop until no load is in progress or the time is
  // up (for console work and tests); true when none is left.
  bool WaitForLoads(int aTimeoutMs = 60000);

  // ---- rules
  TXqvSpellingOptions SpellingOptions;
  // Rebuilds the word-check rules from SpellingOptions (the constructor has
  // built them once).
  void UpdateRules();
  void ClearRules() { FRules.clear(); }
  int RuleCount() const { return int(FRules.size()); }

  // ---- checks
  // Whether the active dictionaries know the word (the ignore list too).
  // Without an active dictionary other than a user dictionary every word
  // passes: there is nothing to check against.
  bool IsValidWord(const QString& aWord) const;
  // The first word at or after aFrom that the rules and the dictionaries
  // report; false when none.
  bool FindNextError(const QString& aText, int aFrom, TXqvSpellingError& aError) const;
  // Suggestions of the active dictionaries in their order, without repeats,
  // at most aMaxCount of them (0: all).
  QStringList GetSuggestions(const QString& aWord, int aMaxCount = 0) const;
  // Adds the word to the first active user dictionary; false without one or
  // when it cannot be written.
  bool AddWord(const QString& aWord);
  // Accepts the word everywhere for the life of the checker.
  void IgnoreAll(const QString& aWord);
  const QSet<QString>& IgnoreList() const { return FIgnoreList; }

  // ---- check as you type
  TXqvCheckAsYouTypeOptions& CheckAsYouTypeOptions() { return FCheckAsYouTypeOptions; }
  const TXqvCheckAsYouTypeOptions& CheckAsYouTypeOptions() const { return FCheckAsYouTypeOptions; }

  // ---- the owner's decisions (each raises its event; allowed without a handler)
  bool CanCheckAsYouType(QObject* aControl);
  bool CanAutoCorrect(QObject* aControl);
  // aContinue: whether the check of the container goes on afterwards.
  bool CanCheckControlInContainer(QObject* aControl, bool& aContinue);
  // Raised by the spelling dialog after each action.
  void SpellFormAction(const QString& aWord, const QString& aReplacement, TXqvSpellFormAction aAction,
                       bool aReplacingItemText);
  // The end of a spelling check: true when a handler took care of telling
  // the user.
  bool SpellingComplete();

  // ---- events
  std::function<void(QObject* aControl, bool& aAllow)> OnAutoCorrectStart;
  std::function<void(QObject* aControl, bool& aAllow)> OnCheckAsYouTypeStart;
  std::function<void(QObject* aControl, bool& aAllow, bool& aContinue)> OnCheckControlInContainer;
  // Every load that was started has ended (loaded or failed).
  std::function<void()> OnEnabledDictionariesLoaded;
  // aReplacingItemText: the action replaced the word in the checked text.
  std::function<void(const QString& aWord, const QString& aReplacement, TXqvSpellFormAction aAction,
                     bool aReplacingItemText)>
      OnSpellFormAction;
  std::function<void(bool& aHandled)> OnSpellingComplete;

  // Listeners of everything that changes what a check reports (a dictionary
  // loaded, enabled or gone, a word added or ignored, the rules, the
  // check-as-you-type switch): the underlining follows them.
  int AddChangeListener(std::function<void()> aListener);
  void RemoveChangeListener(int anId);
  void NotifyChanged();

 private:
  friend class TXqvSpellCheckerDictionary;
  struct TRule;
  void StartLoad(TXqvSpellCheckerDictionary& aDictionary);
  void FinishLoad(quint64 aSerial, quint64 aTicket, std::shared_ptr<void> aContent, bool aThreaded);
  bool HasLanguageDictionaryActive() const;

  std::vector<std::unique_ptr<TXqvSpellCheckerDictionary>> FDictionaries;
  std::vector<std::shared_ptr<TRule>> FRules;
  QSet<QString> FIgnoreList;
  TXqvCheckAsYouTypeOptions FCheckAsYouTypeOptions{*this};
  std::vector<std::pair<int, std::function<void()>>> FListeners;
  int FNextListenerId = 1;
  quint64 FNextSerial = 1;
  int FLoadsInFlight = 0;
  QThreadPool FPool;
  std::unique_ptr<QObject> FContext;  // receives the completions of the workers
};

// The words of a text as the checker sees them: runs of letters, marks and
// digits, with apostrophes and hyphens kept between two of them.
struct TXqvSpellingWord {
  int Start = 0;
  int Length = 0;
};
QList<TXqvSpellingWord> XqvSpellingWords(const QString& aText);

// ---- the rich-text editor's side of live spelling
//
// A rich-text control checked by its own live spelling (misspelled words
// marked while typing); the program's rich-text edit control implements it.
class IXqvLiveSpellingView {
 public:
  virtual ~IXqvLiveSpellingView() = default;
  // Removes the marks of a word that has become correct.
  virtual void LiveSpellingValidateWord(const QString& aWord) = 0;
};
class IXqvLiveSpellingEditor : public IXqvLiveSpellingView {
 public:
  virtual void StartLiveSpelling() = 0;
  virtual void ClearLiveSpellingResults() = 0;
  // Whether the editor (or an editor inside it) has the input focus.
  virtual bool FocusedEx() const = 0;
};
