#pragma once
// For the RoboHelp import dialog tests: the program over the real server
// library with a new project, message boxes recorded and answered from a
// queue (an unanswered one is cancelled), a small modern project (three
// tables of contents: an online one that is the default, a book and one of
// no known type, two topic files), and a helper that runs the dialog.
#include <functional>

#include "ImportDialogTests.h"
#include "ImportersFixture.h"
#include "Xqv.Cli.Forms.Import.RoboHelp.h"
#include "XqvRecordedNotifications.h"

namespace xqvtest {

class TRoboHelpDialogFixture : public TImportersFixture {
 protected:
  void SetUp() override {
    TImportersFixture::SetUp();
    Notes = std::make_shared<TRecordedNotifications>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceUserNotification>(Notes);
    Modern = Write(QStringLiteral("rh/Guide.rhpj"),
                   "<?xml version=\"1.0\"?>\n<project><title>Guide</title><toc root=\"toc\"/>"
                   "<content root=\"content\"/></project>\n");
    Write(QStringLiteral("rh/toc/Main.toc"),
          "<map type=\"toc\"><page navtitle=\"Welcome\" href=\"../content/welcome.htm\"/>"
          "<book navtitle=\"Using\"><page navtitle=\"Start\" href=\"../content/start.htm\"/></book></map>");
    Write(QStringLiteral("rh/toc/Print.toc"),
          "<map type=\"booktoc\"><page navtitle=\"Printed\" href=\"../content/start.htm\"/></map>");
    Write(QStringLiteral("rh/toc/Other.toc"), "<map type=\"sketch\"></map>");
    Write(QStringLiteral("rh/content/welcome.htm"), "<html><body><p>Hello</p></body></html>");
    Write(QStringLiteral("rh/content/start.htm"), "<html><body><p>Begin here</p></body></html>");
    Win = new TwinImportRoboHelpProject();
  }
  void TearDown() override {
    delete Win;
    Notes.reset();
    TImportersFixture::TearDown();
  }
  // Runs ImportProject; while the dialog is shown, aWhileShown looks at it
  // and closes it (or leaves it open for a later step of its own).
  bool Run(const QString& aFile, const std::function<void()>& aWhileShown) {
    TModalAnswer<TwinImportRoboHelpProject> answer([&](TwinImportRoboHelpProject*) { aWhileShown(); });
    const bool result = Win->ImportProject(aFile);
    Shown = answer.Done();
    return result;
  }
  QStringList Listed() const {
    QStringList out;
    for (int i = 0; i < Win->cmbImportedTocs->Count(); ++i)
      out << Win->cmbImportedTocs->Description(i) + (Win->cmbImportedTocs->IsChecked(i) ? " [x]" : "");
    return out;
  }
  QStringList Notified() const {
    QStringList out;
    for (const auto& n : Notes->GetPastNotifications()) out << n.Msg;
    return out;
  }
  std::shared_ptr<TRecordedNotifications> Notes;
  QString Modern;
  TwinImportRoboHelpProject* Win = nullptr;
  bool Shown = false;
};

}  // namespace xqvtest
