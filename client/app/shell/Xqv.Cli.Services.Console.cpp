#include "Xqv.Cli.Services.Console.h"

#include <QByteArray>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Termination.h"
#include "Xqv.SysUtils.h"

namespace {

// --- Key table -----------------------------------------------------------
// Virtual key codes of the classic PC keyboard; the table gives, per key,
// the code for no modifier, Shift, Ctrl and Alt. Up to 255 a code is the
// character the key types; 256 + n is the extended code n (the key's PC
// keyboard scan code for its modifier state); None yields nothing.
enum : quint16 {
  vkBack = 0x08, vkTab = 0x09, vkReturn = 0x0D, vkShift = 0x10, vkControl = 0x11, vkMenu = 0x12,
  vkEscape = 0x1B, vkSpace = 0x20, vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23, vkHome = 0x24,
  vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28, vkInsert = 0x2D, vkDelete = 0x2E,
  vk0 = 0x30, vkA = 0x41, vkNumpad0 = 0x60, vkMultiply = 0x6A, vkAdd = 0x6B, vkSubtract = 0x6D,
  vkDecimal = 0x6E, vkDivide = 0x6F, vkF1 = 0x70, vkOem1 = 0xBA, vkOemPlus = 0xBB, vkOemComma = 0xBC,
  vkOemMinus = 0xBD, vkOemPeriod = 0xBE, vkOem2 = 0xBF, vkOem3 = 0xC0, vkOem4 = 0xDB, vkOem5 = 0xDC,
  vkOem6 = 0xDD, vkOem7 = 0xDE
};

constexpr quint16 None = 0xFFFF;
constexpr quint16 X(int aCode) { return static_cast<quint16>(256 + aCode); }

struct TKeyRow {
  quint16 Vk;
  quint16 Plain, Shift, Ctrl, Alt;
};

// 89 rows.
const TKeyRow KeyTable[] = {
    {vkBack, 8, 8, 127, X(14)},
    {vkTab, 9, X(15), X(148), X(165)},
    {vkReturn, 13, 13, 10, X(166)},
    {vkEscape, 27, 27, 27, X(1)},
    {vkSpace, 32, 32, 32, X(57)},
    {vk0 + 0, '0', ')', None, X(129)},
    {vk0 + 1, '1', '!', None, X(120)},
    {vk0 + 2, '2', '@', X(3), X(121)},
    {vk0 + 3, '3', '#', None, X(122)},
    {vk0 + 4, '4', '$', None, X(123)},
    {vk0 + 5, '5', '%', None, X(124)},
    {vk0 + 6, '6', '^', 30, X(125)},
    {vk0 + 7, '7', '&', None, X(126)},
    {vk0 + 8, '8', '*', None, X(127)},
    {vk0 + 9, '9', '(', None, X(128)},
    {vkA + 0, 'a', 'A', 1, X(30)},
    {vkA + 1, 'b', 'B', 2, X(48)},
    {vkA + 2, 'c', 'C', 3, X(46)},
    {vkA + 3, 'd', 'D', 4, X(32)},
    {vkA + 4, 'e', 'E', 5, X(18)},
    {vkA + 5, 'f', 'F', 6, X(33)},
    {vkA + 6, 'g', 'G', 7, X(34)},
    {vkA + 7, 'h', 'H', 8, X(35)},
    {vkA + 8, 'i', 'I', 9, X(23)},
    {vkA + 9, 'j', 'J', 10, X(36)},
    {vkA + 10, 'k', 'K', 11, X(37)},
    {vkA + 11, 'l', 'L', 12, X(38)},
    {vkA + 12, 'm', 'M', 13, X(50)},
    {vkA + 13, 'n', 'N', 14, X(49)},
    {vkA + 14, 'o', 'O', 15, X(24)},
    {vkA + 15, 'p', 'P', 16, X(25)},
    {vkA + 16, 'q', 'Q', 17, X(16)},
    {vkA + 17, 'r', 'R', 18, X(19)},
    {vkA + 18, 's', 'S', 19, X(31)},
    {vkA + 19, 't', 'T', 20, X(20)},
    {vkA + 20, 'u', 'U', 21, X(22)},
    {vkA + 21, 'v', 'V', 22, X(47)},
    {vkA + 22, 'w', 'W', 23, X(17)},
    {vkA + 23, 'x', 'X', 24, X(45)},
    {vkA + 24, 'y', 'Y', 25, X(21)},
    {vkA + 25, 'z', 'Z', 26, X(44)},
    {vkPrior, X(73), X(73), X(132), X(153)},
    {vkNext, X(81), X(81), X(118), X(161)},
    {vkEnd, X(79), X(79), X(117), X(159)},
    {vkHome, X(71), X(71), X(119), X(151)},
    {vkLeft, X(75), X(75), X(115), X(155)},
    {vkUp, X(72), X(72), X(141), X(152)},
    {vkRight, X(77), X(77), X(116), X(157)},
    {vkDown, X(80), X(80), X(145), X(160)},
    {vkInsert, X(82), X(82), X(146), X(162)},
    {vkDelete, X(83), X(83), X(147), X(163)},
    {vkNumpad0 + 0, '0', X(82), X(146), None},
    {vkNumpad0 + 1, '1', X(79), X(117), None},
    {vkNumpad0 + 2, '2', X(80), X(145), None},
    {vkNumpad0 + 3, '3', X(81), X(118), None},
    {vkNumpad0 + 4, '4', X(75), X(115), None},
    {vkNumpad0 + 5, '5', X(76), X(143), None},
    {vkNumpad0 + 6, '6', X(77), X(116), None},
    {vkNumpad0 + 7, '7', X(71), X(119), None},
    {vkNumpad0 + 8, '8', X(72), X(141), None},
    {vkNumpad0 + 9, '9', X(73), X(132), None},
    {vkMultiply, '*', '*', X(150), X(55)},
    {vkAdd, '+', '+', X(144), X(78)},
    {vkSubtract, '-', '-', X(142), X(74)},
    {vkDecimal, '.', X(83), X(147), None},
    {vkDivide, '/', '/', X(149), X(164)},
    {vkF1 + 0, X(59), X(84), X(94), X(104)},
    {vkF1 + 1, X(60), X(85), X(95), X(105)},
    {vkF1 + 2, X(61), X(86), X(96), X(106)},
    {vkF1 + 3, X(62), X(87), X(97), X(107)},
    {vkF1 + 4, X(63), X(88), X(98), X(108)},
    {vkF1 + 5, X(64), X(89), X(99), X(109)},
    {vkF1 + 6, X(65), X(90), X(100), X(110)},
    {vkF1 + 7, X(66), X(91), X(101), X(111)},
    {vkF1 + 8, X(67), X(92), X(102), X(112)},
    {vkF1 + 9, X(68), X(93), X(103), X(113)},
    {vkF1 + 10, X(133), X(135), X(137), X(139)},
    {vkF1 + 11, X(134), X(136), X(138), X(140)},
    {vkOem5, '\\', '|', 28, X(43)},
    {vkOem2, '/', '?', None, X(53)},
    {vkOemMinus, '-', '_', 31, X(130)},
    {vkOemPlus, '=', '+', None, X(131)},
    {vkOem4, '[', '{', 27, X(26)},
    {vkOem6, ']', '}', 29, X(27)},
    {vkOem1, ';', ':', None, X(39)},
    {vkOem7, '\'', '"', None, X(40)},
    {vkOemComma, ',', '<', None, X(51)},
    {vkOemPeriod, '.', '>', None, X(52)},
    {vkOem3, '`', '~', None, X(41)},
};
static_assert(sizeof(KeyTable) / sizeof(KeyTable[0]) == 89, "the key table has 89 rows");

const TKeyRow* FindRow(quint16 aVk) {
  for (const TKeyRow& r : KeyTable)
    if (r.Vk == aVk) return &r;
  return nullptr;
}

// One key-down event as the terminal reported it.
struct TKeyEvent {
  quint16 Vk = 0;
  bool Shift = false, Ctrl = false, Alt = false;
  char32_t Ch = 0;  // the character the event carries, 0 for none
};

// The table value of the event's key for its modifiers (Alt before Ctrl
// before Shift); None for a key outside the table.
quint16 TableValue(const TKeyEvent& e) {
  const TKeyRow* row = FindRow(e.Vk);
  if (!row) return None;
  if (e.Alt) return row->Alt;
  if (e.Ctrl) return row->Ctrl;
  if (e.Shift) return row->Shift;
  return row->Plain;
}

// A key reported by a sequence carries the character its combination types,
// as a console key event would.
TKeyEvent SequenceKey(quint16 aVk, bool aShift, bool aCtrl, bool aAlt) {
  TKeyEvent e;
  e.Vk = aVk;
  e.Shift = aShift;
  e.Ctrl = aCtrl;
  e.Alt = aAlt;
  const quint16 v = TableValue(e);
  if (v <= 255) e.Ch = v;
  return e;
}

// The key of the US layout that types an ASCII character, and whether Shift
// is needed for it; false for characters without a key.
bool KeyOfAscii(char32_t aCh, quint16& aVk, bool& aShift) {
  aShift = false;
  if (aCh >= 'a' && aCh <= 'z') {
    aVk = static_cast<quint16>(vkA + (aCh - 'a'));
    return true;
  }
  if (aCh >= 'A' && aCh <= 'Z') {
    aVk = static_cast<quint16>(vkA + (aCh - 'A'));
    aShift = true;
    return true;
  }
  switch (aCh) {
    case 0x7F: case 0x08: aVk = vkBack; return true;
    case 0x09: aVk = vkTab; return true;
    case 0x0D: case 0x0A: aVk = vkReturn; return true;
    case 0x1B: aVk = vkEscape; return true;
    case 0x20: aVk = vkSpace; return true;
    default: break;
  }
  for (const TKeyRow& r : KeyTable) {
    if (r.Vk >= vkNumpad0 && r.Vk <= vkDivide) continue;  // the main keys type these
    if (r.Plain == aCh) {
      aVk = r.Vk;
      return true;
    }
    if (r.Shift == aCh) {
      aVk = r.Vk;
      aShift = true;
      return true;
    }
  }
  return false;
}

// --- Terminal input --------------------------------------------------------

enum class TRead { Ok, Timeout, End };

// How long the bytes of one escape sequence may lag behind its first byte;
// an Escape key alone sends nothing after it.
constexpr int SequenceByteWaitMs = 50;

TRead ReadByte(int aFd, unsigned char& aByte, int aTimeoutMs) {
  for (;;) {
    if (aTimeoutMs >= 0) {
      pollfd p{aFd, POLLIN, 0};
      const int n = ::poll(&p, 1, aTimeoutMs);
      if (n < 0 && errno == EINTR) {
        if (XqvCliTerminationAsked()) return TRead::End;  // the program is asked to end: stop waiting
        continue;
      }
      if (n == 0) return TRead::Timeout;
      if (n < 0) return TRead::End;
    }
    const ssize_t r = ::read(aFd, &aByte, 1);
    if (r == 1) return TRead::Ok;
    if (r < 0 && errno == EINTR) {
      if (XqvCliTerminationAsked()) return TRead::End;
      continue;
    }
    return TRead::End;
  }
}

// Modifier bits of the xterm parameter form (1 + bits: 1 Shift, 2 Alt,
// 4 Ctrl, 8 Meta as Alt).
void ApplyModifierParam(int aParam, TKeyEvent& e) {
  if (aParam < 2) return;
  const int bits = aParam - 1;
  e.Shift = (bits & 1) != 0;
  e.Alt = (bits & 2) != 0 || (bits & 8) != 0;
  e.Ctrl = (bits & 4) != 0;
}

class TKeyDecoder {
 public:
  explicit TKeyDecoder(int aFd) : FFd(aFd) {}

  // Reads until one key-down event is complete. False at the end of input.
  // aHaveEvent is false for input that names no key (release events, unknown
  // sequences), which the caller skips.
  bool Next(TKeyEvent& aEvent, bool& aHaveEvent) {
    aHaveEvent = false;
    unsigned char b = 0;
    if (ReadByte(FFd, b, -1) != TRead::Ok) return false;
    if (b == 0x1B) return Escape(aEvent, aHaveEvent);
    if (b >= 0x80) return Utf8(b, aEvent, aHaveEvent);
    aHaveEvent = true;
    aEvent = PlainByte(b);
    return true;
  }

 private:
  static TKeyEvent PlainByte(unsigned char b) {
    TKeyEvent e;
    if (b == 0x7F) {
      e.Vk = vkBack;
      e.Ch = 8;
    } else if (b == 0x00) {
      // Ctrl+2 (Ctrl+@, Ctrl+Space) types no character.
      e = SequenceKey(vk0 + 2, false, true, false);
    } else {
      bool shift = false;
      if (KeyOfAscii(b, e.Vk, shift)) e.Shift = shift;
      e.Ch = b;
    }
    return e;
  }

  bool Utf8(unsigned char aLead, TKeyEvent& aEvent, bool& aHaveEvent) {
    int extra = 0;
    char32_t cp = 0;
    if ((aLead & 0xE0) == 0xC0) {
      extra = 1;
      cp = aLead & 0x1F;
    } else if ((aLead & 0xF0) == 0xE0) {
      extra = 2;
      cp = aLead & 0x0F;
    } else if ((aLead & 0xF8) == 0xF0) {
      extra = 3;
      cp = aLead & 0x07;
    } else {
      return true;  // a stray continuation byte
    }
    for (int i = 0; i < extra; ++i) {
      unsigned char c = 0;
      const TRead r = ReadByte(FFd, c, SequenceByteWaitMs);
      if (r == TRead::End) return false;
      if (r == TRead::Timeout || (c & 0xC0) != 0x80) return true;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < 0x80 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return true;
    aEvent = TKeyEvent();
    aEvent.Ch = cp;
    aHaveEvent = true;
    return true;
  }

  bool Escape(TKeyEvent& aEvent, bool& aHaveEvent) {
    unsigned char b = 0;
    const TRead r = ReadByte(FFd, b, SequenceByteWaitMs);
    if (r != TRead::Ok) {
      aEvent = SequenceKey(vkEscape, false, false, false);
      aHaveEvent = true;
      return true;  // at the end of input the Escape still counts
    }
    if (b == '[') return Csi(aEvent, aHaveEvent);
    if (b == 'O') return Ss3(aEvent, aHaveEvent);
    // Escape before a key: the key with Alt.
    if (b >= 0x80) return Utf8(b, aEvent, aHaveEvent);
    quint16 vk = 0;
    bool shift = false;
    if (b >= 1 && b <= 26 && b != 0x08 && b != 0x09 && b != 0x0A && b != 0x0D) {
      vk = static_cast<quint16>(vkA + b - 1);  // Ctrl+Alt+letter
    } else if (!KeyOfAscii(b, vk, shift)) {
      return true;
    }
    aEvent = SequenceKey(vk, shift, false, true);
    aHaveEvent = true;
    return true;
  }

  // Reads the rest of a control sequence: parameter bytes, then the final
  // byte. False at the end of input; aFinal is 0 for a broken sequence.
  bool ReadSequence(QByteArray& aParams, char& aFinal) {
    aFinal = 0;
    for (int i = 0; i < 32; ++i) {
      unsigned char c = 0;
      const TRead r = ReadByte(FFd, c, SequenceByteWaitMs);
      if (r == TRead::End) return false;
      if (r == TRead::Timeout) return true;
      if (c >= 0x40 && c <= 0x7E) {
        aFinal = static_cast<char>(c);
        return true;
      }
      aParams.append(static_cast<char>(c));
    }
    return true;
  }

  static QList<QList<int>> Params(const QByteArray& aText) {
    QList<QList<int>> result;
    for (const QByteArray& p : aText.split(';')) {
      QList<int> sub;
      for (const QByteArray& s : p.split(':')) sub.append(s.isEmpty() ? 0 : s.toInt());
      result.append(sub);
    }
    return result;
  }

  static quint16 FinalKey(char aFinal) {
    switch (aFinal) {
      case 'A': return vkUp;
      case 'B': return vkDown;
      case 'C': return vkRight;
      case 'D': return vkLeft;
      case 'H': return vkHome;
      case 'F': return vkEnd;
      case 'P': return vkF1;
      case 'Q': return vkF1 + 1;
      case 'R': return vkF1 + 2;
      case 'S': return vkF1 + 3;
      case 'E': return vkNumpad0 + 5;
      default: return 0;
    }
  }

  static quint16 TildeKey(int aCode) {
    switch (aCode) {
      case 1: case 7: return vkHome;
      case 2: return vkInsert;
      case 3: return vkDelete;
      case 4: case 8: return vkEnd;
      case 5: return vkPrior;
      case 6: return vkNext;
      case 11: case 12: case 13: case 14: case 15: return static_cast<quint16>(vkF1 + aCode - 11);
      case 17: case 18: case 19: case 20: case 21: return static_cast<quint16>(vkF1 + 5 + aCode - 17);
      case 23: return vkF1 + 10;
      case 24: return vkF1 + 11;
      default: return 0;
    }
  }

  // A key given by its Unicode code (the kitty keyboard protocol and
  // xterm's modifyOtherKeys), with its modifier parameter.
  static bool CodeKey(int aCode, int aModifiers, TKeyEvent& aEvent) {
    TKeyEvent mods;
    ApplyModifierParam(aModifiers, mods);
    quint16 vk = 0;
    bool shift = false;
    if (aCode >= 57399 && aCode <= 57408) {
      vk = static_cast<quint16>(vkNumpad0 + aCode - 57399);
    } else if (aCode >= 57409 && aCode <= 57414) {
      static const quint16 keypad[] = {vkDecimal, vkDivide, vkMultiply, vkSubtract, vkAdd, vkReturn};
      vk = keypad[aCode - 57409];
    } else if (aCode >= 57441 && aCode <= 57452) {
      // A modifier key alone: Shift, Ctrl, Alt, Super, Hyper, Meta (left and
      // right). No key of the table, so it is skipped.
      static const quint16 modifierKeys[] = {vkShift, vkControl, vkMenu, 0, 0, 0};
      vk = modifierKeys[(aCode - 57441) % 6];
    } else if (aCode > 0 && aCode < 128) {
      if (!KeyOfAscii(static_cast<char32_t>(aCode), vk, shift)) return false;
    } else if (aCode >= 128 && aCode <= 0x10FFFF && aCode < 57344) {
      aEvent = TKeyEvent();
      aEvent.Ch = static_cast<char32_t>(aCode);
      return true;
    } else {
      return false;
    }
    aEvent = SequenceKey(vk, mods.Shift || shift, mods.Ctrl, mods.Alt);
    if (vk == vkShift || vk == vkControl || vk == vkMenu) aEvent.Ch = 0;
    return true;
  }

  bool Csi(TKeyEvent& aEvent, bool& aHaveEvent) {
    QByteArray params;
    char final = 0;
    unsigned char first = 0;
    // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
    TRead r = ReadByte(FFd, first, SequenceByteWaitMs);
    if (r == TRead::End) return false;
    if (r == TRead::Timeout) return true;
    if (first == '[') {
      unsigned char c = 0;
      r = ReadByte(FFd, c, SequenceByteWaitMs);
      if (r == TRead::End) return false;
      if (r == TRead::Ok && c >= 'A' && c <= 'E') {
        aEvent = SequenceKey(static_cast<quint16>(vkF1 + (c - 'A')), false, false, false);
        aHaveEvent = true;
      }
      return true;
    }
    if (first >= 0x40 && first <= 0x7E) {
      final = static_cast<char>(first);
    } else {
      params.append(static_cast<char>(first));
      if (!ReadSequence(params, final)) return false;
    }
    if (final == 0) return true;
    const QList<QList<int>> p = Params(params);
    auto param = [&](int i) { return i < p.size() && !p[i].isEmpty() ? p[i][0] : 0; };
    TKeyEvent mods;
    if (final == 'Z') {
      aEvent = SequenceKey(vkTab, true, false, false);
      aHaveEvent = true;
    } else if (final == '~') {
      if (param(0) == 27) {  // modifyOtherKeys: CSI 27 ; modifiers ; code ~
        aHaveEvent = CodeKey(param(2), param(1), aEvent);
        return true;
      }
      const quint16 vk = TildeKey(param(0));
      if (!vk) return true;
      ApplyModifierParam(param(1), mods);
      aEvent = SequenceKey(vk, mods.Shift, mods.Ctrl, mods.Alt);
      aHaveEvent = true;
    } else if (final == 'u') {
      // kitty: CSI code[:alternates] ; modifiers[:event type] u; type 3 is a release.
      const int eventType = p.size() > 1 && p[1].size() > 1 ? p[1][1] : 1;
      if (eventType == 3) return true;
      aHaveEvent = CodeKey(param(0), param(1), aEvent);
    } else if (const quint16 vk = FinalKey(final)) {
      ApplyModifierParam(param(1), mods);
      aEvent = SequenceKey(vk, mods.Shift, mods.Ctrl, mods.Alt);
      aHaveEvent = true;
    }
    return true;
  }

  bool Ss3(TKeyEvent& aEvent, bool& aHaveEvent) {
    QByteArray params;
    char final = 0;
    if (!ReadSequence(params, final)) return false;
    if (final == 0) return true;
    TKeyEvent mods;
    // Some terminals put the modifier parameter before the final byte.
    const QList<QByteArray> parts = params.split(';');
    ApplyModifierParam(parts.last().toInt(), mods);
    quint16 vk = FinalKey(final);
    if (!vk) {
      if (final >= 'p' && final <= 'y') {
        vk = static_cast<quint16>(vkNumpad0 + (final - 'p'));
      } else {
        switch (final) {
          case 'j': vk = vkMultiply; break;
          case 'k': vk = vkAdd; break;
          case 'm': vk = vkSubtract; break;
          case 'n': vk = vkDecimal; break;
          case 'o': vk = vkDivide; break;
          case 'M': vk = vkReturn; break;
          default: return true;
        }
      }
    }
    aEvent = SequenceKey(vk, mods.Shift, mods.Ctrl, mods.Alt);
    aHaveEvent = true;
    return true;
  }

  int FFd;
};

// Raw input on the terminal for the lifetime of the object.
class TRawInput {
 public:
  explicit TRawInput(int aFd) : FFd(aFd) {
    if (::tcgetattr(FFd, &FSaved) != 0) return;
    termios raw = FSaved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW: keys typed before the call are kept, not flushed.
    FActive = ::tcsetattr(FFd, TCSANOW, &raw) == 0;
  }
  ~TRawInput() {
    if (FActive) ::tcsetattr(FFd, TCSANOW, &FSaved);
  }
  TRawInput(const TRawInput&) = delete;
  TRawInput& operator=(const TRawInput&) = delete;

 private:
  int FFd;
  termios FSaved{};
  bool FActive = false;
};

// ANSI colour index of a console colour (the console numbers blue as bit 0,
// ANSI numbers red as bit 0).
int AnsiColor(int aColor) {
  return ((aColor & 1) ? 4 : 0) | (aColor & 2) | ((aColor & 4) ? 1 : 0);
}

}  // namespace

TXqvCliServiceConsole::TXqvCliServiceConsole() = default;
TXqvCliServiceConsole::~TXqvCliServiceConsole() = default;

void TXqvCliServiceConsole::Inject(xqv::di::Container& aContainer) {
  FOptionsGlobal = aContainer.TryResolve<IXqvCliOptionsGlobal>();
}

void TXqvCliServiceConsole::SetHandles(int aStdIn, int aStdOut, int aStdErr) {
  FStdIn = aStdIn;
  FStdOut = aStdOut;
  FStdErr = aStdErr;
  if (FConsoleOpen) FColorsOnOutput = ::isatty(FStdOut) == 1;
}

void TXqvCliServiceConsole::AllocConsole() {
  if (FConsoleAllocated) return;
  if (FOptionsGlobal) FOptionsGlobal->SetIsRunningFromCommandLine(true);
  const bool verySilent = FOptionsGlobal && FOptionsGlobal->GetIsVerySilent();
  if (!verySilent) {
    // The terminal that started the program is the console; text goes out
    // as UTF-8 whatever the locale says.
    FConsoleOpen = true;
    FColorsOnOutput = ::isatty(FStdOut) == 1;
    FInitialColorAttributes = ccLightGray;
    FTextAttr = FInitialColorAttributes & 0xFF;
    FTextColorSet = FBackColorSet = false;
  }
  FConsoleAllocated = true;
}

void TXqvCliServiceConsole::WriteBytes(const QByteArray& aBytes) {
  const char* p = aBytes.constData();
  qsizetype left = aBytes.size();
  while (left > 0) {
    const ssize_t n = ::write(FStdOut, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= n;
  }
}

void TXqvCliServiceConsole::Write(const QString& aText) {
  if (CanWrite()) WriteBytes(aText.toUtf8());
}

// A line ends with the platform's line feed; the log file keeps CR LF.
void TXqvCliServiceConsole::WriteLn(const QString& aText) { Write(aText + QLatin1Char('\n')); }

QChar TXqvCliServiceConsole::Pause(const QString& Msg) {
  // Raw input before the prompt shows, so a key typed right after it is
  // neither echoed nor held for a line end.
  std::unique_ptr<TRawInput> raw;
  if (CanWrite() && ::isatty(FStdIn) == 1) raw = std::make_unique<TRawInput>(FStdIn);
  WriteLn(QString());
  Write(Msg.isEmpty() ? XqvTr("Press any key") + QStringLiteral("...") : Msg);
  return ReadKey();
}

QChar TXqvCliServiceConsole::ReadKey() {
  if (!FExtendedChar.isNull()) {
    const QChar c = FExtendedChar;
    FExtendedChar = QChar();
    return c;
  }
  if (!CanWrite() || ::isatty(FStdIn) != 1) return QChar();
  TRawInput raw(FStdIn);
  TKeyDecoder decoder(FStdIn);
  for (;;) {
    TKeyEvent e;
    bool have = false;
    if (!decoder.Next(e, have)) return QChar();  // end of input
    if (!have) continue;
    if (e.Ch != 0) {
      if (e.Ch > 0xFFFF) {
        // Outside the basic plane: the two halves, one per call.
        const char32_t v = e.Ch - 0x10000;
        FExtendedChar = QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        return QChar(static_cast<char16_t>(0xD800 + (v >> 10)));
      }
      return QChar(static_cast<char16_t>(e.Ch));
    }
    const quint16 value = TableValue(e);
    if (value == None || value <= 255) continue;
    FExtendedChar = QChar(static_cast<char16_t>(value & 0xFF));
    return QChar(static_cast<char16_t>(0));
  }
}

void TXqvCliServiceConsole::GetScreenSizes(int& aWidth, int& aHeight) {
  aWidth = aHeight = 0;
  winsize ws{};
  if (::ioctl(FStdOut, TIOCGWINSZ, &ws) == 0 || ::ioctl(FStdIn, TIOCGWINSZ, &ws) == 0) {
    aWidth = ws.ws_col;
    aHeight = ws.ws_row;
  }
}

int TXqvCliServiceConsole::ScreenWidth() {
  int w = 0, h = 0;
  GetScreenSizes(w, h);
  return w;
}

int TXqvCliServiceConsole::ScreenHeight() {
  int w = 0, h = 0;
  GetScreenSizes(w, h);
  return h;
}

bool TXqvCliServiceConsole::QueryCursor(int& aX, int& aY) {
  aX = aY = 0;
  if (!CanWrite() || ::isatty(FStdIn) != 1 || ::isatty(FStdOut) != 1) return false;
  TRawInput raw(FStdIn);
  WriteBytes(QByteArrayLiteral("\x1b[6n"));
  // The answer is ESC [ row ; column R.
  QByteArray answer;
  unsigned char c = 0;
  constexpr int AnswerWaitMs = 500;
  while (answer.size() < 32 && ReadByte(FStdIn, c, AnswerWaitMs) == TRead::Ok) {
    answer.append(static_cast<char>(c));
    if (c == 'R') break;
  }
  const qsizetype start = answer.lastIndexOf("\x1b[");
  if (start < 0 || !answer.endsWith('R')) return false;
  const QList<QByteArray> parts = answer.mid(start + 2, answer.size() - start - 3).split(';');
  if (parts.size() != 2) return false;
  aY = parts[0].toInt() - 1;
  aX = parts[1].toInt() - 1;
  return aX >= 0 && aY >= 0;
}

int TXqvCliServiceConsole::GetCursorX() {
  int x = 0, y = 0;
  QueryCursor(x, y);
  return x;
}

int TXqvCliServiceConsole::GetCursorY() {
  int x = 0, y = 0;
  QueryCursor(x, y);
  return y;
}

void TXqvCliServiceConsole::SetCursorPos(int X, int Y) {
  if (!CanWrite() || !FColorsOnOutput || X < 0 || Y < 0) return;
  WriteBytes(QStringLiteral("\x1b[%1;%2H").arg(Y + 1).arg(X + 1).toLatin1());
}

void TXqvCliServiceConsole::ApplyColors() {
  if (!CanWrite() || !FColorsOnOutput) return;
  // A colour that was not set keeps the terminal's own default, so a light
  // terminal theme is not painted black.
  const int fg = FTextColorSet ? ((FTextAttr & 8) ? 90 : 30) + AnsiColor(FTextAttr & 7) : 39;
  const int bg = FBackColorSet ? ((FTextAttr & 0x80) ? 100 : 40) + AnsiColor((FTextAttr >> 4) & 7) : 49;
  WriteBytes(QStringLiteral("\x1b[%1;%2m").arg(fg).arg(bg).toLatin1());
}

void TXqvCliServiceConsole::ResetColors() {
  FTextAttr = FInitialColorAttributes & 0xFF;
  FTextColorSet = FBackColorSet = false;
  if (CanWrite() && FColorsOnOutput) WriteBytes(QByteArrayLiteral("\x1b[0m"));
}

void TXqvCliServiceConsole::SetBackColor(int aColor) {
  FTextAttr = (FTextAttr & 0x0F) | ((aColor & 0x0F) << 4);
  FBackColorSet = true;
  ApplyColors();
}

void TXqvCliServiceConsole::SetTextColor(int aColor) {
  FTextAttr = (FTextAttr & 0xF0) | (aColor & 0x0F);
  FTextColorSet = true;
  ApplyColors();
}

void TXqvCliServiceConsole::Scroll(int Left, int Top, int Right, int Bottom, int Distance) {
  if (!CanWrite() || !FColorsOnOutput) return;
  const int width = Right - Left + 1;
  const int height = Bottom - Top + 1;
  if (Left < 0 || Top < 0 || width <= 0 || height <= 0) return;
  QByteArray out = QByteArrayLiteral("\x1b" "7");  // save the cursor
  if (Distance == 0 || std::abs(Distance) >= height) {
    // Every cell of the rectangle becomes a blank in the current colours.
    for (int y = Top; y <= Bottom; ++y)
      out += QStringLiteral("\x1b[%1;%2H\x1b[%3X").arg(y + 1).arg(Left + 1).arg(width).toLatin1();
  } else {
    const bool partialWidth = Left > 0 || Right < ScreenWidth() - 1;
    if (partialWidth)
      out += QStringLiteral("\x1b[?69h\x1b[%1;%2s").arg(Left + 1).arg(Right + 1).toLatin1();
    out += QStringLiteral("\x1b[%1;%2r\x1b[%1;%3H").arg(Top + 1).arg(Bottom + 1).arg(Left + 1).toLatin1();
    out += QStringLiteral("\x1b[%1%2").arg(std::abs(Distance)).arg(Distance > 0 ? QLatin1Char('T') : QLatin1Char('S'))
               .toLatin1();
    out += QByteArrayLiteral("\x1b[r");
    if (partialWidth) out += QByteArrayLiteral("\x1b[s\x1b[?69l");
  }
  out += QByteArrayLiteral("\x1b" "8");  // restore the cursor
  WriteBytes(out);
}

void TXqvCliServiceConsole::InsertLine() {
  if (CanWrite() && FColorsOnOutput) WriteBytes(QByteArrayLiteral("\x1b[L"));
}

void TXqvCliServiceConsole::DeleteLine() {
  if (CanWrite() && FColorsOnOutput) WriteBytes(QByteArrayLiteral("\x1b[M"));
}

void RegisterServiceConsole(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceConsole, TXqvCliServiceConsole>();
}
