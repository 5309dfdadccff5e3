// ChromatogramContext - the object context in which a peak model looks up its chromatogram.
//
// A model uses the context it was made with: the main context for the application's models, a
// worker's own context for the models of worker code; there is no global fallback. Implemented by
// the store's contexts, in memory by tests.
#pragma once

#include <memory>
#include <string>

namespace tessivane {

class PeakModelChromatogram;

class ChromatogramContext {
public:
  virtual ~ChromatogramContext() = default;

  // The chromatogram with the object ID (its URI form), looked up on the context's own queue and
  // waited for; null when it no longer exists or the lookup fails.
  virtual std::shared_ptr<PeakModelChromatogram> existingChromatogramWithID(const std::string& chromatogramID) = 0;
};

}  // namespace tessivane
