/*
 * Registers how panes for a run are made. Two factories answer only when the context names their
 * view type, the third takes a run without looking at the context, and all three answer null for
 * an object that is no run. A further registration routes the result of the chromatogram sheet
 * from a spectrum pane to its chromatogram pane, and a second function has the spectrum pane's
 * controller shown in a chromatogram pane.
 */
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"

#include <string>
#include <string_view>

#include "platform/archive/ArchiveRegistry.h"
#include "stored/Chromatogram.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/ManagerKindRegistration.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

// The run shown, when the context asks for the view type nib.
Chromatogram* runForViewType(const RepresentedObject& dataObject, const Value::Dictionary& context,
                             std::string_view nib) {
  auto* run = dataObject.storedObject.as<Chromatogram>();
  const auto viewType = context.find(std::string(PaneKindRegistry::viewTypeKey));
  // The order of the tests matters: the iterator is dereferenced only after it is known not to be
  // the end, and the text only after it is known to be a string. A context asking for "Map" thus
  // gets a run in makeMap and null in makeMapView.
  if (run == nullptr || viewType == context.end() || viewType->second.stringValue() == nullptr ||
      *viewType->second.stringValue() != nib)
    return nullptr;
  return run;
}

PaneKind::Manager makeMapView(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                              const Value::Dictionary& context) {
  Chromatogram* run = runForViewType(dataObject, context, MapView_DisplayManager::mapViewNib);
  if (run == nullptr) return nullptr;
  return makeManager<MapView_DisplayManager>(environment, std::string(MapView_DisplayManager::mapViewNib), run);
}

PaneKind::Manager makeMap(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                          const Value::Dictionary& context) {
  Chromatogram* run = runForViewType(dataObject, context, Map_DisplayManager::mapNib);
  if (run == nullptr) return nullptr;
  return makeManager<Map_DisplayManager>(environment, std::string(Map_DisplayManager::mapNib), run);
}

// A run shown by a data collection: the view factory asks for no view type.
PaneKind::Manager makeChromatogramMap(const PaneEnvironment& environment, const RepresentedObject& dataObject,
                                      const Value::Dictionary& /*context*/) {
  // The context is ignored, so a run with a view type would be accepted here as well; which
  // factory is asked is for the registry to decide.
  auto* run = dataObject.storedObject.as<Chromatogram>();
  if (run == nullptr) return nullptr;
  return makeManager<ChromatogramMap_DisplayManager>(
      environment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), run);
}

}  // namespace

void registerChromatogramPaneKinds(PaneKindRegistry& registry) {
  // The chromatogram sheet of a spectrum pane shows its choice in a chromatogram pane.
  registry.registerChromatogramSheetResult(
      [](DisplayPane& requester, Chromatogram& run, int returnCode, bool fragment, const QDialog& sheet) {
        // A requester that is no spectrum pane is ignored, and so is a choice for which no
        // chromatogram pane is found.
        auto* spectrumPane = dynamic_cast<Spectrum_Display*>(&requester);
        if (spectrumPane == nullptr) return;
        if (ChromSpectrum_Display* pane = ChromSpectrumReconstruction::chromatogramPaneForSheet(*spectrumPane, run, fragment))
          pane->reconstruction().showChromatogramSheetResult(&run, returnCode, fragment, sheet);
      });
  // The map pane archives its axes.
  Axis_DisplayManager::registerArchiveType(ArchiveRegistry::shared());
  // This kind also serves the overlays of a chromatogram map pane, which are encoded through the
  // registry one by one.
  addManagerKind<MapView_DisplayManager>(registry, {.factory = makeMapView, .zoomsByCopy = true});
  registerManagerKind<Map_DisplayManager>(registry, {.factory = makeMap, .zoomsByCopy = true});
  registerManagerKind<ChromatogramMap_DisplayManager>(registry, {.factory = makeChromatogramMap, .zoomsByCopy = true});
}

void registerChromatogramSpectrumPane(PaneKindRegistry& registry) {
  registry.registerPaneMaker(
      std::string(Spectrum_DisplayManager::chromSpectrumViewNib),
      [](DisplayPane_DisplayManager& manager, DelayedTaskScheduler& scheduler) -> DisplayPane* {
        // The maker is handed the general controller type; one that is no spectrum controller
        // gives null, not a pane.
        auto* spectrumManager = dynamic_cast<Spectrum_DisplayManager*>(&manager);
        return spectrumManager != nullptr ? new ChromSpectrum_Display(*spectrumManager, scheduler) : nullptr;
      });
}

}  // namespace tessivane
