#pragma once
// A desktop of the test's own: XDG_DATA_HOME in a scratch folder with two
// desktop entries for text/css, both running a small python3 script that
// appends a line to the file it gets and then records its arguments (in
// the file XQVTEST_RECORD names, written whole in one step), and a
// mimeapps.list in XDG_CONFIG_HOME that makes the first one the default.
// xdg-open then runs in its generic mode (XDG_CURRENT_DESKTOP=X-Generic);
// it consults desktop entries only when it believes a display is there, so
// an offscreen test names one. The run's temporary folder comes from a
// files service of the test's own. Used by the offscreen and the Xvfb
// tests of the external-file window.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTest>

#include <memory>

#include "XqvTestSupport.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"

namespace xqvtest {

// The line the script appends.
inline constexpr char kEditedLine[] = "/* edited outside */";

class TScratchDesktop {
 public:
  TScratchDesktop() {
    Keep("XDG_DATA_HOME");
    Keep("XDG_CURRENT_DESKTOP");
    Keep("DISPLAY");
    Keep("XQVTEST_RECORD");
    qputenv("XQVTEST_RECORD", Record().toUtf8());
    qputenv("XDG_DATA_HOME", Data().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("DISPLAY", ":0");
    QDir().mkpath(Data() + QStringLiteral("/applications"));
    // A folder whose name needs every kind of quoting.
    QDir().mkpath(QuotedScriptFolder());
    const QByteArray script =
        "#!/usr/bin/env python3\n"
        "import json, os, sys\n"
        "with open(sys.argv[-1], 'a') as f:\n"
        "    f.write('" + QByteArray(kEditedLine) + "\\n')\n"
        "record = os.environ['XQVTEST_RECORD']\n"
        "with open(record + '.part', 'w') as r:\n"
        "    json.dump(sys.argv, r)\n"
        "os.replace(record + '.part', record)\n";
    writeFile(Script(), script);
    writeFile(QuotedScriptFolder() + QStringLiteral("/edit.py"), script);
    QFile::setPermissions(Script(), QFile::permissions(Script()) | QFileDevice::ExeOwner);
    WriteEntry(QStringLiteral("xqvtest-edit.desktop"), QStringLiteral("Scratch Editor"),
               QStringLiteral("python3 ") + Script() + QStringLiteral(" %f"));
    WriteEntry(QStringLiteral("xqvtest-quoted.desktop"), QStringLiteral("Quoted Editor"),
               QStringLiteral("python3 \"") + Escaped(QuotedScriptFolder() + QStringLiteral("/edit.py")) +
                   QStringLiteral("\" \"") + Escaped(QuotedTag()) + QStringLiteral("\" %F"));
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(config);
    writeFile(config + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\ntext/css=xqvtest-edit.desktop\n"
              "[Added Associations]\ntext/css=xqvtest-quoted.desktop;\n");
    FMimeApps = config + QStringLiteral("/mimeapps.list");
  }
  ~TScratchDesktop() {
    QFile::remove(FMimeApps);
    for (const auto& [name, value] : FKept) {
      if (value.isNull()) qunsetenv(name.constData());
      else qputenv(name.constData(), value);
    }
  }

  QString Data() const { return FRoot.path() + QStringLiteral("/data"); }
  QString Script() const { return FRoot.path() + QStringLiteral("/edit.py"); }
  QString QuotedScriptFolder() const {
    return FRoot.path() + QStringLiteral("/with blanks 'single' \"double\"; semicolon");
  }
  // An argument of the quoted entry that needs escapes inside its quotes.
  static QString QuotedTag() { return QStringLiteral("--tag=a \"b\" $c `d` \\e"); }
  // Where the script records its arguments (its own path first).
  QString Record() const { return FRoot.path() + QStringLiteral("/record.json"); }
  // A source file of the test.
  QString Source(const QString& aName, const QByteArray& aContent) const {
    const QString path = FRoot.path() + QLatin1Char('/') + aName;
    writeFile(path, aContent);
    return path;
  }
  // A desktop entry (aId may hold a sub-folder) with aKeys besides its
  // type, name and Exec line.
  void WriteEntry(const QString& aId, const QString& aName, const QString& aExec,
                  const QString& aKeys = QStringLiteral("MimeType=text/css;\n")) const {
    const QString path = Data() + QStringLiteral("/applications/") + aId;
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, ("[Desktop Entry]\nType=Application\nName=" + aName + "\nExec=" + aExec + "\n" + aKeys).toUtf8());
  }
  // Waits until the script ran; its arguments.
  QStringList WaitForRecord() const {
    const bool ran = QTest::qWaitFor([this] { return QFileInfo(Record()).size() > 0; }, 10000);
    EXPECT_TRUE(ran) << "the external program did not run";
    QStringList args;
    for (const auto& v : QJsonDocument::fromJson(readFile(Record())).array()) args << v.toString();
    QFile::remove(Record());
    return args;
  }

  // The run's temporary folders, under the test's scratch folder, once per
  // process (the window takes the service when it is created).
  static std::shared_ptr<IXqvServiceFiles> Files() {
    static TempDir root;
    static const std::shared_ptr<IXqvServiceFiles> files = [] {
      auto made = std::make_shared<TXqvServiceFiles>(root.path());
      xqv::di::GlobalContainer().RegisterInstance<IXqvServiceFiles>(made);
      return made;
    }();
    return files;
  }

 private:
  // A quoted argument of an Exec line as a desktop entry holds it: '"', '`',
  // '$' and '\' behind a backslash, which the entry's own escaping doubles.
  static QString Escaped(const QString& aText) {
    QString out;
    for (const QChar c : aText) {
      if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\\\\\");
      else if (QStringLiteral("\"`$").contains(c)) out += QStringLiteral("\\\\") + c;
      else out += c;
    }
    return out;
  }
  void Keep(const char* aName) { FKept.push_back({aName, qEnvironmentVariableIsSet(aName) ? qgetenv(aName) : QByteArray()}); }

  TempDir FRoot;
  QString FMimeApps;
  std::vector<std::pair<QByteArray, QByteArray>> FKept;
};

}  // namespace xqvtest
