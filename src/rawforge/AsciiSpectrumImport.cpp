// AsciiSpectrumImport - a text spectrum imported as one stored spectrum.
#include "rawforge/AsciiSpectrumImport.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "rawforge/MzIntensityText.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumValueChecks.h"

namespace tessivane {
namespace {


Expected<std::string> readText(const std::filesystem::path& path) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return unexpected(Error::io(fmt::format("{}: {}", path.string(), error.message())));
  if (size > AsciiSpectrumImport::maximumFileBytes)
    return unexpected(Error::limitExceeded(fmt::format("{}: {} bytes, more than a text spectrum may hold ({})",
                                                       path.string(), size, AsciiSpectrumImport::maximumFileBytes)));
  std::ifstream file(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!file || !file.read(text.data(), static_cast<std::streamsize>(text.size())))
    return unexpected(Error::io(fmt::format("{}: the file cannot be read", path.string())));
  return text;
}

// What the block inside the context answers: the ID, or the error already made.
using Outcome = Expected<ManagedObjectID>;

Outcome storeSpectrum(ManagedObjectContext& context, const AsciiSpectrumImport& import, std::string_view text,
                      std::size_t dataStart) {
  Expected<SpectrumSingle*> inserted = context.insertNewObject<SpectrumSingle>(SpectrumSingle::entityName);
  if (!inserted) return unexpected(RawforgeErrors::error(inserted.error(), RawforgeErrors::spectrumNotImported));
  SpectrumSingle& spectrum = **inserted;
  spectrum.setIsPermanent(true);
  spectrum.setSpectrumName(import.spectrumName);
  spectrum.setCentroided(import.isCentroided);
  spectrum.setPolarity(true);
  spectrum.setDataFileRelativePath(import.dataFileRelativePath);

  // The points are counted as they come; the estimate of 13 characters per value only reserves.
  std::vector<double> mz;
  std::vector<double> intensity;
  mz.reserve(text.size() / 13);
  intensity.reserve(text.size() / 13);
  MzIntensityText::readPairs(text, dataStart, mz, intensity);
  if (Expected<void> checked = SpectrumValueChecks::checkPoints(mz, intensity); !checked)
    return unexpected(RawforgeErrors::error(checked.error().withContext(import.fileURL.string()),
                                            RawforgeErrors::spectrumNotImported));

  auto model = std::make_shared<SpectrumModel>(import.spectrumModel.value_or(SpectrumModel()));
  const std::vector<double> xData[] = {mz};
  const std::vector<double> yData[] = {intensity};
  if (Expected<void> modelled = model->determineXAxisFunctionPrototype(xData, yData); !modelled)
    return unexpected(RawforgeErrors::error(modelled.error(), RawforgeErrors::spectrumNotAnalyzed));
  spectrum.setMySpectrumModel(model);
  Expected<void> stored = importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      spectrum, mz, intensity, ZeroIntensityPoints::dropped, import.dataFileRelativePath, nullptr);
  if (!stored) return unexpected(RawforgeErrors::error(stored.error(), RawforgeErrors::spectrumNotImported));
  if (!model->peakDescription().hasEigenPeak()) {
    // The spectrum holds model now: the shape is learnt on a copy that then takes its place.
    auto characterized = std::make_shared<SpectrumModel>(*model);
    const SpectrumAccess* spectra[] = {&spectrum.spectrumAccess()};
    if (Expected<void> outcome = characterized->characterizePeakShapeOfSpectra(spectra); !outcome)
      logInfo(RawforgeErrors::logCategory, fmt::format("The peak shape of {} was not characterised: {}", import.fileURL.string(),
                                       outcome.error().message()));
    else
      spectrum.setMySpectrumModel(std::move(characterized));
  }
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(RawforgeErrors::error(saved.error(), RawforgeErrors::spectrumNotSaved));
  return spectrum.objectID();
}

}  // namespace

Expected<ManagedObjectID> AsciiSpectrumImport::run(std::shared_ptr<PersistentStoreCoordinator> coordinator) const {
  Expected<std::string> text = readText(fileURL);
  if (!text) return unexpected(RawforgeErrors::error(text.error(), RawforgeErrors::spectrumNotRead));
  std::optional<MzIntensityText::PairLine> pairs = MzIntensityText::findFirstPair(*text);
  if (!pairs || !pairs->isFollowed)
    return unexpected(RawforgeErrors::error(
        Error::malformedInput(fmt::format("{}: no line begins with an m/z value and an intensity", fileURL.string())),
        RawforgeErrors::spectrumNotImported));

  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(std::move(coordinator));
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  Outcome outcome = unexpected(RawforgeErrors::error(RawforgeErrors::spectrumNotImported));
  Expected<void> performed = context.performAndWait([&] {
    outcome = storeSpectrum(context, *this, *text, pairs->lineStart);
    // Nothing of a failed spectrum stays: the insert is dropped, and with it the file it wrote.
    if (!outcome) context.rollback();
    context.refreshAllObjects();
  });
  if (!performed) return unexpected(RawforgeErrors::error(performed.error(), RawforgeErrors::spectrumNotImported));
  return outcome;
}

}  // namespace tessivane
