#pragma once
// The picture handler of rich-text documents: what a picture object's file
// extension and picture kind are, and which picture class a class name
// stored in a document stands for. One handler serves the whole process
// (RVGraphicHandler); the rich-text service installs the program's own.
//
// This base knows the program's picture classes (Xqv.Cli.Pictures.h) by
// their class names, and the names registered for streaming with
// RegisterGraphicClass (letter case ignored).
#include <QString>

#include <memory>

#include "Xqv.Cli.Pictures.h"
#include "Xqv.RichText.Types.h"

class TRVGraphicHandler {
 public:
  TRVGraphicHandler() = default;
  virtual ~TRVGraphicHandler();
  TRVGraphicHandler(const TRVGraphicHandler&) = delete;
  TRVGraphicHandler& operator=(const TRVGraphicHandler&) = delete;

  // The file extension (lower case, no dot) of a picture: its class's own,
  // or for a raster picture of the imaging class or of a class without an
  // extension the format it read; empty for nullptr.
  virtual QString GetGraphicExt(const TXqvPicture* aGraphic);
  // The kind of a picture by its class (TIFF and WebP by the format an
  // imaging-class picture read); rvgtOther for nullptr and unknown kinds.
  virtual TRVGraphicType GetGraphicType(const TXqvPicture* aGraphic);
  // The picture class registered under a stored class name, or nullptr.
  virtual const TXqvPictureClass* GetGraphicClass(const QString& aClassName);

  // The class of PNG pictures and the default class of SVG pictures.
  const TXqvPictureClass* PngClass = &XqvPngClass;
  const TXqvPictureClass* DefaultSvgClass = &XqvSvgClass;

  // Makes a picture class known by its class name (and, with aName, under
  // that stored name too). Process-wide; registrations are never undone.
  static void RegisterGraphicClass(const TXqvPictureClass& aClass, const QString& aName = QString());
};

// The process-wide handler (a base handler until one is installed).
TRVGraphicHandler& RVGraphicHandler();
// Replaces the process-wide handler (the previous one is freed).
void RVSetGraphicHandler(std::unique_ptr<TRVGraphicHandler> aHandler);

// The rich-text kind of a picture class's graphic type.
TRVGraphicType RVGraphicTypeOf(TXqvGraphicType aType);
