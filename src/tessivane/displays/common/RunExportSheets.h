// RunExportSheets - the exports that panes start from a run or a spectrum on their window, each after
// a save panel shown as a sheet: the MGF list of a run's fragment spectra for a Mascot search (written
// on in the background with a progress window) and the spectrum description file of the models, with
// the alerts of their refusals and failures. Main thread only.
#pragma once

#include <filesystem>
#include <functional>

#include <QtCore/QString>

class QFileDialog;
class QWidget;

namespace tessivane {

class Chromatogram;
class ExportActions;
class SpectrumModel;

namespace RunExportSheets {

// A save panel for files ending in extension, with message beneath its fields (a sheet shows no title
// bar) and fileName proposed when not empty.
QFileDialog* makeSavePanel(QWidget* window, const QString& message, const QString& extension, const QString& fileName);
// Runs the panel as a sheet on window; chosen gets the file once the user accepted one.
void runSavePanel(QWidget* window, QFileDialog* panel, std::function<void(const std::filesystem::path&)> chosen);
// A sheet alert on window: critical, or else a warning.
void showAlert(QWidget* window, const QString& message, const QString& informative, bool critical);

// The run as it is when the panel is confirmed: nullptr when it has gone meanwhile.
using RunAgain = std::function<Chromatogram*()>;
// Asks for the MGF file of run's fragment spectra; without run, or for a run without fragment
// spectra, an alert says why not. The writing shows the progress window that exports makes.
void exportFragmentSpectraAsMGF(QWidget* window, ExportActions* exports, Chromatogram* run, RunAgain runAgain);
// Starts writing the MGF list of run into file with a progress window from exports (none without
// exports); a start failure is told.
void exportFragmentSpectraAsMGFTo(QWidget* window, ExportActions* exports, Chromatogram* run,
                                  const std::filesystem::path& file);

// Writes the models into a spectrum description file; a failure gets the critical alert "Could not
// save the spectrum description." with its reason.
bool saveSpectrumModels(QWidget* window, const std::filesystem::path& file, const SpectrumModel* model,
                        const SpectrumModel* fragmentModel);

}  // namespace RunExportSheets
}  // namespace tessivane
