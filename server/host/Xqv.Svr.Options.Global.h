/*
 * Holds the start-up settings of the server as an interface with an in-memory implementation,
 * shared through the container as a singleton. A value written by one holder is therefore seen by
 * all others on their next read. The accessors take no lock, so values should be set before
 * several threads use them.
 */
#pragma once
// The server's global options: plain values, set at start and read by the
// data module and the services; nothing is validated or persisted.
#include <QString>

#include "Xqv.Di.h"

class IXqvSvrOptionsGlobal {
 public:
  virtual ~IXqvSvrOptionsGlobal() = default;
  virtual bool GetDoNotListenAtStartup() const = 0;
  virtual void SetDoNotListenAtStartup(bool aValue) = 0;
  virtual bool GetIsRunningFromCommandLine() const = 0;
  virtual void SetIsRunningFromCommandLine(bool aValue) = 0;
  virtual int GetPort() const = 0;
  virtual void SetPort(int aValue) = 0;
  virtual QString GetProjectsPath() const = 0;
  virtual void SetProjectsPath(const QString& aValue) = 0;
};

class TXqvSvrOptionsGlobal : public IXqvSvrOptionsGlobal {
 public:
  TXqvSvrOptionsGlobal();
  bool GetDoNotListenAtStartup() const override { return FDoNotListenAtStartup; }
  void SetDoNotListenAtStartup(bool aValue) override { FDoNotListenAtStartup = aValue; }
  bool GetIsRunningFromCommandLine() const override { return FIsRunningFromCommandLine; }
  void SetIsRunningFromCommandLine(bool aValue) override { FIsRunningFromCommandLine = aValue; }
  int GetPort() const override { return FPort; }
  void SetPort(int aValue) override { FPort = aValue; }
  QString GetProjectsPath() const override { return FProjectsPath; }
  void SetProjectsPath(const QString& aValue) override { FProjectsPath = aValue; }

 private:
  bool FDoNotListenAtStartup = false;
  bool FIsRunningFromCommandLine = false;
  // Default port, in force until SetPort is called; the setter checks no range.
  int FPort = 8095;
  // The default set by the constructor ends with a separator; SetProjectsPath stores its text
  // unchanged and adds none.
  QString FProjectsPath;
};

// Singleton for IXqvSvrOptionsGlobal.
void RegisterSvrOptionsGlobal(xqv::di::Container& aContainer);
