#pragma once
// The assistant window over the program's container with a new project
//   Project (the project topic)
//     Alpha    a normal topic
//     Empty    an empty topic
// the consent already given, the chat settings pointing at a fake endpoint
// on loopback, a stand-in tool registry, and a stand-in topic editor that
// the event bus hands out when asked.
#include <gtest/gtest.h>

#include <QTest>

#include "../../../ai/chat/XqvFakeChatServer.h"
#include "XqvGeneralModuleFixture.h"
#include "XqvRichViewEdit.h"
#include "Xqv.Cli.Forms.AiAssistant.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Types.Tree.Entities.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace aitest {

class TStandInTools : public TXqvCliService, public IXqvCliServiceGenAIFunctions {
 public:
  QString ServiceName() const override { return QStringLiteral("StandInTools"); }
  QString Execute(const QString& aName, const QString&) override {
    Calls << aName;
    return QStringLiteral("{\"name\":\"%1\"}").arg(aName);
  }
  QStringList Calls;
  QByteArray GetPayload() override { return {}; }
};

class TAssistantFixture : public xqvtest::TGeneralModuleFixture {
 protected:
  void SetUp() override {
    qputenv("no_proxy", "127.0.0.1,localhost");
    TGeneralModuleFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    QStringList ids;
    XqvTopics->CreateMultipleTopics({QStringLiteral("Alpha"), QStringLiteral("Empty")}, XQV_PROJECT_TOPIC_ID, &ids);
    ASSERT_EQ(ids.size(), 2);
    Alpha = ids[0];
    Empty = ids[1];
    XqvTopics->SetTopicKind(Empty, 1);
    auto& c = xqv::di::GlobalContainer();
    Settings = c.Resolve<IXqvServiceSettings>();
    Settings->SetSettingValue(QStringLiteral("Forms"), QStringLiteral("winDialogAiAssistantLicenseLicenseAccepted"),
                              LicenseAccepted());
    TXqvOpenAiSettings ai;
    ai.SetBaseURL(Server.BaseUrl());
    ai.SetToken(QStringLiteral("sk-window-test"));
    ai.SaveSettings();
    Tools = std::make_shared<TStandInTools>();
    c.RegisterInstance<IXqvCliServiceGenAIFunctions>(Tools);
    FEditorAnswer = Events->OnTopicEditorRvEditorNeeded().Add([this](QObject*& anEditor) {
      if (OfferEditor) anEditor = &TopicEditor.RichViewEdit();
    });
  }
  void TearDown() override {
    Events->OnTopicEditorRvEditorNeeded().Remove(FEditorAnswer);
    if (FWindow) Window().hide();
    FWindow.reset();
    TGeneralModuleFixture::TearDown();
  }
  virtual bool LicenseAccepted() const { return true; }
  void BeforeDataConnection() override {
    XqvRegisterEditor();
    TGeneralModuleFixture::BeforeDataConnection();
  }

  TwinAiAssistant& Window() {
    if (!FWindow) FWindow = xqv::di::GlobalContainer().Resolve<IXqvCliFormAiAssistant>();
    return *dynamic_cast<TwinAiAssistant*>(FWindow.get());
  }
  // The conversation as text, and the tags of its links in order.
  QString OutputText() {
    QString text;
    const TCustomRVData& d = Window().rvOutput->RichViewEdit().RVData();
    for (int i = 0; i < d.ItemCount(); ++i) {
      if (i > 0 && d.IsParaStart(i)) text += QLatin1Char('\n');
      if (d.GetItem(i)->IsText()) text += d.GetItemText(i);
    }
    return text;
  }
  QStringList LinkTags() {
    QStringList tags;
    const TCustomRVData& d = Window().rvOutput->RichViewEdit().RVData();
    for (int i = 0; i < d.ItemCount(); ++i)
      if (!d.GetItemTag(i).isEmpty()) tags << d.GetItemTag(i);
    return tags;
  }
  // Sends the input and waits until the answer has been handled.
  void SendAndWait(const QByteArray& aReply) {
    Server.Replies << aReply;
    const int before = Server.Requests.size();
    Window().actnSendMessage->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Requests.size() > before && !Window().IsBusy(); }, 10000));
    QTest::qWait(20);
  }
  void TypeIntoInput(const QString& aText) {
    Window().rvInput->setFocus();
    QTest::keyClicks(Window().rvInput, aText);
  }

  TXqvFakeChatServer Server;
  std::shared_ptr<TStandInTools> Tools;
  std::shared_ptr<IXqvServiceSettings> Settings;
  QString Alpha, Empty;
  TXqvRichViewEdit TopicEditor;
  bool OfferEditor = true;

 private:
  std::shared_ptr<IXqvCliFormAiAssistant> FWindow;
  int FEditorAnswer = 0;
};

}  // namespace aitest
