/*
 * Opens the shared chromatogram, spectrum and zoom sheets for a map pane and acts on their answers
 * when they close. The first two check the run before opening, look it up again by its ID
 * afterwards, find or make the linked pane and leave the reading of the sheet to that pane. The
 * zoom sheet is read here and redraws the map itself. Since a sheet answers later, each closure
 * holds the map in a QPointer and gives up if it is gone.
 */
#include "tessivane/displays/chromatogram/MapDisplaySheets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/LocaleNumberSymbols.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/LinkedPanes.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/spectrum/SharedSheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySheets.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/rules/SheetFieldRules.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

using Sheet = SharedSheets::Sheet;

bool showsToolTips() { return UserDefaults::standard().boolForKey("displayInfoMessages"); }

// A tag without a line edit reads like an empty field. The decimal separator is the user's, so
// numbers are read as that user types them.
SheetFieldRules::FieldValue fieldOf(const QDialog& sheet, int tag) {
  const auto* field = qobject_cast<const QLineEdit*>(findByTag(const_cast<QDialog*>(&sheet), tag));
  return SheetFieldRules::readField(field != nullptr ? field->text().toStdString() : std::string(),
                                    userDecimalSeparator());
}

// The pane of exactly class Pane over the map's first link of kind, else a new one below the map
// showing placeholder and linked to it both ways.
template <class Pane>
Pane* linkedOrNewPane(Map_Display& map, LinkKind kind, SpectrumSingle* placeholder) {
  // A link whose pane is not of the wanted class does not end the search; a new pane is then made
  // as if there were no link. The placeholder is used only for a new pane, and a linked one keeps
  // what it shows until the caller fills it.
  if (const std::shared_ptr<Link> link = firstLinkOfKind(map.mapDisplayManager().viewLinks(), kind))
    if (Pane* linked = linkedPaneOfClass<Pane>(*link)) return linked;
  // Null when no pane of this class results, so callers test the answer before using it.
  return dynamic_cast<Pane*>(insertLinkedPaneBelow(map, placeholder, kind));
}

}  // namespace

MapDisplaySheets::MapDisplaySheets(Map_Display& pane, Map_DisplayManager& manager) : pane_(pane), manager_(manager) {}

void MapDisplaySheets::displayChromatogramPanel(bool fragment) {
  Chromatogram* run = manager_.chromatogram();
  // A run whose parallel fragmentation is not recorded counts as one without it, so the fragment
  // form is refused for it.
  if (run == nullptr || run->managedObjectContext() == nullptr ||
      (fragment && !run->parallelFragmentation().value_or(false))) {
    pane_.showAlertOnWindow(QStringLiteral("Can not display the underlying chromatogram."),
                      QStringLiteral("No chromatogram could be found."), false);
    return;
  }
  // The closure keeps the run's ID and context instead of the run itself, because the run may be
  // deleted while the sheet is open.
  SharedSheets::shared().begin(
      Sheet::chromatogram, pane_.window(), showsToolTips(),
      [map = QPointer<Map_Display>(&pane_), context = run->managedObjectContext(), runID = run->objectID(), fragment](
          int returnCode, const QDialog& sheet) {
        // Every code but cancel goes on, and is passed to the pane along with the sheet because it
        // carries part of the choice. The spectrum and zoom sheets, by contrast, act on the
        // execute code alone.
        if (map == nullptr || returnCode == SharedSheets::cancelCode) return;
        // The lookup may find nothing or an object of another class; both end as null and nothing
        // is shown.
        auto* chosen = dynamic_cast<Chromatogram*>(context->existingObjectWithID(runID).value_or(nullptr));
        if (chosen == nullptr) return;
        ChromatogramSpectrum* placeholder = fragment ? nullFragmentChromatogram(*chosen) : nullChromatogram(*chosen);
        if (ChromSpectrum_Display* pane = linkedOrNewPane<ChromSpectrum_Display>(*map, LinkKind::ChromMap, placeholder))
          pane->reconstruction().showChromatogramSheetResult(chosen, returnCode, fragment, sheet);
      },
      fragment ? SharedSheets::ChromatogramForm::fragment : SharedSheets::ChromatogramForm::map);
}

void MapDisplaySheets::displaySpectrumPanel() {
  Chromatogram* run = manager_.chromatogram();
  // Tested before the sheet opens, as a time range can be summed only where the run has at least
  // one spectrum.
  if (run == nullptr || run->managedObjectContext() == nullptr || firstSpectrum(*run) == nullptr) {
    pane_.showAlertOnWindow(QStringLiteral("Can not display underlying spectra."),
                      QStringLiteral("No chromatogram with spectra could be found."), false);
    return;
  }
  SharedSheets::shared().begin(
      Sheet::spectrum, pane_.window(), showsToolTips(),
      [map = QPointer<Map_Display>(&pane_), context = run->managedObjectContext(), runID = run->objectID()](
          int returnCode, const QDialog& sheet) {
        if (map == nullptr || returnCode != SharedSheets::executeCode) return;
        auto* chosen = dynamic_cast<Chromatogram*>(context->existingObjectWithID(runID).value_or(nullptr));
        if (chosen == nullptr) return;
        if (Spectrum_Display* pane = linkedOrNewPane<Spectrum_Display>(*map, LinkKind::SpectrumMap, nullSpectrum(*chosen)))
          pane->sheets().displaySpectrumFromPanelWithChromatogram(chosen, sheet);
      });
}

void MapDisplaySheets::zoomPanel() {
  SharedSheets::shared().begin(Sheet::zoom, pane_.window(), showsToolTips(),
                               [this, map = QPointer<Map_Display>(&pane_)](int returnCode, const QDialog& sheet) {
                                 // Capturing this is sound only together with the test of map:
                                 // this object is owned by the pane, so it lives as long as the
                                 // pane does. The test must come before zoomFromPanel is called.
                                 if (map != nullptr && returnCode == SharedSheets::executeCode) zoomFromPanel(sheet);
                               });
}

void MapDisplaySheets::zoomFromPanel(const QDialog& sheet) {
  const SheetFieldRules::ZoomFields fields{fieldOf(sheet, SharedSheets::fromXTag), fieldOf(sheet, SharedSheets::toXTag),
                                           fieldOf(sheet, SharedSheets::fromYTag), fieldOf(sheet, SharedSheets::toYTag)};
  // The shown bounds supply the ends left blank: with m/z 400 to 1200 shown, a blank start and 800
  // as the end give 400 to 800. All four fields are judged together, so one bad entry also
  // discards the good ones.
  const std::optional<Rect> zoom = SheetFieldRules::mapZoom(fields, manager_.displayedDataBounds());
  if (!zoom) {
    logInfo(displaysLogCategory, "The zoom sheet holds a field that is no number; the map keeps its range.");
    return;
  }
  // The rectangle holds an origin and a size, while the map takes both ends of each axis; hence
  // maxX and maxY instead of width and height.
  manager_.drawMapFromXToXFromYToY(zoom->x, zoom->maxX(), zoom->y, zoom->maxY());
}

}  // namespace tessivane
