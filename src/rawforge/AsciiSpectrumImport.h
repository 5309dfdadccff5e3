// AsciiSpectrumImport - imports a text spectrum (MzIntensityText) as one stored SpectrumSingle with
// its data points file and its spectrum model.
//
// Works in a private context of its own on the store's coordinator and saves to the store; on any
// failure nothing of the spectrum is left in the store and its data file is removed. Runs on any
// thread but the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class PersistentStoreCoordinator;

struct AsciiSpectrumImport {
  // A larger file is refused before it is read.
  static constexpr std::uintmax_t maximumFileBytes = std::uintmax_t{1} << 30;

  std::filesystem::path fileURL;
  std::string spectrumName;
  // The library-relative data file: the spectrum's folder and a safe file name.
  std::string dataFileRelativePath;
  bool isCentroided = false;
  // The MS1 model of a spectrum model file; without one, a new model is determined from the data.
  std::optional<SpectrumModel> spectrumModel;

  struct Imported {
    ManagedObjectID id;
    // What the reading of the lines did that the user should hear of (error 32 each): lines
    // after the peaks passed over, peaks sorted into m/z order.
    std::vector<Error> remarks;
  };

  // The new spectrum. Errors (domain "XPC_rawforge_Error"): 6 the file cannot be read (or is too
  // large); 8 no line holds a peak, the file holds more than one peak list, or the points cannot
  // be stored; 7 the m/z axis cannot be modelled; 9 the save failed.
  [[nodiscard]] Expected<Imported> run(std::shared_ptr<PersistentStoreCoordinator> coordinator) const;
};

}  // namespace tessivane
