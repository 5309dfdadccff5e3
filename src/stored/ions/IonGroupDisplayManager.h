// IonGroupDisplayManager - the manager of the pane that shows an ion group, as the group knows it:
// a back-reference that is never stored, set while a pane shows the group. Main thread only.
#pragma once

namespace tessivane {

class Chromatogram;

class IonGroupDisplayManager {
public:
  virtual ~IonGroupDisplayManager() = default;
  // A normalisation pane computes the group's norm values in chromatogram; others do nothing.
  virtual void updateNormValuesForChromatogram(Chromatogram* /*chromatogram*/) {}
};

}  // namespace tessivane
