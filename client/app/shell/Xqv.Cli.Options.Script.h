/*
 * Holds the inline code, the script file name and the help request of the script command between
 * parsing and use. The fields are independent: a line that gives both execute and file fills both,
 * and nothing here prefers one.
 */
#pragma once
// What the command line says for the script command.
#include <QString>

#include "Xqv.Di.h"

class IXqvCliOptionsScript {
 public:
  virtual ~IXqvCliOptionsScript() = default;
  virtual QString GetScriptContent() const = 0;
  virtual QString GetScriptFileName() const = 0;
  // Help on the script command only; help on the program is a separate flag in the global options.
  virtual bool GetShowHelp() const = 0;
  virtual void SetScriptContent(const QString& aValue) = 0;
  virtual void SetScriptFileName(const QString& aValue) = 0;
  virtual void SetShowHelp(bool aValue) = 0;
};

class TXqvCliOptionsScript : public IXqvCliOptionsScript {
 public:
  QString GetScriptContent() const override { return FScriptContent; }
  QString GetScriptFileName() const override { return FScriptFileName; }
  bool GetShowHelp() const override { return FShowHelp; }
  void SetScriptContent(const QString& aValue) override { FScriptContent = aValue; }
  void SetScriptFileName(const QString& aValue) override { FScriptFileName = aValue; }
  void SetShowHelp(bool aValue) override { FShowHelp = aValue; }

 private:
  QString FScriptContent;
  QString FScriptFileName;
  bool FShowHelp = false;
};

// Registers TXqvCliOptionsScript as the singleton for IXqvCliOptionsScript.
void RegisterOptionsScript(xqv::di::Container& aContainer);
