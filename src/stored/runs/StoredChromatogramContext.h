// StoredChromatogramContext - the object context in which a chromatographic peak model finds its
// stored chromatogram.
//
// Holds the context by reference: the context must outlive every peak model made with it (a
// chromatogram keeps its peak model, and the context owns the chromatogram).
#pragma once

#include <memory>
#include <string>

#include "numerics/peaks/ChromatogramContext.h"

namespace tessivane {

class ManagedObjectContext;

class StoredChromatogramContext final : public ChromatogramContext {
public:
  explicit StoredChromatogramContext(ManagedObjectContext& context) : context_(context) {}

  // Looks the chromatogram up on the context's queue (inline when already there); null for a URI
  // of another store, an object that is gone or not a chromatogram.
  std::shared_ptr<PeakModelChromatogram> existingChromatogramWithID(const std::string& chromatogramID) override;

private:
  ManagedObjectContext& context_;
};

}  // namespace tessivane
