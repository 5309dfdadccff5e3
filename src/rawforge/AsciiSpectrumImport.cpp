// AsciiSpectrumImport - a text spectrum imported as one stored spectrum.
#include "rawforge/AsciiSpectrumImport.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "rawforge/ImportSpectrumModel.h"
#include "rawforge/LogCategory.h"
#include "rawforge/MzIntensityText.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumValueChecks.h"

namespace tessivane {
namespace {


// Takes a spectrum from text file to store in one pass: the file is read whole, parsed into a peak
// list and refused if that list is unusable, all before a store context exists. The store work
// then runs as one block on a private context, where the object is inserted, its points checked,
// its model determined, its points written and the whole saved. Each stage wraps its failure in a
// RawforgeErrors code of its own kind, so a caller can tell reading, importing, analysing and
// saving apart. What was merely passed over or sorted comes back as remarks beside the new ID.
Expected<std::string> readText(const std::filesystem::path& path) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return unexpected(Error::io(fmt::format("{}: {}", path.string(), error.message())));
  // Checked before the string is allocated, so an oversized file costs no memory.
  if (size > AsciiSpectrumImport::maximumFileBytes)
    return unexpected(Error::limitExceeded(fmt::format("{}: {} bytes, more than a text spectrum may hold ({})",
                                                       path.string(), size, AsciiSpectrumImport::maximumFileBytes)));
  // Binary mode keeps the number of bytes read equal to the file size, where text mode could
  // translate line ends on some platforms.
  std::ifstream file(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // The read must deliver the full size: a file that shrank since it was measured fails here. An
  // empty file passes with an empty text and is refused later for having no peak.
  if (!file || !file.read(text.data(), static_cast<std::streamsize>(text.size())))
    return unexpected(Error::io(fmt::format("{}: the file cannot be read", path.string())));
  return text;
}

// Why the lines of a file give no spectrum: no peak at all, or more than one peak list.
std::optional<Error> refusalOf(const MzIntensityText::PeakList& peaks, const std::filesystem::path& file) {
  // Tested before the peaks, so a file with a second list is refused even though its first list
  // may be usable.
  if (peaks.secondListLine)
    return Error::malformedInput(
        fmt::format("{}: the file holds more than one peak list; the second begins at line {}. "
                    "Each list can be imported from a file of its own.",
                    file.string(), *peaks.secondListLine));
  if (!peaks.mz.empty()) return std::nullopt;
  // With 3 header lines and 2 lines passed over, the message speaks of 5 lines; without such lines
  // the shorter message below is used.
  if (peaks.headerLines + peaks.linesPassedOver > 0)
    return Error::malformedInput(
        fmt::format("{}: no line holds a peak (an m/z value and an intensity other than 0 "
                    "alone); its {} lines hold other text or another count of numbers",
                    file.string(), peaks.headerLines + peaks.linesPassedOver));
  return Error::malformedInput(
      fmt::format("{}: no line holds a peak (an m/z value and an intensity other than 0 alone)", file.string()));
}

// Meant for a list that refusalOf has let through: these are notes on a successful import,
// returned as Error values only to carry a code and a text.
std::vector<Error> remarksOn(const MzIntensityText::PeakList& peaks, const std::filesystem::path& file) {
  std::vector<Error> remarks;
  if (peaks.linesPassedOver > 0)
    remarks.push_back(RawforgeErrors::error(
        Error::malformedInput(fmt::format("{}: {} lines that are not an m/z value and an intensity "
                                          "were passed over, the first at line {}",
                                          file.string(), peaks.linesPassedOver, peaks.firstLinePassedOver)),
        RawforgeErrors::textSpectrumRemark));
  if (peaks.wasSorted)
    remarks.push_back(RawforgeErrors::error(
        Error::malformedInput(
            fmt::format("{}: the peaks were not in the order of their m/z values and were sorted", file.string())),
        RawforgeErrors::textSpectrumRemark));
  return remarks;
}

// What the block inside the context answers: the ID, or the error already made.
using Outcome = Expected<ManagedObjectID>;

// Must run inside the context's block. It does not clean up after itself: on an error the inserted
// object is still in the context, and the caller has to roll back.
Outcome storeSpectrum(ManagedObjectContext& context, const AsciiSpectrumImport& import,
                      const MzIntensityText::PeakList& peaks) {
  Expected<SpectrumSingle*> inserted = context.insertNewObject<SpectrumSingle>(SpectrumSingle::entityName);
  if (!inserted) return unexpected(RawforgeErrors::error(inserted.error(), RawforgeErrors::spectrumNotImported));
  SpectrumSingle& spectrum = **inserted;
  spectrum.setIsPermanent(true);
  spectrum.setSpectrumName(import.spectrumName);
  spectrum.setCentroided(import.isCentroided);
  // The import has no field for the polarity, so each spectrum gets the same value.
  spectrum.setPolarity(true);
  spectrum.setDataFileRelativePath(import.dataFileRelativePath);

  const std::vector<double>& mz = peaks.mz;
  const std::vector<double>& intensity = peaks.intensity;
  // The points are checked before the model is fitted to them and before they are written, so bad
  // values stop the import early.
  if (Expected<void> checked = SpectrumValueChecks::checkPoints(mz, intensity); !checked)
    return unexpected(RawforgeErrors::error(checked.error().withContext(import.fileURL.string()),
                                            RawforgeErrors::spectrumNotImported));

  // A copy of the given model, or a default one: determineAxis changes it, while the import itself
  // is const and stays as it was.
  auto model = std::make_shared<SpectrumModel>(import.spectrumModel.value_or(SpectrumModel()));
  // Arrays of one element each: the axis is determined from this spectrum alone.
  const std::vector<double> xData[] = {mz};
  const std::vector<double> yData[] = {intensity};
  if (Expected<void> modelled = ImportSpectrumModel::determineAxis(*model, xData, yData, import.isCentroided);
      !modelled)
    return unexpected(RawforgeErrors::error(modelled.error(), RawforgeErrors::spectrumNotAnalyzed));
  spectrum.setMySpectrumModel(model);
  Expected<void> stored = importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      spectrum, mz, intensity, ZeroIntensityPoints::dropped, import.dataFileRelativePath, nullptr);
  if (!stored) return unexpected(RawforgeErrors::error(stored.error(), RawforgeErrors::spectrumNotImported));
  // A model that already brings a peak shape keeps it. Failing to learn one is only logged, and
  // the spectrum is then saved with the model that has its axis but no shape.
  if (!model->peakDescription().hasEigenPeak()) {
    // The spectrum holds model now: the shape is learnt on a copy that then takes its place.
    auto characterized = std::make_shared<SpectrumModel>(*model);
    const SpectrumAccess* spectra[] = {&spectrum.spectrumAccess()};
    if (Expected<void> outcome = characterized->characterizePeakShapeOfSpectra(spectra); !outcome)
      logInfo(rawforgeLogCategory, fmt::format("The peak shape of {} was not characterised: {}",
                                               import.fileURL.string(), outcome.error().message()));
    else
      spectrum.setMySpectrumModel(std::move(characterized));
  }
  // Saved once, after the last change of model, so that the points, the axis and any learnt shape
  // reach the store together.
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(RawforgeErrors::error(saved.error(), RawforgeErrors::spectrumNotSaved));
  return spectrum.objectID();
}

}  // namespace

Expected<AsciiSpectrumImport::Imported> AsciiSpectrumImport::run(
    std::shared_ptr<PersistentStoreCoordinator> coordinator) const {
  Expected<std::string> text = readText(fileURL);
  if (!text) return unexpected(RawforgeErrors::error(text.error(), RawforgeErrors::spectrumNotRead));
  const MzIntensityText::PeakList peaks = MzIntensityText::readPeakList(*text, MzIntensityText::kindOfFile(fileURL));
  if (std::optional<Error> refusal = refusalOf(peaks, fileURL))
    return unexpected(RawforgeErrors::error(*refusal, RawforgeErrors::spectrumNotImported));

  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(std::move(coordinator));
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  // Starts as a failure, so that success can only come from storeSpectrum having run to its end.
  Outcome outcome = unexpected(RawforgeErrors::error(RawforgeErrors::spectrumNotImported));
  // The block refers to locals of this function, among them the peaks and the outcome, so it has
  // to be finished before run returns.
  Expected<void> performed = context.performAndWait([&] {
    outcome = storeSpectrum(context, *this, peaks);
    // Nothing of a failed spectrum stays: the insert is dropped, and with it the file it wrote.
    if (!outcome) context.rollback();
    context.refreshAllObjects();
  });
  // The block's own failure is looked at first; only then does the outcome it left behind count.
  if (!performed) return unexpected(RawforgeErrors::error(performed.error(), RawforgeErrors::spectrumNotImported));
  if (!outcome) return unexpected(outcome.error());
  // Only the ID leaves the block, not the managed object, which belongs to the context that ends
  // here.
  return Imported{*outcome, remarksOn(peaks, fileURL)};
}

}  // namespace tessivane
