#pragma once
// The registrar of the script unit "XqvSystem": general types, constants,
// StringReplace and six classes over native objects (pictures, object lists,
// string lists and streams) that scripts create and free themselves.
#include "Xqv.Cli.Services.Scripter.Dws.Exposer.h"

class TDwsReg_System : public TDwsReg_ObjectExposer {
 protected:
  void DoRegister() override;

 private:
  void RegisterGraphic();
  void RegisterList();
  void RegisterStrings();
  void RegisterStreams();
};

// StringReplace as scripts see it: the first occurrence of anOldPattern
// replaced, every one with rfReplaceAll (0) among aFlags, letter case ignored
// with rfIgnoreCase (1); other flag values are ignored.
QString XqvScriptStringReplace(const QString& aSource, const QString& anOldPattern, const QString& aNewPattern,
                               const QVariantList& aFlags);
