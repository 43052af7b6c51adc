#include "u_Xqv_DevExColorPicker.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QPainter>

#include <memory>
#include <stdexcept>

#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Services.HTML.h"

namespace {

constexpr TColor kThemeColors[] = {
    XqvRGB(255, 255, 255), XqvRGB(0, 0, 0),     XqvRGB(140, 180, 210), XqvRGB(139, 0, 0),  XqvRGB(255, 0, 0),
    XqvRGB(0, 0, 255),     XqvRGB(47, 107, 85), XqvRGB(128, 0, 128),   XqvRGB(0, 255, 255), XqvRGB(0, 165, 255),
};

constexpr TColor kStandardColors[] = {
    XqvRGB(192, 0, 0),    XqvRGB(255, 0, 0),    XqvRGB(255, 192, 0),  XqvRGB(255, 255, 0), XqvRGB(146, 208, 80),
    XqvRGB(0, 176, 80),   XqvRGB(0, 176, 240),  XqvRGB(0, 112, 192),  XqvRGB(0, 32, 96),   XqvRGB(112, 48, 160),
};

// Percentages of the shade codes: 0-7 lighten, 8-12 darken.
constexpr int kShadePercent[] = {80, 60, 50, 40, 35, 25, 15, 5, 90, 75, 50, 25, 10};

constexpr int kDarkCodes[] = {2, 4, 5, 6, 7};
constexpr int kMediumCodes[] = {0, 1, 1, 9, 10};
constexpr int kLightCodes[] = {8, 9, 10, 11, 12};

const QString kTransparent = QStringLiteral("&Transparent");
const QString kAutomatic = QStringLiteral("&Automatic");

}  // namespace

TXqvDevExColorPicker::TXqvDevExColorPicker(TXqvPopupMenu* aPopupMenu, TXqvRibbon* aRibbon,
                                           TXqvGalleryItem* aGalleryItem)
    : FRibbon(aRibbon), FPopupMenu(aPopupMenu) {
  TXqvBarManager* manager = aPopupMenu ? aPopupMenu->LinksManager() : nullptr;
  if (!manager) throw std::invalid_argument("TXqvDevExColorPicker needs a popup menu of a bar manager");
  FColorGalleryItem = aGalleryItem;
  if (!FColorGalleryItem) {
    FColorGalleryItem = manager->Adopt(new TXqvGalleryItem(manager, QString()));
    FColorGalleryItem->SetCaption(QStringLiteral("Font Highlight Color"));
  }
  if (aRibbon) FColorGlyphSize = QFontMetrics(aRibbon->font()).height();

  TXqvGalleryItem* g = FColorGalleryItem;
  g->SetColumnCount(10);
  g->SetGroupSpacing(4);
  g->SetItemTextPosition(TXqvGalleryTextPosition::itpNone);
  g->SetSelectionMode(TXqvGallerySelectionMode::smSingle);
  g->SetImageSize(QSize(FColorGlyphSize, FColorGlyphSize));
  g->ClearGroups();
  FThemeColorsGroup = g->AddGroup(QStringLiteral("Theme Colors"));
  FAccentColorsGroup = g->AddGroup();
  FAccentColorsGroup->SetCaptionVisible(false);
  FAccentColorsGroup->SetRowSpacing(-1);
  FStandardColorsGroup = g->AddGroup(QStringLiteral("Standard Colors"));
  FCustomColorsGroup = g->AddGroup(QStringLiteral("Custom Colors"));
  FCustomColorsGroup->SetCaptionVisible(false);
  FClickHandler = g->OnItemClick().Add([this](TXqvGalleryGroupItem* anItem) { GalleryItemClick(anItem); });

  FNoColorButton = manager->AddButton(QString());
  FNoColorButton->SetCheckable(true);
  FNoColorHandler = FNoColorButton->OnClick().Add([this](TXqvBarItem*) { NoColorClick(); });
  FMoreColorsButton = manager->AddButton(QString());
  FMoreColorsButton->SetCaption(QStringLiteral("&More Colors..."));
  FMoreHandler = FMoreColorsButton->OnClick().Add([this](TXqvBarItem*) { MoreColorsClick(); });
  UpdateNoColorButton();

  manager->BeginUpdate();
  aPopupMenu->AddLink(FNoColorButton);
  aPopupMenu->AddLink(g);
  aPopupMenu->AddLink(FMoreColorsButton);
  manager->EndUpdate();

  FillThemeAndShadeGroups();
  FillStandardGroup();
  NoColorClick();
}

TXqvDevExColorPicker::~TXqvDevExColorPicker() {
  if (FColorGalleryItem) FColorGalleryItem->OnItemClick().Remove(FClickHandler);
  if (FNoColorButton) FNoColorButton->OnClick().Remove(FNoColorHandler);
  if (FMoreColorsButton) FMoreColorsButton->OnClick().Remove(FMoreHandler);
}

void TXqvDevExColorPicker::ColorChanged() {
  if (FOnColorChanged) FOnColorChanged(this);
}

void TXqvDevExColorPicker::SetClNoneIsBlack(bool aValue) {
  if (FClNoneIsBlack == aValue) return;
  FClNoneIsBlack = aValue;
  UpdateNoColorButton();
}

void TXqvDevExColorPicker::UpdateNoColorButton() {
  if (!FNoColorButton) return;
  FNoColorButton->SetCaption(FClNoneIsBlack ? kAutomatic : kTransparent);
  FNoColorButton->SetGlyph(CreateColorGlyph(FClNoneIsBlack ? clBlack : clNone, 16));
}

QImage TXqvDevExColorPicker::CreateColorGlyph(TColor aColor, int aSize) const {
  const int size = aSize > 0 ? aSize : FColorGlyphSize;
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  if (aColor != clNone)
    p.fillRect(image.rect(), QColor(XqvColorRed(aColor), XqvColorGreen(aColor), XqvColorBlue(aColor)));
  p.setPen(QColor(221, 221, 221));
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, size - 1, size - 1);
  return image;
}

QString TXqvDevExColorPicker::ColorCaption(TColor aColor) {
  const QString name = XqvCssColorName(aColor);
  if (!name.isEmpty()) return name;
  // The program's notation: blue in the high byte, so blue comes first.
  return QStringLiteral("$%1").arg(quint32(aColor) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

TColor TXqvDevExColorPicker::ShadeColor(TColor aColor, int aCode) {
  if (aCode < 0 || aCode > 12) return aColor;
  const double p = kShadePercent[aCode];
  auto channel = [&](int c) {
    return aCode <= 7 ? int(255 - p / 100.0 * (255 - c)) : int(c * p / 100.0);
  };
  return XqvRGB(channel(XqvColorRed(aColor)), channel(XqvColorGreen(aColor)), channel(XqvColorBlue(aColor)));
}

const int* TXqvDevExColorPicker::ShadeCodes(TColor aColor) {
  const int brightness = (XqvColorRed(aColor) + XqvColorGreen(aColor) + XqvColorBlue(aColor)) / 3;
  if (brightness < 20) return kDarkCodes;
  if (brightness < 230) return kMediumCodes;
  return kLightCodes;
}

TXqvGalleryGroupItem* TXqvDevExColorPicker::AddColorItem(TXqvGalleryGroup* aGroup, TColor aColor) {
  TXqvGalleryGroupItem* item = aGroup->AddItem(ColorCaption(aColor));
  item->SetGlyph(CreateColorGlyph(aColor));
  item->SetTag(QVariant::fromValue(quint32(aColor)));
  return item;
}

void TXqvDevExColorPicker::FillThemeAndShadeGroups() {
  TXqvBarManager* manager = FColorGalleryItem->Manager();
  manager->BeginUpdate();
  FThemeColorsGroup->Clear();
  FAccentColorsGroup->Clear();
  for (TColor c : kThemeColors) AddColorItem(FThemeColorsGroup, c);
  TColor shades[5][10];
  for (int column = 0; column < 10; ++column) {
    const int* codes = ShadeCodes(kThemeColors[column]);
    for (int row = 0; row < 5; ++row) shades[row][column] = ShadeColor(kThemeColors[column], codes[row]);
  }
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 10; ++column) AddColorItem(FAccentColorsGroup, shades[row][column]);
  manager->EndUpdate();
}

void TXqvDevExColorPicker::FillStandardGroup() {
  TXqvBarManager* manager = FColorGalleryItem->Manager();
  manager->BeginUpdate();
  FStandardColorsGroup->Clear();
  for (TColor c : kStandardColors) AddColorItem(FStandardColorsGroup, c);
  manager->EndUpdate();
}

void TXqvDevExColorPicker::GalleryItemClick(TXqvGalleryGroupItem* anItem) {
  if (FNoColorButton) FNoColorButton->SetChecked(false);
  if (!anItem || !anItem->IsSelected()) return;
  FColor = TColor(anItem->Tag().toUInt());
  ColorChanged();
}

void TXqvDevExColorPicker::NoColorClick() {
  if (FColorGalleryItem) FColorGalleryItem->ClearSelection();
  if (FNoColorButton) FNoColorButton->SetChecked(true);
  FColor = clNone;
  ColorChanged();
}

void TXqvDevExColorPicker::MoreColorsClick() {
  if (FBusy) return;
  FBusy = true;
  QColorDialog* dialog = FColorDialog;
  std::unique_ptr<QColorDialog> temporary;
  if (!dialog) {
    temporary = std::make_unique<QColorDialog>(FRibbon ? FRibbon->window() : nullptr);
    temporary->setOption(QColorDialog::DontUseNativeDialog);
    dialog = temporary.get();
  }
  const TColor start = FColor == clNone ? clBlack : FColor;
  dialog->setCurrentColor(QColor(XqvColorRed(start), XqvColorGreen(start), XqvColorBlue(start)));
  const bool confirmed = dialog->exec() == QDialog::Accepted;
  FBusy = false;
  if (!confirmed || !FColorGalleryItem) return;
  const QColor chosen = dialog->currentColor();
  FCustomColorsGroup->SetCaptionVisible(true);
  TXqvGalleryGroupItem* item = AddColorItem(FCustomColorsGroup, XqvRGB(chosen.red(), chosen.green(), chosen.blue()));
  item->SetSelected(true);
  GalleryItemClick(item);
}
