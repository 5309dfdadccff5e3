// RegisteredRunOperations - the run operations registered in the registry of a test's services, and
// taken out again when it ends: a test that keeps its delegate for several registrations starts
// each from an empty registry.
#pragma once

#include "foundations/ProcessServices.h"
#include "stored/runs/RunOperationRegistry.h"
#include "operations/RunOperations.h"

namespace tessivane::testing {

class RegisteredRunOperations {
public:
  explicit RegisteredRunOperations(const ProcessServices& services) : services_(services) {
    registerRunOperations(services);
  }
  ~RegisteredRunOperations() {
    RunOperationRegistry& registry = services_.registry<RunOperationRegistry>();
    registry.registerSeparationCharacterizer(nullptr);
    registry.registerMapDataFiller(nullptr);
    registry.registerChromatogramReconstructor(nullptr);
    registry.registerSpectrumAdder(nullptr);
    registry.registerIonQuantifier(nullptr);
    registry.registerMarkerCharacterizer(nullptr);
    registry.registerSearchDataCorrelator(nullptr);
    registry.registerFragmentPrecursorCorrelator(nullptr);
    registry.registerPeptideQuantifier(nullptr);
    registry.registerSequenceToMarkerConverter(nullptr);
  }
  RegisteredRunOperations(const RegisteredRunOperations&) = delete;
  RegisteredRunOperations& operator=(const RegisteredRunOperations&) = delete;

private:
  ProcessServices services_;  // keeps the registry, should the delegate go first
};

}  // namespace tessivane::testing
