// Map_Display: the exports of the pane's run (indexed mzML, the spectrum description file, the MGF
// list of its fragment spectra) and the actions that reach them.
#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include "exchange/ChromatogramMGFExport.h"
#include "foundations/ProcessServices.h"
#include "foundations/protocols/ProgressUpdater.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/progress/ProgressManager.h"
#include "stored/Chromatogram.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/chromatogram/ChromatogramRunCommands.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {

namespace {

constexpr std::string_view exportMZMLSelector = "exportChromatogramMZMLFile:";
constexpr std::string_view chromatogramPanelSelector = "displayChromatogramPanel:";
constexpr std::string_view fragmentChromatogramPanelSelector = "displayFragmentChromatogramPanel:";
constexpr std::string_view spectrumPanelSelector = "displaySpectrumPanel:";
constexpr std::string_view zoomPanelSelector = "zoomPanel:";
constexpr std::string_view saveSpectrumModelSelector = "saveSpectrumModel:";
constexpr std::string_view exportMGFSelector = "exportMascotMGFFile:";

const QString mgfRefusal = QStringLiteral("The fragment spectrum list can not be exported.");

// A save panel for files ending in extension, with message beneath its fields (a sheet shows no
// title bar).
QFileDialog* makeSavePanel(QWidget* window, const QString& message, const QString& extension, const QString& fileName) {
  auto* panel = new QFileDialog(window);
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setNameFilter(QStringLiteral("*.") + extension);
  panel->setDefaultSuffix(extension);
  panel->setWindowTitle(message);
  if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
    auto* label = new QLabel(message, panel);
    label->setObjectName(QStringLiteral("saveMessage"));
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (!fileName.isEmpty()) panel->selectFile(fileName);
  return panel;
}

// Runs the panel as a sheet on window; chosen gets the file once the user accepted one.
void runSavePanel(QWidget* window, QFileDialog* panel, std::function<void(const std::filesystem::path&)> chosen) {
  QPointer<QFileDialog> asked(panel);
  SheetQueue::forWindow(window).enqueue(panel, [asked, chosen = std::move(chosen)](int resultCode) {
    if (asked == nullptr || resultCode != QDialog::Accepted) return;
    const QStringList files = asked->selectedFiles();
    if (!files.isEmpty()) chosen(std::filesystem::path(files.first().toStdString()));
  });
}

}  // namespace

void Map_Display::showAlertOnWindow(const QString& message, const QString& informative, bool critical) {
  auto* alert = new Alert();
  alert->setAlertStyle(critical ? Alert::Style::critical : Alert::Style::warning);
  alert->setMessageText(message);
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->beginSheetModalForWindow(window(), nullptr);
}

bool Map_Display::respondsToAction(std::string_view selector) const {
  return selector == exportMZMLSelector || selector == saveSpectrumModelSelector || selector == exportMGFSelector ||
         selector == chromatogramPanelSelector || selector == fragmentChromatogramPanelSelector ||
         selector == spectrumPanelSelector || selector == zoomPanelSelector ||
         ChromatogramRunCommands::isRunCommand(selector, true) || DisplayPane::respondsToAction(selector);
}

void Map_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == chromatogramPanelSelector) displayChromatogramPanel(false);
  else if (selector == fragmentChromatogramPanelSelector) displayChromatogramPanel(true);
  else if (selector == spectrumPanelSelector) displaySpectrumPanel();
  else if (selector == zoomPanelSelector) zoomPanel();
  else if (selector == exportMZMLSelector) exportChromatogramMZMLFile();
  else if (selector == saveSpectrumModelSelector) saveSpectrumModel();
  else if (selector == exportMGFSelector) exportMascotMGFFile();
  else if (ChromatogramRunCommands::isRunCommand(selector, true)) ChromatogramRunCommands(*this, manager_.chromatogram()).perform(selector);
  else DisplayPane::performAction(selector, sender);
}

void Map_Display::exportChromatogramMZMLFile() {
  Chromatogram* run = manager_.chromatogram();
  if (run != nullptr && ExportActions::shared() != nullptr) ExportActions::shared()->exportChromatogramInMZMLFormat(run);
}

void Map_Display::saveSpectrumModel() {
  QFileDialog* panel =
      makeSavePanel(window(), QStringLiteral("Save the spectrum description."), QStringLiteral("dataModel"), QString());
  QPointer<Map_Display> self(this);
  runSavePanel(window(), panel, [self](const std::filesystem::path& file) {
    if (self != nullptr) self->saveSpectrumModelTo(file);
  });
}

bool Map_Display::saveSpectrumModelTo(const std::filesystem::path& file) {
  // The models of the run's first spectrum, which are the run's; none for a run without spectra.
  Chromatogram* run = manager_.chromatogram();
  const bool hasSpectrum = run != nullptr && firstSpectrum(*run) != nullptr;
  const std::shared_ptr<const SpectrumModel> model = hasSpectrum ? run->spectrumModel() : nullptr;
  const std::shared_ptr<const SpectrumModel> fragmentModel = hasSpectrum ? run->fragmentSpectrumModel() : nullptr;
  const Expected<void> written = SpectrumModelFile::write(file, model.get(), fragmentModel.get());
  if (written) return true;
  showAlertOnWindow(QStringLiteral("Could not save the spectrum description."),
                    QString::fromStdString(written.error().description()), true);
  return false;
}

void Map_Display::exportMascotMGFFile() {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) {
    showAlertOnWindow(mgfRefusal, QStringLiteral("No chromatogram found."), true);
    return;
  }
  const QString name = QString::fromStdString(run->chromatogramName().value_or(std::string()));
  if (run->fragmentSpectrum().empty()) {
    showAlertOnWindow(mgfRefusal, QStringLiteral("No fragment spectra for the chromatogram \"%1\" found.").arg(name), true);
    return;
  }
  QFileDialog* panel =
      makeSavePanel(window(), QStringLiteral("Export fragment ion spectra for Mascot search."), QStringLiteral("mgf"), name);
  QPointer<Map_Display> self(this);
  runSavePanel(window(), panel, [self](const std::filesystem::path& file) {
    if (self != nullptr) self->exportMascotMGFFileTo(file);
  });
}

void Map_Display::exportMascotMGFFileTo(const std::filesystem::path& file) {
  // The run as it is now: it may have gone while the panel was open.
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) {
    showAlertOnWindow(mgfRefusal, QStringLiteral("No chromatogram found."), true);
    return;
  }
  const std::optional<ProcessServices> services = ProcessServices::of(run->managedObjectContext());
  std::shared_ptr<ProgressManager> progress =
      ExportActions::shared() != nullptr ? ExportActions::shared()->makeProgressWindow() : nullptr;
  if (progress != nullptr) {
    progress->setMessageText("Exporting fragment spectrum list");
    progress->showWindow();
  }
  Expected<void> started =
      services ? exportFragmentListForMascotSearchToURLWithProgressUpdater(*services, *run, file, progressUpdaterFor(progress))
               : Expected<void>(unexpected(Error::internal("The program's services are not available.")));
  if (started) return;
  // Nothing will close the window now that the export did not start: it goes before the alert.
  if (progress != nullptr) progress->closeWindow();
  const std::string reason = started.error().description();
  showAlertOnWindow(QStringLiteral("Failure in exporting the Mascot mgf file."),
                    reason.empty() ? QString() : QStringLiteral("Reason: %1").arg(QString::fromStdString(reason)), false);
}

}  // namespace tessivane
