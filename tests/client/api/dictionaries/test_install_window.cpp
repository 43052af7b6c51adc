// The install dictionaries window, offscreen, as the container gives it:
// Enter presses "Install dictionary", an empty path is refused with the
// installation's message and the window stays open, the path stays from one
// showing to the next, a cancelled file choice keeps it, the download page
// comes from the settings. And check-as-you-type with the dictionaries'
// checker: a text edit with Tag -1 is never underlined, one with Tag 0 is.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "../../../platform/spelling/XqvSpellingTestSupport.h"
#include "DictionariesFixture.h"
#include "Xqv.Cli.Forms.Dictionaries.Install.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Spelling.Widgets.h"
#include "XqvModalAnswers.h"
#include "../../../platform/spelling/widgets/XqvUnderlined.h"

namespace {

using xqvtest::TModalAnswers;
using xqvtest::Underlined;

// The smallest xcu these tests install: one spelling entry with one locale, without the type
// attributes and the XML declaration. Its files are named en.*, unlike the package, so the
// installed name shows where it comes from.
const QByteArray kXcu =
    "<oor:component-data xmlns:oor=\"http://openoffice.org/2001/registry\"><node oor:name=\"ServiceManager\">"
    "<node oor:name=\"Dictionaries\"><node oor:name=\"en\">"
    "<prop oor:name=\"Locations\"><value>%origin%/en.aff %origin%/en.dic</value></prop>"
    "<prop oor:name=\"Format\"><value>DICT_SPELL</value></prop>"
    "<prop oor:name=\"Locales\"><value>en-US</value></prop>"
    "</node></node></node></oor:component-data>";

// For use inside the modal answers, which receive a plain QWidget. The widget must be the install
// window, since the cast result is dereferenced at once.
TwinInstallDictionaries& Window(QWidget* w) { return *dynamic_cast<TwinInstallDictionaries*>(w); }

class InstallWindow : public DictionariesTest {
 protected:
  // The container is global and keeps its registrations from one test to the next, so each service
  // is registered only if it is not there yet. The base set-up runs first.
  void SetUp() override {
    DictionariesTest::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliFormDictionariesInstall>()) RegisterFormDictionariesInstall(c);
    if (!c.IsRegistered<IXqvServiceSettings>()) RegisterServiceSettings(c);
  }
  // Resolves anew on each call. The first test relies on getting the same window back each time,
  // because the kept path lives in it.
  static std::shared_ptr<IXqvCliFormDictionariesInstall> Form() {
    return xqv::di::GlobalContainer().Resolve<IXqvCliFormDictionariesInstall>();
  }
};

TEST_F(InstallWindow, EnterInstallsAnEmptyPathIsRefusedThePathStays) {
  Start();
  const QString package = work.file(QStringLiteral("english.oxt"));
  Zip(package, {{"dictionaries.xcu", kXcu}, {"en.aff", "SET UTF-8\n"}, {"en.dic", "1\nword\n"}});
  auto* window = dynamic_cast<TwinInstallDictionaries*>(Form().get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Install dictionaries..."));
  EXPECT_EQ(window->edDictionaryPath->property("Tag").toInt(), -999);
  EXPECT_FALSE(window->imgHeader->pixmap().isNull());
  EXPECT_FALSE(window->imgFileInfo->pixmap().isNull());
  {
    // ShowModal blocks until the window closes, so what happens inside it must be set up
    // beforehand. The inner scope ends this set of answers before the next showing gets its own.
    TModalAnswers answers({
        // An empty path: the installation's message, the window stays.
        [&](QWidget* w) {
          Window(w).edDictionaryPath->clear();
          Window(w).btnCreateProject->click();
          EXPECT_TRUE(w->isVisible());
          EXPECT_EQ(Messages(), QStringList{QStringLiteral("The specified dictionary can't be found. Please make sure "
                                                           "the dictionary file exists and is readable.")});
          // This path is never installed. It is typed and then left by cancelling, so the second
          // showing can prove that even a cancelled path stays.
          Window(w).edDictionaryPath->setText(QStringLiteral("/kept/between/showings.oxt"));
          Window(w).btnCancel->click();
        },
    });
    EXPECT_EQ(Form()->ShowModal(), QDialog::Rejected);
  }
  // The cast converts the window to its interface base, so that two pointers of the same type are
  // compared.
  EXPECT_EQ(Form().get(), static_cast<IXqvCliFormDictionariesInstall*>(window)) << "one window for the run";
  ForgetMessages();
  {
    TModalAnswers answers({
        [&](QWidget* w) {
          EXPECT_EQ(Window(w).edDictionaryPath->text(), QStringLiteral("/kept/between/showings.oxt"));
          Window(w).edDictionaryPath->setText(package);
          Window(w).edDictionaryPath->setFocus();
          // sendEvent delivers at once and does not take ownership, so the event may live on the
          // stack. The key goes to the path field and not to the button, so the installation must
          // have been started by Enter.
          QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
          QApplication::sendEvent(Window(w).edDictionaryPath, &enter);
        },
    });
    // The answer above never closes the window itself, so returning Accepted shows that a
    // successful installation closes it.
    EXPECT_EQ(Form()->ShowModal(), QDialog::Accepted);
  }
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("The specified dictionary has been installed.")});
  EXPECT_EQ(DictionaryServices().Notes->GetPastNotifications().back().DlgType, mtInformation);
  // The file is named after the package english.oxt, not after the en.dic inside it.
  EXPECT_TRUE(QFile::exists(user.file(QStringLiteral("english.dic"))));
  Wait();
  EXPECT_EQ(XqvDictionaries->GetDictionariesCount(), 1);
}

// The window with the file dialog and the browser replaced.
class TTestWindow : public TwinInstallDictionaries {
 public:
  // Empty by default, which stands for a cancelled file dialog.
  QString NextChoice;
  QList<QUrl> Opened;
  // Only the release is sent, without a press before it, so the label must react to the release
  // alone. The left button is named as the one released, and none is still held.
  void ClickFileInfo() {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(lblFileInfo, &release);
  }

 protected:
  QString ChooseDictionaryFile() override { return NextChoice; }
  void OpenDownloadPage(const QUrl& anAddress) override { Opened << anAddress; }
};

TEST_F(InstallWindow, FileChoiceAndDownloadPage) {
  // Built directly and not through the container, so the paths typed here do not end up in the
  // shared window.
  TTestWindow w;
  w.resize(545, 254);
  w.show();
  w.edDictionaryPath->setText(QStringLiteral("/before.oxt"));
  w.edDictionaryPathButton->click();  // cancelled
  EXPECT_EQ(w.edDictionaryPath->text(), QStringLiteral("/before.oxt"));
  w.NextChoice = QStringLiteral("/chosen/fr.oxt");
  w.edDictionaryPathButton->click();
  EXPECT_EQ(w.edDictionaryPath->text(), QStringLiteral("/chosen/fr.oxt"));

  const auto settings = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
  const QString section = QStringLiteral("Dictionaries"), key = QStringLiteral("DownloadPageUrl");
  const QUrl fallback(QStringLiteral("https://extensions.libreoffice.org/?Tags%5B%5D=50"));
  // A null Setting writes nothing and so tests the default. That row has to come first, because
  // the later rows store a value under the same key. A file address and a text that is no address
  // both lead back to the default page.
  const struct {
    const char* Setting;
    QUrl Expected;
  } pages[] = {{nullptr, fallback},
               {"https://dictionaries.example.org/list", QUrl(QStringLiteral("https://dictionaries.example.org/list"))},
               {"file:///etc/passwd", fallback},
               {"not an address", fallback}};
  for (const auto& p : pages) {
    if (p.Setting) settings->SetSettingValue(section, key, QString::fromLatin1(p.Setting));
    // Emptied before each click, so a size of 1 means that this click opened exactly one page.
    w.Opened.clear();
    w.ClickFileInfo();
    ASSERT_EQ(w.Opened.size(), 1) << (p.Setting ? p.Setting : "default");
    EXPECT_EQ(w.Opened[0], p.Expected) << (p.Setting ? p.Setting : "default");
  }
  // The settings come from the global container, so the stored address would otherwise still be
  // there for later tests.
  settings->ClearSection(section);
}

TEST_F(InstallWindow, TextEditWithANegativeTagIsNeverUnderlined) {
  if (!StartWithFrench()) GTEST_SKIP();
  // Declared before the window, so it is destroyed after the text edits it works on.
  TXqvCheckAsYouType cayt(Checker());
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Both edits hold the same misspelt text, so the Tag is the only difference that can explain a
  // different result.
  auto* excluded = new QTextEdit(QStringLiteral("Une fenettre ouverte"), &window);
  excluded->setProperty("Tag", -1);
  auto* checked = new QTextEdit(QStringLiteral("Une fenettre ouverte"), &window);
  checked->setProperty("Tag", 0);
  layout->addWidget(excluded);
  layout->addWidget(checked);
  window.show();
  // A widget gets the keyboard focus only in the active window, and the setFocus calls below
  // depend on it.
  QApplication::setActiveWindow(&window);
  // The second round goes back to the excluded edit after the other has been underlined, so a
  // change of focus must not bring the underlining with it.
  for (int round = 0; round < 2; ++round) {
    excluded->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(Underlined(excluded->document()));
    checked->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(Underlined(checked->document()));
  }
}

}  // namespace
