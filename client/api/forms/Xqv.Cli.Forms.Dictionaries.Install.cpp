/*
 * Shows a dialog that installs an OpenOffice.org dictionary from a local file. The constructor
 * builds the widgets and connects them, then FormCreate fetches the services and images. The
 * browse button fills the path field and remembers the folder in the settings; the install button
 * hands the path to the global XqvDictionaries object and closes the dialog only on success. A
 * link-like label opens the download page, whose address can be overridden in the settings.
 * Services come from the global container and may be absent, so they are tested before use.
 */
#include "Xqv.Cli.Forms.Dictionaries.Install.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "Xqv.Cli.ImageList.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Dictionaries.h"

namespace {

const char* const kDefaultDownloadPage = "https://extensions.libreoffice.org/?Tags%5B%5D=50";

// A word-wrapped text that acts as a link: a hand cursor, the hot colour
// under the mouse, a click runs the handler.
class TLinkLabel : public QLabel {
 public:
  TLinkLabel(const QString& aText, QWidget* aParent, std::function<void()> aClick)
      : QLabel(aText, aParent), FClick(std::move(aClick)) {
    setWordWrap(true);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void enterEvent(QEnterEvent* e) override {
    // Only the text colour changes, in a copy of the current palette, so the other colours stay as
    // they are.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    setPalette(p);
    QLabel::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    // An empty palette removes the override, and the label takes its colours from its parent or
    // the application again.
    setPalette(QPalette());
    QLabel::leaveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The click counts on release and only inside the label, so dragging off it before letting go
    // cancels it. An empty handler is allowed.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && FClick) FClick();
    QLabel::mouseReleaseEvent(e);
  }

 private:
  std::function<void()> FClick;
};

QPixmap BuiltInImage(const char* aName, int aSize) {
  TXqvSvgImageList list(aSize);
  const QByteArray svg = XqvCliBuiltInIconSvg(QString::fromLatin1(aName));
  // An unknown name gives a null pixmap, which leaves the label without an image; Image(0) is read
  // only once the list has an entry.
  if (svg.isEmpty()) return {};
  list.AddSvg(svg);
  return QPixmap::fromImage(list.Image(0));
}

std::shared_ptr<IXqvServiceSettings> Settings() {
  // Resolved on each call and possibly null; callers then do without stored values.
  return xqv::di::GlobalContainer().TryResolve<IXqvServiceSettings>();
}

}  // namespace

QUrl XqvDictionariesDownloadPage() {
  const QUrl fallback(QString::fromLatin1(kDefaultDownloadPage));
  const auto settings = Settings();
  if (!settings) return fallback;
  // Strict parsing rejects a malformed setting instead of repairing it. The built-in page doubles
  // as the default when nothing is stored.
  const QUrl url(settings->GetSettingValueAsString(QStringLiteral("Dictionaries"), QStringLiteral("DownloadPageUrl"),
                                                   fallback.toString()),
                 QUrl::StrictMode);
  // Only a web address with a host is accepted, because the result goes to the desktop's handler,
  // which would also act on other schemes. A "file" address, or text without a scheme, yields the
  // built-in page.
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
             ? url
             : fallback;
}

TwinInstallDictionaries::TwinInstallDictionaries(QWidget* aParent) : QDialog(aParent) {
  setObjectName(QStringLiteral("winInstallDictionaries"));
  setWindowTitle(XqvTr("Install dictionaries..."));
  resize(545, 254);

  pnlHeader = new QFrame(this);
  static_cast<QFrame*>(pnlHeader)->setFrameShape(QFrame::StyledPanel);
  pnlHeader->setFixedHeight(57);
  pnlSubHeader = new QWidget(pnlHeader);
  lblTitle = new QLabel(XqvTr("Install new OpenOffice.org dictionaries"), pnlSubHeader);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblSubtitle = new QLabel(XqvTr("Specify a valid local OpenOffice.org dictionary file to install."), pnlSubHeader);
  imgHeader = new QLabel(pnlHeader);
  auto* sub = new QVBoxLayout(pnlSubHeader);
  sub->setContentsMargins(0, 0, 0, 0);
  sub->addWidget(lblTitle);
  sub->addWidget(lblSubtitle);
  auto* header = new QHBoxLayout(pnlHeader);
  header->addWidget(pnlSubHeader, 1);
  header->addWidget(imgHeader);

  lblDictionaryFile = new QLabel(XqvTr("Local OpenOffice.org dictionary file:"), this);
  edDictionaryPath = new QLineEdit(this);
  edDictionaryPath->setProperty("Tag", -999);  // a path: never spell-checked
  lblDictionaryFile->setBuddy(edDictionaryPath);
  edDictionaryPathButton = new QToolButton(this);
  edDictionaryPathButton->setText(QStringLiteral("..."));
  // Created without a parent; the dialog's main layout takes ownership when the row is added to it
  // below.
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(edDictionaryPath, 1);
  pathRow->addWidget(edDictionaryPathButton);

  pnlFileInfo = new QWidget(this);
  imgFileInfo = new QLabel(pnlFileInfo);
  // Capturing this is fine for the handler's lifetime: the label is a descendant of the dialog and
  // is destroyed with it.
  lblFileInfo = new TLinkLabel(XqvTr("Download any dictionary from the OpenOffice.org web page and save it locally. "
                                     "Then specify the local file above for Scrivane to be able to install it. Click "
                                     "here to download dictionaries..."),
                               pnlFileInfo, [this] { lblFileInfoClick(); });
  auto* info = new QHBoxLayout(pnlFileInfo);
  info->addWidget(imgFileInfo, 0, Qt::AlignTop);
  info->addWidget(lblFileInfo, 1);

  pnlFooter = new QWidget(this);
  btnCreateProject = new QPushButton(XqvTr("Install dictionary"), pnlFooter);
  btnCancel = new QPushButton(XqvTr("Cancel"), pnlFooter);
  btnCreateProject->setDefault(true);
  auto* footer = new QHBoxLayout(pnlFooter);
  footer->addStretch(1);
  footer->addWidget(btnCreateProject);
  footer->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlHeader);
  layout->addWidget(lblDictionaryFile);
  layout->addLayout(pathRow);
  // The stretch takes up spare height, keeping the path row at the top and the download hint and
  // buttons at the bottom.
  layout->addStretch(1);
  layout->addWidget(pnlFileInfo);
  layout->addWidget(pnlFooter);

  connect(edDictionaryPathButton, &QToolButton::clicked, this, [this] { edDictionaryPathPropertiesButtonClick(); });
  connect(btnCreateProject, &QPushButton::clicked, this, [this] { btnCreateProjectClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Must stay after the widgets are created, since FormCreate sets images on two of the labels.
  FormCreate();
}

void TwinInstallDictionaries::FormCreate() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcStrings = c.TryResolve<IXqvCliServiceStrings>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  imgHeader->setPixmap(BuiltInImage("dictionaries-install", 48));
  imgFileInfo->setPixmap(BuiltInImage("dictionaries-download", 32));
}

// Returns the dialog code: accepted after a successful installation, rejected after Cancel. The
// path typed last time stays in the field, as nothing here clears it.
int TwinInstallDictionaries::ShowModal() {
  // Centred on the window it is shown over.
  if (QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow(); owner && owner != this)
    move(owner->frameGeometry().center() - rect().center());
  btnCreateProject->setDefault(true);
  return exec();
}

void TwinInstallDictionaries::edDictionaryPathPropertiesButtonClick() {
  const QString path = ChooseDictionaryFile();
  // A cancelled file dialog returns an empty path, which must not wipe what the user typed.
  if (!path.isEmpty()) edDictionaryPath->setText(path);
}

void TwinInstallDictionaries::btnCreateProjectClick() {
  try {
    // Thrown inside the try block so that it reaches the user through the same message as a failed
    // installation. No exception may leave this method, because Qt does not support exceptions
    // passing through its event loop.
    if (!XqvDictionaries) throw EInvalidOperation(QStringLiteral("The dictionaries are not available"));
    // The path goes on exactly as typed, even when empty. A false result keeps the dialog open for
    // another attempt.
    if (!XqvDictionaries->InstallOOoDictionay(edDictionaryPath->text())) return;  // already told, or nothing to say
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("The specified dictionary has been installed."), mtInformation, {mbOK}, -1);
    // Reached only after a successful installation, and after the user has seen the message if the
    // notification service exists.
    accept();
  } catch (...) {
    // What the installation raises is shown as the program shows any
    // failure that reaches it; the window stays open.
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvExceptionMessage(std::current_exception()), mtError, {mbOK}, -1);
  }
}

// The address is worked out on each click, so a changed setting applies without rebuilding the
// dialog.
void TwinInstallDictionaries::lblFileInfoClick() { OpenDownloadPage(XqvDictionariesDownloadPage()); }

QString TwinInstallDictionaries::ChooseDictionaryFile() {
  const QString section = QStringLiteral("RecentPaths");
  const QString key = QStringLiteral("RecentPath_Dictionaries");
  const QString last = QStringLiteral("LastOpenSaveDialog");
  const auto settings = Settings();
  QString folder;
  if (settings) {
    folder = settings->GetSettingValueAsString(section, key, QString());
    // The folder last used for dictionaries comes first, then the one under the general key. If
    // both are empty, Qt chooses the starting folder.
    if (folder.isEmpty()) folder = settings->GetSettingValueAsString(section, last, QString());
  }
  const QString filters =
      XqvTr("OpenOffice.org dictionary file  (*.oxt)") + QStringLiteral(";;") + XqvTr("All Files  (*)");
  const QString path = QFileDialog::getOpenFileName(this, windowTitle(), folder, filters);
  // Cancelling leaves the remembered folders untouched.
  if (!path.isEmpty() && settings) {
    // The folder is stored with a trailing slash: choosing "D:/dict/en.oxt" stores "D:/dict/".
    // Both keys are written, so the general one follows this choice too.
    const QString chosen = QFileInfo(path).absolutePath() + QLatin1Char('/');
    settings->SetSettingValue(section, key, chosen);
    settings->SetSettingValue(section, last, chosen);
  }
  return path;
}

void TwinInstallDictionaries::OpenDownloadPage(const QUrl& anAddress) { QDesktopServices::openUrl(anAddress); }

void RegisterFormDictionariesInstall(xqv::di::Container& aContainer) {
  // One window is shared by everyone who resolves the interface, so its state carries over between
  // showings. It is made without a parent, which is why ShowModal looks for the active window.
  aContainer.RegisterFactory<IXqvCliFormDictionariesInstall>(
      xqv::di::Lifetime::Singleton, [] { return std::make_shared<TwinInstallDictionaries>(); });
}
