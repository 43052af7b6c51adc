/*
 * Tracks the edit widget that the editing actions work on, translates their captions and style
 * names, and supplies their dialogs. Focus changes of the application and explicit release calls
 * both end in SetDefaultWidget, the one place that assigns the target and tells the registered
 * callbacks. A release that comes while the target must be kept is only noted in FReleasePending,
 * and a later focus change settles it. Translation looks the English text up in one static table
 * and picks the column by FLanguage. The colour, file and error dialogs are built here only when
 * no callback replaces them, and then pass through DoCreateForm before they are shown.
 */
#include "Xqv.RichText.ControlPanel.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QHash>
#include <QMessageBox>

#include "Xqv.Color.h"
#include "Xqv.CommandSurface.h"

#include "Xqv.RichText.EditWidget.h"

namespace {

// Must stay equal to the initial value of FLanguage in the class, since SetLanguageName compares
// the names as plain strings.
const QString kEnglish = QStringLiteral("English (US)");

// Captions and hints of the editing actions and the standard style template
// names, by language (German, Spanish, French).
struct TRVATranslation {
  // The lookup key, matched exactly, case included. All four texts are UTF-8 and are converted
  // with QString::fromUtf8.
  const char* English;
  const char* German;
  const char* Spanish;
  const char* French;
};

// Captions, hints and style names share one key space, so an English text may appear only once: in
// the index a later row would replace an earlier one. The order of the rows has no effect on the
// lookup. Translations may repeat, as "Bold" and "Strong" both give "Fett" in German.
const TRVATranslation kTexts[] = {
    {"Select all", "Alles markieren", "Seleccionar todo", "Sélectionner tout"},
    {"Select all the content", "Den ganzen Inhalt markieren", "Seleccionar todo el contenido", "Sélectionner tout le contenu"},
    {"Bold", "Fett", "Negrita", "Gras"},
    {"Make the selection bold", "Die Auswahl fett formatieren", "Poner la selección en negrita", "Mettre la sélection en gras"},
    {"Italic", "Kursiv", "Cursiva", "Italique"},
    {"Make the selection italic", "Die Auswahl kursiv formatieren", "Poner la selección en cursiva", "Mettre la sélection en italique"},
    {"Underline", "Unterstrichen", "Subrayado", "Souligné"},
    {"Underline the selection", "Die Auswahl unterstreichen", "Subrayar la selección", "Souligner la sélection"},
    {"Strikethrough", "Durchgestrichen", "Tachado", "Barré"},
    {"Draw a line through the selection", "Die Auswahl durchstreichen", "Tachar la selección", "Barrer la sélection"},
    {"Subscript", "Tiefgestellt", "Subíndice", "Indice"},
    {"Superscript", "Hochgestellt", "Superíndice", "Exposant"},
    {"Grow Font", "Schrift vergrößern", "Agrandar fuente", "Agrandir la police"},
    {"Shrink Font", "Schrift verkleinern", "Reducir fuente", "Réduire la police"},
    {"Bullets", "Aufzählungszeichen", "Viñetas", "Puces"},
    {"Numbering", "Nummerierung", "Numeración", "Numérotation"},
    {"Align Left", "Linksbündig", "Alinear a la izquierda", "Aligner à gauche"},
    {"Align Right", "Rechtsbündig", "Alinear a la derecha", "Aligner à droite"},
    {"Center", "Zentriert", "Centrar", "Centrer"},
    {"Justify", "Blocksatz", "Justificar", "Justifier"},
    {"Increase Indent", "Einzug vergrößern", "Aumentar sangría", "Augmenter le retrait"},
    {"Decrease Indent", "Einzug verkleinern", "Disminuir sangría", "Diminuer le retrait"},
    {"Single Line Spacing", "Einfacher Zeilenabstand", "Interlineado sencillo", "Interligne simple"},
    {"1.5 Line Spacing", "1,5 Zeilen", "Interlineado 1,5", "Interligne 1,5"},
    {"Double Line Spacing", "Doppelter Zeilenabstand", "Interlineado doble", "Interligne double"},
    {"Undo", "Rückgängig", "Deshacer", "Annuler"},
    {"Undo the last change", "Die letzte Änderung rückgängig machen", "Deshacer el último cambio", "Annuler la dernière modification"},
    {"Redo", "Wiederholen", "Rehacer", "Rétablir"},
    {"Redo the last undone change", "Die letzte rückgängig gemachte Änderung wiederholen", "Rehacer el último cambio deshecho", "Rétablir la dernière modification annulée"},
    {"Line", "Linie", "Línea", "Ligne"},
    {"Insert a horizontal line", "Eine horizontale Linie einfügen", "Insertar una línea horizontal", "Insérer une ligne horizontale"},
    {"Insert Row Below", "Zeile unterhalb einfügen", "Insertar fila debajo", "Insérer une ligne en dessous"},
    {"Insert Row Above", "Zeile oberhalb einfügen", "Insertar fila encima", "Insérer une ligne au-dessus"},
    {"Insert Column Left", "Spalte links einfügen", "Insertar columna a la izquierda", "Insérer une colonne à gauche"},
    {"Insert Column Right", "Spalte rechts einfügen", "Insertar columna a la derecha", "Insérer une colonne à droite"},
    {"Delete Rows", "Zeilen löschen", "Eliminar filas", "Supprimer les lignes"},
    {"Delete Columns", "Spalten löschen", "Eliminar columnas", "Supprimer les colonnes"},
    {"Delete Table", "Tabelle löschen", "Eliminar tabla", "Supprimer le tableau"},
    {"Select Table", "Tabelle markieren", "Seleccionar tabla", "Sélectionner le tableau"},
    {"Select Rows", "Zeilen markieren", "Seleccionar filas", "Sélectionner les lignes"},
    {"Select Columns", "Spalten markieren", "Seleccionar columnas", "Sélectionner les colonnes"},
    {"Select Cell", "Zelle markieren", "Seleccionar celda", "Sélectionner la cellule"},
    {"Merge Cells", "Zellen verbinden", "Combinar celdas", "Fusionner les cellules"},
    {"Left Border", "Linker Rahmen", "Borde izquierdo", "Bordure gauche"},
    {"Right Border", "Rechter Rahmen", "Borde derecho", "Bordure droite"},
    {"Top Border", "Oberer Rahmen", "Borde superior", "Bordure supérieure"},
    {"Bottom Border", "Unterer Rahmen", "Borde inferior", "Bordure inférieure"},
    {"All Borders", "Alle Rahmenlinien", "Todos los bordes", "Toutes les bordures"},
    {"No Borders", "Kein Rahmen", "Sin bordes", "Aucune bordure"},
    {"Align Top", "Oben ausrichten", "Alinear arriba", "Aligner en haut"},
    {"Align Middle", "Zentriert ausrichten", "Alinear al centro", "Aligner au milieu"},
    {"Align Bottom", "Unten ausrichten", "Alinear abajo", "Aligner en bas"},
    {"Split Table", "Tabelle teilen", "Dividir tabla", "Fractionner le tableau"},
    {"Style Inspector", "Formatinspektor", "Inspector de estilos", "Inspecteur de styles"},
    {"Page Break", "Seitenumbruch", "Salto de página", "Saut de page"},
    {"Remove Page Break", "Seitenumbruch entfernen", "Quitar salto de página", "Supprimer le saut de page"},
    {"Clear Format", "Formatierung löschen", "Borrar formato", "Effacer la mise en forme"},
    {"Clear Both", "Beide Seiten freihalten", "Despejar ambos lados", "Dégager des deux côtés"},
    {"Clear Left", "Links freihalten", "Despejar a la izquierda", "Dégager à gauche"},
    {"Clear Right", "Rechts freihalten", "Despejar a la derecha", "Dégager à droite"},
    {"Clear None", "Nicht freihalten", "No despejar", "Ne pas dégager"},
    {"Change Case", "Groß-/Kleinschreibung", "Cambiar mayúsculas y minúsculas", "Modifier la casse"},
    {"Footnote", "Fußnote", "Nota al pie", "Note de bas de page"},
    {"Endnote", "Endnote", "Nota al final", "Note de fin"},
    // standard style templates
    {"Normal", "Standard", "Normal", "Normal"},
    {"heading 1", "Überschrift 1", "Título 1", "Titre 1"},
    {"heading 2", "Überschrift 2", "Título 2", "Titre 2"},
    {"heading 3", "Überschrift 3", "Título 3", "Titre 3"},
    {"heading 4", "Überschrift 4", "Título 4", "Titre 4"},
    {"heading 5", "Überschrift 5", "Título 5", "Titre 5"},
    {"heading 6", "Überschrift 6", "Título 6", "Titre 6"},
    {"heading 7", "Überschrift 7", "Título 7", "Titre 7"},
    {"heading 8", "Überschrift 8", "Título 8", "Titre 8"},
    {"heading 9", "Überschrift 9", "Título 9", "Titre 9"},
    {"Hyperlink", "Hyperlink", "Hipervínculo", "Lien hypertexte"},
    {"Title", "Titel", "Título", "Titre"},
    {"Subtitle", "Untertitel", "Subtítulo", "Sous-titre"},
    {"Quote", "Zitat", "Cita", "Citation"},
    {"List Paragraph", "Listenabsatz", "Párrafo de lista", "Paragraphe de liste"},
    {"Normal Indent", "Standardeinzug", "Sangría normal", "Retrait normal"},
    {"Emphasis", "Hervorhebung", "Énfasis", "Accentuation"},
    {"Subtle Emphasis", "Schwache Hervorhebung", "Énfasis sutil", "Accentuation légère"},
    {"Intense Emphasis", "Intensive Hervorhebung", "Énfasis intenso", "Accentuation intense"},
    {"Strong", "Fett", "Texto en negrita", "Élevé"},
    {"Intense Quote", "Intensives Zitat", "Cita destacada", "Citation intense"},
    {"Subtle Reference", "Schwacher Verweis", "Referencia sutil", "Référence légère"},
    {"Intense Reference", "Intensiver Verweis", "Referencia intensa", "Référence intense"},
    {"Block Text", "Blocktext", "Texto en bloque", "Normal centré"},
    {"header", "Kopfzeile", "Encabezado", "En-tête"},
    {"footer", "Fußzeile", "Pie de página", "Pied de page"},
    {"page number", "Seitenzahl", "Número de página", "Numéro de page"},
    {"caption", "Beschriftung", "Descripción", "Légende"},
    {"No Spacing", "Kein Leerraum", "Sin espaciado", "Sans interligne"},
    {"footnote text", "Fußnotentext", "Texto nota pie", "Note de bas de page"},
    {"endnote text", "Endnotentext", "Texto nota al final", "Note de fin"},
    {"footnote reference", "Fußnotenzeichen", "Referencia de nota al pie", "Appel note de bas de p."},
    {"endnote reference", "Endnotenzeichen", "Referencia de nota al final", "Appel de note de fin"},
};

// Built on the first call and kept for the life of the program; the initialisation of a local
// static is thread-safe. The values point into kTexts, which has static storage, so they stay
// valid.
const QHash<QString, const TRVATranslation*>& TextIndex() {
  static const QHash<QString, const TRVATranslation*> index = [] {
    QHash<QString, const TRVATranslation*> h;
    // The loop variable must be a reference: its address is stored, and the address of a copy
    // would dangle after each pass.
    for (const TRVATranslation& t : kTexts) h.insert(QString::fromUtf8(t.English), &t);
    return h;
  }();
  return index;
}

}  // namespace

TRVAControlPanel::TRVAControlPanel(QObject* aParent) : QObject(aParent) {
  // With no QApplication at this moment nothing is connected, and the target then changes only
  // through direct calls. Passing this as context ends the connection together with the panel.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    connect(app, &QApplication::focusChanged, this, [this](QWidget* o, QWidget* n) { FocusChanged(o, n); });
}

TRVAControlPanel::~TRVAControlPanel() = default;

TRVEditWidget* TRVAControlPanel::DefaultWidget() const { return FWidget.data(); }

TCustomRichView* TRVAControlPanel::DefaultControl() const {
  return FWidget ? &FWidget->RichViewEdit() : nullptr;
}

// Also accepts null, which clears the target.
void TRVAControlPanel::SetDefaultWidget(TRVEditWidget* aWidget) {
  // Reset before the test for the same widget, so that focus coming back to the current target
  // cancels a postponed release.
  FReleasePending = false;
  if (FWidget.data() == aWidget) return;
  // The previous control is no longer watched; otherwise its later destruction would clear a
  // target set since then. On a connection that was never made this does nothing.
  disconnect(FDestroyed);
  FWidget = aWidget;
  // The hosted control goes first when the widget is destroyed, so it is the
  // one watched: no caller may see a widget whose control is already gone.
  if (aWidget)
    FDestroyed = connect(&aWidget->RichViewEdit(), &QObject::destroyed, this, [this] { SetDefaultWidget(nullptr); });
  // Runs over a copy, so a callback may add or remove entries without invalidating the loop; such
  // changes count from the next notification. FWidget is already the new one here.
  for (const auto& f : std::vector(OnDefaultWidgetChanged)) f();
}

void TRVAControlPanel::ReleaseDefaultWidget(TRVEditWidget* aWidget) {
  // A widget that is no longer the target cannot release the one that replaced it.
  if (!aWidget || FWidget.data() != aWidget) return;
  // While the focus leaves, the application already names where it goes.
  if (KeepsTarget(QApplication::focusWidget())) {
    // The target stays for now; FocusChanged drops it once the focus reaches a widget for which
    // KeepsTarget is false.
    FReleasePending = true;
    return;
  }
  SetDefaultWidget(nullptr);
}

// True while the focus has not really moved to another control: a popup is open, no widget of the
// application has the focus, or the focus is in the target itself or in a command surface.
bool TRVAControlPanel::KeepsTarget(const QWidget* aFocus) const {
  if (QApplication::activePopupWidget() || !aFocus) return true;
  if (FWidget && (aFocus == FWidget.data() || FWidget->isAncestorOf(aFocus))) return true;
  return XqvIsInCommandSurface(aFocus);
}

void TRVAControlPanel::FocusChanged(QWidget*, QWidget* aNew) {
  // Walks from the focused widget upwards, so focus in an inner child selects the nearest edit
  // widget around it. parentWidget() also crosses window borders: a dialog whose parent is an edit
  // widget counts as part of it.
  for (QWidget* w = aNew; w; w = w->parentWidget())
    if (auto* edit = dynamic_cast<TRVEditWidget*>(w)) {
      SetDefaultWidget(edit);
      return;
    }
  // Without a pending release, focus on a control outside any edit widget leaves the target alone.
  // A null aNew keeps it too, and the release stays pending.
  if (FReleasePending && !KeepsTarget(aNew)) SetDefaultWidget(nullptr);
}

QStringList TRVAControlPanel::LanguageNames() {
  // Each name except the English one needs a matching branch in Translate; a name without one
  // would show English texts.
  return {kEnglish, QStringLiteral("German"), QStringLiteral("Spanish"), QStringLiteral("French")};
}

bool TRVAControlPanel::SetLanguageName(const QString& aName) {
  // The match is exact, so "german" is refused.
  if (!LanguageNames().contains(aName)) return false;
  // Choosing the current language again succeeds without a notification.
  if (aName == FLanguage) return true;
  // Set before the callbacks run, so that Translate already answers in the new language when they
  // refresh their captions.
  FLanguage = aName;
  for (const auto& f : std::vector(OnLanguageChanged)) f();
  return true;
}

QString TRVAControlPanel::Translate(const QString& anEnglish) const {
  // For an unknown text value() gives a null pointer, and the text comes back unchanged.
  const TRVATranslation* t = TextIndex().value(anEnglish);
  if (!t) return anEnglish;
  if (FLanguage == QLatin1String("German")) return QString::fromUtf8(t->German);
  if (FLanguage == QLatin1String("Spanish")) return QString::fromUtf8(t->Spanish);
  if (FLanguage == QLatin1String("French")) return QString::fromUtf8(t->French);
  return anEnglish;
}

// Uses the same table as the captions. Display names are not unique, so they cannot serve as keys:
// in French "Footnote" and "footnote text" both become "Note de bas de page".
QString TRVAControlPanel::StyleTemplateDisplayName(const QString& aName) const { return Translate(aName); }

void TRVAControlPanel::DoCreateForm(QWidget* aForm) {
  if (aForm && OnCreateForm) OnCreateForm(*this, aForm);
}

QString TRVAControlPanel::ChoosePicture() {
  QString name;
  bool handled = false;
  // The name counts only when the callback also sets handled; a name filled in without it is
  // dropped.
  if (OnChoosePicture) OnChoosePicture(*this, name, handled);
  return handled ? name : QString();
}

bool TRVAControlPanel::ChooseColor(QWidget* aParent, quint32& aColor, bool aAllowNone) {
  if (OnChooseColor) return OnChooseColor(aParent, aColor, aAllowNone);
  // clNone has no RGB value, so the dialog starts at black. Red is in the lowest byte: 0x0080FF is
  // red 255, green 128, blue 0.
  const quint32 rgb = aColor == clNone ? 0 : XqvColorToRGB(aColor);
  QColorDialog d(QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)), aParent);
  d.setOption(QColorDialog::DontUseNativeDialog, true);
  DoCreateForm(&d);
  // Cancelling returns before aColor is written, so the caller's colour is kept.
  if (d.exec() != QDialog::Accepted) return false;
  const QColor c = d.selectedColor();
  // Packs the channels in the same order as they were unpacked above: red 255, green 128, blue 0
  // give 0x0080FF.
  aColor = quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
  return true;
}

QString TRVAControlPanel::OpenFile(QWidget* aParent, const QString& aFilter, const QString& aDefaultExt) {
  if (OnOpenFile) return OnOpenFile(aParent, aFilter, aDefaultExt);
  // "Title|*.a;*.b|..." as Qt name filters.
  const QStringList parts = aFilter.split(QLatin1Char('|'));
  QStringList filters;
  // Takes the parts in pairs of title and patterns; a last title without patterns is ignored.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // Qt separates patterns by spaces, so "*.a;*.b" becomes "*.a *.b". "*.*" would miss names
    // without a dot, hence "*".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' ')).replace(QStringLiteral("*.*"), QStringLiteral("*"));
    // The title is cut at its first parenthesis so that the patterns do not appear twice: "XML
    // Files (*.xml)" with "*.xml" gives "XML Files (*.xml)" again. Both values go into one arg()
    // call, so a "%2" inside a title is not replaced.
    filters << QStringLiteral("%1 (%2)").arg(parts[i].section(QLatin1Char('('), 0, 0).trimmed(), patterns);
  }
  QFileDialog d(aParent);
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setNameFilters(filters);
  d.setDefaultSuffix(aDefaultExt);
  // Called after the options are set, so OnCreateForm receives the dialog fully configured and may
  // still adjust it.
  DoCreateForm(&d);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
  return d.selectedFiles().first();
}

void TRVAControlPanel::ShowError(QWidget* aParent, const QString& aMessage) {
  // A callback replaces the message box entirely; DoCreateForm is then not called from here.
  if (OnError) {
    OnError(aParent, aMessage);
    return;
  }
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), aMessage, QMessageBox::Ok, aParent);
  DoCreateForm(&box);
  // Blocks until the user closes the box.
  box.exec();
}
