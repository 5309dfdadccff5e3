// SpectrumModelChooser - the spectrum model file of a centroided spectrum read from ruvTxt.
#include "exchange/SpectrumModelChooser.h"

#include <fstream>
#include <string>
#include <system_error>

#include "foundations/InstalledFunction.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/core/ReportSink.h"
#include "platform/core/Value.h"

namespace tessivane {
namespace {

// Obtains a spectrum model from a file that a person picks, or gives none. The chooser held in the
// process services supplies the path, and the class here stands in where none is installed. The
// request then reads the bytes, decodes them and hands back the model. A path that leads to no
// model ends in one critical alert.
class HeadlessSpectrumModelChooser final : public SpectrumModelChooser {
public:
  std::optional<std::filesystem::path> chooseSpectrumModelFile() override { return std::nullopt; }
};

// Serves as a template argument alone, so it needs no definition.
struct SpectrumModelChooserTag;
using InstalledSpectrumModelChooser = InstalledFunction<SpectrumModelChooserTag, std::shared_ptr<SpectrumModelChooser>>;

void reportSpectrumModelFileProblem(ReportSink& sink, std::string message) {
  Report alert;
  alert.style = ReportStyle::critical;
  alert.messageText = std::move(message);
  sink.report(alert);
}

enum class ModelFileBytes { read, unreadable, empty };

// The whole file, up to the size a spectrum model file can have.
ModelFileBytes readSpectrumModelFileBytes(const std::filesystem::path& path, Data& bytes) {
  std::error_code error;
  // With an error code, a missing or inaccessible file shows in the result instead of as an
  // exception.
  if (!std::filesystem::is_regular_file(path, error)) return ModelFileBytes::unreadable;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // Checked before the buffer is sized, so an oversized file costs no memory; a file of exactly
  // the maximum size is still read.
  if (error || size > SpectrumModelFile::maximumFileBytes) return ModelFileBytes::unreadable;
  if (size == 0) return ModelFileBytes::empty;
  std::ifstream file(path, std::ios::binary);
  bytes.resize(static_cast<std::size_t>(size));
  // read must fill the whole buffer, so a file that became shorter after it was measured counts as
  // unreadable.
  if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return ModelFileBytes::unreadable;
  return ModelFileBytes::read;
}

}  // namespace

std::shared_ptr<SpectrumModelChooser> SpectrumModelChooser::of(const std::optional<ProcessServices>& services) {
  // The shared pointer keeps the chooser alive during a call, even if another one is installed
  // meanwhile.
  std::shared_ptr<SpectrumModelChooser> chooser = services ? InstalledSpectrumModelChooser::of(*services) : nullptr;
  return chooser ? chooser : std::make_shared<HeadlessSpectrumModelChooser>();
}

void SpectrumModelChooser::install(const ProcessServices& services, std::shared_ptr<SpectrumModelChooser> chooser) {
  InstalledSpectrumModelChooser::install(services, std::move(chooser));
}

std::optional<SpectrumModel> requestExternalSpectrumModel(SpectrumModelChooser& chooser, ReportSink& sink) {
  const std::optional<std::filesystem::path> file = chooser.chooseSpectrumModelFile();
  // A cancelled choice ends without an alert.
  if (!file) return std::nullopt;
  const std::string fileName = file->filename().string();
  Data bytes;
  switch (readSpectrumModelFileBytes(*file, bytes)) {
    case ModelFileBytes::unreadable:
      reportSpectrumModelFileProblem(sink, "The spectrum model file " + fileName + " could not be read.");
      return std::nullopt;
    case ModelFileBytes::empty:
      reportSpectrumModelFileProblem(sink, "The file " + fileName + " is empty.");
      return std::nullopt;
    case ModelFileBytes::read:
      break;
  }
  Expected<SpectrumModelFileContents> contents = SpectrumModelFile::contentsWithArchivedData(bytes);
  // Data that cannot be decoded and an archive without a model get the same alert.
  if (!contents || !contents->spectrumModel) {
    reportSpectrumModelFileProblem(sink, "The opened file does not contain a spectrum model.");
    return std::nullopt;
  }
  return std::move(contents->spectrumModel);
}

}  // namespace tessivane
