/*
 * Starts the work a run is to do for a dropped pane or stored object: quantifying peptides,
 * quantifying ions or characterising markers. The functions taking a source first try its display
 * manager as a ChromatogramLinkingSource and otherwise pass its stored object to the matching
 * function for objects. There the object's class decides what is called. For the links, the answer
 * separates three outcomes: started, not started, and failed with an error.
 */
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"

#include "platform/core/ResultIntent.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

namespace {
ManagedObject* shownObject(DisplayPane_DisplayManager& source) { return source.representedObject().storedObject.get(); }

// Reduces a link's result to whether something was started: an error is passed on, a null pointer
// becomes false and any other pointer true.
template <typename Started>
Expected<bool> started(Expected<Started> link) {
  if (!link) return unexpected(link.error());
  return *link != nullptr;
}
}  // namespace

Expected<bool> linkQuantitiesOfSourceToChromatogram(DisplayPane_DisplayManager& source, Chromatogram* chromatogram,
                                                   bool deletingCurrentQuantities, bool keepRetentionTimesStatic) {
  // The manager goes first and its answer is final; the stored object is not tried after it, so
  // the work is not started twice.
  if (auto* linking = dynamic_cast<ChromatogramLinkingSource*>(&source))
    return linking->linkToChromatogram(chromatogram, deletingCurrentQuantities, keepRetentionTimesStatic);
  return linkQuantitiesOfObjectToChromatogram(shownObject(source), chromatogram, deletingCurrentQuantities,
                                              keepRetentionTimesStatic);
}

Expected<bool> linkQuantitiesOfObjectToChromatogram(ManagedObject* shown, Chromatogram* chromatogram,
                                                    bool deletingCurrentQuantities, bool keepRetentionTimesStatic) {
  if (auto* result = dynamic_cast<DatabaseSearchResult*>(shown))
    return started(result->linkToChromatogram(chromatogram, deletingCurrentQuantities, keepRetentionTimesStatic));
  if (auto* join = dynamic_cast<DatabaseSearchJoin*>(shown))
    return started(join->linkToChromatogram(chromatogram, deletingCurrentQuantities, keepRetentionTimesStatic));
  if (auto* proteins = dynamic_cast<ProteinGroup*>(shown))
    return started(proteins->linkToChromatogram(chromatogram, deletingCurrentQuantities, keepRetentionTimesStatic));
  // Reached for a null object as well, since each cast then gives nullptr.
  return false;
}

Expected<bool> linkAnswer(const std::function<bool(Error* error)>& link) {
  constexpr std::string_view untold = "no error was told";
  // The error starts with a marker text, which makes it possible to tell afterwards whether link
  // wrote to it.
  Error told = Error::internal(std::string(untold));
  if (link(&told)) return true;
  // Code and text must both match: an internal error with another message is a real failure and is
  // returned, while a false answer that left the marker untouched is plain false.
  if (told.code() == static_cast<std::int64_t>(Error::Code::internal) && told.message() == untold) return false;
  return unexpected(std::move(told));
}

Expected<bool> linkIonsOfSourceToChromatogram(DisplayPane_DisplayManager& source, Chromatogram* chromatogram,
                                              bool deletingCurrentQuantities) {
  // Two arguments choose the overload for ions, which answers a plain bool, so no error can come
  // from a manager on this path.
  if (auto* linking = dynamic_cast<ChromatogramLinkingSource*>(&source))
    return linking->linkToChromatogram(chromatogram, deletingCurrentQuantities);
  return linkIonsOfObjectToChromatogram(shownObject(source), chromatogram, deletingCurrentQuantities);
}

Expected<bool> linkIonsOfObjectToChromatogram(ManagedObject* shown, Chromatogram* chromatogram,
                                              bool deletingCurrentQuantities) {
  auto* ions = dynamic_cast<IonGroup*>(shown);
  if (ions == nullptr) return false;
  return started(ions->linkToChromatogram(chromatogram, deletingCurrentQuantities));
}

bool characterizeMarkersOfSource(DisplayPane_DisplayManager& source, const std::vector<Chromatogram*>& chromatograms,
                                 bool deletingCurrentSpectra) {
  if (auto* linking = dynamic_cast<ChromatogramLinkingSource*>(&source)) {
    linking->characterizeMarkersInChromatograms(chromatograms, deletingCurrentSpectra);
    // True tells that the manager took the request, as its method returns nothing.
    return true;
  }
  return characterizeMarkersOfObject(shownObject(source), chromatograms, deletingCurrentSpectra);
}

bool characterizeMarkersOfObject(ManagedObject* shown, const std::vector<Chromatogram*>& chromatograms,
                                 bool deletingCurrentSpectra) {
  auto* markers = dynamic_cast<MolecularMarkerGroup*>(shown);
  if (markers == nullptr) return false;
  // The outcome is dropped on purpose, so true means that there was a marker group to ask, not
  // that the characterisation succeeded.
  ignoreResult(markers->characterizeMarkersInChromatograms(chromatograms, deletingCurrentSpectra),
               "the marker group tells the user itself");
  return true;
}

}  // namespace tessivane
