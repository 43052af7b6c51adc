#pragma once
// The tie between a settings frame's controls and one build's stored
// values: each bound control is filled from its build meta key (or, for a
// password, from the project's secrets under the build id followed by a
// suffix) when the frame is given a build, and writes its value back at
// once when the user changes it (a check box on click, a text when its
// editing ends, a list on choice). Filling writes nothing back.
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QWidget;

class TXqvBuildMetaBinding {
 public:
  // The build being edited; Load fills every bound control for it.
  void Load(const QString& aBuildId);
  const QString& BuildId() const { return FBuildId; }
  bool IsLoading() const { return FLoading; }

  void BindCheck(QCheckBox* aBox, const QString& aKey, bool aDefault);
  void BindText(QLineEdit* anEdit, const QString& aKey);
  // A masked edit of the secret "<build id><aSuffix>".
  void BindSecret(QLineEdit* anEdit, const QString& aSuffix);
  // A list whose chosen text is the value; a stored text the list does not
  // offer selects aDefault, and an empty choice stores aDefault.
  void BindChoiceText(QComboBox* aList, const QString& aKey, const QString& aDefault);
  // Code of its own for loading and storing (lists of several keys).
  void Bind(std::function<void(const QString& aBuildId)> aLoad);
  // Runs a store unless the controls are being filled.
  void Store(const std::function<void(const QString& aBuildId)>& aStore);

 private:
  QString FBuildId;
  bool FLoading = false;
  std::vector<std::function<void(const QString&)>> FLoaders;
};

// A widget drawn again only when the scope ends, however it ends.
class TXqvUpdatesFrozen {
 public:
  explicit TXqvUpdatesFrozen(QWidget* aWidget);
  ~TXqvUpdatesFrozen();
  TXqvUpdatesFrozen(const TXqvUpdatesFrozen&) = delete;
  TXqvUpdatesFrozen& operator=(const TXqvUpdatesFrozen&) = delete;

 private:
  QWidget* FWidget;
  bool FWas;
};

// The text of a secret of a build, and its storing (an empty protection
// password, as every build secret is kept).
QString XqvBuildSecret(const QString& aBuildId, const QString& aSuffix);
void XqvSetBuildSecret(const QString& aBuildId, const QString& aSuffix, const QString& aValue);
