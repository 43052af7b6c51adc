#pragma once
// A dialog provider for the user notification service in tests: it shows
// nothing, records what each dialog was asked (texts, buttons, folders,
// filters, print settings) and answers from a script, in order. A dialog
// with no answer left fails the test and is cancelled; answers left over
// fail it too. The file and print dialogs are the real components handed
// out by the event bus: the service reads and restores their settings as in
// the program, only the modal run is scripted. A test target that includes
// this header links xqv_client_ui.
#include <QPrintDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Xqv.Cli.Ui.Dialogs.h"

namespace xqvtest {

struct TDialogRequest {
  QString Kind;  // "message", "open", "save", "print", "query", "folder"
  // message
  QString Text;
  TMsgDlgType DlgType = mtCustom;
  TMsgDlgButtons Buttons;
  int HelpCtx = -1;
  // file dialogs and folder choice
  QString InitialDir;
  QString Filter;
  int FilterIndex = 0;
  QString DefaultExt;
  QString FileName;
  bool MultiSelect = false;
  // query and folder choice
  QString Caption;
  QString Prompt;
  QStringList Values;
  QString Value;
  bool AllowCustomValues = false;
  QStringList ValidationErrors;  // one per refused value
  // print
  int Copies = 0;
  bool Collate = false;
  int MinPage = 0;
  int MaxPage = 0;
  TXqvPrinterPrintRange PrintRange = pprAll;
};

struct TDialogAnswer {
  int Result = -1;        // message: the modal result of the pressed button
  bool Confirm = false;   // the other dialogs: confirmed or cancelled
  QStringList Files;      // file dialogs: the files chosen
  QStringList Values;     // query: the texts typed in turn until the validation takes one
  QString Folder;         // folder choice
  std::function<void(IXqvCliPrintDialog&)> Print;  // print: the user's changes
};

// A message answered with a button's modal result.
inline TDialogAnswer ButtonAnswer(int aResult) {
  TDialogAnswer a;
  a.Result = aResult;
  return a;
}
// A file dialog answered with aFile, or cancelled for an empty name.
inline TDialogAnswer FileAnswer(const QString& aFile) {
  TDialogAnswer a;
  a.Confirm = !aFile.isEmpty();
  if (a.Confirm) a.Files = {aFile};
  return a;
}

class TScriptedDialogs : public IXqvCliUserNotificationDialogs {
 public:
  ~TScriptedDialogs() override { EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " dialog answers left"; }
  TScriptedDialogs& Then(TDialogAnswer aAnswer) {
    FAnswers.push_back(std::move(aAnswer));
    return *this;
  }
  const std::vector<TDialogRequest>& Requests() const { return FRequests; }
  const TDialogRequest& Last() const { return FRequests.back(); }

  int MessageDialog(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons, int aHelpCtx) override {
    TDialogRequest r;
    r.Kind = QStringLiteral("message");
    r.Text = aMsg;
    r.DlgType = aDlgType;
    r.Buttons = aButtons;
    r.HelpCtx = aHelpCtx;
    FRequests.push_back(r);
    return Next().Result;
  }

  std::unique_ptr<IXqvCliFileDialog> FileDialog(QObject* aDialog) override {
    auto* dialog = dynamic_cast<TXqvFileDialog*>(aDialog);
    return dialog ? std::make_unique<TFileDialog>(*this, *dialog) : nullptr;
  }

  std::unique_ptr<IXqvCliPrintDialog> PrintDialog(QObject* aDialog) override {
    auto* dialog = dynamic_cast<QPrintDialog*>(aDialog);
    return dialog ? std::make_unique<TPrintDialog>(*this, *dialog) : nullptr;
  }

  bool InputQuery(const QString& aCaption, const QString& aPrompt, const QStringList& aValues, QString& aValue,
                  bool doAllowCustomValues, const TXqvInputQueryValidationProc& aValidationProc) override {
    TDialogRequest r;
    r.Kind = QStringLiteral("query");
    r.Caption = aCaption;
    r.Prompt = aPrompt;
    r.Values = aValues;
    r.Value = aValue;
    r.AllowCustomValues = doAllowCustomValues;
    const TDialogAnswer a = Next();
    bool confirmed = false;
    if (a.Confirm) {
      for (const QString& typed : a.Values) {
        QString error;
        if (aValidationProc && !aValidationProc(typed, error)) {
          r.ValidationErrors << error;
          continue;
        }
        aValue = typed;
        confirmed = true;
        break;
      }
    }
    FRequests.push_back(r);
    return confirmed;
  }

  QString SelectFolder(const QString& aCaption, const QString& aStartFolder) override {
    TDialogRequest r;
    r.Kind = QStringLiteral("folder");
    r.Caption = aCaption;
    r.InitialDir = aStartFolder;
    FRequests.push_back(r);
    const TDialogAnswer a = Next();
    return a.Confirm ? a.Folder : QString();
  }

 private:
  class TFileDialog : public TXqvCliFileDialogAdapter {
   public:
    TFileDialog(TScriptedDialogs& aOwner, TXqvFileDialog& aDialog) : TXqvCliFileDialogAdapter(aDialog), FOwner(aOwner) {}
    bool Execute() override {
      TDialogRequest r;
      r.Kind = FDialog.Kind() == TXqvFileDialog::dkSave ? QStringLiteral("save") : QStringLiteral("open");
      r.InitialDir = GetInitialDir();
      r.Filter = GetFilter();
      r.FilterIndex = GetFilterIndex();
      r.DefaultExt = GetDefaultExt();
      r.FileName = GetFileName();
      r.MultiSelect = GetMultiSelect();
      FOwner.FRequests.push_back(r);
      const TDialogAnswer a = FOwner.Next();
      FFiles = a.Confirm ? a.Files : QStringList();
      return !FFiles.isEmpty();
    }

   private:
    TScriptedDialogs& FOwner;
  };

  class TPrintDialog : public TXqvCliPrintDialogAdapter {
   public:
    TPrintDialog(TScriptedDialogs& aOwner, QPrintDialog& aDialog) : TXqvCliPrintDialogAdapter(aDialog), FOwner(aOwner) {}
    bool Execute() override {
      TDialogRequest r;
      r.Kind = QStringLiteral("print");
      r.Copies = GetCopies();
      r.Collate = GetCollate();
      r.MinPage = GetMinPage();
      r.MaxPage = GetMaxPage();
      r.PrintRange = GetPrintRange();
      FOwner.FRequests.push_back(r);
      const TDialogAnswer a = FOwner.Next();
      if (a.Confirm && a.Print) a.Print(*this);
      return a.Confirm;
    }

   private:
    TScriptedDialogs& FOwner;
  };

  TDialogAnswer Next() {
    if (FAnswers.empty()) {
      ADD_FAILURE() << "a dialog nobody answers: " << qPrintable(FRequests.empty() ? QString() : FRequests.back().Kind);
      return {};
    }
    TDialogAnswer a = std::move(FAnswers.front());
    FAnswers.pop_front();
    return a;
  }

  std::deque<TDialogAnswer> FAnswers;
  std::vector<TDialogRequest> FRequests;
};

}  // namespace xqvtest
