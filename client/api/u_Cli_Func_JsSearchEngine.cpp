#include "u_Cli_Func_JsSearchEngine.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <string_view>
#include <utility>
#include <vector>

#include "Xqv.AsciiCase.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Parallel.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Topics.h"

TXqvJsSearchEngine* XqvJsSearchEngine = nullptr;

namespace {

// The separators among the units 0 to 255.
const std::array<bool, 256>& Separators() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    for (int c : {0, 9, 10, 13, 32, 33, 34, 36, 123, 125}) t[c] = true;
    for (int c = 39; c <= 47; ++c) t[c] = true;
    for (int c = 58; c <= 63; ++c) t[c] = true;
    for (int c = 91; c <= 94; ++c) t[c] = true;
    return t;
  }();
  return table;
}

const char kHex[] = "0123456789ABCDEF";

// The text is written as bytes: every character of it is ASCII. The data of
// a whole site is written a character at a time: into a standard string,
// whose appends are inline (QByteArray's are calls).
void AppendJsString(std::string& aOut, QStringView aText) {
  aOut += '"';
  for (const QChar ch : aText) {
    const char16_t u = ch.unicode();
    switch (u) {
      case 8: aOut += "\\b"; break;
      case 9: aOut += "\\t"; break;
      case 10: aOut += "\\n"; break;
      case 12: aOut += "\\f"; break;
      case 13: aOut += "\\r"; break;
      case '"': aOut += "\\\""; break;
      case '/': aOut += "\\/"; break;
      case '\\': aOut += "\\\\"; break;
      default:
        if (u < 32 || u > 127) {
          const char escape[6] = {'\\', 'u', kHex[(u >> 12) & 0xF], kHex[(u >> 8) & 0xF], kHex[(u >> 4) & 0xF],
                                  kHex[u & 0xF]};
          aOut.append(escape, 6);
        } else {
          aOut += static_cast<char>(u);
        }
    }
  }
  aOut += '"';
}

// The digits of aValue written backwards from anEnd; returns where they start.
char* PutNumber(char* anEnd, int aValue) {
  unsigned v = aValue < 0 ? 0u - static_cast<unsigned>(aValue) : static_cast<unsigned>(aValue);
  do {
    *--anEnd = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (aValue < 0) *--anEnd = '-';
  return anEnd;
}

// A posting "[topic,count]", appended in one piece.
void AppendPosting(std::string& aOut, int aTopic, int aCount) {
  char buffer[32];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  *--p = ']';
  p = PutNumber(p, aCount);
  *--p = ',';
  p = PutNumber(p, aTopic);
  *--p = '[';
  aOut.append(p, size_t(end - p));
}

// The running template's topic extension without blanks, dots and slashes
// around it; empty outside a generation.
QString TopicLinkSuffix() {
  if (!CurrentGenerator || !CurrentGenerator->GetGeneratorInfo()) return {};
  const QString ext = CurrentGenerator->GetGeneratorInfo()->GetTemplateInfo().topicextension;
  auto edge = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('\\');
  };
  qsizetype b = 0, e = ext.size();
  while (b < e && edge(ext[b])) ++b;
  while (e > b && edge(ext[e - 1])) --e;
  return b < e ? QLatin1Char('.') + ext.mid(b, e - b) : QString();
}

}  // namespace

QString XqvJsSearchString(const QString& aText) {
  std::string r;
  AppendJsString(r, aText);
  return QString::fromLatin1(r.data(), qsizetype(r.size()));
}

namespace {

// Words are short: FNV-1a over their units costs a few instructions a unit
// (the general qHash about a hundred a word), and it is made while the text
// is read. Seeded per process as qHash is, so that no text collides alike on
// every run; the high bits are folded in, as the table looks at the low ones.
constexpr quint64 kFnvPrime = 0x100000001b3ULL;
quint64 WordHashStart() {
  static const quint64 seed = 0xcbf29ce484222325ULL ^ QHashSeed::globalSeed();
  return seed;
}
size_t WordHashEnd(quint64 h) { return size_t(h ^ (h >> 32)); }

bool SameUnits(const QString& aText, QStringView aWord) {
  if (aText.size() != aWord.size()) return false;
  const QChar* a = aText.constData();
  const QChar* b = aWord.data();
  for (qsizetype k = 0, n = aWord.size(); k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

}  // namespace

// The words of one text, read on a worker: each distinct word once, lowered,
// in the order first met, with its count in the text. Merged in the order the
// texts were added, they make the index that reading them one by one makes.
struct TXqvJsSearchEngine::TChunkText {
  QString Text;  // let go once read
  int Topic = 0;
  int MinLength = 0;
  std::u16string Units;  // the words' lowered units, one after another
  struct TEntry {
    size_t Hash;
    qsizetype At, Length;
    int Count;
  };
  std::vector<TEntry> Words;

  void Read();
};

struct TXqvJsSearchEngine::TChunk {
  // Each chunk wakes its workers, at a cost to the script thread: in chunks
  // of a few hundred texts that stays small beside the merging.
  static constexpr int kTexts = 256;
  std::vector<TChunkText> Texts;
  std::unique_ptr<TXqvParallelJob> Job;  // last: its parts use the texts
};

namespace {
// The texts read where they are added, before the workers take over: a
// build of a few topics is not worth them.
constexpr int kDirectTexts = 64;
}  // namespace

void TXqvJsSearchEngine::TChunkText::Read() {
  TChunkText& x = *this;
  const std::array<bool, 256>& separators = Separators();
  const char16_t* const text = reinterpret_cast<const char16_t*>(x.Text.constData());
  const qsizetype size = x.Text.size();
  // The distinct words so far, by hash (open addressing, entry + 1).
  std::vector<int> slots;
  {
    size_t n = 16;
    while (n < size_t(size) + 8) n *= 2;
    slots.assign(n, 0);
  }
  const size_t mask = slots.size() - 1;
  x.Units.reserve(size_t(size));
  const quint64 hashStart = WordHashStart();
  qsizetype start = 0;
  bool capitals = false;
  quint64 h = hashStart;
  std::u16string lowered;
  auto offer = [&](qsizetype anEnd) {
    const qsizetype length = anEnd - start;
    if (length < x.MinLength) return;
    const size_t hash = WordHashEnd(h);
    const char16_t* word = text + start;
    if (capitals) {
      lowered.assign(word, size_t(length));
      for (char16_t& u : lowered)
        if (u >= 'A' && u <= 'Z') u = static_cast<char16_t>(u + ('a' - 'A'));
      word = lowered.data();
    }
    size_t at = hash & mask;
    for (; slots[at]; at = (at + 1) & mask) {
      TEntry& e = x.Words[size_t(slots[at] - 1)];
      if (e.Hash == hash && e.Length == length &&
          std::char_traits<char16_t>::compare(x.Units.data() + e.At, word, size_t(length)) == 0) {
        ++e.Count;
        return;
      }
    }
    x.Words.push_back({hash, qsizetype(x.Units.size()), length, 1});
    x.Units.append(word, size_t(length));
    slots[at] = int(x.Words.size());
  };
  for (qsizetype i = 0; i < size; ++i) {
    char16_t u = text[i];
    if (u <= 255) {
      if (separators[u]) {
        offer(i);
        start = i + 1;
        capitals = false;
        h = hashStart;
        continue;
      }
      if (u >= 'A' && u <= 'Z') {
        capitals = true;
        u = static_cast<char16_t>(u + ('a' - 'A'));
      }
    }
    h = (h ^ u) * kFnvPrime;
  }
  if (start < size) offer(size);
  x.Text = QString();
}

// The chunks handed over wait here for the merging thread, which takes them
// in order once their texts are read.
struct TXqvJsSearchEngine::TMerger {
  // A few chunks ahead at most, so that the texts do not pile up.
  static constexpr size_t kChunksAhead = 3;
  std::mutex Lock;
  std::condition_variable Wake, Idle;
  std::deque<std::unique_ptr<TChunk>> Queue;  // the front one is merged while Busy
  bool Busy = false, Stop = false;
  std::exception_ptr Error;  // what a chunk's reading or merging raised
  std::thread Thread;
};

TXqvJsSearchEngine::TXqvJsSearchEngine() = default;
TXqvJsSearchEngine::~TXqvJsSearchEngine() {
  if (!FMerger) return;
  {
    const std::lock_guard lock(FMerger->Lock);
    FMerger->Stop = true;
  }
  FMerger->Wake.notify_all();
  FMerger->Thread.join();
}

int TXqvJsSearchEngine::WordIndex(QStringView aWord, size_t aHash) const {
  const size_t hash = aHash;
  if (FWordSlots.size() < 2 * (FWords.size() + 1)) {
    // Grown to twice the words at least, so that a probe ends soon.
    std::vector<int> slots(std::max<size_t>(1024, FWordSlots.size() * 2), 0);
    const size_t mask = slots.size() - 1;
    for (size_t w = 0; w < FWords.size(); ++w) {
      size_t at = FWords[w].Hash & mask;
      while (slots[at]) at = (at + 1) & mask;
      slots[at] = static_cast<int>(w) + 1;
    }
    FWordSlots.swap(slots);
  }
  const size_t mask = FWordSlots.size() - 1;
  size_t at = hash & mask;
  for (; FWordSlots[at]; at = (at + 1) & mask) {
    const TWord& w = FWords[FWordSlots[at] - 1];
    if (w.Hash == hash && SameUnits(w.Text, aWord)) return FWordSlots[at] - 1;
  }
  FWords.push_back({aWord.toString(), hash, {}});
  FWordSlots[at] = static_cast<int>(FWords.size());
  return static_cast<int>(FWords.size()) - 1;
}

void TXqvJsSearchEngine::Offer(QStringView aWord, size_t aHash, int aTopicIndex, int aCount) const {
  std::vector<std::pair<int, int>>& p = FWords[WordIndex(aWord, aHash)].Postings;
  // A topic's text usually comes in one piece: its posting is the last one,
  // or it is the first text of the topic (the topic added last).
  if (!p.empty() && p.back().first == aTopicIndex) {
    p.back().second += aCount;
    return;
  }
  if (p.empty() || p.back().first < aTopicIndex) {
    p.emplace_back(aTopicIndex, aCount);
    return;
  }
  auto at = std::lower_bound(p.begin(), p.end(), aTopicIndex,
                             [](const std::pair<int, int>& a, int t) { return a.first < t; });
  if (at != p.end() && at->first == aTopicIndex)
    at->second += aCount;
  else
    p.insert(at, {aTopicIndex, aCount});
}

void TXqvJsSearchEngine::AddLater(const QString& aSearchData, int aTopicIndex, int nMinWordLength) {
  if (!FFilling) {
    FFilling = std::make_unique<TChunk>();
    FFilling->Texts.reserve(TChunk::kTexts);
  }
  // A text without storage of its own (raw data that its owner may change
  // or free) is copied: the workers come to it later.
  const QString text =
      aSearchData.data_ptr().isMutable() ? aSearchData : QString(aSearchData.constData(), aSearchData.size());
  FFilling->Texts.push_back({text, aTopicIndex, nMinWordLength, {}, {}});
  if (FFilling->Texts.size() < size_t(TChunk::kTexts)) return;
  TChunk* c = FFilling.get();
  // Two workers keep ahead of the script (each hand-over to the pool costs
  // more than a few texts' reading).
  c->Job = std::make_unique<TXqvParallelJob>(int(c->Texts.size()), [c](int k) { c->Texts[size_t(k)].Read(); },
                                             std::min(2, XqvParallelThreads() - 1));
  if (!FMerger) {
    auto m = std::make_unique<TMerger>();
    try {
      m->Thread = std::thread([this, merger = m.get()] { MergeOnItsThread(*merger); });
      FMerger = std::move(m);
    } catch (const std::system_error&) {
      // No thread to be had: merged here, as it is read.
      std::unique_ptr<TChunk> here = std::move(FFilling);
      MergeChunk(*here);
      return;
    }
  }
  TMerger& m = *FMerger;
  std::unique_lock lock(m.Lock);
  m.Idle.wait(lock, [&] { return m.Queue.size() < TMerger::kChunksAhead; });
  m.Queue.push_back(std::move(FFilling));
  lock.unlock();
  m.Wake.notify_one();
}

void TXqvJsSearchEngine::MergeChunk(TChunk& aChunk) const {
  if (aChunk.Job)
    for (int k = 0; k < aChunk.Job->Count(); ++k) aChunk.Job->Wait(k);
  for (const TChunkText& x : aChunk.Texts) Merge(x);
}

// The merging thread: the only one to touch the index while chunks are
// handed over.
void TXqvJsSearchEngine::MergeOnItsThread(TMerger& m) const {
  std::unique_lock lock(m.Lock);
  for (;;) {
    m.Wake.wait(lock, [&] { return m.Stop || !m.Queue.empty(); });
    if (m.Stop) return;
    TChunk& c = *m.Queue.front();  // stays in place while Busy: nothing else takes it
    m.Busy = true;
    lock.unlock();
    std::exception_ptr error;
    try {
      if (!m.Error) MergeChunk(c);  // after a failure the index is not whole: nothing more joins it
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    std::unique_ptr<TChunk> done = std::move(m.Queue.front());
    m.Queue.pop_front();
    m.Busy = false;
    if (error && !m.Error) m.Error = error;
    lock.unlock();
    done.reset();  // its texts go outside the lock
    m.Idle.notify_all();
    lock.lock();
  }
}

// Every text added joins the index: the chunks handed over by the merging
// thread, then the one still filling, read and merged here.
void TXqvJsSearchEngine::Drain() const {
  FAddedDirectly = 0;
  FOnThreads = false;
  if (FMerger) {
    TMerger& m = *FMerger;
    std::unique_lock lock(m.Lock);
    m.Idle.wait(lock, [&] { return !m.Busy && m.Queue.empty(); });
    if (m.Error) {
      FFilling.reset();
      std::rethrow_exception(std::exchange(m.Error, nullptr));
    }
  }
  if (FFilling) {
    std::unique_ptr<TChunk> last = std::move(FFilling);
    for (TChunkText& x : last->Texts) x.Read();
    for (const TChunkText& x : last->Texts) Merge(x);
  }
}

void TXqvJsSearchEngine::Merge(const TChunkText& aText) const {
  for (const TChunkText::TEntry& e : aText.Words)
    Offer(QStringView(aText.Units.data() + e.At, e.Length), e.Hash, aText.Topic, e.Count);
}

void TXqvJsSearchEngine::AddSearchData(const QString& aSearchData, const QString& aAssociatedTopicId,
                                       int nMinWordLength) {
  if (aSearchData.isEmpty() || aAssociatedTopicId.isEmpty()) return;
  // A topic's texts mostly come one after another (its caption, then its
  // text): the topic of the last text is known without a look-up.
  int t = FLastTopic;
  if (t < 0 || FLastTopicId != aAssociatedTopicId) {
    const QString folded = XqvLowerAscii(aAssociatedTopicId, true);
    t = FTopicIndexes.value(folded, -1);
    if (t < 0) {
      t = FTopicReferenceList.size();
      FTopicReferenceList << aAssociatedTopicId;
      FTopicIndexes.insert(folded, t);
    }
    FLastTopic = t;
    FLastTopicId = aAssociatedTopicId;
  }
  // Asked once per run of texts: the thread count is no cheap question.
  if (!FOnThreads && FAddedDirectly == kDirectTexts) FOnThreads = XqvParallelThreads() > 1;
  if (FOnThreads) {
    AddLater(aSearchData, t, nMinWordLength);
    return;
  }
  ++FAddedDirectly;
  TChunkText x{aSearchData, t, nMinWordLength, {}, {}};
  x.Read();
  Merge(x);
}

void TXqvJsSearchEngine::ClearSearchData() {
  // What is still being read is of no use any more; the chunk being merged
  // is let finish.
  FFilling.reset();
  if (FMerger) {
    TMerger& m = *FMerger;
    std::deque<std::unique_ptr<TChunk>> dropped;
    {
      std::unique_lock lock(m.Lock);
      while (m.Queue.size() > (m.Busy ? 1u : 0u)) {
        dropped.push_front(std::move(m.Queue.back()));
        m.Queue.pop_back();
      }
      m.Idle.wait(lock, [&] { return !m.Busy && m.Queue.empty(); });
      m.Error = nullptr;
    }
    m.Idle.notify_all();
  }
  FAddedDirectly = 0;
  FOnThreads = false;
  FTopicReferenceList.clear();
  FTopicIndexes.clear();
  FLastTopic = -1;
  FLastTopicId.clear();
  FWords.clear();
  FWordSlots.clear();
}

QString TXqvJsSearchEngine::GetJsData() const {
  Drain();
  const QString suffix = TopicLinkSuffix();
  std::string head;
  head.reserve(size_t(64 + FTopicReferenceList.size() * 64));
  head += "var aTl=[";
  for (int i = 0; i < FTopicReferenceList.size(); ++i) {
    const QString& id = FTopicReferenceList[i];
    QString link, caption;
    if (XqvTopics) {
      link = XqvTopics->GetTopicKind(id) == 2 ? XqvTopics->GetTopicUrlLink(id) : XqvTopics->GetTopicHelpId(id) + suffix;
      caption = XqvTopics->GetTopicCaption(id);
    } else {
      link = suffix;
    }
    if (i > 0) head += ',';
    head += '[';
    AppendJsString(head, link);
    head += ',';
    AppendJsString(head, caption);
    head += ']';
  }
  head += "];var oWl=[";
  // The words of a site's index run to megabytes of text: written in runs
  // side by side (they only read the index), then joined in order. A run
  // is cut by its size, which is mostly postings (a common word has one in
  // nearly every topic).
  constexpr size_t kRunRoom = 1024 * 1024;
  std::vector<size_t> cuts{0};  // the first word of each run, then the end
  std::vector<size_t> rooms;    // a run's size, about a dozen characters a posting
  size_t room = 0;
  for (size_t i = 0; i < FWords.size(); ++i) {
    room += size_t(FWords[i].Text.size()) + 6 + FWords[i].Postings.size() * 12;
    if (room >= kRunRoom || i + 1 == FWords.size()) {
      cuts.push_back(i + 1);
      rooms.push_back(std::exchange(room, 0));
    }
  }
  std::vector<std::string> runs(rooms.size());
  XqvParallelFor(int(runs.size()), [&](int k) {
    const size_t from = cuts[size_t(k)], to = cuts[size_t(k) + 1];
    std::string& r = runs[size_t(k)];
    r.reserve(rooms[size_t(k)]);
    for (size_t i = from; i < to; ++i) {
      const TWord& w = FWords[i];
      if (i > 0) r += ',';
      AppendJsString(r, w.Text);
      r += ",[";
      for (size_t p = 0; p < w.Postings.size(); ++p) {
        if (p > 0) r += ',';
        AppendPosting(r, w.Postings[p].first, w.Postings[p].second);
      }
      r += ']';
    }
  });
  static constexpr std::string_view kTail = "];window.bSearchDataLoaded=true;";
  // Every character is ASCII: each byte becomes one unit, each run into its
  // own stretch of the text.
  std::vector<std::string_view> pieces;
  pieces.reserve(runs.size() + 2);
  pieces.push_back(head);
  for (const std::string& r : runs) pieces.emplace_back(r);
  pieces.push_back(kTail);
  std::vector<qsizetype> at(pieces.size() + 1, 0);
  for (size_t k = 0; k < pieces.size(); ++k) at[k + 1] = at[k] + qsizetype(pieces[k].size());
  QString result(at.back(), Qt::Uninitialized);
  char16_t* const out = reinterpret_cast<char16_t*>(result.data());
  XqvParallelFor(int(pieces.size()), [&](int k) {
    const std::string_view piece = pieces[size_t(k)];
    char16_t* to = out + at[size_t(k)];
    for (const char c : piece) *to++ = static_cast<unsigned char>(c);
  });
  return result;
}
