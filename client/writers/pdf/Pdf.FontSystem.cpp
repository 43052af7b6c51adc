#include "Pdf.FontSystem.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kTrueTypeFormat = "TrueType";

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

bool EnsureFontConfig() {
  static const bool ok = FcInit() == FcTrue;
  return ok;
}

QString FcString(const FcChar8* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); }

bool IsTrueTypeOutline(FcPattern* aFace) {
  FcChar8* format = nullptr;
  return FcPatternGetString(aFace, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
         qstrcmp(reinterpret_cast<const char*>(format), kTrueTypeFormat) == 0;
}

bool IsInstalled(const QString& aFamily) {
  const QStringList& all = InstalledTrueTypeFamilies();
  auto it = std::lower_bound(all.begin(), all.end(), aFamily,
                             [](const QString& a, const QString& b) { return CompareFamilyNames(a, b) < 0; });
  return it != all.end() && CompareFamilyNames(*it, aFamily) == 0;
}

}  // namespace

int CompareFamilyNames(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive); }

const QStringList& InstalledTrueTypeFamilies() {
  static const QStringList families = [] {
    QStringList names;
    if (!EnsureFontConfig()) return names;
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>(kTrueTypeFormat));
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr));
    FontSetPtr faces(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!faces) return names;
    for (int i = 0; i < faces->nfont; ++i) {
      FcChar8* family = nullptr;
      for (int n = 0; FcPatternGetString(faces->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        const QString name = FcString(family);
        // Vertical variants of Far-East faces are not families of their own.
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('@'))) names.append(name);
      }
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
      const int c = CompareFamilyNames(a, b);
      return c != 0 ? c < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
  }();
  return families;
}

QStringList FontConfigAliases(const QString& aFamily) {
  QStringList result;
  if (aFamily.isEmpty() || !EnsureFontConfig()) return result;
  PatternPtr pattern(FcPatternCreate());
  const QByteArray name = aFamily.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  // The configuration's aliases of a name are bound strongly (or "same");
  // the generic families that every name receives are bound weakly.
  FcValue value;
  FcValueBinding binding;
  for (int n = 1; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, n, &value, &binding) == FcResultMatch; ++n) {
    if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
    const QString alias = FcString(value.u.s);
    if (CompareFamilyNames(alias, aFamily) != 0 && !result.contains(alias, Qt::CaseInsensitive)) result.append(alias);
  }
  return result;
}

QString FontConfigBestTrueTypeFamily(const QString& aFamily) {
  if (!EnsureFontConfig()) return {};
  PatternPtr pattern(FcPatternCreate());
  const QByteArray name = aFamily.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return {};
  for (int i = 0; i < sorted->nfont; ++i) {
    if (!IsTrueTypeOutline(sorted->fonts[i])) continue;
    FcChar8* family = nullptr;
    if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    const QString found = FcString(family);
    if (IsInstalled(found)) return found;
  }
  return {};
}
