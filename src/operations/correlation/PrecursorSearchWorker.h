// PrecursorSearchWorker - the precursor search of stage 4 over one slice of correlation time
// points, run on a thread of the default queue: in a working context of its own thread, each time
// point in turn is searched for intact-ion candidates (searchPrecursors, the noise level's
// intensity at the time point as the candidates' threshold), and every time point that yields
// candidates gives one CorrelatedPrecursorList, in slice order. After each time point the context
// is reset, the progress advances by one and a cancelled operation ends the slice. A failing
// search adds its error to the operation's and the slice goes on.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/markers/CorrelatedPrecursor.h"
#include "operations/correlation/CorrelatedPrecursorList.h"
#include "operations/correlation/CorrelationTimePoint.h"

namespace tessivane {

class FraChroCorrelationOperation;
class NoiseLevel;
class ProgressManager;

// The search at one time point, given the noise intensity there; it may move the time point (to
// its apex). Runs in a block of the worker's context.
using TimePointCandidateSearch = std::function<Expected<CorrelatedPrecursorArray>(
    ManagedObjectContext* context, CorrelationTimePoint& timePoint, double noiseIntensity)>;

// searchPrecursors over chromatogramID with the operation's axis and maxNumOfPrecursors.
TimePointCandidateSearch operationPrecursorSearch(const FraChroCorrelationOperation& operation,
                                                  const ManagedObjectID& chromatogramID);

// The lists of the slice's time points that yield candidates. noiseLevel null: noise intensity 0.
// Every candidate refers to the worker's context (none for a time point without fragment peaks).
// Makes the calling thread's working context and clears it again.
std::vector<CorrelatedPrecursorList> findPrecursorsAtTimePoints(FraChroCorrelationOperation& operation,
                                                                std::span<const CorrelationTimePoint> timePoints,
                                                                const NoiseLevel* noiseLevel,
                                                                ProgressManager& progress,
                                                                const TimePointCandidateSearch& search);

}  // namespace tessivane
