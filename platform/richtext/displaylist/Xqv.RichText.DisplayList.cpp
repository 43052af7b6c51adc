/*
 * Turns drawing records into a compact byte stream and back, and keeps a document's pages
 * compressed next to a table of shared pictures. The Fields overloads give each type's members
 * once, and both TWriter and TReader walk them, which keeps the two directions in step. A page is
 * built by adding records to the writer, the header first, then taking the bytes and passing them
 * to AddPage, which compresses them. ReadPage goes the other way: uncompress, parse, check each
 * record against the header's object count, then check picture indexes against the table.
 * Malformed data raises TBadList inside the reader, which Read turns into a false result with a
 * message.
 */
#include "Xqv.RichText.DisplayList.h"

#include <QStringList>

#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// ---- the fields of each record and of the values they hold, in their
// stored order

template <class V> void Fields(V& v, TRVDLPoint& p) { v(p.X); v(p.Y); }
// The order of the calls in each Fields is the stored format. Swapping two members makes existing
// lists read back wrongly, and a member added to a record makes its older, shorter form fail in
// TReader::Need.
template <class V> void Fields(V& v, TRVDLSize& s) { v(s.Cx); v(s.Cy); }
template <class V> void Fields(V& v, TRVDLRect& r) { v(r.Left); v(r.Top); v(r.Right); v(r.Bottom); }
template <class V> void Fields(V& v, TRVDLXForm& x) { v(x.M11); v(x.M12); v(x.M21); v(x.M22); v(x.Dx); v(x.Dy); }
template <class V> void Fields(V& v, TRVDLVertex& x) { v(x.X); v(x.Y); v(x.Red); v(x.Green); v(x.Blue); v(x.Alpha); }

// SetHandles patches Handles at a fixed offset, so Bounds and Size must stay in front of it at 16
// and 8 bytes.
template <class V> void Fields(V& v, TRVDLHeader& r) { v(r.Bounds); v(r.Size); v(r.Handles); }
// Records derived from this one without fields of their own can use this overload as well. The
// version for empty records does not compete, since its constraint fails for them.
template <class V> void Fields(V& v, TRVDLCreatePen& r) { v(r.Index); v(r.Style); v(r.Width); v(r.Color); }
template <class V> void Fields(V& v, TRVDLCreateBrushIndirect& r) { v(r.Index); v(r.Style); v(r.Color); v(r.Hatch); }
template <class V> void Fields(V& v, TRVDLLogFont& f) {
  v(f.Height); v(f.Width); v(f.Escapement); v(f.Orientation); v(f.Weight);
  v(f.Italic); v(f.Underline); v(f.StrikeOut); v(f.CharSet); v(f.PitchAndFamily); v(f.FaceName);
}
template <class V> void Fields(V& v, TRVDLExtCreateFontIndirectW& r) {
  v(r.Index); v(r.Font); v(r.Ascent); v(r.Descent); v(r.Cell);
}
template <class V> void Fields(V& v, TRVDLFontFace& r) { v(r.Index); v(r.FilePath); v(r.FaceIndex); }
template <class V> void Fields(V& v, TRVDLSelectObject& r) { v(r.Index); }
template <class V> void Fields(V& v, TRVDLDeleteObject& r) { v(r.Index); }
template <class V> void Fields(V& v, TRVDLRestoreDC& r) { v(r.Relative); }
template <class V> void Fields(V& v, TRVDLSetWindowExtEx& r) { v(r.Extent); }
template <class V> void Fields(V& v, TRVDLSetWindowOrgEx& r) { v(r.Origin); }
template <class V> void Fields(V& v, TRVDLSetViewportExtEx& r) { v(r.Extent); }
template <class V> void Fields(V& v, TRVDLSetViewportOrgEx& r) { v(r.Origin); }
template <class V> void Fields(V& v, TRVDLSetMapMode& r) { v(r.Mode); }
template <class V> void Fields(V& v, TRVDLSetWorldTransform& r) { v(r.XForm); }
template <class V> void Fields(V& v, TRVDLModifyWorldTransform& r) { v(r.XForm); v(r.Mode); }
template <class V> void Fields(V& v, TRVDLSetTextColor& r) { v(r.Color); }
template <class V> void Fields(V& v, TRVDLSetTextAlign& r) { v(r.Align); }
template <class V> void Fields(V& v, TRVDLSetBkMode& r) { v(r.Mode); }
template <class V> void Fields(V& v, TRVDLSetBkColor& r) { v(r.Color); }
template <class V> void Fields(V& v, TRVDLSetPolyFillMode& r) { v(r.Mode); }
template <class V> void Fields(V& v, TRVDLSetStretchBltMode& r) { v(r.Mode); }
template <class V> void Fields(V& v, TRVDLSetArcDirection& r) { v(r.Direction); }
template <class V> void Fields(V& v, TRVDLSetMiterLimit& r) { v(r.Limit); }
template <class V> void Fields(V& v, TRVDLIntersectClipRect& r) { v(r.Clip); }
template <class V> void Fields(V& v, TRVDLExtSelectClipRgn& r) { v(r.Mode); v(r.Rects); }
template <class V> void Fields(V& v, TRVDLMoveToEx& r) { v(r.Point); }
template <class V> void Fields(V& v, TRVDLLineTo& r) { v(r.Point); }
template <class V> void Fields(V& v, TRVDLArcTo& r) { v(r.Box); v(r.Start); v(r.End); }
template <class V> void Fields(V& v, TRVDLPolyRecord& r) { v(r.Bounds); v(r.Points); }
// Counts gives the points per figure and Points holds all figures end to end. CheckRecord makes
// sure the two agree, for this record and those derived from it.
template <class V> void Fields(V& v, TRVDLPolyPolyRecord& r) { v(r.Bounds); v(r.Counts); v(r.Points); }
template <class V> void Fields(V& v, TRVDLPolyDraw& r) { v(r.Bounds); v(r.Points); v(r.Types); }
template <class V> void Fields(V& v, TRVDLRectangle& r) { v(r.Box); }
template <class V> void Fields(V& v, TRVDLRoundRect& r) { v(r.Box); v(r.Corner); }
template <class V> void Fields(V& v, TRVDLEllipse& r) { v(r.Box); }
template <class V> void Fields(V& v, TRVDLArcRecord& r) { v(r.Box); v(r.Start); v(r.End); }
template <class V> void Fields(V& v, TRVDLSetPixelV& r) { v(r.Point); v(r.Color); }
template <class V> void Fields(V& v, TRVDLFillRgn& r) { v(r.Bounds); v(r.Brush); v(r.Rects); }
template <class V> void Fields(V& v, TRVDLFillPath& r) { v(r.Bounds); }
template <class V> void Fields(V& v, TRVDLStrokeAndFillPath& r) { v(r.Bounds); }
template <class V> void Fields(V& v, TRVDLStrokePath& r) { v(r.Bounds); }
template <class V> void Fields(V& v, TRVDLBitBlt& r) {
  v(r.Bounds); v(r.Dest); v(r.Rop); v(r.Src); v(r.XFormSrc); v(r.BkColorSrc); v(r.Image);
}
template <class V> void Fields(V& v, TRVDLStretchBlt& r) {
  v(r.Bounds); v(r.Dest); v(r.Rop); v(r.Src); v(r.XFormSrc); v(r.BkColorSrc); v(r.Image);
}
template <class V> void Fields(V& v, TRVDLStretchDIBits& r) {
  v(r.Bounds); v(r.Dest); v(r.Src); v(r.Usage); v(r.Rop); v(r.Image);
}
template <class V> void Fields(V& v, TRVDLAlphaBlend& r) {
  v(r.Bounds); v(r.Dest); v(r.Src); v(r.Blend); v(r.XFormSrc); v(r.Image);
}
template <class V> void Fields(V& v, TRVDLTransparentBlt& r) {
  v(r.Bounds); v(r.Dest); v(r.Src); v(r.TransparentColor); v(r.XFormSrc); v(r.Image);
}
template <class V> void Fields(V& v, TRVDLGradientFill& r) { v(r.Bounds); v(r.Mode); v(r.Vertices); v(r.Indices); }
template <class V> void Fields(V& v, TRVDLExtTextOutW& r) {
  v(r.Bounds); v(r.Reference); v(r.Options); v(r.Clip); v(r.Text); v(r.Dx);
}
// Glyphs, Clusters and Positions run in parallel, one entry per glyph; each cluster is an index
// into SourceText.
template <class V> void Fields(V& v, TRVDLGlyphRun& r) { v(r.Glyphs); v(r.Clusters); v(r.Positions); v(r.SourceText); }
template <class V> void Fields(V& v, TRVDLCommentOutline& r) { v(r.Level); v(r.Title); }
template <class V> void Fields(V& v, TRVDLCommentBookmark& r) { v(r.Name); }
template <class V> void Fields(V& v, TRVDLCommentLink& r) { v(r.Area); v(r.Name); }
template <class V> void Fields(V& v, TRVDLCommentJpegDirect& r) { v(r.Area); v(r.FileName); }
template <class V> void Fields(V& v, TRVDLCommentBeginMarkContent& r) { v(r.Group); }

// Records without fields.
template <class V, class T>
  requires std::is_empty_v<T>
void Fields(V&, T&) {}

// ---- writing

class TWriter {
 public:
  // Holds a reference and appends to the caller's array, which must outlive the writer. The
  // operators take non-const references so that the same Fields templates also serve TReader,
  // though nothing here modifies a value.
  explicit TWriter(QByteArray& aOut) : Out(aOut) {}
  QByteArray& Out;
  template <class T>
    requires std::is_arithmetic_v<T>
  void operator()(T& v) { Out.append(reinterpret_cast<const char*>(&v), sizeof(T)); }
  // Stores the count of UTF-16 units, then two bytes for each, with no terminator: "ab" takes 4 +
  // 4 = 8 bytes and an empty string 4.
  void operator()(QString& s) {
    quint32 n = quint32(s.size());
    (*this)(n);
    Out.append(reinterpret_cast<const char*>(s.constData()), qsizetype(n) * 2);
  }
  // Values of several fields.
  template <class T>
    requires std::is_class_v<T>
  void operator()(T& v) { Fields(*this, v); }
  template <class T>
  void operator()(std::vector<T>& v) {
    // The count is a fixed 32 bits whatever the width of size_t, so the layout does not depend on
    // the platform's word size.
    quint32 n = quint32(v.size());
    (*this)(n);
    // Numbers and points are written as they lie in memory, which is what
    // writing them one by one gives (points: X then Y, no padding).
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, TRVDLPoint>)
      Out.append(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * sizeof(T)));
    else
      for (T& e : v) (*this)(e);
  }
};
// Guards the block copy above. If a point gained a member or padding, its bytes in memory would no
// longer match what TReader reads field by field.
static_assert(sizeof(TRVDLPoint) == 2 * sizeof(float) && offsetof(TRVDLPoint, Y) == sizeof(float));

// ---- reading, every read checked against what is left

struct TBadList : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr float kMaxCoordinate = 1e6f;

// Walks a borrowed buffer from P to End; the data must stay alive meanwhile. Each read calls Need
// before it touches memory, and a failed check throws TBadList, so the Fields templates need no
// error handling of their own.
class TReader {
 public:
  TReader(const char* aData, qsizetype aSize) : P(aData), End(aData + aSize) {}
  const char* P;
  const char* End;
  qsizetype Left() const { return End - P; }
  // Compares n with the bytes left instead of forming P + n, since a pointer past the end of the
  // buffer would already be undefined.
  void Need(qsizetype n) {
    if (n < 0 || Left() < n) throw TBadList("a record is longer than its data");
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  void operator()(T& v) {
    Need(sizeof(T));
    // The two-byte kind in front of each record leaves numbers at unaligned addresses, so they are
    // copied out rather than read through a cast pointer.
    std::memcpy(&v, P, sizeof(T));
    P += sizeof(T);
    // Coordinates, sizes and advances stay finite and within a page of any
    // sensible size.
    if constexpr (std::is_floating_point_v<T>)
      if (!std::isfinite(v) || std::abs(v) > kMaxCoordinate) throw TBadList("a coordinate out of range");
  }
  void operator()(QString& s) {
    quint32 n = 0;
    (*this)(n);
    // Checked before the string is allocated, so the size of the allocation is bounded by data
    // that is really there.
    Need(qsizetype(n) * 2);
    s = QString(qsizetype(n), Qt::Uninitialized);
    std::memcpy(s.data(), P, size_t(n) * 2);
    P += qsizetype(n) * 2;
  }
  // Values of several fields.
  template <class T>
    requires std::is_class_v<T>
  void operator()(T& v) { Fields(*this, v); }
  template <class T>
  void operator()(std::vector<T>& v) {
    quint32 n = 0;
    (*this)(n);
    // Every element takes at least one byte: a forged count cannot make
    // the reader allocate more than the record holds.
    if (qint64(n) > Left()) throw TBadList("a count exceeds its record");
    v.resize(n);
    for (T& e : v) (*this)(e);
  }
};

// Turns a stored kind into the matching empty variant alternative: kind 1 gives alternative 0,
// kind 2 alternative 1, and so on. The order of types in TRVDisplayRecord is therefore part of the
// format, and new ones belong at its end. Kind 0 and numbers past the last type return false.
template <size_t I = 0>
bool MakeRecord(int aKind, TRVDisplayRecord& aOut) {
  if constexpr (I < std::variant_size_v<TRVDisplayRecord>) {
    if (aKind == int(I) + 1) {
      aOut.template emplace<I>();
      return true;
    }
    return MakeRecord<I + 1>(aKind, aOut);
  } else {
    return false;
  }
}

bool IsStock(quint32 aIndex) { return aIndex & rvdl::StockObject; }

// Consistency of one record with itself and with the page's object table.
void CheckRecord(const TRVDisplayRecord& aRecord, quint32 aHandles, int& aDepth) {
  // Slot 0 is not usable, so with aHandles of 3 the indexes 1 and 2 pass while 0 and 3 are
  // refused. Stock objects carry a flag bit instead of a table slot; they may be selected or used
  // as a brush but not created or deleted.
  auto object = [&](quint32 i, bool aStockToo) {
    if (IsStock(i) ? !aStockToo : (i == 0 || i >= aHandles)) throw TBadList("an object index outside the table");
  };
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, TRVDLCreatePen> || std::is_same_v<T, TRVDLExtCreatePen> ||
                      std::is_same_v<T, TRVDLCreateBrushIndirect> || std::is_same_v<T, TRVDLExtCreateFontIndirectW> ||
                      std::is_same_v<T, TRVDLFontFace> || std::is_same_v<T, TRVDLDeleteObject>) {
          object(r.Index, false);
        } else if constexpr (std::is_same_v<T, TRVDLSelectObject>) {
          object(r.Index, true);
        } else if constexpr (std::is_same_v<T, TRVDLFillRgn>) {
          object(r.Brush, true);
        } else if constexpr (std::is_same_v<T, TRVDLSaveDC>) {
          // aDepth counts the open saves and lives in Read, so it carries over from one record to
          // the next. It stays below MaxStates.
          if (++aDepth >= rvdl::MaxStates) throw TBadList("more saved states than a list may hold");
        } else if constexpr (std::is_same_v<T, TRVDLRestoreDC>) {
          // A negative value counts back from the current depth, a positive one names a saved
          // state from 1. At depth 3, -1 leaves depth 2, and 2 leaves depth 1. Zero gives -1 and
          // is refused.
          int to = r.Relative < 0 ? aDepth + r.Relative : r.Relative - 1;
          if (to < 0 || to > aDepth) throw TBadList("a restore without its save");
          aDepth = to;
        } else if constexpr (std::is_base_of_v<TRVDLPolyPolyRecord, T>) {
          // Summed in 64 bits, because 32-bit counts could wrap around and appear to match a small
          // number of points.
          quint64 sum = 0;
          for (quint32 c : r.Counts) sum += c;
          if (sum != r.Points.size()) throw TBadList("figure counts that do not match the points");
        } else if constexpr (std::is_same_v<T, TRVDLPolyDraw>) {
          if (r.Types.size() != r.Points.size()) throw TBadList("point types that do not match the points");
        } else if constexpr (std::is_same_v<T, TRVDLExtTextOutW>) {
          // An empty Dx is valid and means the text comes without advances. Otherwise there must
          // be one for each UTF-16 unit.
          if (!r.Dx.empty() && r.Dx.size() != size_t(r.Text.size())) throw TBadList("advances that do not match the text");
        } else if constexpr (std::is_same_v<T, TRVDLGlyphRun>) {
          if (r.Clusters.size() != r.Glyphs.size() || r.Positions.size() != r.Glyphs.size())
            throw TBadList("a glyph run whose parts differ in length");
          // With an empty source text the limit is 1 rather than 0, so a glyph run without text is
          // accepted as long as its clusters are all 0.
          for (quint32 c : r.Clusters)
            if (c >= quint32(std::max<qsizetype>(1, r.SourceText.size()))) throw TBadList("a cluster outside its text");
        } else if constexpr (std::is_same_v<T, TRVDLGradientFill>) {
          // A triangle takes three vertex indices and the other modes two. Six indices fit either,
          // four fail for triangles.
          size_t per = r.Mode == rvdl::GradientFillTriangle ? 3 : 2;
          if (r.Indices.size() % per) throw TBadList("gradient indices of a wrong count");
          for (quint32 i : r.Indices)
            if (i >= r.Vertices.size()) throw TBadList("a gradient index outside its vertices");
        }
      },
      aRecord);
}

}  // namespace

// ------------------------------------------------------------ writer

void TRVDisplayListWriter::Add(const TRVDisplayRecord& aRecord) {
  quint16 kind = quint16(RVRecordKind(aRecord));
  FBytes.append(reinterpret_cast<const char*>(&kind), 2);
  // Kept as an offset and not as a pointer, because appending the body may reallocate FBytes.
  qsizetype at = FBytes.size();
  // A placeholder: the length of the body is unknown until its strings and vectors have been
  // written, so it is filled in afterwards.
  quint32 len = 0;
  FBytes.append(reinterpret_cast<const char*>(&len), 4);
  TWriter w(FBytes);
  // The cast removes const just to match the shared Fields signature; TWriter reads the fields and
  // leaves them unchanged.
  std::visit([&](const auto& r) { Fields(w, const_cast<std::decay_t<decltype(r)>&>(r)); }, aRecord);
  // Counts the body alone, without kind and length. For a record starting at byte 30 with 8 bytes
  // of body, at is 32 and the end 44, so len is 44 - 32 - 4 = 8.
  len = quint32(FBytes.size() - at - 4);
  std::memcpy(FBytes.data() + at, &len, 4);
  ++FCount;
}

// Lets the object count be set once the page's records are in place, by overwriting four bytes at
// offset 30. The header must have been added first, and the call must come before Take, after
// which the buffer is empty and nothing happens.
void TRVDisplayListWriter::SetHandles(quint32 aHandles) {
  // The header is the first record: kind, length, bounds (16), size (8), handles.
  constexpr qsizetype at = 2 + 4 + 16 + 8;
  if (FBytes.size() >= at + 4) std::memcpy(FBytes.data() + at, &aHandles, 4);
}

// Hands over the bytes and leaves the writer empty for the next page, which has to start with a
// header of its own.
QByteArray TRVDisplayListWriter::Take() {
  FCount = 0;
  return std::exchange(FBytes, QByteArray());
}

// ------------------------------------------------------------ reader

bool TRVDisplayListReader::Read(const QByteArray& aBytes, std::vector<TRVDisplayRecord>& aRecords, QString* aError,
                                QStringList* aSkipped) {
  // Must be empty at the start, because an empty aRecords is how the loop below knows that the
  // header is still due.
  aRecords.clear();
  try {
    TReader r(aBytes.constData(), aBytes.size());
    quint32 handles = 0;
    int depth = 0;
    while (r.Left() > 0) {
      quint16 kind = 0;
      quint32 len = 0;
      r(kind);
      r(len);
      r.Need(qsizetype(len));
      // The body gets a reader of its own that ends with the record, so a bad count inside cannot
      // reach into the next one. The outer reader moves on before the fields are parsed and finds
      // the next record however many of them are read.
      TReader body(r.P, qsizetype(len));
      r.P += len;
      TRVDisplayRecord rec;
      // A kind this code does not know is passed over by its length instead of failing the list.
      // Names are appended to aSkipped, which is not cleared here.
      if (!MakeRecord(kind, rec)) {
        if (aSkipped) aSkipped->append(QStringLiteral("unknown record kind %1").arg(kind));
        continue;
      }
      std::visit([&](auto& x) { Fields(body, x); }, rec);
      // Fields a later version appends are skipped with the record.
      if (aRecords.empty()) {
        auto* h = std::get_if<TRVDLHeader>(&rec);
        if (!h) throw TBadList("the list does not start with its header");
        // The shift binds tighter than the comparison: up to 1048576 objects are allowed. This
        // bounds what a stored number can make a later user of the list allocate.
        if (h->Handles > 1u << 20) throw TBadList("an object table too large");
        handles = h->Handles;
      } else if (std::holds_alternative<TRVDLHeader>(rec)) {
        throw TBadList("a second header");
      }
      // Runs after handles is set, since the index checks depend on it, and before the record is
      // stored, so that the list receives checked records.
      CheckRecord(rec, handles, depth);
      aRecords.push_back(std::move(rec));
    }
    // Reached for empty input and also when all records were of unknown kinds.
    if (aRecords.empty()) throw TBadList("an empty list");
    return true;
  } catch (const TBadList& e) {
    if (aError) *aError = QStringLiteral("Invalid display list: %1").arg(QString::fromLatin1(e.what()));
  } catch (const std::bad_alloc&) {
    if (aError) *aError = QStringLiteral("Invalid display list: out of memory");
  }
  // Records read before the error are dropped, so a failed call does not leave half a page behind.
  aRecords.clear();
  return false;
}

bool TRVDisplayListReader::ReadCompressed(const QByteArray& aPage, std::vector<TRVDisplayRecord>& aRecords,
                                          QString* aError, QStringList* aSkipped) {
  QByteArray bytes;
  // Uncompress has already filled in aError, so just the record list is left to clear, giving the
  // same result as a failed Read.
  if (!TRVDisplayDocument::Uncompress(aPage, bytes, aError)) {
    aRecords.clear();
    return false;
  }
  return Read(bytes, aRecords, aError, aSkipped);
}

// ------------------------------------------------------------ document

namespace {
// Leads each compressed page. The uncompressed size follows in four bytes, and the zlib data
// starts at byte 8; Compress and Uncompress must agree on this.
const char kPageMagic[4] = {'X', 'Q', 'D', 'L'};

// Size and format go into the seed so that equal bytes of differently shaped images tend to hash
// apart. Equal hashes are merely a hint, and AddImage still compares the images.
size_t PixelHash(const QImage& aImage) {
  size_t h = qHash(aImage.size().width()) ^ (qHash(aImage.size().height()) << 1) ^ qHash(int(aImage.format()));
  return qHashBits(aImage.constBits(), size_t(aImage.sizeInBytes()), h);
}
}  // namespace

// Returns the index under which records refer to the picture, adding it if it is new. The cache
// key is tried first because it costs no look at the pixels; the pixel hash then finds an equal
// picture that was loaded separately. Indexes stay valid until Clear.
int TRVDisplayDocument::AddImage(const QImage& aImage) {
  auto known = FByCacheKey.constFind(aImage.cacheKey());
  if (known != FByCacheKey.constEnd()) return *known;
  size_t h = PixelHash(aImage);
  for (auto it = FByPixels.constFind(h); it != FByPixels.constEnd() && it.key() == h; ++it)
    if (FImages[size_t(*it)] == aImage) {
      // Remembers this key for the picture already held, so the next call with the same image ends
      // at the first lookup and skips the hashing.
      FByCacheKey.insert(aImage.cacheKey(), *it);
      return *it;
    }
  int index = int(FImages.size());
  // QImage shares its pixels between copies, so keeping one here is cheap. If the caller paints on
  // its image later, that image detaches and gets a new cache key, and the stored one is
  // unaffected.
  FImages.push_back(aImage);
  FByCacheKey.insert(aImage.cacheKey(), index);
  FByPixels.insert(h, index);
  return index;
}

// An index outside the table gives an empty image instead of failing. The reference points into
// the table, so do not hold it across AddImage or Clear.
const QImage& TRVDisplayDocument::Image(int aIndex) const {
  static const QImage kNone;
  return aIndex >= 0 && aIndex < int(FImages.size()) ? FImages[size_t(aIndex)] : kNone;
}

void TRVDisplayDocument::AddPage(const QByteArray& aRecords) {
  FPages.push_back(Compress(aRecords));
  FCompressedBytes += FPages.back().size();
}

bool TRVDisplayDocument::ReadPage(int aIndex, std::vector<TRVDisplayRecord>& aRecords, QString* aError) const {
  if (aIndex < 0 || aIndex >= PageCount()) {
    if (aError) *aError = QStringLiteral("Invalid display list: no page %1").arg(aIndex);
    return false;
  }
  if (!TRVDisplayListReader::ReadCompressed(FPages[size_t(aIndex)], aRecords, aError)) return false;
  // Pictures must be in this document's table.
  for (const TRVDisplayRecord& r : aRecords) {
    // Picks up any record type that has a member called Image, so a new one is covered without a
    // change here. -1 stands for no picture: with three images in the table, -1 to 2 pass. Read
    // cannot do this check, as it does not know the document's table.
    qint32 image = std::visit(
        [](const auto& x) -> qint32 {
          if constexpr (requires { x.Image; }) return x.Image;
          else return -1;
        },
        r);
    if (image < -1 || image >= ImageCount()) {
      if (aError) *aError = QStringLiteral("Invalid display list: a picture outside the document's table");
      aRecords.clear();
      return false;
    }
  }
  return true;
}

// These must go together: both lookup tables hold indexes into FImages, and the records in the
// pages refer to pictures by the same indexes.
void TRVDisplayDocument::Clear() {
  FImages.clear();
  FByCacheKey.clear();
  FByPixels.clear();
  FPages.clear();
  FCompressedBytes = 0;
}

QByteArray TRVDisplayDocument::Compress(const QByteArray& aRecords) {
  // Compressed into a scratch buffer first, so that a kept page takes
  // exactly its bytes and pages do not leave gaps between them.
  static thread_local QByteArray scratch;
  // bound serves twice: it goes into compress2 as the room available, the worst case for this
  // input, and comes back as the bytes really used. The scratch buffer grows to the largest page
  // seen on its thread and is reused.
  uLongf bound = compressBound(uLong(aRecords.size()));
  if (scratch.size() < qsizetype(bound)) scratch.resize(qsizetype(bound));
  if (compress2(reinterpret_cast<Bytef*>(scratch.data()), &bound, reinterpret_cast<const Bytef*>(aRecords.constData()),
                uLong(aRecords.size()), Z_BEST_SPEED) != Z_OK)
    return QByteArray();
  // 1000 bytes that compress to 300 give an array of 308, with 1000 stored in the size field.
  QByteArray out(qsizetype(8 + bound), Qt::Uninitialized);
  std::memcpy(out.data(), kPageMagic, 4);
  quint32 size = quint32(aRecords.size());
  std::memcpy(out.data() + 4, &size, 4);
  std::memcpy(out.data() + 8, scratch.constData(), bound);
  return out;
}

bool TRVDisplayDocument::Uncompress(const QByteArray& aPage, QByteArray& aRecords, QString* aError, qint64 aLimit) {
  // One exit for all errors: sets the message if one is wanted, empties aRecords and returns
  // false.
  auto fail = [&](const char* aWhat) {
    if (aError) *aError = QStringLiteral("Invalid display list: %1").arg(QLatin1String(aWhat));
    aRecords.clear();
    return false;
  };
  if (aPage.size() < 8 || std::memcmp(aPage.constData(), kPageMagic, 4) != 0) return fail("not a compressed page");
  quint32 size = 0;
  std::memcpy(&size, aPage.constData() + 4, 4);
  // The size comes from the data itself, so it is tested against the limit before it decides an
  // allocation.
  if (qint64(size) > aLimit) return fail("a page larger than allowed");
  aRecords = QByteArray(qsizetype(size), Qt::Uninitialized);
  uLongf got = size;
  int rc = uncompress(reinterpret_cast<Bytef*>(aRecords.data()), &got,
                      reinterpret_cast<const Bytef*>(aPage.constData() + 8), uLong(aPage.size() - 8));
  // A stream that unpacks to more than size makes uncompress fail for lack of room; one that
  // unpacks to less succeeds with a smaller got. Testing both means the whole array, allocated
  // uninitialized, has been filled.
  if (rc != Z_OK || got != size) return fail("damaged compressed data");
  return true;
}
