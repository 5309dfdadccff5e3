// ChromatographicSeparationCharacterization - measures how wide the chromatographic peaks of a
// run are along its time and answers a spline table of peak width over retention time.
#pragma once

#include <cstdint>
#include <memory>

#include "operations/ErrorCodes.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {

class Chromatogram;
class Operation;
class ProcessServices;

inline constexpr std::int64_t chromatogramNotFoundForSeparationCode =
    OperationsErrorCodes::code("separationChromatogramNotFound");
inline constexpr std::int64_t noSeparationPeaksCode = OperationsErrorCodes::code("noSeparationPeaks");

// Queues the characterisation of the chromatogram (used on its context's queue; only its object ID
// is taken) on the services' default queue and answers the operation; null when it cannot be
// queued. The operation works in a private context under the services' main context and changes
// nothing in the store. progressUpdater (may be empty) hears, from
// the operation's thread, {"maximumIndicatorValue": 80}, {"incrementBy": 1} after every window
// and the empty dictionary before the answer and before the errors 41 ("Tessivane_Error": the
// chromatogram cannot be found), 42 (no window gave a width) and those of the peak model's work
// objects. reply runs once, on replyThread: with the table and measurements; with nullopt when
// cancelled while working; with the error. An operation cancelled before it starts never replies.
std::shared_ptr<Operation> characterizeChromatographicSeparationWithProgressUpdaterAndReply(
    const ProcessServices& services, Chromatogram& chromatogram, PeakModelChromatogram::ProgressUpdater progressUpdater,
    RunOperationRegistry::SeparationReply reply, SeparationReplyThread replyThread = SeparationReplyThread::mainThread);

}  // namespace tessivane
