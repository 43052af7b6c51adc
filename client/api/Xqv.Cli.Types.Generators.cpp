#include "Xqv.Cli.Types.Generators.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Utils.h"

// --- Registry -------------------------------------------------------------------

namespace {

using TRegistry = QHash<QString, const TXqvGeneratorClass*>;
// Created by the first registration, freed at program end.
std::unique_ptr<TRegistry>& Registry() {
  static std::unique_ptr<TRegistry> registry;
  return registry;
}

QString RegistryKey(const QString& aKind, const QString& aSubKind) {
  const QString key = aSubKind.isEmpty() ? aKind : aKind + QLatin1Char('-') + aSubKind;
  return key.toCaseFolded();
}

}  // namespace

void XqvRegisterGeneratorClass(const QString& aKind, const TXqvGeneratorClass* aClass, const QString& aSubKind) {
  auto& registry = Registry();
  if (!registry) registry = std::make_unique<TRegistry>();
  registry->insert(RegistryKey(aKind, aSubKind), aClass);
}

const TXqvGeneratorClass* XqvGetGeneratorClass(const QString& aKind, const QString& aSubKind) {
  const auto& registry = Registry();
  return registry ? registry->value(RegistryKey(aKind, aSubKind), nullptr) : nullptr;
}

// --- Checkpoints ----------------------------------------------------------------

TXqvGeneratorCheckPoint::TXqvGeneratorCheckPoint() : FId(NewCompactId(32)) {}

// --- Placeholder pictures -------------------------------------------------------

TXqvItemContentGraphicHook& XqvGeneratorGraphicContentHook() {
  static TXqvItemContentGraphicHook hook;
  return hook;
}

namespace {
std::unique_ptr<TXqvPicture> MakeGeneratorGraphic() { return std::make_unique<TXqvGeneratorGraphic>(); }
}  // namespace

const TXqvPictureClass XqvGeneratorGraphicClass("TXqvGeneratorGraphic", "", TXqvGraphicType::gtOther,
                                                MakeGeneratorGraphic);

TXqvGeneratorGraphic::TXqvGeneratorGraphic()
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()),
      FSvcGraphics(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceGraphics>()) {
  // The service keeps no state: a private one serves where the program's
  // container has none (isolated use).
  if (!FSvcGraphics) FSvcGraphics = std::make_shared<TXqvCliServiceGraphics>();
  Reset();
}

TXqvGeneratorGraphic::~TXqvGeneratorGraphic() = default;

std::unique_ptr<TXqvPicture> TXqvGeneratorGraphic::LoadPicture() const {
  if (FAssociatedLibItemId.isEmpty()) return nullptr;
  const auto& hook = XqvGeneratorGraphicContentHook();
  return hook ? hook(FAssociatedLibItemId, 0, 0) : nullptr;
}

void TXqvGeneratorGraphic::Reset() {
  try {
    FCachedGraphicClass = nullptr;
    FCachedGraphicExt.clear();
    FCachedGraphicKind = TXqvGraphicType::gtOther;
    FCachedHeight = 50;
    FCachedWidth = 50;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorGraphic.Reset"));
    throw;
  }
}

void TXqvGeneratorGraphic::SetAssociatedLibItemId(const QString& Value) {
  if (Value == FAssociatedLibItemId) return;
  try {
    FAssociatedLibItemId = Value;
    const std::unique_ptr<TXqvPicture> picture = LoadPicture();
    if (!picture) {
      Reset();
      return;
    }
    FCachedHeight = picture->GetHeight();
    FCachedWidth = picture->GetWidth();
    FCachedGraphicClass = &picture->PictureClass();
    FCachedGraphicKind = picture->PictureClass().GraphicType();
    FCachedGraphicExt = FSvcGraphics->FindGraphicExtension(picture.get());
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorGraphic.SetAssociatedLibItemId(\"%s\")"), {Value});
    throw;
  }
}

void TXqvGeneratorGraphic::Assign(const TXqvPicture& aSource) {
  try {
    const auto* source = dynamic_cast<const TXqvGeneratorGraphic*>(&aSource);
    if (!source) {
      TXqvPicture::Assign(aSource);
      return;
    }
    FAssociatedLibItemId = source->FAssociatedLibItemId;
    FCachedGraphicClass = source->FCachedGraphicClass;
    FCachedGraphicExt = source->FCachedGraphicExt;
    FCachedGraphicKind = source->FCachedGraphicKind;
    FCachedHeight = source->FCachedHeight;
    FCachedWidth = source->FCachedWidth;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorGraphic.Assign"));
    throw;
  }
}

void TXqvGeneratorGraphic::Draw(QPainter& aCanvas, const QRect& aRect) {
  try {
    if (const std::unique_ptr<TXqvPicture> picture = LoadPicture()) {
      picture->Draw(aCanvas, aRect);
      return;
    }
    QImage crossed(50, 50, QImage::Format_RGB32);
    crossed.fill(Qt::white);
    {
      QPainter p(&crossed);
      p.setPen(QColor(Qt::red));
      p.drawLine(0, 0, 49, 49);
    }
    aCanvas.drawImage(QRectF(aRect), crossed);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorGraphic.Draw"));
    throw;
  }
}

void TXqvGeneratorGraphic::SaveToStream(QIODevice& aStream) {
  try {
    if (const std::unique_ptr<TXqvPicture> picture = LoadPicture()) picture->SaveToStream(aStream);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorGraphic.SaveToStream"));
    throw;
  }
}

void TXqvGeneratorGraphic::SetHeight(int) {}
void TXqvGeneratorGraphic::SetWidth(int) {}
void TXqvGeneratorGraphic::LoadFromStream(QIODevice&) {}
