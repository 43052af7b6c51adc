#pragma once
// What the editing dialogs share: a dialog with a form of named fields whose
// numbers are checked before it closes (a value out of range keeps it open
// with the reason shown and nothing stored), colour buttons that ask the
// control panel's colour dialog, and the conversions between the style
// sheet's colours and Qt's.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <functional>
#include <vector>

class TRVAControlPanel;

QColor RVAQColor(quint32 aColor);
quint32 RVAColorOf(const QColor& aColor);

// A button showing a colour; a click asks the panel's colour dialog.
class TRVAColorButton : public QPushButton {
 public:
  TRVAColorButton(TRVAControlPanel& aPanel, quint32 aColor, bool anAllowNone, QWidget* aParent = nullptr);
  quint32 Color() const { return FColor; }
  void SetColor(quint32 aColor);
  // Whether the user chose a colour (even the one shown).
  bool Chosen() const { return FChosen; }

 private:
  void Choose();
  TRVAControlPanel& FPanel;
  quint32 FColor;
  bool FAllowNone;
  bool FChosen = false;
};

class TRVADialog : public QDialog {
 public:
  // aName: the object name tests and the panel's create-form event see.
  TRVADialog(TRVAControlPanel& aPanel, const QString& aName, const QString& aCaption, QWidget* aParent = nullptr);

  TRVAControlPanel& Panel() const { return FPanel; }
  // The form the fields go in (a dialog with pages makes its own).
  QFormLayout* Form() const { return FForm; }
  // The layout above the buttons (the form by default).
  QVBoxLayout* Body() const { return FBody; }

  // A whole number field checked against [aMin, aMax] when the dialog
  // closes with OK.
  QLineEdit* AddNumber(QFormLayout* aForm, const QString& aName, const QString& aLabel, int aValue, int aMin,
                       int aMax);
  QCheckBox* AddCheck(QFormLayout* aForm, const QString& aName, const QString& aLabel, bool aValue);
  QComboBox* AddCombo(QFormLayout* aForm, const QString& aName, const QString& aLabel, const QStringList& anItems,
                      int anIndex);
  TRVAColorButton* AddColor(QFormLayout* aForm, const QString& aName, const QString& aLabel, quint32 aColor,
                            bool anAllowNone);
  // The value of a number field added above.
  int Number(const QString& aName) const;
  // A field whose value differs across the selection: shown empty, and left
  // empty it is accepted and means "unchanged".
  void SetUndecided(const QString& aName);
  bool IsUndecided(const QString& aName) const;

  // A further check of the whole dialog: false with the reason refuses OK.
  std::function<bool(QString& aReason)> OnCheck;
  // The reason the last OK was refused (empty when it was not).
  QString Refusal() const;

  // Shows the dialog modally, after the panel's create-form event; true on OK.
  bool Run();

  void accept() override;

 protected:
  // Refuses OK with aReason, the field aField focused.
  bool Refuse(const QString& aReason, QWidget* aField = nullptr);

 private:
  struct TNumber {
    QLineEdit* Edit;
    QString Label;
    int Min, Max;
    bool MayBeEmpty = false;
  };
  TRVAControlPanel& FPanel;
  QVBoxLayout* FBody;
  QFormLayout* FForm;
  QLabel* FError;
  std::vector<TNumber> FNumbers;
};

// The text of a label without its shortcut mark and colon.
QString RVAPlainLabel(const QString& aLabel);
