/*
 * Turns a map pane's run into files: the run itself through the environment's export actions, its
 * spectrum models and its fragment spectra through the shared export sheets. Each export asks the
 * manager for the run when it is called and keeps no pointer to it. The variants ending in To take
 * a path already chosen and open no panel here, and the panel for the spectrum models ends in such
 * a call.
 */
#include "tessivane/displays/chromatogram/MapDisplayExports.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>
#include <memory>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/common/RunExportSheets.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/PaneEnvironment.h"

namespace tessivane {

MapDisplayExports::MapDisplayExports(Map_Display& pane, Map_DisplayManager& manager) : pane_(pane), manager_(manager) {}

void MapDisplayExports::exportChromatogramMZMLFile() {
  Chromatogram* run = manager_.chromatogram();
  ExportActions* actions = manager_.environment().exportActions;
  // Without a run or without export actions the command does nothing and says nothing.
  if (run != nullptr && actions != nullptr) actions->exportChromatogramInMZMLFormat(run);
}

void MapDisplayExports::saveSpectrumModel() {
  QFileDialog* panel = RunExportSheets::makeSavePanel(pane_.window(), QStringLiteral("Save the spectrum description."),
                                                      QStringLiteral("dataModel"), QString());
  QPointer<Map_Display> pane(&pane_);
  // The pane owns this object, so a closed pane takes it along. The guarded pointer turns null
  // then and must be tested before anything here is reached through this.
  RunExportSheets::runSavePanel(pane_.window(), panel, [this, pane](const std::filesystem::path& file) {
    if (pane != nullptr) saveSpectrumModelTo(file);
  });
}

bool MapDisplayExports::saveSpectrumModelTo(const std::filesystem::path& file) {
  // The models of the run's first spectrum, which are the run's; none for a run without spectra.
  Chromatogram* run = manager_.chromatogram();
  const bool hasSpectrum = run != nullptr && firstSpectrum(*run) != nullptr;
  const std::shared_ptr<const SpectrumModel> model = hasSpectrum ? run->spectrumModel() : nullptr;
  const std::shared_ptr<const SpectrumModel> fragmentModel = hasSpectrum ? run->fragmentSpectrumModel() : nullptr;
  // The two shared pointers above keep the models alive until the save has returned, as only raw
  // pointers are passed; either may be null.
  return RunExportSheets::saveSpectrumModels(pane_.window(), file, model.get(), fragmentModel.get());
}

void MapDisplayExports::exportMascotMGFFile() {
  // The run as it is once the panel is confirmed: it may have gone while the panel was open.
  RunExportSheets::exportFragmentSpectraAsMGF(pane_.window(), manager_.environment().exportActions,
                                              manager_.chromatogram(),
                                              [this, pane = QPointer<Map_Display>(&pane_)]() -> Chromatogram* {
                                                return pane != nullptr ? manager_.chromatogram() : nullptr;
                                              });
}

void MapDisplayExports::exportMascotMGFFileTo(const std::filesystem::path& file) {
  RunExportSheets::exportFragmentSpectraAsMGFTo(pane_.window(), manager_.environment().exportActions,
                                                manager_.chromatogram(), file);
}

}  // namespace tessivane
