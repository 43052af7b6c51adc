#pragma once
// The image editor over the services it stands on (settings, the program's
// folders with a stamps folder of the test's own, the image-map service, a
// recording notification service whose questions are answered from a
// queue); the window is the container's one instance, reused by every test
// as the program reuses it. Modal runs are answered by TModalAnswers.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "../../UiTestFixture.h"
#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Forms.Editor.Image.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Services.Components.ImageEn.h"
#include "XqvModalAnswers.h"
#include "XqvRecordedNotifications.h"

namespace imageedittest {

inline QByteArray PictureBytes(const QImage& anImage, const char* aFormat = "PNG") {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  anImage.save(&b, aFormat);
  return b.data();
}

inline QImage Filled(int aWidth, int aHeight, const QColor& aColor) {
  QImage image(aWidth, aHeight, QImage::Format_ARGB32);
  image.fill(aColor);
  return image;
}

class TImageEditorFixture : public xqvtest::TUiFixture {
 protected:
  void SetUp() override {
    TUiFixture::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvServiceDebugLogging>())
      c.RegisterInstance<IXqvServiceDebugLogging>(std::make_shared<TXqvFakeDebugLogging>());
    if (!c.IsRegistered<IXqvCliOptionsSettings>()) RegisterOptionsSettings(c);
    if (!c.IsRegistered<IXqvCliServiceImageEn>()) RegisterServiceImageEn(c);
    if (!c.IsRegistered<IXqvCliFormImageEdit>()) RegisterFormEditorImage(c);
    Notes = std::dynamic_pointer_cast<xqvtest::TRecordedNotifications>(c.Resolve<IXqvCliServiceUserNotification>());
    ASSERT_TRUE(Notes);
    Notes->MessageAnswers.clear();
    Notes->Clear();
    // A stamps folder that does not exist yet: adding a stamp makes it.
    UserStamps = QDir(FDir.path()).filePath(QStringLiteral("Stamps"));
    c.Resolve<IXqvCliOptionsSettings>()->SetStampsUserPath(UserStamps);
    Editor = std::dynamic_pointer_cast<TwinEditorImage>(c.Resolve<IXqvCliFormImageEdit>());
    ASSERT_TRUE(Editor);
  }
  void TearDown() override {
    Editor.reset();
    TUiFixture::TearDown();
  }
  QString File(const QString& aName) const { return QDir(FDir.path()).filePath(aName); }
  QString Write(const QString& aName, const QByteArray& aBytes) const {
    QFile f(File(aName));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
    return f.fileName();
  }
  static QByteArray Read(const QString& aFile) {
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Runs EditFile with aWhileOpen acting in the open window.
  bool Edit(const QString& aFile, QBuffer* aSource, std::function<void(TwinEditorImage&)> aWhileOpen) {
    xqvtest::TModalAnswers answers({[&](QWidget*) {
      aWhileOpen(*Editor);
      // A failed assertion returns before the window is closed: close it
      // unsaved, so the test fails instead of waiting for ever.
      if (Editor->isVisible() && Editor->GetModalResult() == 0) Editor->SetModalResult(mrIgnore);
    }});
    return Editor->EditFile(aFile, aSource);
  }
  // A shape layer on top, as one undo step.
  static TXqvImageLayerItem* AddShape(TwinEditorImage& anEditor, const QRectF& aBox, const QColor& aFill,
                                      int aShape = 0) {
    TXqvImageLayerItem* made = nullptr;
    anEditor.imgMain->Change(QStringLiteral("Add"), [&] {
      TXqvImageLayerData d;
      d.Kind = ilkShape;
      d.ShapeNo = aShape;
      d.Pos = aBox.topLeft();
      d.Size = aBox.size();
      d.BorderWidth = 0;
      d.FillColor = aFill;
      made = anEditor.imgMain->AddLayer(d);
    });
    return made;
  }

  std::shared_ptr<TwinEditorImage> Editor;
  std::shared_ptr<xqvtest::TRecordedNotifications> Notes;
  QString UserStamps;
  xqvtest::TempDir FDir;
};

}  // namespace imageedittest
