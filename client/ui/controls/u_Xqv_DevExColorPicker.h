#pragma once
// A ribbon colour chooser: fills a popup menu with a no-colour entry, a
// gallery of swatches (theme colours, five rows of their shades, standard
// colours and the custom colours chosen so far) and "More Colors...", which
// opens a colour dialog. The picker keeps the chosen colour and reports
// every choice through one change event; what the colour is applied to is
// the owner's business.
#include <QColorDialog>
#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>

#include "Xqv.Types.h"

class TXqvBarButton;
class TXqvGalleryGroup;
class TXqvGalleryGroupItem;
class TXqvGalleryItem;
class TXqvPopupMenu;
class TXqvRibbon;

class TXqvDevExColorPicker {
 public:
  using TNotifyEvent = std::function<void(TXqvDevExColorPicker* Sender)>;

  // Fills aPopupMenu; aGalleryItem is used when given, else the picker makes
  // one in the menu's bar manager. Nothing is owned but what it makes
  // there, which belongs to the bar manager.
  TXqvDevExColorPicker(TXqvPopupMenu* aPopupMenu, TXqvRibbon* aRibbon, TXqvGalleryItem* aGalleryItem = nullptr);
  ~TXqvDevExColorPicker();
  TXqvDevExColorPicker(const TXqvDevExColorPicker&) = delete;
  TXqvDevExColorPicker& operator=(const TXqvDevExColorPicker&) = delete;

  // Writing the colour selects no swatch and notifies nobody; owners call
  // ColorChanged when they mean it.
  TColor Color() const { return FColor; }
  void SetColor(TColor aColor) { FColor = aColor; }
  void ColorChanged();
  const TNotifyEvent& OnColorChanged() const { return FOnColorChanged; }
  void SetOnColorChanged(TNotifyEvent anEvent) { FOnColorChanged = std::move(anEvent); }
  // The dialog of "More Colors..."; without one a temporary dialog is made
  // for each use.
  QColorDialog* ColorDialog() const { return FColorDialog; }
  void SetColorDialog(QColorDialog* aDialog) { FColorDialog = aDialog; }
  // The no-colour entry reads "&Automatic" with a black swatch instead of
  // "&Transparent"; the colour it selects is the no-colour value either way.
  bool ClNoneIsBlack() const { return FClNoneIsBlack; }
  void SetClNoneIsBlack(bool aValue);

  TXqvGalleryItem* ColorGalleryItem() const { return FColorGalleryItem; }
  TXqvGalleryGroup* ThemeColorsGroup() const { return FThemeColorsGroup; }
  TXqvGalleryGroup* AccentColorsGroup() const { return FAccentColorsGroup; }
  TXqvGalleryGroup* StandardColorsGroup() const { return FStandardColorsGroup; }
  TXqvGalleryGroup* CustomColorsGroup() const { return FCustomColorsGroup; }
  TXqvBarButton* NoColorButton() const { return FNoColorButton; }
  TXqvBarButton* MoreColorsButton() const { return FMoreColorsButton; }
  int ColorGlyphSize() const { return FColorGlyphSize; }

  // A square swatch: the colour framed in 221,221,221; for the no-colour
  // value the inside stays transparent. Size 0: the picker's glyph size.
  QImage CreateColorGlyph(TColor aColor, int aSize = 0) const;
  // The swatch caption: the colour's CSS name, else "$" and six hexadecimal
  // digits, blue first.
  static QString ColorCaption(TColor aColor);
  // One shade of a theme colour by its code (0-7 lighter, 8-12 darker).
  static TColor ShadeColor(TColor aColor, int aCode);
  // The five shade codes of a theme colour, by its brightness.
  static const int* ShadeCodes(TColor aColor);

  // What the menu entries do (the views call them).
  void NoColorClick();
  void MoreColorsClick();

 private:
  void GalleryItemClick(TXqvGalleryGroupItem* anItem);
  TXqvGalleryGroupItem* AddColorItem(TXqvGalleryGroup* aGroup, TColor aColor);
  void FillThemeAndShadeGroups();
  void FillStandardGroup();
  void UpdateNoColorButton();

  TColor FColor = clNone;
  int FColorGlyphSize = 16;
  QPointer<QColorDialog> FColorDialog;
  QPointer<TXqvGalleryItem> FColorGalleryItem;
  QPointer<TXqvRibbon> FRibbon;
  QPointer<TXqvPopupMenu> FPopupMenu;
  TXqvGalleryGroup* FThemeColorsGroup = nullptr;
  TXqvGalleryGroup* FAccentColorsGroup = nullptr;
  TXqvGalleryGroup* FStandardColorsGroup = nullptr;
  TXqvGalleryGroup* FCustomColorsGroup = nullptr;
  QPointer<TXqvBarButton> FNoColorButton;
  QPointer<TXqvBarButton> FMoreColorsButton;
  TNotifyEvent FOnColorChanged;
  bool FClNoneIsBlack = false;
  bool FBusy = false;
  quint64 FClickHandler = 0;
  quint64 FNoColorHandler = 0;
  quint64 FMoreHandler = 0;
};
