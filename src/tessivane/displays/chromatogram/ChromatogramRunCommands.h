// ChromatogramRunCommands - the commands on the whole run behind a chromatogram pane or a run's map
// pane: centroiding every spectrum into a new run, the graph of the run's chromatographic
// separation, and showing or resetting its normalisation and its norm protein. Both panes find their
// run in their own way and hand it over; the flow is the same for both.
//
// Centroiding asks first (a sheet on the pane's window), then runs a CentroidingOperation on the
// default queue with a progress window; its completion runs on the main queue and learns of the
// operation only what crossed threads: cancelled, the errors, the new run's object ID. It announces
// the new run ("dataLibraryChanged" once the main queue is idle), adds it to the pane's collection
// while that exists (with a pane in the collection's grid), and tells the counts. Sudden termination
// stays disabled from the start until the completion has run, whichever way it ends.
//
// The separation's progress window is kept among the application's managed windows under
// "progressWindowController" until the reply; the characterisation orders the window out with its
// last update, which carries no progress keys. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/runs/SeparationCharacterization.h"
#include "tessivane/displays/ErrorCodes.h"

namespace tessivane {

class CentroidingOperation;
class Chromatogram;
class DataGraphObjectsContainer;
class DisplayPane;
class ManagedObjectContext;
class Operation;
class ProgressManager;
class ReportSink;

class ChromatogramRunCommands {
public:
  static constexpr std::string_view centroidDataSelector = "centroidData:";
  static constexpr std::string_view showChromatographicSeparationSelector = "showChromatographicSeparation:";
  static constexpr std::string_view showNormalizationSelector = "showNormalization:";
  static constexpr std::string_view resetNormalizationSelector = "resetNormalization:";
  static constexpr std::string_view resetNormProteinSelector = "resetNormProtein:";
  static constexpr std::string_view progressWindowControllerKey = "progressWindowController";
  static constexpr std::int64_t centroidingErrorCode = DisplaysErrorCodes::code("runNotCentroided");
  static constexpr std::size_t graphLabelLength = 15;
  static constexpr double separationIndicatorMaximum = 40.0;

  static constexpr std::string_view noChromatogramToCentroid = "No chromatogram found to centroid spectra upon.";
  static constexpr std::string_view centroidingProgressMessage = "Centroiding Spectra";
  static constexpr std::string_view centroidingCancelled = "The Centroiding - Operation was not Completed.";
  static constexpr std::string_view centroidingCancelledInfo = "The process was cancelled.";
  static constexpr std::string_view centroidingError = "Error when centroiding spectra.";
  static constexpr std::string_view centroidingErrors = "Errors occurred when centroiding spectra.";
  static constexpr std::string_view centroidingSucceeded = "The Centroiding - Operation was Successfully Completed.";
  static constexpr std::string_view centroidingBeganReason = "Centroiding chromatograms";
  static constexpr std::string_view centroidingEndedReason = "Centroiding of chromatograms finished";
  static constexpr std::string_view separationProgressMessage = "Characterizing Chromatographic Resolution";
  static constexpr std::string_view separationError = "Error when characterizing the chromatographic separation.";
  static constexpr std::string_view noNormalizationShown = "No normalization can be shown.";
  static constexpr std::string_view severalNormalizations =
      "The chromatogram has several context depending normalizations. Choose show normalization from within a "
      "chromatogram group.";
  static constexpr std::string_view notNormalized = "The chromatogram is not normalized.";

  // What the centroiding's completion learns of its operation.
  struct CentroidingOutcome {
    bool cancelled = false;
    std::vector<Error> errors{};
    std::optional<ManagedObjectID> centroidedChromatogramID{};
  };

  // run may be null (the pane shows none). Errors go to sink, by default to the run's program's.
  ChromatogramRunCommands(DisplayPane& pane, Chromatogram* run, ReportSink* sink = nullptr);

  // Whether selector names one of these commands; the norm protein's only withNormProtein (a
  // chromatogram pane takes that one from the spectrum pane).
  static bool isRunCommand(std::string_view selector, bool withNormProtein);
  // Whether the run allows the command now: centroiding needs a run, the normalisation commands a
  // normalisation or a reference group, the norm protein's reset a norm protein.
  bool isEnabled(std::string_view selector) const;
  void perform(std::string_view selector);

  void centroidData();
  void showChromatographicSeparation();
  void showNormalization();
  // Deletes the run's normalisations and lets go of its reference group; nothing is saved here.
  void resetNormalization();
  void resetNormProtein();

  // The completion of a centroiding, on the main thread: the messages, the announcement and the
  // new run's place in the collection (collectionID, when it still exists).
  static void finishCentroiding(const CentroidingOutcome& outcome, const std::optional<ManagedObjectID>& collectionID,
                                ManagedObjectContext& mainContext, ReportSink& sink);
  // The graph of a characterisation of the run named runName: measured widths and curve.
  static std::shared_ptr<DataGraphObjectsContainer> separationGraph(const SeparationCharacterization& separation,
                                                                    const std::string& runName);
  // The characterisation's reply: an alert for an error, nothing for no answer, else the graph in
  // a new pane beside pane (when it is still there).
  static void showSeparationAnswer(DisplayPane* pane, const std::string& runName,
                                   const Expected<std::optional<SeparationCharacterization>>& answer);

private:
  void startCentroiding();
  ReportSink& sink() const;

  DisplayPane& pane_;
  Chromatogram* run_;
  ReportSink* sink_;
};

}  // namespace tessivane
