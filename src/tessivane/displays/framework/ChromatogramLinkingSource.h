// ChromatogramLinkingSource - what a pane dropped onto one of a run's panes is asked to do with the
// run: the panes of search results, search groups and protein groups link their object to it and
// quantify its peptides there, the panes of ion groups quantify their ions, the panes of marker
// groups characterise their markers. A display manager that implements it brings its own pane up
// to date as well; for any other pane, and where no pane is dragged, the stored object does the
// work itself (the functions below). Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class ManagedObject;

class ChromatogramLinkingSource {
public:
  virtual ~ChromatogramLinkingSource() = default;

  // A search result, search group or protein group: true when the link was started.
  [[nodiscard]] virtual Expected<bool> linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities,
                                                          bool keepRetentionTimesStatic) = 0;
  // An ion group: whether the quantification was started.
  virtual bool linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities) = 0;
  // A marker group.
  virtual void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                  bool deletingCurrentSpectra) = 0;
};

// The links of source (its manager's or its stored object's); false, or an error, when source shows
// nothing that can be linked that way.
[[nodiscard]] Expected<bool> linkQuantitiesOfSourceToChromatogram(DisplayPane_DisplayManager& source,
                                                                  Chromatogram* chromatogram,
                                                                  bool deletingCurrentQuantities,
                                                                  bool keepRetentionTimesStatic);
[[nodiscard]] Expected<bool> linkIonsOfSourceToChromatogram(DisplayPane_DisplayManager& source,
                                                            Chromatogram* chromatogram, bool deletingCurrentQuantities);
// The same links of a stored object itself: false when object is none of the kinds linked that way.
[[nodiscard]] Expected<bool> linkQuantitiesOfObjectToChromatogram(ManagedObject* object, Chromatogram* chromatogram,
                                                                  bool deletingCurrentQuantities,
                                                                  bool keepRetentionTimesStatic);
[[nodiscard]] Expected<bool> linkIonsOfObjectToChromatogram(ManagedObject* object, Chromatogram* chromatogram,
                                                            bool deletingCurrentQuantities);
// The answer of a manager's link that tells a failure in its error argument: true when the link
// started, the error it told, else false. For managers that link through link(&error).
[[nodiscard]] Expected<bool> linkAnswer(const std::function<bool(Error* error)>& link);
// False when source (or object) shows no marker group.
bool characterizeMarkersOfSource(DisplayPane_DisplayManager& source, const std::vector<Chromatogram*>& chromatograms,
                                 bool deletingCurrentSpectra);
bool characterizeMarkersOfObject(ManagedObject* object, const std::vector<Chromatogram*>& chromatograms,
                                 bool deletingCurrentSpectra);

}  // namespace tessivane
