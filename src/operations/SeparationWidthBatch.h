// SeparationWidthBatch - the chromatographic peak widths at several times of a run, measured
// together.
//
// Each width is measured in an extracted chromatogram of up to 30 minutes around its time, so the
// traces of one batch of times overlap, often over most of the run. They are read in one pass over
// the spectra they cover (TraceWindows), that stretch shared out among up to
// maximumNumberOfThreads workers (the calling thread and operations of the default queue), each in
// a private context of its own; a trace the pass cannot read is read on its own. The widths are
// those ChromatogramPeakModel::measureChromatographicPeakWidthInAt answers one at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObjectContext;
class PersistentStoreCoordinator;

class SeparationWidthBatch {
public:
  // Workers read from workerStore when given (nothing unsaved in mainContext), else through
  // mainContext.
  SeparationWidthBatch(ManagedObjectID chromatogramID, ManagedObjectContext& mainContext,
                       std::shared_ptr<PersistentStoreCoordinator> workerStore);

  // The width at each time; nullopt where none could be measured.
  std::vector<std::optional<double>> measureWidthsAt(std::span<const double> times) const;

private:
  struct Plan;

  Plan planFor(std::span<const double> times) const;
  // The trace of each planned window, read on the workers of the services lent to the main
  // context's store; empty when the pass could not read them (or none were lent).
  std::vector<std::vector<XYPoint>> tracesOf(const Plan& plan) const;
  void measureAlone(std::span<const double> times, std::span<const std::size_t> which,
                    std::vector<std::optional<double>>& widths) const;
  void configureWorkerContext(ManagedObjectContext& context) const;

  ManagedObjectID chromatogramID_;
  ManagedObjectContext& mainContext_;
  std::shared_ptr<PersistentStoreCoordinator> workerStore_;
};

}  // namespace tessivane
