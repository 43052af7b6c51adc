/*
 * Reads and writes entries of the information dictionary and the catalog, and converts dates to
 * and from PDF date text. The accessors work directly on fData, which must be set through SetData
 * before they are used. The open action differs: it is kept as a pointer and enters the dictionary
 * when SaveOpenAction runs. Enumerations are stored as PDF names through tables indexed by the
 * enumerator, and a missing or unknown name reads as the default.
 */
#include "Pdf.Info.h"

#include <QTimeZone>

#include "Pdf.Document.h"
#include "Pdf.Outlines.h"

namespace {

QByteArray Two(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

// The position of a name is the value of its enumerator in TPdfPageLayout, so the two must change
// together: index 2 is plTwoColumnLeft.
const char* const kLayoutNames[] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
// Paired in the same way with TPdfPageMode.
const char* const kModeNames[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
// Entry i belongs to the flag 1u << i of TPdfViewerPreference; the loops over the preferences
// count to 6 to match.
const char* const kPreferenceNames[] = {"HideToolbar", "HideMenubar", "HideWindowUI",
                                        "FitWindow",   "CenterWindow", "PrintScaling"};

// Turns the position of the name in the table into the enumerator. Callers pass null for a missing
// entry or one that is not a name, and get aDefault.
template <typename E, size_t N>
E FromName(const TPdfName* aName, const char* const (&aNames)[N], E aDefault) {
  if (!aName) return aDefault;
  for (size_t i = 0; i < N; ++i)
    if (aName->Value() == aNames[i]) return E(i);
  return aDefault;
}

// Replaces the bytes of an existing name entry, or adds the entry.
void SetName(TPdfDictionary* aDict, const QByteArray& aKey, const QByteArray& aValue) {
  // Changing the name in place keeps the entry's position, whereas AddItem would move it to the
  // end of the dictionary.
  if (TPdfName* n = aDict->PdfNameByName(aKey))
    n->SetValue(aValue);
  else
    aDict->AddItem(aKey, aValue);
}

}  // namespace

QByteArray DateTimeToPdfDate(const QDateTime& aDateTime) {
  const QDate d = aDateTime.date();
  const QTime t = aDateTime.time();
  QByteArray s = "D:" + QByteArray::number(d.year()).rightJustified(4, '0') + Two(d.month()) + Two(d.day()) +
                 Two(t.hour()) + Two(t.minute()) + Two(t.second());
  const int offset = aDateTime.offsetFromUtc();
  if (offset == 0) return s + 'Z';
  // The sign is written on its own, so the division works on the absolute value: -12600 seconds
  // are 210 minutes and give -03'30'.
  const int minutes = std::abs(offset) / 60;
  return s + (offset < 0 ? '-' : '+') + Two(minutes / 60) + '\'' + Two(minutes % 60) + '\'';
}

QDateTime PdfDateToDateTime(const QByteArray& aText) {
  // The prefix and 14 digits are the least accepted, so dates shortened to the day or the minute
  // are refused.
  if (aText.size() < 16 || !aText.startsWith("D:")) return {};
  int v[6];
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  int p = 2;
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    v[i] = aText.mid(p, widths[i]).toInt(&ok);
    // toInt accepts a sign, so without this test a field such as +5 would pass as a two-digit
    // number.
    if (!ok || aText.mid(p, widths[i]).startsWith('-') || aText.mid(p, widths[i]).startsWith('+')) return {};
    p += widths[i];
  }
  if (v[3] >= 24 || v[4] >= 60 || v[5] >= 60) return {};
  const QDate date(v[0], v[1], v[2]);
  if (!date.isValid()) return {};
  const QTime time(v[3], v[4], v[5]);
  const QByteArray zone = aText.mid(16);
  if (zone.isEmpty()) return QDateTime(date, time);
  if (zone.startsWith('Z')) return QDateTime(date, time, QTimeZone::utc());
  if (zone.startsWith('+') || zone.startsWith('-')) {
    bool okH = false, okM = true;
    const int hours = zone.mid(1, 2).toInt(&okH);
    int minutes = 0;
    // The minutes start at index 4, past the apostrophe: +05'30' gives 5 and 30, an offset of
    // 19800 seconds. A zone of hours alone leaves them at 0.
    if (zone.size() >= 6) minutes = zone.mid(4, 2).toInt(&okM);
    if (!okH || !okM || hours > 23 || minutes > 59) return {};
    const int offset = (hours * 60 + minutes) * 60 * (zone.startsWith('-') ? -1 : 1);
    return QDateTime(date, time, QTimeZone(offset));
  }
  // Text after the seconds that does not start a zone is ignored, and the time is taken as local.
  return QDateTime(date, time);
}

// ---------------------------------------------------------------------------

QString TPdfInfo::Author() const { return fData->PdfTextStringValueByName("Author"); }
// Setting a value again replaces the earlier entry, because AddItem drops the old value of a key.
void TPdfInfo::SetAuthor(const QString& V) { fData->AddItemTextString("Author", V); }
QString TPdfInfo::Creator() const { return fData->PdfTextStringValueByName("Creator"); }
void TPdfInfo::SetCreator(const QString& V) { fData->AddItemTextString("Creator", V); }
QString TPdfInfo::Title() const { return fData->PdfTextStringValueByName("Title"); }
void TPdfInfo::SetTitle(const QString& V) { fData->AddItemTextString("Title", V); }
QString TPdfInfo::Subject() const { return fData->PdfTextStringValueByName("Subject"); }
void TPdfInfo::SetSubject(const QString& V) { fData->AddItemTextString("Subject", V); }
QString TPdfInfo::Keywords() const { return fData->PdfTextStringValueByName("Keywords"); }
void TPdfInfo::SetKeywords(const QString& V) { fData->AddItemTextString("Keywords", V); }
// A missing date reads as empty text, which PdfDateToDateTime turns into an invalid QDateTime.
QDateTime TPdfInfo::CreationDate() const { return PdfDateToDateTime(fData->PdfTextValueByName("CreationDate")); }
void TPdfInfo::SetCreationDate(const QDateTime& V) { fData->AddItemText("CreationDate", DateTimeToPdfDate(V)); }
QDateTime TPdfInfo::ModDate() const { return PdfDateToDateTime(fData->PdfTextValueByName("ModDate")); }
void TPdfInfo::SetModDate(const QDateTime& V) { fData->AddItemText("ModDate", DateTimeToPdfDate(V)); }

// ---------------------------------------------------------------------------

TPdfPageLayout TPdfCatalog::PageLayout() const {
  return FromName(fData->PdfNameByName("PageLayout"), kLayoutNames, TPdfPageLayout::plSinglePage);
}

void TPdfCatalog::SetPageLayout(TPdfPageLayout V) { SetName(fData, "PageLayout", kLayoutNames[int(V)]); }

TPdfPageMode TPdfCatalog::PageMode() const {
  return FromName(fData->PdfNameByName("PageMode"), kModeNames, TPdfPageMode::pmUseNone);
}

void TPdfCatalog::SetPageMode(TPdfPageMode V) { SetName(fData, "PageMode", kModeNames[int(V)]); }

// Getters pass false so that reading does not change the catalog. A new dictionary shares the
// object manager of fData, without which references stored in it could not be resolved.
TPdfDictionary* TPdfCatalog::ViewerPreferences(bool aCreate) const {
  TPdfDictionary* prefs = fData->PdfDictionaryByName("ViewerPreferences");
  if (!prefs && aCreate) {
    prefs = new TPdfDictionary(fData->ObjectMgr());
    fData->AddItem("ViewerPreferences", prefs);
  }
  return prefs;
}

TPdfPageMode TPdfCatalog::NonFullScreenPageMode() const {
  const TPdfDictionary* prefs = ViewerPreferences(false);
  return prefs ? FromName(prefs->PdfNameByName("NonFullScreenPageMode"), kModeNames, TPdfPageMode::pmUseNone)
               : TPdfPageMode::pmUseNone;
}

void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode V) {
  TPdfDictionary* prefs = ViewerPreferences(true);
  // Other modes remove the entry, so pmFullScreen reads back as pmUseNone.
  if (V == TPdfPageMode::pmUseOutlines || V == TPdfPageMode::pmUseThumbs)
    prefs->AddItem("NonFullScreenPageMode", kModeNames[int(V)]);
  else
    prefs->RemoveItem("NonFullScreenPageMode");
}

TPdfViewerPreferences TPdfCatalog::ViewerPreference() const {
  TPdfViewerPreferences result;
  const TPdfDictionary* prefs = ViewerPreferences(false);
  if (!prefs) return result;
  // The presence of an entry sets its flag and the value is not looked at. This fits
  // SetViewerPreference, which removes the entries of cleared flags instead of writing false.
  for (int i = 0; i < 6; ++i)
    if (prefs->ValueByName(kPreferenceNames[i])) result |= TPdfViewerPreference(1u << i);
  return result;
}

void TPdfCatalog::SetViewerPreference(TPdfViewerPreferences V) {
  // Clearing the flags does not create a dictionary just to remove entries from it.
  TPdfDictionary* prefs = ViewerPreferences(V != TPdfViewerPreferences());
  if (!prefs) return;
  for (int i = 0; i < 6; ++i) {
    const TPdfViewerPreference pref = TPdfViewerPreference(1u << i);
    if (!V.testFlag(pref))
      prefs->RemoveItem(kPreferenceNames[i]);
    else if (pref == vpEnforcePrintScaling)
      prefs->AddItem(kPreferenceNames[i], "None");
    else
      prefs->AddItem(kPreferenceNames[i], new TPdfBoolean(true));
  }
  if (V.testFlag(vpEnforcePrintScaling)) {
    // Enforce names the preference that a viewer may not override, so it comes and goes together
    // with PrintScaling.
    prefs->AddItem("Enforce", TPdfArray::CreateNames(nullptr, {"PrintScaling"}));
    if (fOwner) fOwner->RaiseFileFormat(TPdfFileFormat::pdf16);
  } else {
    prefs->RemoveItem("Enforce");
  }
}

TPdfDictionary* TPdfCatalog::Pages() const {
  // A reference is resolved through the object manager, so a node that it does not find raises the
  // error too.
  TPdfDictionary* pages = fData->PdfDictionaryByName("Pages");
  if (!pages) throw EPdfInvalidOperation(QStringLiteral("GetPages"));
  return pages;
}

void TPdfCatalog::SetPages(TPdfDictionary* V) {
  // Null or a dictionary of another type is ignored without an error, and the previous page tree
  // stays.
  if (V && V->TypeOf() == "Pages") fData->AddItem("Pages", V);
}

// SetOpenAction changes just the pointer, so this has to run before the catalog is written.
// Removing the entry when there is no destination keeps an action saved earlier from staying
// behind.
void TPdfCatalog::SaveOpenAction() {
  if (fOpenAction)
    fData->AddItem("OpenAction", fOpenAction->GetValue());
  else
    fData->RemoveItem("OpenAction");
}
