#pragma once
// The bar-code editor: the settings of a bar-code library item in a grid of
// rows beside a live preview; on OK the settings go back as XML with a PNG
// of the bar code. A new window per edit (transient registration), released
// by its caller; the model lives and dies with it.
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Color.h"
#include "Xqv.Di.h"

class IXqvCliModelLibItemBarcode;
class IXqvCliServiceUserNotification;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TwinEditorBarcode : public TXqvEditorDialog, public IXqvCliFormEditorBarcode {
 public:
  explicit TwinEditorBarcode(QWidget* aParent = nullptr);
  ~TwinEditorBarcode() override;

  std::unique_ptr<QBuffer> EditBarcodeAndGeneratePNG(QString& aBarcodeData) override;

  // Changes are applied when the outermost update ends (never below 0).
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // Grid rows to model and preview (skipped inside an update).
  void ApplyChanges();

  // The colour row's value, as the colour button sets it.
  void SetColorValue(const QColor& aColor);
  QColor ColorValue() const { return FColor; }
  // One grid row: its caption and its editor.
  struct TRow {
    QLabel* Caption = nullptr;
    QWidget* Editor = nullptr;
    bool IsVisible() const;
  };
  TRow Row(const QString& aName) const;

  IXqvCliModelLibItemBarcode& Model() const { return *FModelBarcode; }

  QWidget* grdProperties = nullptr;
  QComboBox* rowPropSymbology = nullptr;
  QPlainTextEdit* rowPropText = nullptr;
  QCheckBox* rowPropShowText = nullptr;
  QSpinBox* rowPropFontSize = nullptr;
  QPushButton* rowPropColor = nullptr;
  QComboBox* rowPropRotationAngle = nullptr;
  QSpinBox* rowPropModuleSize = nullptr;
  QComboBox* rowPropSizeVersion = nullptr;
  QComboBox* rowPropCompactionMode = nullptr;
  QComboBox* rowPropErrorCorrectionLevel = nullptr;
  QDoubleSpinBox* rowPropWideNarrowRatio = nullptr;
  QCheckBox* rowPropChecksum = nullptr;
  QLabel* barCode = nullptr;  // the preview

 protected:
  bool CanCloseWithOk() override;

 private:
  void AddRow(QGridLayout* aGrid, const char* aName, const QString& aCaption, QWidget* anEditor);
  void AddHeader(QGridLayout* aGrid, const char* aName, const QString& aCaption);
  void LoadRows();
  void UpdateRowVisibility();
  void ShowPreview();
  void ChooseColor();

  std::shared_ptr<IXqvCliModelLibItemBarcode> FModelBarcode;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  int FUpdateCount = 0;
  QColor FColor = Qt::black;
  QList<std::pair<QString, TRow>> FRows;
  QImage FPreview;
};

void RegisterFormEditorBarcode(xqv::di::Container& aContainer);
