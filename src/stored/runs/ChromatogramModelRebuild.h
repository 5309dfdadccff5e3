// ChromatogramModelRebuild - the peak models of every chromatogram of a store made anew, as after
// a migration that crossed from model "4.0" to "5.0": each chromatogram's separation is
// characterised again and the width table stored in its spectrum model.
#pragma once

#include <memory>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;
class Operation;

// Fetches every chromatogram of context (a private context) and answers, unqueued, the operation
// that characterises each one's separation in turn on context's queue; the caller saves context
// afterwards. A chromatogram that cannot be characterised (no peaks, no spectrum model) keeps its
// model, and the failure is logged. An error when the chromatograms cannot be fetched.
[[nodiscard]] Expected<std::shared_ptr<Operation>> rebuildChromatogramModelsInContext(ManagedObjectContext& context);

}  // namespace tessivane
