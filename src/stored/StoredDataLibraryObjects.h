// StoredDataLibraryObjects - the stored runs (Chromatogram) and spectra (SpectrumSingle), with their
// sub-entities, as the data library sees them (DataLibraryObjects).
//
// Registered when the system's model is first built (tessivaneModel), so every program and test
// that uses the model has it.
#pragma once

#include "foundations/DataLibraryObjects.h"

namespace tessivane {

class StoredDataLibraryObjects final : public DataLibraryObjects {
public:
  bool isRun(const ManagedObject& object) const override;
  bool isSpectrum(const ManagedObject& object) const override;
  [[nodiscard]] Expected<RunFolder> runFolder(ManagedObject& run) const override;
  [[nodiscard]] Expected<ManagedObject*> runOfSpectrum(ManagedObject& spectrum) const override;
  [[nodiscard]] Expected<std::optional<std::string>> dataFileRelativePath(ManagedObject& spectrum) const override;

  // Registers the one instance with DataLibraryObjects (idempotent; any thread).
  static void registerShared();
};

}  // namespace tessivane
