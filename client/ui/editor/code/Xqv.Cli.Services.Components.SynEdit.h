#pragma once
// TXqvCliServiceSynEdit: the user's code-editor preferences (settings section
// "ScriptEditor"), their defaults, and how they map onto a code editor, so
// that every code editor of the program looks and behaves alike. A
// TXqvSynEdit gets every setting; another plain-text editor gets what it can
// show (colours, font, tab width, word wrap, visible special characters).
#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"

class IXqvCliServiceDevExpress;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;

inline constexpr char XqvScriptEditorSection[] = "ScriptEditor";

class TXqvCliServiceSynEdit : public TXqvCliService, public IXqvCliServiceSynEdit {
 public:
  QString ServiceName() const override { return QStringLiteral("Components.SynEdit"); }
  void Inject(xqv::di::Container& aContainer) override;
  QVariant GetDefaultSettingValue(const QString& aSettingId) override;
  void SetupSynEdit(QObject* aSynEdit) override;

 private:
  bool Bool(const char* aKey);
  int Int(const char* aKey);
  QString Str(const char* aKey);
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

// Registers TXqvCliServiceSynEdit as the singleton for IXqvCliServiceSynEdit.
void RegisterServiceSynEdit(xqv::di::Container& aContainer);
