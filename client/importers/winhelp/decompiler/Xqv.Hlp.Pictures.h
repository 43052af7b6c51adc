#pragma once
// The pictures of a help file (the SHG and MRB forms: one or more
// device-dependent or device-independent bitmaps or metafiles, packed by
// run length, LZ77 or both) turned into a Windows bitmap file (".bmp") or a
// placeable metafile (".wmf"). Sizes and offsets are checked against the
// picture's bytes, and what the pixels take against the allowance.
#include <QByteArray>

#include "Xqv.Hlp.Bytes.h"

struct TXqvHlpPictureFile {
  QByteArray Data;
  bool IsMetafile = false;  // ".wmf" rather than ".bmp"
};

// The first picture of aPicture that converts; raises
// EXqvHlpDamagedException when none does.
TXqvHlpPictureFile XqvHlpConvertPicture(const QByteArray& aPicture, TXqvHlpAllowance& anAllowance);
