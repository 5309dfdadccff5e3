// Map_Display: the exports of the pane's run (indexed mzML, the spectrum description file, the MGF
// list of its fragment spectra) and the actions that reach them.
#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/chromatogram/ChromatogramRunCommands.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/common/RunExportSheets.h"
#include "tessivane/displays/framework/ExportActions.h"

namespace tessivane {

namespace {

constexpr std::string_view exportMZMLSelector = "exportChromatogramMZMLFile:";
constexpr std::string_view chromatogramPanelSelector = "displayChromatogramPanel:";
constexpr std::string_view fragmentChromatogramPanelSelector = "displayFragmentChromatogramPanel:";
constexpr std::string_view spectrumPanelSelector = "displaySpectrumPanel:";
constexpr std::string_view zoomPanelSelector = "zoomPanel:";
constexpr std::string_view saveSpectrumModelSelector = "saveSpectrumModel:";
constexpr std::string_view exportMGFSelector = "exportMascotMGFFile:";

}  // namespace

void Map_Display::showAlertOnWindow(const QString& message, const QString& informative, bool critical) {
  RunExportSheets::showAlert(window(), message, informative, critical);
}

bool Map_Display::respondsToAction(std::string_view selector) const {
  return selector == exportMZMLSelector || selector == saveSpectrumModelSelector || selector == exportMGFSelector ||
         selector == chromatogramPanelSelector || selector == fragmentChromatogramPanelSelector ||
         selector == spectrumPanelSelector || selector == zoomPanelSelector ||
         selector == changeStainingLevelSelector || ChromatogramRunCommands::isRunCommand(selector, true) ||
         DisplayPane::respondsToAction(selector);
}

void Map_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == chromatogramPanelSelector) displayChromatogramPanel(false);
  else if (selector == fragmentChromatogramPanelSelector) displayChromatogramPanel(true);
  else if (selector == spectrumPanelSelector) displaySpectrumPanel();
  else if (selector == zoomPanelSelector) zoomPanel();
  else if (selector == exportMZMLSelector) exportChromatogramMZMLFile();
  else if (selector == saveSpectrumModelSelector) saveSpectrumModel();
  else if (selector == exportMGFSelector) exportMascotMGFFile();
  else if (selector == changeStainingLevelSelector) changeStainingLevel(sender);
  else if (ChromatogramRunCommands::isRunCommand(selector, true)) ChromatogramRunCommands(*this, manager_.chromatogram()).perform(selector);
  else DisplayPane::performAction(selector, sender);
}

void Map_Display::exportChromatogramMZMLFile() {
  Chromatogram* run = manager_.chromatogram();
  if (run != nullptr && ExportActions::shared() != nullptr) ExportActions::shared()->exportChromatogramInMZMLFormat(run);
}

void Map_Display::saveSpectrumModel() {
  QFileDialog* panel = RunExportSheets::makeSavePanel(window(), QStringLiteral("Save the spectrum description."),
                                                      QStringLiteral("dataModel"), QString());
  QPointer<Map_Display> self(this);
  RunExportSheets::runSavePanel(window(), panel, [self](const std::filesystem::path& file) {
    if (self != nullptr) self->saveSpectrumModelTo(file);
  });
}

bool Map_Display::saveSpectrumModelTo(const std::filesystem::path& file) {
  // The models of the run's first spectrum, which are the run's; none for a run without spectra.
  Chromatogram* run = manager_.chromatogram();
  const bool hasSpectrum = run != nullptr && firstSpectrum(*run) != nullptr;
  const std::shared_ptr<const SpectrumModel> model = hasSpectrum ? run->spectrumModel() : nullptr;
  const std::shared_ptr<const SpectrumModel> fragmentModel = hasSpectrum ? run->fragmentSpectrumModel() : nullptr;
  return RunExportSheets::saveSpectrumModels(window(), file, model.get(), fragmentModel.get());
}

void Map_Display::exportMascotMGFFile() {
  // The run as it is once the panel is confirmed: it may have gone while the panel was open.
  RunExportSheets::exportFragmentSpectraAsMGF(window(), manager_.chromatogram(),
                                              [self = QPointer<Map_Display>(this)]() -> Chromatogram* {
                                                return self != nullptr ? self->manager_.chromatogram() : nullptr;
                                              });
}

void Map_Display::exportMascotMGFFileTo(const std::filesystem::path& file) {
  RunExportSheets::exportFragmentSpectraAsMGFTo(window(), manager_.chromatogram(), file);
}

}  // namespace tessivane
