// SpectrumPaneProteinMasses - the protein masses of a spectrum pane: the charge series of selected
// ions with their report panel, a typed mass, and the protein spectrum rebuilt from an m/z range on
// a mass axis. The projected masses themselves are the manager's state. Owned by the pane's
// manager; main thread only.
#pragma once

#include <string_view>
#include <vector>

#include <QtCore/QPointer>

#include "platform/core/Error.h"
#include "numerics/XYPoint.h"

namespace tessivane {

class ProteinMassReportPanel;
class SpectrumSingle;
class Spectrum_DisplayManager;

class SpectrumPaneProteinMasses {
public:
  explicit SpectrumPaneProteinMasses(Spectrum_DisplayManager& manager);
  ~SpectrumPaneProteinMasses();
  SpectrumPaneProteinMasses(const SpectrumPaneProteinMasses&) = delete;
  SpectrumPaneProteinMasses& operator=(const SpectrumPaneProteinMasses&) = delete;

  // Searches ions (ascending m/z) for charge series, shows the report in the info panel and makes the
  // series found the projected masses (none found: an empty list). Fewer than two ions do nothing.
  void projectProteinMassFromIons(const std::vector<XYPoint>& ions);
  // The report panel, made on the first report; nullptr before.
  ProteinMassReportPanel* infoPanel() const;
  // A typed mass becomes the only projected mass (deviation 0) and the info layer is redrawn.
  void projectTypedProteinMass(double mass);
  // Rebuilds the protein spectrum of masses mass1 to mass2 from m/z x1 to x2 (each pair in either
  // order) of the shown spectrum into a new display-only spectrum, shown in a new pane in a row of its
  // own below the pane. The error says why nothing was made: a range of no finite numbers or no
  // masses above 0, or an axis of too many grid points; the spectrum's model, its store or file.
  static constexpr std::string_view reconstructedNameSuffix = ", reconstructed";
  [[nodiscard]] Expected<SpectrumSingle*> reconstructProteinSpectrum(double mass1, double mass2, double x1, double x2);

private:
  Spectrum_DisplayManager& manager_;
  QPointer<ProteinMassReportPanel> infoPanel_;
};

}  // namespace tessivane
