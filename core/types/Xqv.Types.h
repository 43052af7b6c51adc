#pragma once
// Small records, enumerations and handler shapes shared by both deliverables,
// and the colour value with its fixed table of system colours.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <tuple>
#include <vector>

#include "Xqv.Color.h"

class QObject;

// --- Colours ---------------------------------------------------------------
// TColor and its constants are the platform's (Xqv.Color.h).

constexpr TColor XqvRGB(int aRed, int aGreen, int aBlue) {
  return TColor(aRed & 0xFF) | (TColor(aGreen & 0xFF) << 8) | (TColor(aBlue & 0xFF) << 16);
}
constexpr int XqvColorRed(TColor aColor) { return int(aColor & 0xFF); }
constexpr int XqvColorGreen(TColor aColor) { return int((aColor >> 8) & 0xFF); }
constexpr int XqvColorBlue(TColor aColor) { return int((aColor >> 16) & 0xFF); }
constexpr bool XqvIsSystemColor(TColor aColor) { return (aColor & 0xFF000000) == clSystemColor; }

// XqvColorToRGB (the fixed table of system colours) is the platform's too,
// so that screen, PDF and HTML resolve a system colour alike.
// "#RRGGBB" (upper-case digits) of the resolved colour; without the "#"
// when aNeedPound is false.
QString XqvColorToHex(TColor aColor, bool aNeedPound = true);

// --- Text --------------------------------------------------------------------

// Equal when the ASCII letters are folded, and only those (the comparison of
// names "without regard to letter case" throughout the program).
bool XqvSameTextAscii(const QString& a, const QString& b);
// The text with its ASCII letters lowered (sort keys of such names).
QString XqvLowerAscii(const QString& aText);

// --- Records -----------------------------------------------------------------

// Ordered key/value list; keys are unique, compared ignoring ASCII case.
class TXqvPairList {
 public:
  QVariant GetValue(const QString& aKey, const QVariant& aDefaultValue = QVariant()) const;
  void SetValue(const QString& aKey, const QVariant& aValue);
  void DeleteValue(const QString& aKey);
  int Count() const { return int(FKeys.size()); }
  const QStringList& Keys() const { return FKeys; }

 private:
  int IndexOf(const QString& aKey) const;
  QStringList FKeys;
  QVariantList FValues;
};

// The answer record of the event bus's UI-control request.
struct TXqvUiObject {
  QObject* ObjectInstance = nullptr;  // not owned
  TXqvPairList Properties;
};

enum TXqvPrinterPrintRange { pprAll, pprCurrent, pprRange, pprSelection };
enum TXqvPrinterDialogDisplayOption { pdoShowPrintCurrentPage };
using TXqvPrinterDialogDisplayOptions = quint32;  // bit n = option n

struct TXqvPrinterDialogOptions {
  bool FCollate = false;
  int FCopies = 1;
  TXqvPrinterDialogDisplayOptions FDisplayOptions = 0;
  int FMinPage = 1;
  int FMaxPage = 1;
  TXqvPrinterPrintRange FPrintRange = pprAll;
  void Reset() { *this = TXqvPrinterDialogOptions(); }
};

struct TXqvProcessExecutionOption {
  bool ShowWindow = false;
  int TimeOut = 0;  // milliseconds
};

// What the low-level service reports about an executable's headers.
class TXqvPEInfo {
 public:
  const QString& Architecture() const { return FArchitecture; }
  int CheckSum() const { return FCheckSum; }
  bool Is64Bit() const { return FIs64Bit; }
  bool IsGui() const { return FIsGui; }
  // UTC; the invalid QDateTime stands for "no value".
  const QDateTime& TimeStamp() const { return FTimeStamp; }

  // aDosHeader: the 64-byte DOS header; aPEHeader: the 20-byte file header
  // (after the signature); aOptionalHeader: the optional header (at least
  // 70 bytes for the subsystem field). Shorter blocks read as zero-padded.
  void UpdateFromHeaders(const QByteArray& aDosHeader, const QByteArray& aPEHeader);
  void UpdateFromHeaders(const QByteArray& aDosHeader, const QByteArray& aPEHeader,
                         const QByteArray& aOptionalHeader);

 private:
  QString FArchitecture;
  int FCheckSum = 0;
  bool FIs64Bit = false;
  bool FIsGui = false;
  QDateTime FTimeStamp;
};

// The little-endian unsigned value of aSize (1-4) bytes at aOffset; bytes
// outside the block read as zero.
quint32 XqvReadLittleEndian(const QByteArray& aData, int aOffset, int aSize);

enum TXqvLogType { ltDebug, ltInfo, ltWarning, ltError };

// --- Handler shapes ----------------------------------------------------------
// TXqvEventProc<> takes no argument, TXqvEventProc<A, B> two by value;
// TXqvEventVarProc<T> one by reference; TXqvEventOutProc<A, ..., Out> ends in
// an out argument; TXqvEventVarLastProc<A, B> takes A by value, B by reference.
template <class... T>
using TXqvEventProc = std::function<void(T...)>;
template <class T>
using TXqvEventVarProc = std::function<void(T&)>;

namespace xqv::detail {
template <class Done, class... Rest>
struct OutProc;
template <class... Done, class Last>
struct OutProc<std::tuple<Done...>, Last> {
  using type = std::function<void(Done..., Last&)>;
};
template <class... Done, class Next, class... Rest>
struct OutProc<std::tuple<Done...>, Next, Rest...> {
  using type = typename OutProc<std::tuple<Done..., Next>, Rest...>::type;
};
}  // namespace xqv::detail

template <class... T>
using TXqvEventOutProc = typename xqv::detail::OutProc<std::tuple<>, T...>::type;
template <class T1, class T2>
using TXqvEventVarLastProc = std::function<void(T1, T2&)>;

// Validates an input-query answer; false keeps the query open with aError.
using TXqvInputQueryValidationProc = std::function<bool(const QString& aValue, QString& aError)>;
// Runs for one selected entity id; true asks the caller to stop iterating.
using TXqvSelectedExecMethod = std::function<bool(const QString& aSelectedId)>;

// A decimal number with "." as separator (an exponent allowed), whatever the
// user's locale; leading and trailing blanks are ignored. False when the text
// is no number; a number too large for a double gives an infinite value.
bool XqvTryStrToFloatInvariant(const QString& aText, double& aValue);

// --- Dates -----------------------------------------------------------------
// The zero date-time value (1899-12-30 00:00) and conversions between
// QDateTime and the classic day count (days since that date, time of day as
// the fraction).
QDateTime XqvZeroDateTime();
double XqvDateTimeToDays(const QDateTime& aValue);
QDateTime XqvDaysToDateTime(double aDays);
