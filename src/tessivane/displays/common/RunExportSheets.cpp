#include "tessivane/displays/common/RunExportSheets.h"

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
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::RunExportSheets {

namespace {

const QString mgfRefusal = QStringLiteral("The fragment spectrum list can not be exported.");

}  // namespace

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

void runSavePanel(QWidget* window, QFileDialog* panel, std::function<void(const std::filesystem::path&)> chosen) {
  QPointer<QFileDialog> asked(panel);
  SheetQueue::forWindow(window).enqueue(panel, [asked, chosen = std::move(chosen)](int resultCode) {
    if (asked == nullptr || resultCode != QDialog::Accepted) return;
    const QStringList files = asked->selectedFiles();
    if (!files.isEmpty()) chosen(std::filesystem::path(files.first().toStdString()));
  });
}

void showAlert(QWidget* window, const QString& message, const QString& informative, bool critical) {
  auto* alert = new Alert();
  alert->setAlertStyle(critical ? Alert::Style::critical : Alert::Style::warning);
  alert->setMessageText(message);
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->beginSheetModalForWindow(window, nullptr);
}

void exportFragmentSpectraAsMGF(QWidget* window, ExportActions* exports, Chromatogram* run, RunAgain runAgain) {
  if (run == nullptr) {
    showAlert(window, mgfRefusal, QStringLiteral("No chromatogram found."), true);
    return;
  }
  const QString name = QString::fromStdString(run->chromatogramName().value_or(std::string()));
  if (run->fragmentSpectrum().empty()) {
    showAlert(window, mgfRefusal, QStringLiteral("No fragment spectra for the chromatogram \"%1\" found.").arg(name), true);
    return;
  }
  QFileDialog* panel = makeSavePanel(window, QStringLiteral("Export fragment ion spectra for Mascot search."), QStringLiteral("mgf"), name);
  QPointer<QWidget> owner(window);
  runSavePanel(window, panel, [owner, exports, runAgain = std::move(runAgain)](const std::filesystem::path& file) {
    if (owner != nullptr) exportFragmentSpectraAsMGFTo(owner, exports, runAgain(), file);
  });
}

void exportFragmentSpectraAsMGFTo(QWidget* window, ExportActions* exports, Chromatogram* run,
                                  const std::filesystem::path& file) {
  if (run == nullptr) {
    showAlert(window, mgfRefusal, QStringLiteral("No chromatogram found."), true);
    return;
  }
  const std::optional<ProcessServices> services = ProcessServices::of(run->managedObjectContext());
  std::shared_ptr<ProgressManager> progress = exports != nullptr ? exports->makeProgressWindow() : nullptr;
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
  showAlert(window, QStringLiteral("Failure in exporting the Mascot mgf file."),
            reason.empty() ? QString() : QStringLiteral("Reason: %1").arg(QString::fromStdString(reason)), false);
}

bool saveSpectrumModels(QWidget* window, const std::filesystem::path& file, const SpectrumModel* model,
                        const SpectrumModel* fragmentModel) {
  const Expected<void> written = SpectrumModelFile::write(file, model, fragmentModel);
  if (written) return true;
  showAlert(window, QStringLiteral("Could not save the spectrum description."),
            QString::fromStdString(written.error().description()), true);
  return false;
}

}  // namespace tessivane::RunExportSheets
