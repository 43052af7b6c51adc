/*
 * Implements pictures, object lists, string lists and streams for scripts, and reports each
 * refused call through Fail, which throws a script error carrying an error class name. File access
 * of all kinds runs through ReadFileBytes and WriteFileBytes, which first let the current
 * generation finish its output. Lists check index and capacity before they touch their vector, so
 * a refused call leaves them as they were. A sorted string list depends on Find, Sort and Compare
 * agreeing on one order, and any setting that alters Compare has to be followed by a new sort.
 */
#include "Xqv.Cli.Scripter.Natives.h"

#include <QBuffer>
#include <QCollator>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>

#include "Xqv.Cli.Generators.Running.h"

namespace {

// Being noreturn, it can end a function that must return a value, as the plain stream's Read and
// Write do, without a return after it.
[[noreturn]] void Fail(const QString& aMessage, const char* aClass) {
  throw TXqvScriptError(aMessage, QString::fromLatin1(aClass));
}

// A generation may still be writing its output files in the background: a
// script that reads or writes a file meets them complete, as it printed them.
void FinishGeneratedOutput() {
  if (CurrentGenerator) CurrentGenerator->FinishPendingOutput();
}

// The pending output is finished before the open, since a file still being written could be
// missing or cut short. An unreadable file raises an error, so an empty result means an empty
// file.
QByteArray ReadFileBytes(const QString& aFileName) {
  FinishGeneratedOutput();
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("Cannot open file \"%1\". %2").arg(aFileName, f.errorString()), "EFOpenError");
  return f.readAll();
}

// QSaveFile writes to a temporary file and replaces the target only in commit(). If the open, the
// write or the commit fails, an existing file keeps its old content.
void WriteFileBytes(const QString& aFileName, const QByteArray& aBytes) {
  FinishGeneratedOutput();
  QSaveFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(aBytes) != aBytes.size() || !f.commit())
    Fail(QStringLiteral("Cannot create file \"%1\". %2").arg(aFileName, f.errorString()), "EFCreateError");
}

// Lists of a script stay within the engine's array bound, so a runaway
// script ends with an error instead of exhausting the memory.
constexpr size_t kMaxListEntries = 16 * 1024 * 1024;

// Takes the count before the new entry is added: with 16777215 entries one more is accepted, with
// 16777216 it is refused. The bound also keeps every count and index within an int.
void CheckRoom(size_t aCount, const char* aClass) {
  if (aCount >= kMaxListEntries) Fail(QStringLiteral("List capacity exceeded (%1 entries)").arg(kMaxListEntries), aClass);
}

}  // namespace

QString XqvReadTextFileDetect(const QString& aFileName) { return XqvDecodeTextDetect(ReadFileBytes(aFileName)); }

// Picture ---------------------------------------------------------------------------------------------

void TXqvGraphic::CheckKind() const {
  if (FIsBaseKind) Fail(QStringLiteral("Abstract error"), "EAbstractError");
}
bool TXqvGraphic::GetEmpty() const {
  CheckKind();
  return FImage.isNull();
}
int TXqvGraphic::GetWidth() const {
  CheckKind();
  return FImage.width();
}
int TXqvGraphic::GetHeight() const {
  CheckKind();
  return FImage.height();
}
void TXqvGraphic::SetSize(int aWidth, int aHeight) {
  CheckKind();
  // Clamping comes before the test for zero, so a negative size such as -5 becomes 0 and empties
  // the picture instead of failing.
  aWidth = std::clamp(aWidth, 0, 32768);
  aHeight = std::clamp(aHeight, 0, 32768);
  if (aWidth == 0 || aHeight == 0) {
    FSource.clear();
    FImage = QImage();
    return;
  }
  // The stored source bytes describe the old size. Were they kept, SaveToBytes would return them
  // and the resize would be lost on saving.
  FSource.clear();
  QImage n(aWidth, aHeight, FImage.isNull() ? QImage::Format_ARGB32 : FImage.format());
  if (n.isNull()) Fail(QStringLiteral("Out of memory for a picture of %1 x %2").arg(aWidth).arg(aHeight), "EOutOfResources");
  n.fill(Qt::transparent);
  // The picture is cropped or extended, not scaled: only the overlap is copied from the top left
  // corner. Going from 100 x 50 to 200 x 50 copies 100 columns and leaves the other 100 as filled
  // above. A null image has height 0, so nothing is copied.
  for (int y = 0; y < std::min(aHeight, FImage.height()); ++y)
    for (int x = 0; x < std::min(aWidth, FImage.width()); ++x) n.setPixel(x, y, FImage.pixel(x, y));
  FImage = n;
}
void TXqvGraphic::SetWidth(int aValue) { SetSize(aValue, GetHeight()); }
void TXqvGraphic::SetHeight(int aValue) { SetSize(GetWidth(), aValue); }
void TXqvGraphic::LoadFromBytes(const QByteArray& aBytes) {
  CheckKind();
  QBuffer buf;
  buf.setData(aBytes);
  buf.open(QIODevice::ReadOnly);
  QImageReader r(&buf);
  // The format is asked for while the buffer is still at its start, before read() consumes the
  // data.
  QByteArray fmt = r.format();
  QImage img = r.read();
  // The members are assigned only after this test, so undecodable data leaves the previous
  // picture, its format and its source bytes in place.
  if (img.isNull()) Fail(QStringLiteral("Unsupported picture data: %1").arg(r.errorString()), "EInvalidGraphic");
  FImage = img;
  FSource.clear();
  // Later saves encode in the format just read; when the reader names none, the earlier format
  // stays in force.
  if (!fmt.isEmpty()) FFormat = fmt.toUpper();
}
QByteArray TXqvGraphic::SaveToBytes() const {
  CheckKind();
  // Unchanged source bytes win over encoding FImage again, which is why each method that changes
  // the image must clear FSource.
  if (!FSource.isEmpty()) return FSource;
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  // An empty picture is no error here: it yields an empty array, and SaveToFile then writes a file
  // of zero bytes.
  if (!FImage.isNull() && !FImage.save(&buf, FFormat.constData()))
    Fail(QStringLiteral("Cannot write the picture as %1").arg(QString::fromLatin1(FFormat)), "EInvalidGraphic");
  return out;
}
void TXqvGraphic::LoadFromFile(const QString& aFileName) {
  CheckKind();
  LoadFromBytes(ReadFileBytes(aFileName));
}
void TXqvGraphic::SaveToFile(const QString& aFileName) const { WriteFileBytes(aFileName, SaveToBytes()); }

// Object list ----------------------------------------------------------------------------------------

void TXqvObjectList::Check(int aIndex, int aLimit) const {
  if (aIndex < 0 || aIndex >= aLimit) Fail(QStringLiteral("List index out of bounds (%1)").arg(aIndex), "EListError");
}
int TXqvObjectList::Add(const TXqvScriptObjectRef& aObj) {
  CheckRoom(FItems.size(), "EListError");
  FItems.push_back(aObj);
  return int(FItems.size()) - 1;
}
void TXqvObjectList::Delete(int aIndex) {
  Check(aIndex, Count());
  FItems.erase(FItems.begin() + aIndex);
}
TXqvScriptObjectRef TXqvObjectList::Get(int aIndex) const {
  Check(aIndex, Count());
  return FItems[size_t(aIndex)];
}
int TXqvObjectList::IndexOf(const TXqvScriptObjectRef& aObj) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == aObj) return int(i);
  return -1;
}
void TXqvObjectList::Insert(int aIndex, const TXqvScriptObjectRef& aObj) {
  Check(aIndex, Count() + 1);
  CheckRoom(FItems.size(), "EListError");
  FItems.insert(FItems.begin() + aIndex, aObj);
}
// Takes out the first match only and returns the index it had, or -1 when the object is not
// listed. Later entries move down by one.
int TXqvObjectList::Remove(const TXqvScriptObjectRef& aObj) {
  int i = IndexOf(aObj);
  if (i >= 0) FItems.erase(FItems.begin() + i);
  return i;
}
void TXqvObjectList::Set(int aIndex, const TXqvScriptObjectRef& aObj) {
  Check(aIndex, Count());
  FItems[size_t(aIndex)] = aObj;
}

// String list -----------------------------------------------------------------------------------------

void TXqvStringList::Check(int aIndex, int aLimit) const {
  if (aIndex < 0 || aIndex >= aLimit)
    Fail(QStringLiteral("List index out of bounds (%1)").arg(aIndex), "EStringListError");
}
// The one ordering rule of a sorted list, used by both Sort and Find. It follows the locale's
// collation, not character codes; without case sensitivity both texts are lowered first, so "ABC"
// and "abc" count as equal and thus as duplicates.
int TXqvStringList::Compare(const QString& a, const QString& b) const {
  // one collator of the system locale for the process (main thread only)
  static QCollator collator;
  if (FCaseSensitive) return collator.compare(a, b);
  return collator.compare(a.toLower(), b.toLower());
}
// The reference points into the list's own storage, so it must not be kept across a call that
// adds, removes or reorders lines.
const QString& TXqvStringList::Get(int aIndex) const {
  Check(aIndex, Count());
  return FLines[size_t(aIndex)].Text;
}
TXqvScriptNativeRef TXqvStringList::GetObject(int aIndex) const {
  Check(aIndex, Count());
  return FLines[size_t(aIndex)].Object;
}
// The duplicates setting counts only while the list is sorted; an unsorted list appends whatever
// it gets. Returns the index at which the text now stands.
int TXqvStringList::Add(const QString& aText, const TXqvScriptNativeRef& aObject) {
  CheckRoom(FLines.size(), "EStringListError");
  if (!FSorted) {
    FLines.push_back({aText, aObject});
    return Count() - 1;
  }
  int at = 0;
  // Find sets the insertion place even when it finds nothing. With dupIgnore the existing line is
  // kept along with its own object and aObject is dropped; with dupAccept the new line goes in
  // front of its equals.
  if (Find(aText, at)) {
    if (FDuplicates == dupIgnore) return at;
    if (FDuplicates == dupError) Fail(QStringLiteral("String list does not allow duplicates"), "EStringListError");
  }
  FLines.insert(FLines.begin() + at, TLine{aText, aObject});
  return at;
}
void TXqvStringList::AddStrings(const TXqvStringList& aOther) {
  std::vector<TLine> copy = aOther.FLines;  // the other list may be this one
  for (const TLine& l : copy) Add(l.Text, l.Object);
}
void TXqvStringList::Delete(int aIndex) {
  Check(aIndex, Count());
  FLines.erase(FLines.begin() + aIndex);
}
void TXqvStringList::Exchange(int aIndex1, int aIndex2) {
  Check(aIndex1, Count());
  Check(aIndex2, Count());
  std::swap(FLines[size_t(aIndex1)], FLines[size_t(aIndex2)]);
}
void TXqvStringList::Insert(int aIndex, const QString& aText, const TXqvScriptNativeRef& aObject) {
  // In a sorted list the text alone decides the place, so a position chosen by the caller is
  // refused; Add is the way in.
  if (FSorted) Fail(QStringLiteral("Operation not allowed on sorted list"), "EStringListError");
  Check(aIndex, Count() + 1);
  CheckRoom(FLines.size(), "EStringListError");
  FLines.insert(FLines.begin() + aIndex, TLine{aText, aObject});
}
void TXqvStringList::Move(int aCurIndex, int aNewIndex) {
  if (aCurIndex == aNewIndex) return;
  Check(aCurIndex, Count());
  Check(aNewIndex, Count());
  TLine l = FLines[size_t(aCurIndex)];
  FLines.erase(FLines.begin() + aCurIndex);
  // The target index counts after the removal, so the line ends up exactly at aNewIndex: moving 0
  // to 2 in a, b, c, d gives b, c, a, d.
  FLines.insert(FLines.begin() + aNewIndex, l);
}
void TXqvStringList::Put(int aIndex, const QString& aText) {
  // New text could belong elsewhere in the order and would mislead the binary search. PutObject
  // has no such test because objects play no part in the order.
  if (FSorted) Fail(QStringLiteral("Operation not allowed on sorted list"), "EStringListError");
  Check(aIndex, Count());
  FLines[size_t(aIndex)].Text = aText;
}
void TXqvStringList::PutObject(int aIndex, const TXqvScriptNativeRef& aObject) {
  Check(aIndex, Count());
  FLines[size_t(aIndex)].Object = aObject;
}
int TXqvStringList::IndexOf(const QString& aText) const {
  if (FSorted) {
    int i = 0;
    return Find(aText, i) ? i : -1;
  }
  const Qt::CaseSensitivity cs = FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (size_t i = 0; i < FLines.size(); ++i)
    if (FLines[i].Text.compare(aText, cs) == 0) return int(i);
  return -1;
}
// The name is what stands before the first equals sign, so "a=b=c" has the name "a" and the value
// "b=c". Lines without the sign are skipped. The scan is linear even in a sorted list, whose order
// covers whole lines rather than names.
int TXqvStringList::IndexOfName(const QString& aName) const {
  const Qt::CaseSensitivity cs = FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (size_t i = 0; i < FLines.size(); ++i) {
    int eq = FLines[i].Text.indexOf(QLatin1Char('='));
    if (eq >= 0 && QStringView(FLines[i].Text).left(eq).compare(aName, cs) == 0) return int(i);
  }
  return -1;
}
int TXqvStringList::IndexOfObject(const void* aObject) const {
  for (size_t i = 0; i < FLines.size(); ++i)
    if (FLines[i].Object.Get() == aObject) return int(i);
  return -1;
}
QString TXqvStringList::Name(int aIndex) const {
  const QString& s = Get(aIndex);
  int eq = s.indexOf(QLatin1Char('='));
  return eq >= 0 ? s.left(eq) : QString();
}
// Returns an empty string both for a missing name and for a line such as "a="; use IndexOfName to
// tell them apart.
QString TXqvStringList::Value(const QString& aName) const {
  int i = IndexOfName(aName);
  return i < 0 ? QString() : FLines[size_t(i)].Text.mid(FLines[size_t(i)].Text.indexOf(QLatin1Char('=')) + 1);
}
void TXqvStringList::SetValue(const QString& aName, const QString& aValue) {
  int i = IndexOfName(aName);
  // An empty value removes the line, so this method never leaves a "name=" line behind.
  if (aValue.isEmpty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0) {
    Add(aName + QLatin1Char('=') + aValue);
    return;
  }
  if (FSorted) {  // the line's place may change
    // The reference is taken before Delete drops the line, so the attached object survives and
    // goes along to the new place.
    TXqvScriptNativeRef obj = FLines[size_t(i)].Object;
    Delete(i);
    Add(aName + QLatin1Char('=') + aValue, obj);
    return;
  }
  FLines[size_t(i)].Text = aName + QLatin1Char('=') + aValue;
}
QString TXqvStringList::Text() const {
  QString out;
  for (const TLine& l : FLines) out += l.Text + QStringLiteral("\r\n");
  return out;
}
// Accepts CR, LF and CR LF as line ends. Lines go through Add, so a sorted list orders them and
// applies its duplicates setting.
void TXqvStringList::SetText(const QString& aText) {
  FLines.clear();
  int i = 0;
  const int n = int(aText.size());
  while (i < n) {
    int j = i;
    while (j < n && aText[j] != u'\r' && aText[j] != u'\n') ++j;
    Add(aText.mid(i, j - i));
    // Steps over the CR of a CR LF pair so that it counts as one break. In "a\r\nb" the first line
    // ends at 1, j moves to 2 and the next line starts at 3. A break at the very end adds no empty
    // line, which matches Text() ending every line with one.
    if (j < n && aText[j] == u'\r' && j + 1 < n && aText[j + 1] == u'\n') ++j;
    i = j + 1;
  }
}
QString TXqvStringList::CommaText() const {
  QStringList parts;
  for (const TLine& l : FLines) {
    // A single empty line is written as a pair of quotes, since otherwise it would give the same
    // empty result as a list without lines.
    bool quote = l.Text.isEmpty() && FLines.size() == 1;
    for (QChar c : l.Text)
      if (c.unicode() <= 32 || c == u',' || c == u'"') quote = true;
    if (!quote) {
      parts << l.Text;
      continue;
    }
    // Quotes inside the text are doubled, which SetCommaText undoes: a"b is written as "a""b".
    QString q = l.Text;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    parts << QLatin1Char('"') + q + QLatin1Char('"');
  }
  return parts.join(QLatin1Char(','));
}
// Blanks separate entries just as commas do, so a b,c gives three entries. All characters up to
// code 32 count as blanks, and only quotes keep them inside an entry.
void TXqvStringList::SetCommaText(const QString& aText) {
  FLines.clear();
  int i = 0;
  const int n = int(aText.size());
  auto skipBlanks = [&] {
    while (i < n && aText[i].unicode() <= 32) ++i;
  };
  skipBlanks();
  while (i < n) {
    QString item;
    if (aText[i] == u'"') {
      ++i;
      while (i < n) {
        if (aText[i] == u'"') {
          // A doubled quote stands for one quote character and the entry goes on; a lone one
          // closes it. Text directly after the closing quote, up to a blank or comma, still joins
          // the same entry.
          if (i + 1 < n && aText[i + 1] == u'"') {
            item += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += aText[i++];
      }
      while (i < n && aText[i].unicode() > 32 && aText[i] != u',') item += aText[i++];
    } else {
      while (i < n && aText[i].unicode() > 32 && aText[i] != u',') item += aText[i++];
    }
    Add(item);
    skipBlanks();
    if (i < n && aText[i] == u',') {
      ++i;
      skipBlanks();
      if (i >= n) Add(QString());  // a final comma names an empty last entry
    }
  }
}
// Needs lines already ordered by Compare. Lines before lo sort below aText, and those after hi do
// not, so lo ends as the insertion place.
bool TXqvStringList::Find(const QString& aText, int& aIndex) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = Compare(FLines[size_t(mid)].Text, aText);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Unless duplicates are accepted, any match will do: lo now exceeds hi and the loop ends.
        // With dupAccept the search goes on to the left for the first equal line: looking for b in
        // a, b, b, c hits index 1, then 0, and ends with 1.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  aIndex = lo;
  return found;
}
void TXqvStringList::Sort() {
  // The stable sort keeps lines that compare as equal in their present order, along with their
  // objects.
  std::stable_sort(FLines.begin(), FLines.end(),
                   [this](const TLine& a, const TLine& b) { return Compare(a.Text, b.Text) < 0; });
}
// Sorting on switching the setting on gives Find the order it needs. Duplicates already in the
// list stay, and switching it off leaves the lines where they are.
void TXqvStringList::SetSorted(bool aValue) {
  if (aValue && !FSorted) Sort();
  FSorted = aValue;
}
void TXqvStringList::SetCaseSensitive(bool aValue) {
  if (aValue == FCaseSensitive) return;
  FCaseSensitive = aValue;
  // The flag changes what Compare returns, so the old order may no longer suit the binary search.
  if (FSorted) Sort();
}
void TXqvStringList::LoadFromFile(const QString& aFileName) { SetText(XqvReadTextFileDetect(aFileName)); }
void TXqvStringList::SaveToFile(const QString& aFileName) const {
  QByteArray bytes = FWriteBOM ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  bytes += Text().toUtf8();
  WriteFileBytes(aFileName, bytes);
}

// Streams -----------------------------------------------------------------------------------------------

qint64 TXqvStream::Read(char*, qint64) { Fail(QStringLiteral("Stream read error"), "EReadError"); }
qint64 TXqvStream::Write(const char*, qint64) { Fail(QStringLiteral("Stream write error"), "EWriteError"); }
void TXqvStream::SetPosition(qint64) { Fail(QStringLiteral("Stream seek error"), "EStreamError"); }

// Both streams advance as data moves. If a block fails, the error leaves the blocks before it
// already written.
qint64 TXqvStream::CopyFrom(TXqvStream& aSource, qint64 aCount) {
  if (aCount <= 0) {
    aSource.SetPosition(0);
    aCount = aSource.Size();
  }
  const qint64 total = aCount;
  // Data moves in blocks of at most 1 MiB: 2500000 bytes go as 1048576, 1048576 and 402848. A
  // short read or write counts as a failure, not as the end of the data.
  QByteArray buffer(int(std::min<qint64>(aCount, 1048576)), Qt::Uninitialized);
  while (aCount > 0) {
    qint64 n = std::min<qint64>(aCount, buffer.size());
    if (aSource.Read(buffer.data(), n) != n) Fail(QStringLiteral("Stream read error"), "EReadError");
    if (Write(buffer.constData(), n) != n) Fail(QStringLiteral("Stream write error"), "EWriteError");
    aCount -= n;
  }
  return total;
}

qint64 TXqvMemoryStream::Read(char* aBuffer, qint64 aCount) {
  // Limits the read to what is left: with 10 bytes and position 8, a request for 5 gives 2. A
  // position beyond the end makes the difference negative, which becomes 0, as does a negative
  // count.
  qint64 n = std::clamp<qint64>(FData.size() - FPosition, 0, std::max<qint64>(aCount, 0));
  if (n > 0) std::copy_n(FData.constData() + FPosition, n, aBuffer);
  FPosition += n;
  return n;
}
qint64 TXqvMemoryStream::Write(const char* aBuffer, qint64 aCount) {
  if (aCount <= 0) return 0;
  if (FPosition + aCount > qint64(INT32_MAX)) Fail(QStringLiteral("Out of memory while expanding memory stream"), "EStreamError");
  // Writing past the end fills the gap with zeros: 4 bytes, position 6 and 2 bytes to write give a
  // size of 8 with bytes 4 and 5 zero. Inside the data, existing bytes are overwritten.
  if (FPosition + aCount > FData.size()) FData.resize(FPosition + aCount, '\0');
  std::copy_n(aBuffer, aCount, FData.data() + FPosition);
  FPosition += aCount;
  return aCount;
}
// A position beyond the end is allowed and does not enlarge the data by itself; only a later Write
// does.
void TXqvMemoryStream::SetPosition(qint64 aValue) { FPosition = std::max<qint64>(aValue, 0); }
void TXqvMemoryStream::SetSize(qint64 aValue) {
  aValue = std::max<qint64>(aValue, 0);
  if (aValue > qint64(INT32_MAX)) Fail(QStringLiteral("Out of memory while expanding memory stream"), "EStreamError");
  FData.resize(aValue, '\0');
  // After shrinking, the position is pulled back to the new end at most; growing leaves it alone.
  FPosition = std::min(FPosition, aValue);
}
void TXqvMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}
void TXqvMemoryStream::LoadFromFile(const QString& aFileName) { SetData(ReadFileBytes(aFileName)); }
void TXqvMemoryStream::SaveToFile(const QString& aFileName) const { WriteFileBytes(aFileName, FData); }
// Takes the source's whole content whatever its position, and leaves this stream at position 0.
void TXqvMemoryStream::LoadFromStream(const TXqvMemoryStream& aSource) { SetData(QByteArray(aSource.FData)); }
void TXqvMemoryStream::SaveToStream(TXqvStream& aTarget) const {
  const QByteArray bytes = FData;  // the target may be this stream
  if (!bytes.isEmpty()) aTarget.Write(bytes.constData(), bytes.size());
}
