#pragma once
// The date and time format dialog: the eleven patterns of the built-in date
// and time variables, a live preview in the project language's locale, and
// a reset from that locale. In override mode (per-build formats) an empty
// pattern means "use the project's". Callers create it, call
// EditDateTimeFormat and release it; it is not in the container.
#include <QList>
#include <QString>

#include <memory>

#include "Xqv.Forms.h"
#include "u_Cli_Func_Projects.h"

class IXqvCliServiceUserNotification;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int XqvDateTimeFormatHelpContext = 97;

class TwinDateTimeFormat : public TXqvForm {
 public:
  explicit TwinDateTimeFormat(QWidget* aParent = nullptr);
  ~TwinDateTimeFormat() override;

  // Edits a copy of aDateTimeFormat modally; OK (or Yes to the save
  // question) copies the edited patterns back and returns true.
  bool EditDateTimeFormat(TXqvProjectDateTimeFormat& aDateTimeFormat, bool isOverridenEdit);

  void btnResetClick();
  // The preview for a sender: a pattern field shows the current date and
  // time in its pattern, anything else the invitation to click.
  void UpdatePreview(QObject* aSender);
  bool IsModified() const { return FModified; }

  // The rows in display order, with their record members.
  struct TRow {
    QLineEdit* Edit;
    QString TXqvProjectDateTimeFormat::*Member;
  };
  const QList<TRow>& Rows() const { return FRows; }

  QLabel* lblPreview = nullptr;
  QLabel* lblHelp = nullptr;
  QLineEdit *edCurrentDateTime = nullptr, *edDate = nullptr, *edDateLong = nullptr, *edDay = nullptr,
            *edDayLong = nullptr, *edMonth = nullptr, *edMonthLong = nullptr, *edTime = nullptr,
            *edTimeLong = nullptr, *edYear = nullptr, *edYearLong = nullptr;
  QPushButton* btnReset = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // Every way out comes here: OK keeps the fields; a cancel of a modified
  // dialog asks whether to keep them first.
  void done(int aResult) override;

 protected:
  void FormShow() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void FillFields(const TXqvProjectDateTimeFormat& aFormat);
  void StoreFields();

  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  TXqvProjectDateTimeFormat FDateTimeFormat;
  bool FIsOverridenEdit = false;
  bool FModified = false;
  bool FFilling = false;
  QList<TRow> FRows;
};
