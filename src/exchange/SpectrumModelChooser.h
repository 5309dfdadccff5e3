// SpectrumModelChooser - how a ruvTxt import of a centroided spectrum asks the user for a spectrum
// model file (a "dataModel" file that the application's spectrum model export wrote).
//
// The application installs in its services a chooser that first tells the user why ("The imported spectrum is
// centroided and requires an external Spectrum Model.") and then shows an open panel for one
// "dataModel" file. It is called on the import's thread, never the main thread: a chooser that
// needs the main thread runs there and waits for the answer. Without an installed chooser, as in
// the headless programs, the answer is none, and so the import of such a spectrum fails.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {

class ProcessServices;
class ReportSink;

class SpectrumModelChooser {
public:
  virtual ~SpectrumModelChooser() = default;

  // The file the user chose; none when the user cancelled.
  virtual std::optional<std::filesystem::path> chooseSpectrumModelFile() = 0;

  // The chooser installed in services (thread-safe); never null: without services, or where none
  // is installed, the headless chooser answers none.
  static std::shared_ptr<SpectrumModelChooser> of(const std::optional<ProcessServices>& services);
  // Installs chooser in services; nullptr puts the headless chooser back.
  static void install(const ProcessServices& services, std::shared_ptr<SpectrumModelChooser> chooser);
};

// Asks chooser for a file and reads the spectrum model stored in it under "spectrumModel". A file
// that cannot be read, is empty, or holds no spectrum model (only spectrum model archives are
// decoded) is reported to sink as a critical alert and gives none, as does a cancelled choice.
std::optional<SpectrumModel> requestExternalSpectrumModel(SpectrumModelChooser& chooser, ReportSink& sink);

}  // namespace tessivane
