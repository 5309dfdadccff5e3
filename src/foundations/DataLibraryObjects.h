// DataLibraryObjects - what the data library asks of the stored objects whose data it keeps: which
// objects are runs (they own a data folder) and which are spectra (they keep a data file), and the
// stored values that place their data.
//
// The stored model implements it and registers its implementation at start, before shared code
// reaches the data library; without one, no object counts as a run or a spectrum. The registered
// object lives until the program ends. Its calls come on the queue of the object's context.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObject;

class DataLibraryObjects {
public:
  // The stored values that place a run's data folder; each nullopt when unset or empty.
  struct RunFolder {
    std::optional<std::string> dataFolderRelativePath;
    std::optional<std::string> runName;
  };

  virtual ~DataLibraryObjects() = default;

  virtual bool isRun(const ManagedObject& object) const = 0;
  virtual bool isSpectrum(const ManagedObject& object) const = 0;
  // Requires: isRun(run). An error when the run's values cannot be read.
  [[nodiscard]] virtual Expected<RunFolder> runFolder(ManagedObject& run) const = 0;
  // Requires: isSpectrum(spectrum). The run the spectrum belongs to, as an MS1 spectrum, as a
  // fragment spectrum or as a spectrum derived from it (in that order); nullptr for none.
  [[nodiscard]] virtual Expected<ManagedObject*> runOfSpectrum(ManagedObject& spectrum) const = 0;
  // Requires: isSpectrum(spectrum). Its data file's library-relative path; nullopt when unset or empty.
  [[nodiscard]] virtual Expected<std::optional<std::string>> dataFileRelativePath(ManagedObject& spectrum) const = 0;

  // The registered implementation; nullptr while none is. Any thread.
  static const DataLibraryObjects* registered();
  // Registers objects (nullptr removes the registration); the caller keeps it alive.
  static void setRegistered(const DataLibraryObjects* objects);
};

}  // namespace tessivane
