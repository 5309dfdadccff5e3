/*
 * Puts the shared sheets over a spectrum pane and turns what was typed into calls on the pane or
 * its manager. Opening a sheet returns at once; the work happens in a callback that gets the
 * return code and the dialog when the sheet ends. Because the pane or the run may be gone by then,
 * the callbacks hold a QPointer to the pane, and those for a run hold its context and object ID
 * and look it up again. Typed text passes through fieldOf to SheetFieldRules, which works out the
 * range, and the pane or its manager then draws it.
 */
#include "tessivane/displays/spectrum/SpectrumDisplaySheets.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/text/LocaleNumberSymbols.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/spectrum/SharedSheets.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SheetFieldRules.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

using Sheet = SharedSheets::Sheet;

// Read anew for each sheet, so a changed setting takes effect the next time one is opened.
bool showsToolTips() { return UserDefaults::standard().boolForKey("displayInfoMessages"); }

// A tag with no widget, or with one that is not a line edit, reads as empty text, the same as a
// blank field. The const_cast is needed because findByTag takes a mutable widget; the dialog is
// only read here.
SheetFieldRules::FieldValue fieldOf(const QDialog& sheet, int tag) {
  const auto* field = qobject_cast<const QLineEdit*>(findByTag(const_cast<QDialog*>(&sheet), tag));
  return SheetFieldRules::readField(field != nullptr ? field->text().toStdString() : std::string(),
                                    userDecimalSeparator());
}

// Shows a warning with a single OK button. The callback is empty because there is no choice to act
// on; callers return right after this without waiting for the answer.
void warn(QWidget* window, const char* message, const char* information) {
  auto* alert = new Alert(window);
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QString::fromUtf8(message));
  alert->setInformativeText(QString::fromUtf8(information));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, [](int) {});
}

void noChromatogramAlert(QWidget* window) {
  warn(window, "Can not display the underlying chromatogram.", "No chromatogram could be found.");
}

void noSpectraAlert(QWidget* window) {
  warn(window, "Can not display underlying spectra.", "No chromatogram with spectra could be found.");
}

// The run again by its ID once a sheet has ended: it may have gone while the sheet was open.
Chromatogram* runAgain(ManagedObjectContext* context, const ManagedObjectID& runID) {
  // No context, an ID that finds nothing and an object of another type all come out as nullptr, so
  // the callbacks need just one test.
  if (context == nullptr) return nullptr;
  return dynamic_cast<Chromatogram*>(context->existingObjectWithID(runID).value_or(nullptr));
}

}  // namespace

SpectrumDisplaySheets::SpectrumDisplaySheets(Spectrum_Display& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {}

// ---- The chromatogram sheet

void SpectrumDisplaySheets::displayChromatogramPanel(bool fragment) {
  Chromatogram* run = pane_.chromatogramOfShownSpectrum();
  // An unset parallelFragmentation counts as false, so a run that never recorded it gets the alert
  // in the fragment form. The plain form does not ask for it.
  if (run == nullptr || (fragment && !run->parallelFragmentation().value_or(false))) {
    noChromatogramAlert(pane_.window());
    return;
  }
  const SharedSheets::ChromatogramForm form =
      fragment ? SharedSheets::ChromatogramForm::fragment : SharedSheets::ChromatogramForm::chromatogram;
  SharedSheets::shared().begin(
      Sheet::chromatogram, pane_.window(), showsToolTips(),
      [pane = QPointer<Spectrum_Display>(&pane_), context = run->managedObjectContext(), runID = run->objectID(),
       fragment](int returnCode, const QDialog& sheet) {
        // The pane is tested before anything else is touched. Every code but cancel counts as a
        // choice here and is handed on, because the receiver gets returnCode to tell the choices
        // apart; the spectrum and zoom sheets act on executeCode alone.
        if (pane == nullptr || returnCode == SharedSheets::cancelCode) return;
        Chromatogram* chosen = runAgain(context, runID);
        if (chosen == nullptr) return;
        // The chromatogram panes registered where the choice is shown.
        const PaneKindRegistry::ChromatogramSheetResult& show =
            pane->paneEnvironment().kinds().chromatogramSheetResult();
        // The result is a callable that is empty when no chromatogram panes were registered;
        // calling it then would throw, so the choice is logged and dropped.
        if (!show) {
          logWarning(displaysLogCategory, "The chromatogram sheet's choice was not shown: there are no chromatogram panes.");
          return;
        }
        show(*pane, *chosen, returnCode, fragment, sheet);
      },
      form);
}

// ---- The spectrum sheet

void SpectrumDisplaySheets::displaySpectrumPanel() {
  Chromatogram* run = pane_.chromatogramOfShownSpectrum();
  // Checked before the sheet opens, so the user is not asked for a time range that no spectrum
  // could fill.
  if (run == nullptr || firstSpectrum(*run) == nullptr) {
    noSpectraAlert(pane_.window());
    return;
  }
  SharedSheets::shared().begin(Sheet::spectrum, pane_.window(), showsToolTips(),
                               [pane = QPointer<Spectrum_Display>(&pane_), context = run->managedObjectContext(),
                                runID = run->objectID()](int returnCode, const QDialog& sheet) {
                                 if (pane == nullptr || returnCode != SharedSheets::executeCode) return;
                                 Chromatogram* chosen = runAgain(context, runID);
                                 if (chosen == nullptr) return;
                                 // The pane that shows the sum may be another than the one that
                                 // asked. The call goes through the target's own sheets object, so
                                 // the sum, and an alert if there is one, belong to the target's
                                 // window. Without a target nothing happens.
                                 if (Spectrum_Display* target = pane->spectrumSheetTarget(*chosen))
                                   target->sheets().displaySpectrumFromPanelWithChromatogram(chosen, sheet);
                               });
}

Spectrum_Display* SpectrumDisplaySheets::insertSpectrumPaneBelowActivePane(SpectrumSingle* placeholder) {
  // The host is looked up before the manager is made, so nothing has to be undone when the pane is
  // in no window.
  PaneGridHost* host = manager_.parentViewController();
  if (host == nullptr) {
    logWarning(displaysLogCategory, "No spectrum pane was made for the spectrum sheet: the pane is in no window.");
    return nullptr;
  }
  auto made = makeManager<Spectrum_DisplayManager>(manager_.environment(),
                                                   std::string(Spectrum_DisplayManager::spectrumViewNib), placeholder);
  DisplayPane* active = host->activeView();
  const Point location = active != nullptr ? active->viewLocationInWindow() : Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
  // The y of the location is a row number, and the new pane goes before the row after it: an
  // active pane in row 2 gives row 3. With no active pane or no location the count of visible
  // views is used, so 4 views give row 4. The test for y >= 0.0 must come before the cast, as
  // converting a negative double to an unsigned type is undefined.
  const std::size_t row = !PaneGeometry::isNotFound(location) && location.y >= 0.0
                              ? static_cast<std::size_t>(location.y) + 1
                              : host->visibleViews().size();
  host->addViewOfViewControllerAsRowBeforeRow(made, row);
  return dynamic_cast<Spectrum_Display*>(made->view());
}

void SpectrumDisplaySheets::displaySpectrumFromPanelWithChromatogram(Chromatogram* run, const QDialog& sheet) {
  if (run == nullptr) return;
  // The shared pointer keeps the index alive until the range is worked out. A missing or empty
  // index has to leave the method before front() and back() are taken below.
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*run);
  if (index == nullptr || index->empty()) {
    // The pane keeps what it shows.
    noSpectraAlert(pane_.window());
    return;
  }
  // The first and last times of the index go in as the limits of the run, and an unset
  // deltaTimeMin goes in as a spacing of 0.0.
  const SheetFieldRules::TimeRange range = SheetFieldRules::spectrumSheetTimeRange(
      fieldOf(sheet, SharedSheets::startTimeTag), fieldOf(sheet, SharedSheets::endTimeTag), index->timeIndex.front(),
      index->timeIndex.back(), run->deltaTimeMin().value_or(0.0));
  pane_.displaySpectrumFromTimeToTime(range.from, range.to, std::nullopt);
}

// ---- The zoom sheet

void SpectrumDisplaySheets::zoomPanel() {
  // The callback uses this, which is owned by the pane, so the test of the pane pointer covers
  // both. It must stay ahead of the call.
  SharedSheets::shared().begin(Sheet::zoom, pane_.window(), showsToolTips(),
                               [this, pane = QPointer<Spectrum_Display>(&pane_)](int returnCode, const QDialog& sheet) {
                                 if (pane != nullptr && returnCode == SharedSheets::executeCode) zoomSpectrumFromPanel(sheet);
                               });
}

void SpectrumDisplaySheets::zoomSpectrumFromPanel(const QDialog& sheet) {
  const SheetFieldRules::ZoomFields fields{fieldOf(sheet, SharedSheets::fromXTag), fieldOf(sheet, SharedSheets::toXTag),
                                           fieldOf(sheet, SharedSheets::fromYTag), fieldOf(sheet, SharedSheets::toYTag)};
  // The shown bounds are passed along because blank x fields take their values from them. No
  // result means that a field could not be read as a number, and the method ends before anything
  // is drawn.
  const std::optional<SheetFieldRules::SpectrumZoom> zoom = SheetFieldRules::spectrumZoom(fields, manager_.displayedDataBounds());
  if (!zoom) {
    logInfo(displaysLogCategory, "The zoom sheet holds a field that is no number; the shown range stays.");
    return;
  }
  // The y range counts only as a pair. With fromY set and toY missing, the single value is dropped
  // and the x range alone is drawn, which leaves the y range to the manager.
  if (zoom->fromY && zoom->toY)
    manager_.drawSpectrumFromXToXFromYToYConsideringLabels(zoom->fromX, zoom->toX, *zoom->fromY, *zoom->toY, true);
  else
    manager_.drawSpectrumFromXToXConsideringLabels(zoom->fromX, zoom->toX, true);
}

// ---- The select-and-scale sheet

void SpectrumDisplaySheets::selectScalePanel() {
  // This sheet is run by the pane's panel opener and not by SharedSheets. It is given a resolver
  // in place of the pane itself, and without an opener the request is just logged.
  if (SpectrumPanelOpener* panels = pane_.spectrumPanels())
    panels->beginSelectAndScaleSheet(pane_.paneResolver());
  else
    logWarning(displaysLogCategory, "The select-and-scale sheet is not available.");
}

}  // namespace tessivane
