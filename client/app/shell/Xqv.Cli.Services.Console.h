#pragma once
// The console of console mode: the terminal the program was started from
// (its inherited standard input and output). Text is written as UTF-8;
// colours become ANSI sequences, and only when the output is a terminal;
// keys are read raw through termios and follow the extended-key convention
// of classic text-mode programs (character 0, then the key's code).
//
// Nothing is written before AllocConsole, nor ever in very-silent mode.
// Without a terminal on the input, or at its end, ReadKey and Pause return
// at once, so an unattended run never waits.
#include <QChar>
#include <QString>

#include <memory>

#include "Xqv.Cli.Services.h"

class IXqvCliOptionsGlobal;

// The sixteen console colours, numbered as the classic console attributes
// (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright).
enum IXqvCliServiceConsoleColor {
  ccBlack, ccBlue, ccGreen, ccCyan, ccRed, ccMagenta, ccBrown, ccLightGray,
  ccDarkGray, ccLightBlue, ccLightGreen, ccLightCyan, ccLightRed, ccLightMagenta, ccYellow, ccWhite
};

class IXqvCliServiceConsole : public virtual IXqvCliService {
 public:
  // Opens the console once; also marks the program as running from the
  // command line (in very-silent mode too).
  virtual void AllocConsole() = 0;
  // Waits for one key: its character, or character 0 followed (on the next
  // call, without waiting) by the extended code of a key without one.
  virtual QChar ReadKey() = 0;
  virtual void Write(const QString& aText) = 0;
  virtual void WriteLn(const QString& aText) = 0;
  // An empty line, Msg (or "Press any key...") without a line break, then
  // ReadKey.
  virtual QChar Pause(const QString& Msg = QString()) = 0;
  virtual void GetScreenSizes(int& aWidth, int& aHeight) = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual int GetCursorX() = 0;
  virtual int GetCursorY() = 0;
  virtual void SetCursorPos(int X, int Y) = 0;
  virtual void ResetColors() = 0;
  virtual void SetBackColor(IXqvCliServiceConsoleColor aColor) = 0;
  virtual void SetBackColor(int aColor) = 0;
  virtual void SetTextColor(IXqvCliServiceConsoleColor aColor) = 0;
  virtual void SetTextColor(int aColor) = 0;
  // Moves the rectangle's content down by Distance rows (up when negative),
  // blanking the uncovered cells; 0 blanks the whole rectangle.
  virtual void Scroll(int Left, int Top, int Right, int Bottom, int Distance) = 0;
  virtual void InsertLine() = 0;
  virtual void DeleteLine() = 0;
};

class TXqvCliServiceConsole : public TXqvCliService, public IXqvCliServiceConsole {
 public:
  TXqvCliServiceConsole();
  ~TXqvCliServiceConsole() override;
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  void AllocConsole() override;
  QChar ReadKey() override;
  void Write(const QString& aText) override;
  void WriteLn(const QString& aText) override;
  QChar Pause(const QString& Msg = QString()) override;
  void GetScreenSizes(int& aWidth, int& aHeight) override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  int GetCursorX() override;
  int GetCursorY() override;
  void SetCursorPos(int X, int Y) override;
  void ResetColors() override;
  void SetBackColor(IXqvCliServiceConsoleColor aColor) override { SetBackColor(static_cast<int>(aColor)); }
  void SetBackColor(int aColor) override;
  void SetTextColor(IXqvCliServiceConsoleColor aColor) override { SetTextColor(static_cast<int>(aColor)); }
  void SetTextColor(int aColor) override;
  void Scroll(int Left, int Top, int Right, int Bottom, int Distance) override;
  void InsertLine() override;
  void DeleteLine() override;

  // The descriptors the console uses (standard input, output and error by
  // default); taken when the console is opened. For tests on a
  // pseudo-terminal or a pipe.
  void SetHandles(int aStdIn, int aStdOut, int aStdErr);
  int TextAttr() const { return FTextAttr; }

 private:
  bool CanWrite() const { return FConsoleAllocated && FConsoleOpen; }
  void WriteBytes(const QByteArray& aBytes);
  void ApplyColors();
  bool QueryCursor(int& aX, int& aY);

  std::shared_ptr<IXqvCliOptionsGlobal> FOptionsGlobal;
  bool FConsoleAllocated = false;
  bool FConsoleOpen = false;    // allocated outside very-silent mode
  bool FColorsOnOutput = false;  // the output is a terminal
  bool FTextColorSet = false;
  bool FBackColorSet = false;
  QChar FExtendedChar;
  quint16 FInitialColorAttributes = ccLightGray;
  int FStdIn = 0;
  int FStdOut = 1;
  int FStdErr = 2;
  int FTextAttr = ccLightGray;
};

// Registers TXqvCliServiceConsole as the singleton for IXqvCliServiceConsole.
void RegisterServiceConsole(xqv::di::Container& aContainer);
