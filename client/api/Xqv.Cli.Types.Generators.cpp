#include "Xqv.Cli.Types.Generators.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>

#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Utils.h"

// --- Registry -------------------------------------------------------------------

namespace {

using TRegistry = QHash<QString, const TXqvGeneratorClass*>;
// Created by the first registration, freed at program end.
std::unique_ptr<TRegistry>& Registry() {
  // Being local to the function, the pointer is ready even when a static initialiser in another
  // unit registers a class first.
  static std::unique_ptr<TRegistry> registry;
  return registry;
}

QString RegistryKey(const QString& aKind, const QString& aSubKind) {
  // Kind "Html" with sub-kind "Single" gives "html-single"; kind "PDF" alone gives "pdf".
  // Registration and lookup must both build their keys here, or they would stop matching.
  const QString key = aSubKind.isEmpty() ? aKind : aKind + QLatin1Char('-') + aSubKind;
  return key.toCaseFolded();
}

}  // namespace

void XqvRegisterGeneratorClass(const QString& aKind, const TXqvGeneratorClass* aClass, const QString& aSubKind) {
  auto& registry = Registry();
  if (!registry) registry = std::make_unique<TRegistry>();
  // Only the pointer is stored, and the registry does not own it: the class object must live as
  // long as lookups can return it.
  registry->insert(RegistryKey(aKind, aSubKind), aClass);
}

const TXqvGeneratorClass* XqvGetGeneratorClass(const QString& aKind, const QString& aSubKind) {
  const auto& registry = Registry();
  // A lookup before any registration returns null without creating the registry.
  return registry ? registry->value(RegistryKey(aKind, aSubKind), nullptr) : nullptr;
}

// --- Checkpoints ----------------------------------------------------------------

namespace {
const QString kTopicNamePrefix = QStringLiteral("_topic_");
}  // namespace

// The texts that are kept as they were set; a flag tells each one that was.
struct TXqvGeneratorCheckPoint::TTexts {
  QString Name, Id, AssociatedTopicId, ParentCheckpointName, Url, Title;
  // The flags tell a text set to empty from one never set, which emptiness alone could not. Id
  // needs no flag because empty means not made yet.
  bool OwnName = false, OwnParentName = false, OwnTitle = false;
};

TXqvGeneratorCheckPoint::TTexts& TXqvGeneratorCheckPoint::Texts() const {
  // FTexts is mutable, so even a const call such as Id() can allocate the block here. Getters that
  // need no block test FTexts first, to keep plain checkpoints small.
  if (!FTexts) FTexts = std::make_unique<TTexts>();
  return *FTexts;
}

TXqvGeneratorCheckPoint::TXqvGeneratorCheckPoint(const TXqvGeneratorCheckPoint& aOther) { *this = aOther; }

TXqvGeneratorCheckPoint& TXqvGeneratorCheckPoint::operator=(const TXqvGeneratorCheckPoint& aOther) {
  if (this == &aOther) return *this;
  // A copy bears the same id: it is made now if it was not yet.
  aOther.Id();
  // The strings share their data with the source, while the text block below is cloned, so later
  // changes to one checkpoint do not reach the other.
  FHelpId = aOther.FHelpId;
  FParentHelpId = aOther.FParentHelpId;
  FCaption = aOther.FCaption;
  FTexts = aOther.FTexts ? std::make_unique<TTexts>(*aOther.FTexts) : nullptr;
  // Only the pointer is copied: both checkpoints then refer to the same outline entry.
  FAssociatedPdfOutline = aOther.FAssociatedPdfOutline;
  FPageTop = aOther.FPageTop;
  FLevel = aOther.FLevel;
  FPageIndex = aOther.FPageIndex;
  FParentIndexInToc = aOther.FParentIndexInToc;
  FRvCheckPointIndex = aOther.FRvCheckPointIndex;
  std::copy(std::begin(aOther.FPrefix), std::end(aOther.FPrefix), std::begin(FPrefix));
  FPrefixLength = aOther.FPrefixLength;
  FIsTopicCheckPoint = aOther.FIsTopicCheckPoint;
  FVisibleInToc = aOther.FVisibleInToc;
  FTopicName = aOther.FTopicName;
  FParentTopicName = aOther.FParentTopicName;
  return *this;
}

// These are defaulted here rather than in the header because destroying the unique_ptr to TTexts
// needs the complete type, which only this unit has.
TXqvGeneratorCheckPoint::TXqvGeneratorCheckPoint() = default;
TXqvGeneratorCheckPoint::TXqvGeneratorCheckPoint(TXqvGeneratorCheckPoint&&) noexcept = default;
TXqvGeneratorCheckPoint& TXqvGeneratorCheckPoint::operator=(TXqvGeneratorCheckPoint&&) noexcept = default;
TXqvGeneratorCheckPoint::~TXqvGeneratorCheckPoint() = default;

QString TXqvGeneratorCheckPoint::Name() const {
  // A verbatim name wins over the derived one. With neither, the name is empty; with help id
  // "intro" and the topic flag it is "_topic_intro".
  if (FTexts && FTexts->OwnName) return FTexts->Name;
  return FTopicName ? kTopicNamePrefix + FHelpId : QString();
}

bool TXqvGeneratorCheckPoint::HasName(QStringView aName, Qt::CaseSensitivity aCase) const {
  if (FTexts && FTexts->OwnName) return aName.compare(FTexts->Name, aCase) == 0;
  if (!FTopicName) return aName.isEmpty();
  const qsizetype n = kTopicNamePrefix.size();
  // Comparing the length first makes the two partial comparisons cover the whole name. For help id
  // "intro" only a name of 7 + 5 = 12 characters can match.
  return aName.size() == n + FHelpId.size() && aName.left(n).compare(kTopicNamePrefix, aCase) == 0 &&
         aName.mid(n).compare(FHelpId, aCase) == 0;
}

void TXqvGeneratorCheckPoint::SetName(const QString& aValue) {
  // The name it has already (a drawn topic checkpoint is named again).
  if (HasName(aValue)) return;
  TTexts& t = Texts();
  t.Name = aValue;
  t.OwnName = true;
}

void TXqvGeneratorCheckPoint::SetTopicName(const QString& aHelpId) {
  FHelpId = aHelpId;
  FTopicName = true;
  if (FTexts) {
    // The flag must drop, since Name() and HasName() look at the verbatim name before the derived
    // one.
    FTexts->OwnName = false;
    FTexts->Name.clear();
  }
}

QString TXqvGeneratorCheckPoint::Id() const {
  TTexts& t = Texts();
  // The id is made once and then kept in the block, so clearing the other texts must leave Id
  // alone.
  if (t.Id.isEmpty()) t.Id = NewCompactId(32);
  return t.Id;
}

QString TXqvGeneratorCheckPoint::AssociatedTopicId() const {
  return FTexts ? FTexts->AssociatedTopicId : QString();
}

void TXqvGeneratorCheckPoint::SetAssociatedTopicId(const QString& aValue) {
  // Without a block the value already reads as empty, so none is made just to store that.
  if (aValue.isEmpty() && !FTexts) return;
  Texts().AssociatedTopicId = aValue;
}

QString TXqvGeneratorCheckPoint::ParentCheckpointName() const {
  if (FTexts && FTexts->OwnParentName) return FTexts->ParentCheckpointName;
  return FParentTopicName ? kTopicNamePrefix + FParentHelpId : QString();
}

void TXqvGeneratorCheckPoint::SetParentCheckpointName(const QString& aValue) {
  // The derived form is dropped and its help id released, as the verbatim name replaces it. An
  // empty aValue counts as set too.
  FParentTopicName = false;
  FParentHelpId.clear();
  TTexts& t = Texts();
  t.ParentCheckpointName = aValue;
  t.OwnParentName = true;
}

void TXqvGeneratorCheckPoint::SetParentTopicName(const QString& aHelpId) {
  FParentHelpId = aHelpId;
  FParentTopicName = true;
  if (FTexts) {
    FTexts->OwnParentName = false;
    FTexts->ParentCheckpointName.clear();
  }
}

QString TXqvGeneratorCheckPoint::Title() const {
  if (FTexts && FTexts->OwnTitle) return FTexts->Title;
  if (FPrefixLength == 0) return FCaption;
  // Prefix "1.2 " and caption "Setup" are joined only on request, giving "1.2 Setup".
  return QString::fromLatin1(FPrefix, FPrefixLength) + FCaption;
}

void TXqvGeneratorCheckPoint::SetTitle(const QString& aValue) {
  FCaption.clear();
  FPrefixLength = 0;
  TTexts& t = Texts();
  t.Title = aValue;
  t.OwnTitle = true;
}

void TXqvGeneratorCheckPoint::SetTitle(const QString& aPrefix, const QString& aCaption) {
  // Each prefix character is kept in one byte, so it must be below 0x100, and at most kPrefixRoom
  // (10) of them fit. An 11-character prefix, or one with a wider character, makes the whole title
  // a verbatim text.
  const bool latin1 = std::all_of(aPrefix.cbegin(), aPrefix.cend(), [](QChar c) { return c.unicode() < 0x100; });
  if (aPrefix.size() > kPrefixRoom || !latin1) {
    SetTitle(aPrefix + aCaption);
    return;
  }
  if (FTexts) {
    // A title set verbatim earlier would otherwise still hide the new prefix and caption in
    // Title().
    FTexts->OwnTitle = false;
    FTexts->Title.clear();
  }
  FCaption = aCaption;
  FPrefixLength = quint8(aPrefix.size());
  for (int i = 0; i < FPrefixLength; ++i) FPrefix[i] = char(aPrefix[i].unicode());
}

QString TXqvGeneratorCheckPoint::Url() const { return FTexts ? FTexts->Url : QString(); }

void TXqvGeneratorCheckPoint::SetUrl(const QString& aValue) {
  if (aValue.isEmpty() && !FTexts) return;
  Texts().Url = aValue;
}

TXqvGeneratorCheckPoint& TXqvGeneratorCheckPointList::emplace_back() {
  // A block is added only when all are full: with 256 entries in one block, 256 == 1 * 256 adds a
  // second, and the new entry is slot 0 of block 1. The vector may move its pointers, but not the
  // blocks they point to.
  if (FCount == FBlocks.size() * kBlock) FBlocks.push_back(std::make_unique<TXqvGeneratorCheckPoint[]>(kBlock));
  TXqvGeneratorCheckPoint& added = *(*this)[FCount].get();
  // Counted last, so a failed block allocation leaves the list's size as it was.
  ++FCount;
  return added;
}

void TXqvGeneratorCheckPointList::push_back(std::unique_ptr<TXqvGeneratorCheckPoint> aCheckpoint) {
  TXqvGeneratorCheckPoint& added = emplace_back();
  // A null pointer still adds an entry, left empty.
  if (aCheckpoint) added = std::move(*aCheckpoint);
}

void TXqvGeneratorCheckPointList::clear() {
  // Frees the checkpoints themselves, so references and iterators taken earlier must not be used
  // afterwards.
  FBlocks.clear();
  FCount = 0;
}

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
  // Null is a normal result here, for an empty id, an unset hook or a hook that finds nothing, so
  // callers must test it. Otherwise the caller owns the picture.
  if (FAssociatedLibItemId.isEmpty()) return nullptr;
  const auto& hook = XqvGeneratorGraphicContentHook();
  return hook ? hook(FAssociatedLibItemId, 0, 0) : nullptr;
}

void TXqvGeneratorGraphic::Reset() {
  try {
    FCachedGraphicClass = nullptr;
    FCachedGraphicExt.clear();
    FCachedGraphicKind = TXqvGraphicType::gtOther;
    // A nonzero size keeps GetEmpty() false for a placeholder without a picture.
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
    // Stored before the load because LoadPicture() reads the id from this field.
    FAssociatedLibItemId = Value;
    const std::unique_ptr<TXqvPicture> picture = LoadPicture();
    if (!picture) {
      Reset();
      return;
    }
    FCachedHeight = picture->GetHeight();
    FCachedWidth = picture->GetWidth();
    // This pointer outlives the picture, which is freed on return, so PictureClass() must refer to
    // an object that lasts longer than the picture, as XqvGeneratorGraphicClass does.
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
    // The picture is loaded anew for each draw and freed after it, trading time for memory when a
    // document holds many placeholders.
    if (const std::unique_ptr<TXqvPicture> picture = LoadPicture()) {
      picture->Draw(aCanvas, aRect);
      return;
    }
    QImage crossed(50, 50, QImage::Format_RGB32);
    crossed.fill(Qt::white);
    {
      // The inner block ends this painter before the image is used as the source of another
      // drawing.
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

// Size and content follow from the library item id alone, so requests to change them directly are
// ignored, and LoadFromStream reads nothing from the stream.
void TXqvGeneratorGraphic::SetHeight(int) {}
void TXqvGeneratorGraphic::SetWidth(int) {}
void TXqvGeneratorGraphic::LoadFromStream(QIODevice&) {}
