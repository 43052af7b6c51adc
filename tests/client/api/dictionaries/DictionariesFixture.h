#pragma once
// The dictionaries as the data connection creates them, over two fresh
// dictionaries folders (the program's and the user's), with the services
// they reach through the container: options, user notification (recorded),
// files (a temporary tree of the test's own) and the event bus.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <memory>
#include <ostream>

#include "../generation/XqvFakeOptions.h"
#include "RVZip.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "XqvClientServices.h"
#include "XqvRecordedNotifications.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Objects.h"

// Readable failure messages.
inline void PrintTo(const QString& aText, std::ostream* aStream) { *aStream << '"' << aText.toStdString() << '"'; }

// Options whose two dictionaries folders a test chooses.
class TDictionaryOptions : public TXqvFakeOptions {
 public:
  QString DictionariesSystem, DictionariesUser;
  QString GetDictionariesSystemPath() override { return DictionariesSystem; }
  QString GetDictionariesUserPath() override {
    QDir().mkpath(DictionariesUser);
    return DictionariesUser;
  }
  void SetDictionariesUserPath(const QString& aValue) override {
    if (aValue == DictionariesUser) return;
    DictionariesUser = aValue;
    OnDictionariesUserPathChanged().Invoke();
  }
};

struct TDictionaryServices {
  std::shared_ptr<TDictionaryOptions> Options = std::make_shared<TDictionaryOptions>();
  std::shared_ptr<xqvtest::TRecordedNotifications> Notes = std::make_shared<xqvtest::TRecordedNotifications>();
  xqvtest::TempDir TempRoot;
  std::shared_ptr<IXqvServiceFiles> Files;
  std::shared_ptr<IXqvCliServiceEvents> Bus;
  TDictionaryServices() {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    Bus = xqvtest::RegisterClientServices();
    c.RegisterInstance<IXqvCliOptionsSettings>(Options);
    c.RegisterInstance<IXqvCliServiceUserNotification>(Notes);
    Files = std::make_shared<TXqvServiceFiles>(TempRoot.path());
    c.RegisterInstance<IXqvServiceFiles>(Files);
  }
};

// Once per test program: the container keeps its registrations.
inline TDictionaryServices& DictionaryServices() {
  static TDictionaryServices services;
  return services;
}

class DictionariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TDictionaryServices& s = DictionaryServices();
    s.Options->DictionariesSystem = system.path() + QLatin1Char('/');
    s.Options->DictionariesUser = user.path() + QLatin1Char('/');
    FNoteBase = s.Notes->GetPastNotifications().size();
    XqvRegisterFuncObjects();
  }
  void TearDown() override { m.reset(); }

  // The data connection without a server: the function objects, the
  // dictionaries among them, reloaded at once.
  void Start(const QString& aServerLibrary = QString()) {
    m = std::make_unique<TmodDataConnection>(aServerLibrary.isEmpty() ? none.file(QStringLiteral("missing.so"))
                                                                       : aServerLibrary);
    ASSERT_NE(XqvDictionaries, nullptr);
    Wait();
  }
  // Debian's fr_FR as the user's only dictionary (1036), started and active;
  // false when it is not installed.
  bool StartWithFrench() {
    if (!QFile::exists(QStringLiteral("/usr/share/hunspell/fr_FR.dic"))) {
      if (xqvtest::isCi()) ADD_FAILURE() << "fr_FR dictionary missing";
      return false;
    }
    EXPECT_TRUE(CopyDebian(QStringLiteral("fr_FR"), user.path(), QStringLiteral("fr_FR")));
    WriteInfo(user.file(QStringLiteral("fr_FR.info")), QStringLiteral("[dictionary]\nlocale=1036\n"));
    Start();
    EXPECT_TRUE(XqvDictionaries->EnableDictionary(1036, true));
    Wait();
    EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 1);
    return true;
  }
  static void Wait() { ASSERT_TRUE(XqvDictionaries->_SpellChecker()->WaitForLoads()); }
  static TXqvSpellChecker& Checker() { return *XqvDictionaries->_SpellChecker(); }

  // The messages shown since the test began.
  QStringList Messages() const {
    QStringList r;
    const auto& all = DictionaryServices().Notes->GetPastNotifications();
    for (size_t i = FNoteBase; i < all.size(); ++i) r << all[i].Msg;
    return r;
  }
  void ForgetMessages() { FNoteBase = DictionaryServices().Notes->GetPastNotifications().size(); }

  // An info file in UTF-8, or with aUtf16 as UTF-16 (little endian) with its
  // byte-order mark.
  static void WriteInfo(const QString& aPath, const QString& aText, bool aUtf16 = false) {
    if (!aUtf16) {
      xqvtest::writeFile(aPath, aText.toUtf8());
      return;
    }
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    xqvtest::writeFile(aPath, encoder.encode(aText));
  }
  // Debian's word list and affix file under another folder and base name.
  static bool CopyDebian(const QString& aDebianBase, const QString& aFolder, const QString& aBase) {
    for (const char* ext : {".dic", ".aff"}) {
      const QString target = aFolder + QLatin1Char('/') + aBase + QLatin1String(ext);
      QFile::remove(target);
      if (!QFile::copy(QStringLiteral("/usr/share/hunspell/") + aDebianBase + QLatin1String(ext), target)) return false;
    }
    return true;
  }

  static void Zip(const QString& aPath, const QList<QPair<QByteArray, QByteArray>>& anEntries) {
    TRVZipPacker zip;
    ASSERT_TRUE(zip.CreateZipFile(aPath));
    for (const auto& [name, content] : anEntries) ASSERT_TRUE(zip.Add(name, content));
    ASSERT_TRUE(zip.Close());
  }

  xqvtest::TempDir system, user, work, none;
  std::unique_ptr<TmodDataConnection> m;

 private:
  size_t FNoteBase = 0;
};
