/*
 * Keeps a list of loader functions, one or more for each control, and replays the whole list
 * whenever a build is chosen. Load remembers the build id and raises a loading flag while the
 * loaders run; Store, which the signal handlers go through, drops the write while that flag is up
 * or no build is set. The handlers capture the binding itself, so it has to stay at one address
 * while its controls can still signal.
 */
#include "Xqv.Cli.Frame.Generate.MetaBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Secrets.h"

namespace {

// Filling is done; a flag that is reset however the filling ends.
class TLoading {
 public:
  explicit TLoading(bool& aFlag) : FFlag(aFlag) { FFlag = true; }
  ~TLoading() { FFlag = false; }
  TLoading(const TLoading&) = delete;
  TLoading& operator=(const TLoading&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

// The earlier state is remembered rather than assumed to be on, so an inner freeze ending inside
// an outer one leaves the widget frozen.
TXqvUpdatesFrozen::TXqvUpdatesFrozen(QWidget* aWidget) : FWidget(aWidget), FWas(aWidget->updatesEnabled()) {
  FWidget->setUpdatesEnabled(false);
}

TXqvUpdatesFrozen::~TXqvUpdatesFrozen() { FWidget->setUpdatesEnabled(FWas); }

// An empty build id is refused here and in the setter, since the key would otherwise be the bare
// suffix, belonging to no build.
QString XqvBuildSecret(const QString& aBuildId, const QString& aSuffix) {
  return XqvSecrets && !aBuildId.isEmpty() ? XqvSecrets->GetSecret(aBuildId + aSuffix, QString()) : QString();
}

void XqvSetBuildSecret(const QString& aBuildId, const QString& aSuffix, const QString& aValue) {
  if (XqvSecrets && !aBuildId.isEmpty()) XqvSecrets->SetSecret(aBuildId + aSuffix, aValue, QString());
}

void TXqvBuildMetaBinding::Load(const QString& aBuildId) {
  // Set before the loaders run, so a loader that asks for BuildId gets the new build.
  FBuildId = aBuildId;
  const TLoading loading(FLoading);
  for (const auto& load : FLoaders) load(aBuildId);
}

void TXqvBuildMetaBinding::Store(const std::function<void(const QString&)>& aStore) {
  if (FLoading || FBuildId.isEmpty()) return;
  aStore(FBuildId);
}

void TXqvBuildMetaBinding::Bind(std::function<void(const QString&)> aLoad) { FLoaders.push_back(std::move(aLoad)); }

void TXqvBuildMetaBinding::BindCheck(QCheckBox* aBox, const QString& aKey, bool aDefault) {
  Bind([aBox, aKey, aDefault](const QString& aBuildId) {
    aBox->setChecked(XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaBoolValue(aBuildId, aKey, aDefault) : aDefault);
  });
  // clicked comes from the user only; the setChecked in the loader does not raise it.
  QObject::connect(aBox, &QCheckBox::clicked, aBox, [this, aBox, aKey](bool) {
    Store([&](const QString& aBuildId) {
      if (XqvBuildsMeta) XqvBuildsMeta->SetItemMetaBoolValue(aBuildId, aKey, aBox->isChecked());
    });
  });
}

void TXqvBuildMetaBinding::BindText(QLineEdit* anEdit, const QString& aKey) {
  Bind([anEdit, aKey](const QString& aBuildId) {
    anEdit->setText(XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaStringValue(aBuildId, aKey) : QString());
    anEdit->setModified(false);
  });
  QObject::connect(anEdit, &QLineEdit::editingFinished, anEdit, [this, anEdit, aKey] {
    // Editing can finish without any change, for example on leaving the field, and then nothing is
    // written.
    if (!anEdit->isModified()) return;
    anEdit->setModified(false);
    Store([&](const QString& aBuildId) {
      if (XqvBuildsMeta) XqvBuildsMeta->SetItemMetaStringValue(aBuildId, aKey, anEdit->text());
    });
  });
}

void TXqvBuildMetaBinding::BindSecret(QLineEdit* anEdit, const QString& aSuffix) {
  anEdit->setEchoMode(QLineEdit::Password);
  Bind([anEdit, aSuffix](const QString& aBuildId) {
    anEdit->setText(XqvBuildSecret(aBuildId, aSuffix));
    anEdit->setModified(false);
  });
  QObject::connect(anEdit, &QLineEdit::editingFinished, anEdit, [this, anEdit, aSuffix] {
    if (!anEdit->isModified()) return;
    anEdit->setModified(false);
    Store([&](const QString& aBuildId) { XqvSetBuildSecret(aBuildId, aSuffix, anEdit->text()); });
  });
}

void TXqvBuildMetaBinding::BindChoiceText(QComboBox* aList, const QString& aKey, const QString& aDefault) {
  Bind([aList, aKey, aDefault](const QString& aBuildId) {
    const QString stored = XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaStringValue(aBuildId, aKey, aDefault) : aDefault;
    const int at = aList->findText(stored);
    // With items A and B, default A and stored C, the search gives -1 and A is shown; C stays
    // stored until the user chooses.
    aList->setCurrentIndex(at >= 0 ? at : aList->findText(aDefault));
  });
  QObject::connect(aList, &QComboBox::activated, aList, [this, aList, aKey, aDefault](int) {
    Store([&](const QString& aBuildId) {
      const QString chosen = aList->currentText();
      if (XqvBuildsMeta) XqvBuildsMeta->SetItemMetaStringValue(aBuildId, aKey, chosen.isEmpty() ? aDefault : chosen);
    });
  });
}
