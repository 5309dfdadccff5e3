// SpectrumDisplayProteinMasses - a spectrum pane's protein masses: the masses projected from the
// charge series among the selected ions or typed into a sheet (drawn by the info layer), the
// reconstruction of a protein spectrum from the one selected range, and the run's normalisation
// protein reset. Refusals are application-modal warnings. Owned by its pane; main thread only.
#pragma once

#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class SpectrumDisplaySelections;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplayProteinMasses {
public:
  SpectrumDisplayProteinMasses(Spectrum_Display& pane, Spectrum_DisplayManager& manager, SpectrumDisplaySelections& selections);

  // The ions of the selected ranges, in the order of the selections: each range's highest drawn
  // point, else the drawn point closest to its middle (none where that is the zero point).
  std::vector<XYPoint> ionsOfSelections() const;
  // Projects the protein masses of the charge series among the selected ions (at least two ranges of
  // two different peaks, else an alert says so); the selections go in every case.
  void calculateProteinMass();
  void deleteProjectedProteinMasses();
  // The sheet of a typed mass to project.
  void defineProjectedProteinMass();
  // The shown spectrum's run forgets its normalisation protein.
  void resetNormProtein();
  // The sheet of the mass range of a protein spectrum from the one selected range (none or several:
  // an alert); its OK rebuilds the protein spectrum in a new pane below.
  void defineProteinMassReconstruction();
  // Cancels the running reconstruction of the shown trace.
  void stopReconstruction();

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  SpectrumDisplaySelections& selections_;
};

}  // namespace tessivane
