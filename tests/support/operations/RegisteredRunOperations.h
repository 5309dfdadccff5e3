// RegisteredRunOperations - the run operations registered with the stored layer for one test, made
// with the test's services, and taken out again when it ends: the tests of a suite share a process,
// and no test may start an operation made with the services of a test before it.
#pragma once

#include "foundations/ProcessServices.h"
#include "stored/runs/RunOperationRegistry.h"
#include "operations/RunOperations.h"

namespace tessivane::testing {

class RegisteredRunOperations {
public:
  explicit RegisteredRunOperations(const ProcessServices& services) { registerRunOperations(services); }
  ~RegisteredRunOperations() {
    RunOperationRegistry::registerSeparationCharacterizer(nullptr);
    RunOperationRegistry::registerMapDataFiller(nullptr);
    RunOperationRegistry::registerChromatogramReconstructor(nullptr);
    RunOperationRegistry::registerSpectrumAdder(nullptr);
    RunOperationRegistry::registerIonQuantifier(nullptr);
    RunOperationRegistry::registerMarkerCharacterizer(nullptr);
    RunOperationRegistry::registerSearchDataCorrelator(nullptr);
    RunOperationRegistry::registerFragmentPrecursorCorrelator(nullptr);
    RunOperationRegistry::registerPeptideQuantifier(nullptr);
    RunOperationRegistry::registerSequenceToMarkerConverter(nullptr);
  }
  RegisteredRunOperations(const RegisteredRunOperations&) = delete;
  RegisteredRunOperations& operator=(const RegisteredRunOperations&) = delete;
};

}  // namespace tessivane::testing
