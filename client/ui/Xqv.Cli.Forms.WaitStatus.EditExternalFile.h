#pragma once
// Editing a file the program manages (a template's asset, say) in an
// external program, safely: the file is copied into the run's temporary
// folder, the copy is opened in the external program, and a modal window
// waits until the user says whether to keep the changes. Only "Finish
// Editing" copies the copy back over the file; the program does not watch
// the file, nor the external program (which may go on running on a copy
// that is gone). The result is 1 (mrOk) when the changes were copied back,
// 2 (mrCancel) otherwise; callers treat only 1 as "changed".
#include <QAbstractButton>
#include <QList>
#include <QString>

#include <memory>

#include "Xqv.Cli.Ui.DesktopApplications.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliServiceUserNotification;
class IXqvServiceFiles;
class QLabel;
class QListWidget;
class TXqvImageList;

class IXqvCliFormWaitEditExternalFile : public virtual IXqvForm {
 public:
  // Opens the copy in the desktop's default application for its type.
  virtual int EditFile(const QString& aFilePath) = 0;
  // Lets the user choose the program (the applications of the desktop that
  // handle the file's type, or any other program) and opens the copy in it.
  virtual int EditFileWith(const QString& aFilePath) = 0;
};

// One choice of the window's gallery: an image, a bold caption and a
// description beside it.
class TXqvGalleryItem : public QAbstractButton {
 public:
  TXqvGalleryItem(const QString& aCaption, const QString& aDescription, int aLargeImage, QWidget* aParent = nullptr);
  QString Description() const { return FDescription; }
  int ImageIndex() const { return FImage; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void enterEvent(QEnterEvent* aEvent) override;
  void leaveEvent(QEvent* aEvent) override;

 private:
  QString FDescription;
  int FImage;
  bool FHover = false;
};

// The open-with chooser: the desktop's applications for the file's type,
// the default one first, then "Other program...".
class TwinOpenWith : public TXqvForm {
 public:
  explicit TwinOpenWith(const QString& aFilePath, QWidget* aParent = nullptr);
  QListWidget* lbPrograms = nullptr;
  // After an accepted show: the application chosen, or null for "Other
  // program...".
  const TXqvDesktopApplication* Chosen() const;
  const QList<TXqvDesktopApplication>& Applications() const { return FApplications; }

 private:
  QList<TXqvDesktopApplication> FApplications;
};

class TwinWaitEditExternalFile : public TXqvForm, public IXqvCliFormWaitEditExternalFile {
 public:
  explicit TwinWaitEditExternalFile(QWidget* aParent = nullptr);

  int EditFile(const QString& aFilePath) override;
  int EditFileWith(const QString& aFilePath) override;

  // Copies the file to a new temporary name (a new GUID of 32 hex digits
  // and the file's extension) in the run's temporary folder; false when the
  // file does not exist or the copy cannot be made.
  bool PrepareTempFile(const QString& aFilePath);
  QString TempFilePath() const { return FTempFilePath; }
  // Ends the modal show: item 0 with 1, item 1 with 2.
  void backOrderOptionsItemClick(int aIndex);

  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QLabel* imgHeader = nullptr;
  QWidget* backOrderOptions = nullptr;
  QList<TXqvGalleryItem*> Items;

  void done(int aResult) override;

 protected:
  bool FormCloseQuery() override;

 private:
  // Shows the window modally once the external program runs; the copy is
  // deleted afterwards (a failure to delete is ignored).
  int WaitForUser();
  int Failed(const QString& aMessage);
  void DeleteTempFile();

  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  QString FInitialFilePath;
  QString FTempFilePath;
  int FClosingResult = 0;
  bool FCopyBackFailed = false;
};

// Registers TwinWaitEditExternalFile as the singleton for
// IXqvCliFormWaitEditExternalFile.
void RegisterFormWaitEditExternalFile(xqv::di::Container& aContainer);
