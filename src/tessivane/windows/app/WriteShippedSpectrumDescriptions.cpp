// A build step: writes the spectrum description files that come with the program into the folder
// it is given, so that centroided runs can be imported before the user has made one of their own.
// "Standard spectrum model" holds the standard peak shape for the MS and the fragment spectra on
// the standard 0.01 grid, as runs stored with it have it; "Centroided spectrum model" holds the
// same shape on the grid that keeps centroids where they were measured, which the import window
// proposes for centroided spectra.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/core/ReportSink.h"
#include "tessivane/windows/import/rules/ShippedSpectrumDescriptions.h"

int main(int argc, char** argv) {
  using namespace tessivane;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "The folder \"%s\" cannot be made: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  LogReportSink reports;
  const SpectrumModel standard = SpectrumModel::standardSpectrumModel(&reports);
  const SpectrumModel centroided = SpectrumModel::centroidedSpectrumModel(&reports);
  using Names = ShippedSpectrumDescriptions;
  const struct {
    std::string_view name;
    const SpectrumModel* model;
  } shipped[] = {{Names::standardName, &standard}, {Names::centroidedName, &centroided}};
  for (const auto& [name, model] : shipped) {
    const std::filesystem::path file = folder / (std::string(name) + std::string(Names::extension));
    Expected<void> written = SpectrumModelFile::write(file, model, model);
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().description().c_str());
      return 1;
    }
  }
  return 0;
}
