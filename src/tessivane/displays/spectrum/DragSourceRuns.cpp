/*
 * Finds the spectrum or run behind a dragged pane from its manager's dynamic type. A spectrum pane
 * answers through its shown spectrum, other panes through their represented object, and a null
 * source or an object of another type gives nullptr.
 */
#include "tessivane/displays/spectrum/DragSourceRuns.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

SpectrumSingle* spectrumOfDraggedPane(const DisplayPane_DisplayManager* source) {
  const auto* spectrumPane = dynamic_cast<const Spectrum_DisplayManager*>(source);
  return spectrumPane != nullptr ? spectrumPane->spectrum() : nullptr;
}

Chromatogram* runOfDraggedPane(const DisplayPane_DisplayManager* source) {
  if (source == nullptr) return nullptr;
  // Spectrum panes are settled here, so one without a spectrum gives nullptr and does not fall
  // through to its represented object.
  if (dynamic_cast<const Spectrum_DisplayManager*>(source) != nullptr) {
    SpectrumSingle* shown = spectrumOfDraggedPane(source);
    return shown != nullptr ? shown->chromatogram() : nullptr;
  }
  return dynamic_cast<Chromatogram*>(source->representedObject().storedObject.get());
}

Chromatogram* runOfDraggedMap(const DisplayPane_DisplayManager* source) {
  auto* map = source != nullptr ? dynamic_cast<ChromatogramMap*>(source->representedObject().storedObject.get()) : nullptr;
  return map != nullptr ? map->chromatogram() : nullptr;
}

}  // namespace tessivane
