#pragma once
// The equation editor: the look of an equation (colours, padding, font size,
// letter shapes) in a grid of rows beside the local equation page, in which
// the LaTeX expression is typed and rendered. On OK the expression is read
// back from the page, the settings go back as the model's XML and the page
// is captured as PNG, trimmed to the equation plus its padding. One window
// for the program's life (container singleton); the page stays loaded
// between edits.
#include <QByteArray>
#include <QString>

#include <memory>

#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Types.h"

class IXqvCliModelLibItemEquation;
class IXqvCliOptionsSettings;
class IXqvCliServiceUserNotification;
class IXqvCliServiceWebViewHost;
class QComboBox;
class QGridLayout;
class QLabel;
class QSpinBox;

class TwinEditorEquation : public TXqvEditorDialog, public IXqvCliFormEquationEditor {
 public:
  explicit TwinEditorEquation(QWidget* aParent = nullptr);
  ~TwinEditorEquation() override;

  std::unique_ptr<QBuffer> EditEquationAndGeneratePNG(QString& anEquationData) override;

  // "#" and six upper-case hexadecimal digits, red, green, blue.
  static QString ColorText(TColor aColor);
  // The statement that gives the page an expression kept in the form the
  // page answers it (a JSON string's body): the text always reaches the page
  // as one string, whatever it holds.
  static QString ExpressionStatement(const QString& aStoredExpression);
  // The page file: "MathLive/index.html" of the program's "WebViews" folder.
  QString PagePath() const;

  IXqvCliModelLibItemEquation& Model() const { return *FModelEquation; }
  // Sends the look (and the expression) to the page once the browser exists.
  void PushSettings(bool doIncludeExpression);

  QWidget* webBrowserView = nullptr;
  QWidget* webBrowser = nullptr;
  QWidget* grdProperties = nullptr;
  QComboBox* rowPropBackgroundColor = nullptr;
  QSpinBox* rowPropBackgroundPadding = nullptr;
  QComboBox* rowPropFontColor = nullptr;
  QComboBox* rowPropFontSize = nullptr;
  QComboBox* rowPropLetterShapeStyle = nullptr;

 protected:
  void FormShow() override;
  bool CanCloseWithOk() override;

 private:
  void AddRow(QGridLayout* aGrid, const char* aName, const QString& aCaption, QWidget* anEditor);
  QComboBox* ColorCombo(const char* aName);
  void LoadRows();
  void ColorChanged(QComboBox* aRow);
  void FontSizeChanged();
  void ShowBrowserError(const QString& aMessage);
  void RunScript(const QString& aScript);

  std::shared_ptr<IXqvCliModelLibItemEquation> FModelEquation;
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceWebViewHost> FSvcWebView;
  QByteArray FCapture;  // the picture taken when OK closes the window
  bool FLoading = false;
  bool FBrowserCreated = false;
};

void RegisterFormEditorEquation(xqv::di::Container& aContainer);
