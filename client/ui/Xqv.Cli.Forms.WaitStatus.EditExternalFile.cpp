#include "Xqv.Cli.Forms.WaitStatus.EditExternalFile.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QUuid>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"

namespace {

constexpr int kGalleryOffset = 10;
constexpr int kLargeImageSize = 32;

// The extension of a file name with its dot (".css"), empty when it has none.
QString ExtensionOf(const QString& aFilePath) {
  const QString name = QFileInfo(aFilePath).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.mid(dot) : QString();
}

// A file that carries no write permission at all counts as read-only, also
// for a user whom the system would let write it anyway.
bool IsWritableFile(const QString& aPath) {
  const QFileInfo info(aPath);
  constexpr QFileDevice::Permissions anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return info.isFile() && info.isWritable() && (info.permissions() & anyWrite);
}

// Replaces aTarget's content by aSource's in one step (a new file renamed
// over it, or written in place where the folder takes no new file), so that
// a failure leaves the target as it was.
bool ReplaceContent(const QString& aSource, const QString& aTarget, QString& aError) {
  if (!IsWritableFile(aTarget)) {
    aError = XqvTr("The file is read-only.");
    return false;
  }
  QFile source(aSource);
  if (!source.open(QIODevice::ReadOnly)) {
    aError = source.errorString();
    return false;
  }
  QSaveFile target(aTarget);
  target.setDirectWriteFallback(true);
  if (!target.open(QIODevice::WriteOnly)) {
    aError = target.errorString();
    return false;
  }
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 16);
    if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
      aError = source.errorString();
      target.cancelWriting();
      return false;
    }
    if (target.write(chunk) != chunk.size()) {
      aError = target.errorString();
      target.cancelWriting();
      return false;
    }
  }
  if (!target.commit()) {
    aError = target.errorString();
    return false;
  }
  return true;
}

}  // namespace

// --- TXqvGalleryItem ---------------------------------------------------------------

TXqvGalleryItem::TXqvGalleryItem(const QString& aCaption, const QString& aDescription, int aLargeImage,
                                 QWidget* aParent)
    : QAbstractButton(aParent), FDescription(aDescription), FImage(aLargeImage) {
  setText(aCaption);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize TXqvGalleryItem::sizeHint() const { return {240, kLargeImageSize + 2 * kGalleryOffset}; }

void TXqvGalleryItem::enterEvent(QEnterEvent* aEvent) {
  FHover = true;
  update();
  QAbstractButton::enterEvent(aEvent);
}

void TXqvGalleryItem::leaveEvent(QEvent* aEvent) {
  FHover = false;
  update();
  QAbstractButton::leaveEvent(aEvent);
}

void TXqvGalleryItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect r = rect();
  // Pointed at or pressed: filled; with the keyboard focus: outlined.
  if (isDown() || FHover) {
    QColor fill = pal.color(QPalette::Highlight);
    fill.setAlpha(isDown() ? 70 : 35);
    p.fillRect(r.adjusted(1, 1, -1, -1), fill);
  }
  if (isDown() || FHover || hasFocus()) {
    p.setPen(pal.color(QPalette::Highlight));
    p.drawRect(r.adjusted(1, 1, -2, -2));
  }
  const QRect image(r.left() + kGalleryOffset, r.top() + kGalleryOffset, kLargeImageSize, kLargeImageSize);
  if (const TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large))
    large->Draw(p, image, FImage, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  const int textLeft = image.right() + 1 + kGalleryOffset;
  const QRect area(textLeft, r.top() + kGalleryOffset - 2, r.right() - kGalleryOffset - textLeft, r.height() - kGalleryOffset);
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(pal.color(QPalette::WindowText));
  const int captionHeight = QFontMetrics(bold).height();
  p.drawText(QRect(area.left(), area.top(), area.width(), captionHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
  p.setFont(font());
  p.drawText(QRect(area.left(), area.top() + captionHeight + 2, area.width(), area.height() - captionHeight - 2),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FDescription);
}

// --- TwinOpenWith ------------------------------------------------------------------

TwinOpenWith::TwinOpenWith(const QString& aFilePath, QWidget* aParent)
    : TXqvForm(aParent), FApplications(XqvDesktopApplicationsForFile(aFilePath)) {
  setObjectName(QStringLiteral("winOpenWith"));
  setWindowTitle(XqvTr("Open with"));
  resize(420, 360);
  auto* root = new QVBoxLayout(this);
  auto* prompt = new QLabel(Format(XqvTr("Choose the program to edit \"%s\" with:"), {QFileInfo(aFilePath).fileName()}), this);
  prompt->setWordWrap(true);
  root->addWidget(prompt);
  lbPrograms = new QListWidget(this);
  lbPrograms->setObjectName(QStringLiteral("lbPrograms"));
  lbPrograms->setIconSize(QSize(24, 24));
  for (const TXqvDesktopApplication& app : FApplications) {
    QIcon icon = app.Icon.startsWith(QLatin1Char('/')) ? QIcon(app.Icon) : QIcon::fromTheme(app.Icon);
    auto* item = new QListWidgetItem(icon, app.Name, lbPrograms);
    item->setToolTip(app.Exec);
  }
  new QListWidgetItem(XqvTr("Other program..."), lbPrograms);
  lbPrograms->setCurrentRow(0);
  root->addWidget(lbPrograms, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  root->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lbPrograms, &QListWidget::itemActivated, this, &QDialog::accept);
  connect(lbPrograms, &QListWidget::currentRowChanged, this,
          [this, buttons](int aRow) { buttons->button(QDialogButtonBox::Ok)->setEnabled(aRow >= 0); });
}

const TXqvDesktopApplication* TwinOpenWith::Chosen() const {
  const int row = lbPrograms->currentRow();
  return row >= 0 && row < FApplications.size() ? &FApplications[row] : nullptr;
}

// --- TwinWaitEditExternalFile ------------------------------------------------------

TwinWaitEditExternalFile::TwinWaitEditExternalFile(QWidget* aParent) : TXqvForm(aParent) {
  FSvcFiles = xqv::di::GlobalContainer().TryResolve<IXqvServiceFiles>();
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("winWaitEditExternalFile"));
  setWindowTitle(XqvTr("Edit file..."));
  // A single border with the system menu only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(606, 141);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Edit file using an external application"),
                                        XqvTr("A file is currently being edited by an external application."), 1, header);
  lblTitle = header.Title;
  lblSubtitle = header.Subtitle;
  imgHeader = header.Image;

  backOrderOptions = new QWidget(this);
  backOrderOptions->setObjectName(QStringLiteral("backOrderOptions"));
  auto* gallery = new QHBoxLayout(backOrderOptions);
  gallery->setContentsMargins(kGalleryOffset, kGalleryOffset / 2, kGalleryOffset, kGalleryOffset / 2);
  gallery->setSpacing(kGalleryOffset);
  const struct {
    const char* Caption;
    const char* Description;
    int Image;
  } items[] = {
      {"Finish Editing", "Save change made to the file by the external application.", 4},
      {"Cancel Editing", "Discard any change made to the file by the external application.", 27},
  };
  for (const auto& i : items) {
    auto* item = new TXqvGalleryItem(XqvTr(i.Caption), XqvTr(i.Description), i.Image, backOrderOptions);
    const int index = int(Items.size());
    connect(item, &QAbstractButton::clicked, this, [this, index] { backOrderOptionsItemClick(index); });
    gallery->addWidget(item, 1);
    Items << item;
  }
  root->addWidget(backOrderOptions, 1);
}

bool TwinWaitEditExternalFile::PrepareTempFile(const QString& aFilePath) {
  if (!QFileInfo(aFilePath).isFile() || !FSvcFiles) return false;
  FInitialFilePath = aFilePath;
  FTempFilePath = FSvcFiles->TempPath_GetSession() + QUuid::createUuid().toString(QUuid::Id128).toUpper() +
                  ExtensionOf(aFilePath);
  if (QFileInfo::exists(FTempFilePath) && !QFile::remove(FTempFilePath)) return false;
  if (!QFile::copy(aFilePath, FTempFilePath)) return false;
  // The copy is the user's to edit, whatever the source's permissions.
  QFile::setPermissions(FTempFilePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

int TwinWaitEditExternalFile::Failed(const QString& aMessage) {
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aMessage, mtError, {mbOK}, -1);
  DeleteTempFile();
  return mrCancel;
}

int TwinWaitEditExternalFile::EditFile(const QString& aFilePath) {
  FTempFilePath.clear();
  if (!PrepareTempFile(aFilePath)) return Failed(XqvTr("Couldn't create temporary file for external editor."));
  // The desktop's default application for the type, as xdg-open finds it.
  QString error;
  if (!XqvStartDetached({QStringLiteral("xdg-open"), FTempFilePath}, error))
    return Failed(XqvTr("Couldn't open the file in the external application.") + QLatin1Char('\n') + error);
  return WaitForUser();
}

int TwinWaitEditExternalFile::EditFileWith(const QString& aFilePath) {
  FTempFilePath.clear();
  if (!PrepareTempFile(aFilePath)) return Failed(XqvTr("Couldn't create temporary file for external editor."));
  QStringList command;
  {
    // Over the caller's window (the popup parent), as this window will be.
    TwinOpenWith chooser(aFilePath, parentWidget());
    if (chooser.ShowModal() != mrOk) {
      DeleteTempFile();
      return mrCancel;
    }
    QString error;
    if (const TXqvDesktopApplication* app = chooser.Chosen()) {
      if (!XqvSplitDesktopExec(app->Exec, FTempFilePath, command, error))
        return Failed(Format(XqvTr("The command line of \"%s\" cannot be read."), {app->Name}) + QLatin1Char('\n') +
                      error);
    } else {
      const QString program =
          FSvcUserNotification ? FSvcUserNotification->OpenDialog(XqvTr("Programs") + QStringLiteral("|*"), QString(),
                                                                    1, QString(), QStringLiteral("EditExternalFileProgram"))
                               : QString();
      if (program.isEmpty()) {
        DeleteTempFile();
        return mrCancel;
      }
      command = QStringList{program, FTempFilePath};
    }
  }
  QString error;
  if (!XqvStartDetached(command, error))
    return Failed(XqvTr("Couldn't open the file in the external application.") + QLatin1Char('\n') + error);
  return WaitForUser();
}

int TwinWaitEditExternalFile::WaitForUser() {
  FClosingResult = mrNone;
  FCopyBackFailed = false;
  int result = ShowModal();
  DeleteTempFile();
  if (result != mrOk || FCopyBackFailed) result = mrCancel;
  return result;
}

void TwinWaitEditExternalFile::backOrderOptionsItemClick(int aIndex) {
  if (aIndex == 0) done(mrOk);
  else if (aIndex == 1) done(mrCancel);
}

void TwinWaitEditExternalFile::done(int aResult) {
  FClosingResult = aResult;
  TXqvForm::done(aResult);
}

bool TwinWaitEditExternalFile::FormCloseQuery() {
  if (FClosingResult == mrOk && !FTempFilePath.isEmpty()) {
    QString error;
    if (!ReplaceContent(FTempFilePath, FInitialFilePath, error)) {
      // The caller must not take the unchanged file for a changed one.
      FCopyBackFailed = true;
      if (FSvcUserNotification)
        FSvcUserNotification->NotifyUser(
            Format(XqvTr("Couldn't save the edited file to \"%s\"."), {FInitialFilePath}) + QLatin1Char('\n') + error,
            mtError, {mbOK}, -1);
    }
  }
  return true;
}

void TwinWaitEditExternalFile::DeleteTempFile() {
  // The external program may still hold it: then it stays in the run's
  // temporary folder, which goes at the end of the run.
  if (!FTempFilePath.isEmpty() && QFileInfo::exists(FTempFilePath)) QFile::remove(FTempFilePath);
}

void RegisterFormWaitEditExternalFile(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormWaitEditExternalFile, TwinWaitEditExternalFile>(aContainer);
}
