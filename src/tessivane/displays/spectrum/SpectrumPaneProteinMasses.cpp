/*
 * Turns ions or a typed number into projected protein masses, and rebuilds a spectrum on a mass
 * axis from an m/z range of the shown one. The projections are handed to the pane's manager, which
 * holds them; only the report panel is kept here. The rebuilding runs in stages: the axis and its
 * grid points are settled first, then the intensities and the folder, and only then is an object
 * inserted into the store, filled and given a pane. Failures in the early stages therefore leave
 * the store as it was.
 */
#include "tessivane/displays/spectrum/SpectrumPaneProteinMasses.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/spectrum/ProteinMassReportPanel.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ProteinChargeSeries.h"
#include "tessivane/displays/spectrum/rules/ProteinSpectrumAxis.h"

namespace tessivane {

namespace {

namespace fs = std::filesystem;
namespace ChargeSeries = ProteinChargeSeries;
namespace MassAxis = ProteinSpectrumAxis;

// A stored size of zero or less is no usable font size and gives 9 instead.
double reportLabelFontSize() {
  const double size = UserDefaults::standard().doubleForKey("LabelFontSize");
  return size > 0.0 ? size : 9.0;
}

// One record for each series found, in the same order; a search without result gives an empty
// list, which clears earlier projections when it is set.
std::vector<ProjectedProteinMass> recordsOf(const ChargeSeries::Search& found) {
  std::vector<ProjectedProteinMass> records;
  for (const ProteinChargeSeries::Series& series : found.series)
    records.push_back({.proteinMass = series.mass,
                       .proteinMassStandardDeviation = series.standardDeviation,
                       .supportingDataPoints = series.ions});
  return records;
}

// The folder of the protein spectrum's file: its run's derived folder, else that of the spectrum's
// own file.
Expected<std::string> proteinSpectrumFolder(SpectrumSingle& shown) {
  if (Chromatogram* run = shown.chromatogram()) {
    Expected<std::string> path = derivedSpectrumRelativePath(*run, "proteinSpectrum");
    if (!path) return path;
    return fs::path(*path).parent_path().generic_string();
  }
  const std::string file = shown.dataFileRelativePath().value_or(std::string());
  if (file.empty()) return unexpected(Error::unsupported("The spectrum has neither a run nor a data file beside which to store."));
  return fs::path(file).parent_path().generic_string();
}

}  // namespace

SpectrumPaneProteinMasses::SpectrumPaneProteinMasses(Spectrum_DisplayManager& manager) : manager_(manager) {}

// The panel may have a window as its Qt parent and be deleted along with it. The QPointer is null
// in that case, and deleting null does nothing; otherwise the panel is deleted here.
SpectrumPaneProteinMasses::~SpectrumPaneProteinMasses() { delete infoPanel_.data(); }

ProteinMassReportPanel* SpectrumPaneProteinMasses::infoPanel() const { return infoPanel_; }

void SpectrumPaneProteinMasses::projectProteinMassFromIons(const std::vector<XYPoint>& ions) {
  // Returning here leaves the earlier report and the earlier projected masses in place.
  if (ions.size() < 2) return;
  const SpectrumSingle* shown = manager_.spectrum();
  // The search asks for a peak width at each m/z it needs. The width is the extension of the shown
  // spectrum's peak there; without a spectrum or a peak the default width stands in.
  const ChargeSeries::Search found = ChargeSeries::search(ions, [shown](double mz) {
    if (shown == nullptr) return ChargeSeries::defaultPeakWidth;
    const std::optional<Interval> extension = shown->peakExtensionWithMaximumAtX(mz);
    return extension ? extension->length : ChargeSeries::defaultPeakWidth;
  });
  const Spectrum_Display* pane = manager_.loadedPane();
  QWidget* window = pane != nullptr ? pane->window() : nullptr;
  // The panel is made once and reused for later reports. Should its parent window have taken it
  // down, the QPointer reads null and the next report makes a new one.
  if (infoPanel_ == nullptr) infoPanel_ = new ProteinMassReportPanel(window);
  // QWidget::window() answers the widget itself when it lies in no other window. A pane that is
  // its own window thus counts as having none, and the panel gets an empty frame.
  const QRect windowFrame = window != nullptr && window != pane ? window->frameGeometry() : QRect();
  const QScreen* screen = QGuiApplication::primaryScreen();
  infoPanel_->showReport(ChargeSeries::reportRuns(found, ProcessDelegateProtocol::standardXValueFormatter()), reportLabelFontSize(),
                         windowFrame, screen != nullptr ? screen->availableGeometry().size() : QSize());
  manager_.setProjectedProteinMasses(recordsOf(found));
}

void SpectrumPaneProteinMasses::projectTypedProteinMass(double mass) {
  // The missing supporting points set a typed mass apart from one found by the search, which
  // carries its ions.
  manager_.setProjectedProteinMasses(std::vector<ProjectedProteinMass>{
      {.proteinMass = mass, .proteinMassStandardDeviation = 0.0, .supportingDataPoints = std::nullopt}});
  manager_.infoDisplayManager().drawInfoLabels();
}

Expected<SpectrumSingle*> SpectrumPaneProteinMasses::reconstructProteinSpectrum(double mass1, double mass2, double x1, double x2) {
  SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr || shown->managedObjectContext() == nullptr)
    return unexpected(Error::unsupported("The pane shows no stored spectrum."));
  // The axis step takes the masses and the m/z ends as given, in either order; what follows uses
  // its sorted results. A spectrum without a start counts as starting at 0.
  const std::optional<MassAxis::Axis> axis = MassAxis::axis(mass1, mass2, x1, x2, shown->startX().value_or(0.0));
  if (!axis)
    return unexpected(Error::invalidArgument("The masses and the m/z range must be numbers, and the masses reach above 0 Da."));
  // The run's model takes precedence over the spectrum's own. Its grid, made for x values of the
  // spectrum, is used here to space the masses.
  Chromatogram* run = shown->chromatogram();
  const std::shared_ptr<const SpectrumModel> model = run != nullptr ? run->spectrumModel() : shown->spectrumModel();
  if (model == nullptr) return unexpected(Error::unsupported("The spectrum has no model whose grid could carry the masses."));
  // Both functions hold the model by reference, so the grid must not outlive this call.
  const MassAxis::Grid grid{
      .indexForX = [&model](double x) { return static_cast<std::int64_t>(model->indexForX(x)); },
      .xForIndex = [&model](std::int64_t index) { return model->xForIndex(index); },
  };
  // The number of grid points is checked before any intensity is computed, because each mass point
  // needs its own pass over the shown spectrum's data.
  const auto indices = MassAxis::gridIndices(*axis, grid);
  if (!indices)
    return unexpected(Error::invalidArgument(fmt::format(
        "The mass range from {} to {} Da holds no points or more than {} points of the spectrum's grid.", axis->massFrom,
        axis->massTo, MassAxis::largestPointCount)));
  const std::vector<XYPoint> points = MassAxis::proteinSpectrum(*indices, grid, [&](double mass) {
    return yReconstructionForProteinMassConsideringDataBetweenXAndX(*shown, mass, axis->dataFrom, axis->dataTo);
  });
  // The folder is settled before the insertion below, so that a spectrum without a place for its
  // file leaves no new object in the store.
  Expected<std::string> folder = proteinSpectrumFolder(*shown);
  if (!folder) return unexpected(folder.error());

  ManagedObjectContext& context = *shown->managedObjectContext();
  Expected<Spectrum*> made = context.insertNewObject<Spectrum>("Spectrum");
  if (!made) return unexpected(made.error());
  Spectrum& rebuilt = **made;
  // Marked as not permanent, the rebuilt spectrum is display-only; smoothing it later overwrites
  // its points instead of making a copy.
  rebuilt.setIsPermanent(false);
  // With a run the new spectrum is tied to it as derived; without one it has to carry the model
  // itself, since nothing else would supply the grid.
  if (run != nullptr) rebuilt.setChromatogramDerived(run);
  else rebuilt.setMySpectrumModel(model);
  // The second x range exists only on a Spectrum, so for another kind of shown spectrum it stays
  // unset.
  if (const auto* shownSpectrum = dynamic_cast<const Spectrum*>(shown)) {
    rebuilt.setStartX2(shownSpectrum->startX2());
    rebuilt.setEndX2(shownSpectrum->endX2());
  }
  rebuilt.setCentroided(shown->centroided());
  rebuilt.setPolarity(std::nullopt);
  const std::string file = derivedDataFileName(MassAxis::dataFileName(*axis), rebuilt);
  // The result has two ways of saying that nothing was stored: an error, or a false value when
  // there were no points. Both are logged and the work goes on.
  if (Expected<bool> written = rebuilt.importDataPointsDataToRelativeFilePath(points, (fs::path(*folder) / file).generic_string());
      !written || !*written) {
    // The pane still opens, empty: the user sees the range gave nothing to store.
    logWarning(displaysLogCategory, "The points of a protein spectrum were not stored: " +
                                        (written ? std::string("there are none") : written.error().message()));
  }
  rebuilt.setSpectrumName(shown->spectrumName().value_or(std::string("Spectrum")) + std::string(reconstructedNameSuffix));
  // The insertion and the settings made above are processed before a pane is built on the new
  // spectrum; if that fails, no pane is opened.
  if (Expected<void> processed = context.processPendingChanges(); !processed) return unexpected(processed.error());

  PaneGridHost* host = manager_.parentViewController();
  // Without a grid to hold a pane the spectrum is still made and answered, just not shown.
  if (host == nullptr) return &rebuilt;
  Spectrum_Display* shownPane = manager_.loadedPane();
  const Point location = shownPane != nullptr ? shownPane->viewLocationInWindow()
                                                 : Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
  // Locations count from 0 and the new pane goes in the row after the shown one: a pane at y = 2
  // gives row 3. A negative y is raised to 0, giving row 1, and an unknown location gives row 1 as
  // well.
  const std::size_t row = PaneGeometry::isNotFound(location) ? 1 : static_cast<std::size_t>(std::max(0.0, location.y)) + 1;
  auto pane = makeManager<Spectrum_DisplayManager>(manager_.environment(), std::string(Spectrum_DisplayManager::spectrumViewNib), &rebuilt);
  // The pane joins the grid first and is drawn afterwards.
  host->addViewOfViewControllerAsRowBeforeRow(pane, row);
  pane->drawSpectrum();
  return &rebuilt;
}

}  // namespace tessivane
