// ProteinQuantityRecalculation - recomputes every stored protein quantity after the way protein
// quantities are derived has changed (the user defaults "proteinQuantityByNormalizedPeptideSum" and
// "referenceQuantityDisplayIsRelative").
//
// A run works in a context of its own on the store, on that context's queue: the search results
// not destined for deletion that have a chromatogram, or a chromatogram group with at least one
// chromatogram; the search groups not destined for deletion that have a chromatogram group or a
// search result with a chromatogram; and the protein groups with a chromatogram, or a chromatogram
// group with chromatograms. Every protein of what is kept recomputes its quantities, one result
// (group) after the other. The context then saves everything in one transaction, off the main
// queue, and the main context takes the saved quantities in short slices on the main queue (a few
// milliseconds each, so that the windows keep answering however many proteins there are); after
// the last slice the protein tables are reloaded. A failed save leaves the store as it was and
// shows a critical alert. Fetch errors count as nothing found. The program is not ended while a
// run works (its termination reason).
//
// The run reads what the store holds: changes the main context has not saved yet are not part of
// it, and stay the main context's own, unsaved.
//
// A run started while another works replaces localObjectContext, and both run to their end; each
// clears the field only while it still holds its own context. Start on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "tessivane/application/AlertRequest.h"

namespace tessivane {

class MainQueue;
class ManagedObjectContext;
class ProcessDelegateProtocol;

class ProteinQuantityRecalculation {
public:
  static constexpr std::string_view terminationReason = "Recalculation of protein quantities";
  static constexpr std::string_view finishedReason = "Recalculation of protein quantities finished";
  static constexpr std::string_view failureMessage = "Error after the protein quantification method was changed.";
  static constexpr std::string_view failureInformation = "The protein quantities changes could not be saved. ";

  using Save = std::function<Expected<void>(ManagedObjectContext& context)>;
  struct Host {
    // The main context, the termination counter.
    ProcessDelegateProtocol* delegate = nullptr;
    MainQueue* mainQueue = nullptr;
    // After the main save: the protein tables of the current data collection (none: nothing).
    std::function<void()> reloadProteinTables{};
    // The critical alert of a failed save.
    std::function<void(const AlertRequest& alert)> presentAlert{};
    // How the run's own context is saved (tests make it fail); none: save().
    Save savePrivateContext{};
  };

  explicit ProteinQuantityRecalculation(Host host);
  ~ProteinQuantityRecalculation();
  ProteinQuantityRecalculation(const ProteinQuantityRecalculation&) = delete;
  ProteinQuantityRecalculation& operator=(const ProteinQuantityRecalculation&) = delete;

  // Starts a run in the background (recalculateProteinQuantities:).
  void start();
  // The context of the run that started last, while it works; nullptr otherwise.
  std::shared_ptr<ManagedObjectContext> localObjectContext() const;

  // The alert of a failed save, with the error's description when it has one.
  static AlertRequest failureAlert(const Error* error);

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tessivane
