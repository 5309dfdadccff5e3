// ApplicationExportActions - save panels, writers, progress windows and result alerts.
#include "tessivane/windows/app/ApplicationExportActions.h"

#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include <QtWidgets/QWidget>

#include "exchange/ChromatogramMzMLExport.h"
#include "exchange/DatabaseSearchResultMascotXMLExport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/protocols/ProgressUpdater.h"
#include "platform/io/AtomicFile.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/application/IonGroupText.h"
#include "tessivane/application/SpectrumText.h"
#include "tessivane/windows/app/ExportChromatogramPanelViewController.h"
#include "tessivane/windows/app/ExportPanels.h"
#include "tessivane/windows/app/ExportSpectrumPanelView.h"

namespace tessivane {
namespace {

// The name shown for an object: its own, or fallback when it has none.
std::string nameOr(const std::optional<std::string>& name, const char* fallback) {
  // An empty name counts as no name: both nullopt and "" give the fallback, so the save panel and
  // the messages have a text to show. fallback must not be null, because a std::string is built
  // from it.
  return name && !name->empty() ? *name : std::string(fallback);
}

// The caller formats the texts for both outcomes beforehand, and success picks which are used. On
// failure successInformative, which carries the counts, is dropped; an error whose message is
// "disk full" gives "Reason: disk full", and a failure without an error leaves the informative
// text empty.
AlertRequest writerResultAlert(bool success, const std::optional<Error>& error, std::string successMessage,
                               std::string successInformative, std::string failureMessage) {
  if (success)
    return AlertRequest{.style = ReportStyle::informational,
                        .messageText = std::move(successMessage),
                        .informativeText = std::move(successInformative)};
  return AlertRequest{.style = ReportStyle::warning,
                      .messageText = std::move(failureMessage),
                      .informativeText = error ? fmt::format("Reason: {}", error->message()) : ""};
}

// Shows alert on queue, after what is queued there.
void presentAlertLater(MainQueue& queue, const std::shared_ptr<ExportPanels>& panels, AlertRequest alert) {
  // The closure owns its copy of the alert and a share of the panels, because it runs after the
  // caller has returned.
  queue.post([panels, alert = std::move(alert)] {
    if (panels) panels->presentAlert(alert, {});
  });
}

}  // namespace

ApplicationExportActions::ApplicationExportActions(ProcessServices services, Host host)
    : services_(std::move(services)), host_(std::move(host)) {}

// The host is asked anew for each panel, so the panel belongs to the window that is current at
// that moment. A host without the function gives a panel without a parent.
QWidget* ApplicationExportActions::parentWindow() const {
  return host_.parentWindow ? host_.parentWindow() : nullptr;
}

// Dereferenced without a test, so the host must have set the queue. The two writer exports call
// this while they build their completion, before any result is known; the text exports call it
// only after a failed write.
MainQueue& ApplicationExportActions::mainQueue() const {
  return *host_.mainQueue;
}

// Hands out the host's window as it comes, neither given a message nor shown; showProgressWindow()
// does both for the exports here.
std::shared_ptr<ProgressManager> ApplicationExportActions::makeProgressWindow() {
  return host_.makeProgressWindow ? host_.makeProgressWindow() : nullptr;
}

std::shared_ptr<ProgressManager> ApplicationExportActions::showProgressWindow(const std::string& message) const {
  // Both a missing factory and a factory that answers null mean an export without a window, so
  // callers must test the result.
  std::shared_ptr<ProgressManager> window = host_.makeProgressWindow ? host_.makeProgressWindow() : nullptr;
  if (window == nullptr) return nullptr;
  // The message is set first, so that the window already has its text when it appears.
  window->setMessageText(message);
  window->showWindow();
  return window;
}

// Runs in a fixed order: name, save panel, progress window, writer. A null chromatogram or a
// cancelled panel ends it before a progress window is shown or the writer is called.
void ApplicationExportActions::exportChromatogramInMZMLFormat(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  const std::string name = nameOr(chromatogram->chromatogramName(), "Chromatogram");
  // The controller owns the view lent to the panel and must live until the choice has been read,
  // after the panel has closed.
  auto accessory = std::make_shared<ExportChromatogramPanelViewController>();
  const SavePanelRequest request{
      .allowedFileTypes = {"mzML"}, .nameFieldStringValue = name, .message = "Export the Chromatogram in mzML Format."};
  const std::optional<std::filesystem::path> file =
      host_.panels->runSavePanel(request, accessory->view(), parentWindow());
  if (!file) return;
  // Read only now, when the user can no longer change the box. Calling view() for the panel set
  // the choice to false, so an untouched box gives false and not nullopt.
  const std::optional<bool> onlyUnidentified = accessory->exportExclusivelyUnidentifiedFragmentSpectra();
  std::shared_ptr<ProgressManager> progress =
      showProgressWindow(fmt::format("Exporting chromatogram\r\"{}\"\rin mzML format", name));
  // The completion captures no this: it shares the panels and the progress window and copies the
  // name, so it does not depend on the actions object still existing. The queue is held as a plain
  // pointer and must outlive the export.
  auto completion = [queue = &mainQueue(), panels = host_.panels, progress, name](
                        bool success, std::optional<Error> error, std::int64_t spectra, std::int64_t fragmentSpectra) {
    // Closed before the alert is queued, so that the progress window is gone when the result
    // appears. It is null when the host makes no windows.
    if (progress) progress->closeWindow();
    presentAlertLater(
        *queue, panels,
        writerResultAlert(success, error,
                          fmt::format("Chromatogram\r\"{}\"\rsuccessfully exported as mzML file.", name),
                          fmt::format("{} spectra and {} fragment spectra exported", spectra, fragmentSpectra),
                          fmt::format("Failure in exporting the chromatogram\r\"{}\"\ras mzML file.", name)));
  };
  saveAsMZMLToFileOnlyUnassignedFragmentSpectraWithProgressUpdaterAndCompletionBlock(
      services_, *chromatogram, *file, onlyUnidentified, progressUpdaterFor(progress), completion);
}

// Takes the same course as the mzML export, but the panel has no accessory view because there is
// nothing to choose besides the file.
void ApplicationExportActions::exportDatabaseSearchResultInMascotXMLFormat(DatabaseSearchResult* result) {
  if (result == nullptr) return;
  const std::string name = nameOr(result->databaseSearchResultName(), "DatabaseSearchResult");
  const SavePanelRequest request{.allowedFileTypes = {"xml"},
                                 .nameFieldStringValue = name,
                                 .message = "Export the Database Search Result in Mascot xml Format."};
  const std::optional<std::filesystem::path> file = host_.panels->runSavePanel(request, nullptr, parentWindow());
  if (!file) return;
  std::shared_ptr<ProgressManager> progress =
      showProgressWindow(fmt::format("Exporting database search result\r\"{}\"\rin Mascot xml format", name));
  // Independent of this, like the mzML completion. With 12 proteins and 80 peptides a success
  // reads "12 protein identifications with 80 peptide identifications exported".
  auto completion = [queue = &mainQueue(), panels = host_.panels, progress, name](
                        bool success, std::optional<Error> error, std::int64_t proteins, std::int64_t peptides) {
    if (progress) progress->closeWindow();
    presentAlertLater(
        *queue, panels,
        writerResultAlert(
            success, error, fmt::format("Database search result\r\"{}\"\rsuccessfully exported as xml file.", name),
            fmt::format("{} protein identifications with {} peptide identifications exported", proteins, peptides),
            fmt::format("Failure in exporting the database search result\r\"{}\"\ras Mascot xml file.", name)));
  };
  saveAsMascotXMLToFileWithProgressUpdaterAndCompletionBlock(services_, *result, *file, progressUpdaterFor(progress),
                                                             completion);
}

// Works from start to end within the call, without a progress window or completion. A successful
// export shows nothing.
void ApplicationExportActions::exportIonGroupInTextFormat(IonGroup* group) {
  if (group == nullptr) return;
  const SavePanelRequest request{.allowedFileTypes = {"txt"},
                                 .nameFieldStringValue = nameOr(group->ionGroupName(), "IonGroup"),
                                 .message = "Export the chromatographic ions."};
  const std::optional<std::filesystem::path> file = host_.panels->runSavePanel(request, nullptr, parentWindow());
  if (!file) return;
  const std::string text = ionGroupText(ionGroupTextTable(*group), ionGroupTextFormatters(services_.delegate()));
  // An empty text ends the export here: writeFileAtomically() is not called and no alert is
  // queued.
  if (text.empty()) return;
  // The alert is queued, not shown directly, so it comes after what already waits on the main
  // queue. The queue and the panels are used only when the write failed.
  if (Expected<void> written = writeFileAtomically(*file, text); !written)
    presentAlertLater(mainQueue(), host_.panels,
                      AlertRequest{.style = ReportStyle::warning,
                                   .messageText = "Could not save the chromatographic ions.",
                                   .informativeText = fmt::format("Reason: {}", written.error().message()),
                                   .buttons = {"OK"}});
}

void ApplicationExportActions::exportSpectrumInTextFormat(SpectrumSingle* spectrum) {
  if (spectrum == nullptr) return;
  const SavePanelRequest request{.allowedFileTypes = {"txt"},
                                 .nameFieldStringValue = nameOr(spectrum->spectrumName(), "Spectrum"),
                                 .message = "Export the spectrum."};
  // Only a spectrum known to be centroided gets the choice between its stored points and the
  // modelled profile; an unknown state counts as not centroided.
  std::unique_ptr<QWidget> accessory = spectrum->centroided().value_or(false) ? makeExportSpectrumPanelView() : nullptr;
  // The panel only borrows the view. ExportPanels gives it back its former parent before the
  // dialog is destroyed; otherwise the dialog would delete a widget that accessory still owns.
  const std::optional<std::filesystem::path> file =
      host_.panels->runSavePanel(request, accessory.get(), parentWindow());
  if (!file) return;
  // Asked while accessory is still alive, after the panel has closed. It receives null for a
  // spectrum that had no accessory view, so it has to accept that.
  const SpectrumTextPoints choice =
      exportsSpectrumProfile(accessory.get()) ? SpectrumTextPoints::modelledProfile : SpectrumTextPoints::stored;
  const std::string text =
      spectrumText(spectrumTextPoints(*spectrum, choice), spectrumTextFormatters(services_.delegate()));
  // Unlike the ion group's alert, this one is critical and shows the error message without
  // "Reason: " before it.
  if (Expected<void> written = writeFileAtomically(*file, text); !written)
    presentAlertLater(mainQueue(), host_.panels,
                      AlertRequest{.style = ReportStyle::critical,
                                   .messageText = "Could not save the spectrum.",
                                   .informativeText = written.error().message(),
                                   .buttons = {"OK"}});
}

}  // namespace tessivane
