// SpectrumBatchFetch - a batch of a run's spectra loaded for an export in a few statements.
//
// The run exports build their elements on several workers, and the workers share the store's one
// reading connection: loading each spectrum, each of its keys and each precursor selection by a
// fault of its own would have them wait on one another. A batch is loaded instead with one
// statement per entity for the spectra and their values, and the fragment spectra's precursor
// selections by prefetch.
#pragma once

#include <span>
#include <unordered_map>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObjectContext;
class Spectrum;

// The spectra of ids (MS1 spectra and fragment spectra, in any mix) as objects of context, loaded
// as above, by ID; a spectrum deleted meanwhile is missing from the answer. Call on the context's
// queue.
[[nodiscard]] Expected<std::unordered_map<ManagedObjectID, Spectrum*>> fetchSpectraWithValues(
    ManagedObjectContext& context, std::span<const ManagedObjectID> ids);

}  // namespace tessivane
