// ChromatogramPeakModel - characterisation of the chromatographic separation and start of elution.
#include <fmt/format.h>

#include <chrono>
#include <mutex>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/ErrorCodes.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/ElutionStartEstimate.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/Operation.h"

namespace tessivane {
namespace {

// Has the chromatogram characterise its separation in an operation of its own, waits for it and
// stores the resulting width table; the start of elution is estimated separately from the
// intensity sums of the spectra. The reply travels from the operation's callback through a shared
// ReplySlot to the waiting thread, which looks at how the wait ended before it looks at the reply.
// A table is saved in a changed copy of the spectrum model. Failures go through one helper that
// wraps them and reports them to the import operation, whereas a cancelled import is answered with
// a plain cancellation error.
constexpr std::int64_t characterizationErrorCode = NumericsErrorCodes::code("separationNotCharacterized");

using CharacterizationResult = Expected<std::optional<ChromatographicPeakWidthTable>>;

// What the characterisation replied, handed from its operation to the waiting thread. A reply that
// comes after the waiting side gave up is dropped.
struct ReplySlot {
  // Guards reply and abandoned, which the callback and the waiting thread may touch at the same
  // time.
  std::mutex mutex;
  std::optional<CharacterizationResult> reply;
  bool abandoned = false;

  void store(const CharacterizationResult& result) {
    std::lock_guard lock(mutex);
    if (!abandoned) reply = result;
  }
  // Closes the slot and hands out the reply under one lock, so a reply is either returned here or
  // dropped. Meant to be called once: moving from an optional leaves it engaged, and a second call
  // would hand out a moved-from value.
  std::optional<CharacterizationResult> take() {
    std::lock_guard lock(mutex);
    abandoned = true;
    return std::move(reply);
  }
};

// Tells only how the waiting ended. Whether a finished characterisation succeeded is in its reply,
// and cancelled refers to the import operation.
enum class WaitOutcome { finished, cancelled, timedOut, failed };

// Waits for the operation, giving the worker's place to other operations meanwhile. After the time
// limit the operation is cancelled and waited for until it winds up.
WaitOutcome waitForCharacterization(Operation& characterization, Operation* importOperation,
                                    const SeparationCharacterizationWait& wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait.timeLimit;
  bool timedOut = false;
  while (!characterization.isFinished()) {
    if (importOperation != nullptr && importOperation->isCancelled()) {
      characterization.cancel();
      return WaitOutcome::cancelled;
    }
    // The flag makes this happen once. The loop then goes on until the operation has finished, and
    // a cancelled import can still end it.
    if (!timedOut && std::chrono::steady_clock::now() > deadline) {
      characterization.cancel();
      timedOut = true;
    }
    Expected<void> waited = characterization.waitUntilFinished(wait.pollInterval);
    // A timeout here just means that one poll interval has passed, so the loop goes round again;
    // any other error ends the wait.
    if (!waited && !waited.error().is(Error::Code::timedOut)) {
      characterization.cancel();
      return WaitOutcome::failed;
    }
  }
  // Once the limit has passed the outcome stays timedOut, even if the operation still completed
  // while winding up.
  return timedOut ? WaitOutcome::timedOut : WaitOutcome::finished;
}

Error waitError(WaitOutcome outcome, const SeparationCharacterizationWait& wait) {
  switch (outcome) {
    case WaitOutcome::cancelled:
      return Error::cancelled("The import was cancelled while the separation was characterized.");
    case WaitOutcome::timedOut:
      // Converted to seconds with a fraction, so a limit of 1500 milliseconds reads as 1.5.
      return Error::timedOut(fmt::format("The characterization did not finish within {} seconds.",
                                         std::chrono::duration<double>(wait.timeLimit).count()));
    case WaitOutcome::failed:
    case WaitOutcome::finished:
      break;
  }
  return Error::internal("The characterization could not be waited for.");
}

// The table becomes the peak-width table of the chromatogram's spectrum model, which the
// chromatogram then archives.
Expected<void> storeInSpectrumModel(PeakModelChromatogram& chromatogram, ChromatographicPeakWidthTable table) {
  const std::shared_ptr<const SpectrumModel> spectrumModel = chromatogram.spectrumModel();
  if (!spectrumModel) return unexpected(Error::notFound("The chromatogram has no spectrum model."));
  // The model is shared and const, so the table goes into a copy; holders of the old model keep
  // seeing it unchanged.
  auto changed = std::make_shared<SpectrumModel>(*spectrumModel);
  changed->setChromatographicPeakWidthParameters(std::move(table));
  chromatogram.saveChangedSpectrumModel(std::move(changed));
  return {};
}

}  // namespace

Error ChromatogramPeakModel::separationNotCharacterized(const Error& reason, std::string_view chromatogramName) {
  return customErrorWithDomainCodeErrorMessage(
      reason, std::string(rawforgeErrorDomain), characterizationErrorCode,
      fmt::format("The chromatographic separation of chromatogram \"{}\" could not be characterized: the "
                  "chromatogram is kept without its peak widths over time.",
                  chromatogramName));
}

Expected<void> ChromatogramPeakModel::characterizeChromatographicSeparationForImportOperation(
    Operation* importOperation, PeakModelChromatogram::ProgressUpdater forwardProgress,
    const SeparationCharacterizationWait& wait) const {
  // Answers the same wrapped error that it adds to the import operation, which is why the error is
  // moved only after it has been added.
  const auto fail = [&](const Error& reason, const std::string& name) -> Expected<void> {
    Error error = separationNotCharacterized(reason, name);
    if (importOperation != nullptr) importOperation->addError(error);
    return unexpected(std::move(error));
  };
  const std::shared_ptr<PeakModelChromatogram> chromatogram = this->chromatogram();
  if (!chromatogram) return fail(Error::notFound("The chromatogram could not be found."), chromatogramID_);
  const std::string name = chromatogram->chromatogramName().value_or("");

  // Shared with the callback, because this method can return on cancellation while the operation
  // is still running and may yet reply.
  auto slot = std::make_shared<ReplySlot>();
  auto progress = [forwardProgress = std::move(forwardProgress)](const Value& update) {
    if (forwardProgress) forwardProgress(update);
  };
  Expected<std::shared_ptr<Operation>> started =
      chromatogram->characterizeChromatographicSeparationWithProgressUpdaterAndReply(
          progress, [slot](const CharacterizationResult& result) { slot->store(result); });
  if (!started) return fail(started.error(), name);
  const std::shared_ptr<Operation> characterization = std::move(*started);
  if (!characterization) return fail(Error::internal("The characterization could not be queued."), name);

  const WaitOutcome outcome = waitForCharacterization(*characterization, importOperation, wait);
  // Taken before the outcome is examined, so that the slot is closed on each path below.
  std::optional<CharacterizationResult> reply = slot->take();
  // Neither wrapped nor added to the import's errors, unlike the failures that follow.
  if (outcome == WaitOutcome::cancelled) return unexpected(waitError(outcome, wait));
  if (outcome != WaitOutcome::finished) return fail(waitError(outcome, wait), name);
  if (!reply) return fail(Error::internal("The characterization ended without a reply."), name);
  if (!reply->has_value()) return fail(reply->error(), name);
  // Three layers are unpacked in turn: whether there was a reply, whether it was a success, and
  // whether it holds a table. Success without a table stores nothing and is no error.
  if (!reply->value()) return {};
  if (Expected<void> saved = storeInSpectrumModel(*chromatogram, std::move(*reply->value())); !saved)
    return fail(saved.error(), name);
  return {};
}

Expected<double> ChromatogramPeakModel::determineElutionStartTime() const {
  const std::shared_ptr<PeakModelChromatogram> chromatogram = this->chromatogram();
  if (!chromatogram) return 0.0;
  const std::vector<SpectrumTimeAndIntensitySum> rows = chromatogram->nativeSpectrumTimesAndIntensitySums();
  // The qualification is needed: inside the class the plain name would find this member instead of
  // the free function.
  return tessivane::determineElutionStartTime(rows);
}

}  // namespace tessivane
