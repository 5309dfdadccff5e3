// SpectrumWindowImporter - what the window readers of the XML formats share.
#include "rawforge/SpectrumWindowImporter.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>

#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "platform/core/Log.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataFileBatch.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumValueChecks.h"

namespace tessivane {
namespace {

// This text is sent as it stands, its placeholders unfilled; the two counts travel beside it as
// counter increments.
constexpr std::string_view windowProgressInfo = "Spectra: %ld\rFragment Spectra: %ld";

}  // namespace

// Runs on every way out of the measured scope, so the time of a step that returns an error counts
// too. Two parts alive at once would both add the time they share.
SpectrumWindowImporter::MeasuredPart::~MeasuredPart() {
  const ImportPhaseTimes::Clock::duration spent = ImportPhaseTimes::Clock::now() - start_;
  importer_.measuredInWindow_ += spent;
  if (importer_.slice_.phaseTimes != nullptr) importer_.slice_.phaseTimes->add(phase_, spent);
}

// The two element names are kept as views, so their text must outlive the importer. A report
// interval below 1 becomes 1, since countSpectrum() divides by it.
SpectrumWindowImporter::SpectrumWindowImporter(Slice slice, std::string_view rootElement, std::string_view arrayElement,
                                               std::int64_t spectraPerReport)
    : slice_(std::move(slice)), rootElement_(rootElement), arrayElement_(arrayElement),
      spectraPerReport_(std::max<std::int64_t>(spectraPerReport, 1)) {}

Expected<void> SpectrumWindowImporter::parseWindow(const Window& window, std::string_view text) {
  return parseWindow(window, [text](const WindowPieceTaker& take) { return take(text); }, text.size());
}

Expected<void> SpectrumWindowImporter::parseWindow(const Window& window, const WindowFeed& feed,
                                                   std::uint64_t windowBytes) {
  // Points at the caller's object and is cleared below whether or not the parse succeeded;
  // context() and the methods that store spectra may only be called in between.
  window_ = &window;
  lastSpectrum_ = window.lastSpectrum;
  Expected<void> parsed = parseDocument(feed, windowBytes);
  window_ = nullptr;
  return parsed;
}

Expected<void> SpectrumWindowImporter::parseDocument(const WindowFeed& feed, std::uint64_t windowBytes) {
  // The start of a document: progress is told per document.
  numberOfUnreportedSpectra_ = numberOfUnreportedFragmentSpectra_ = 0;
  // The cached object belongs to the context of the window before, which may have been reset
  // since, so chromatogram() must fetch it anew.
  chromatogram_ = nullptr;
  fragmentSpectraWithWideSelection_ = false;
  malformedAt_.reset();
  measuredInWindow_ = {};
  documentStarted();

  // A window is a run of sibling elements without a root, so a made-up start tag here and an end
  // tag after the feed turn it into a well-formed document.
  const std::string open = fmt::format("<{}>", rootElement_);
  XMLParser parser(*this, {.encoding = slice_.documentEncoding, .plainTextElements = {std::string(arrayElement_)}});
  // Tells an error of the parser from one of the feed itself, such as a failed read; only the
  // former may set malformedAt_.
  bool parserFailed = false;
  auto parse = [&](std::string_view bytes) {
    Expected<void> parsed = parser.parseChunk(bytes);
    parserFailed = !parsed;
    return parsed;
  };
  Expected<void> parsed = parse(open);
  if (parsed) parsed = feed(parse);
  if (parsed) parsed = parse(fmt::format("</{}>", rootElement_));
  if (parsed) {
    parsed = parser.finish();
    parserFailed = !parsed;
  }
  if (!parsed) {
    if (parserFailed && !parser.wasAborted()) {
      // The parser also counts the made-up start tag: with "<mzML>", 6 bytes long, its offset 106
      // is byte 100 of the window. The clamps keep an error in either made-up tag within 0 and
      // windowBytes.
      const std::int64_t offset = parser.byteOffset() - static_cast<std::int64_t>(open.size());
      malformedAt_ = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(offset, 0)), windowBytes);
    }
    return parsed;
  }
  // The end of the document.
  if (fragmentSpectraWithWideSelection_) {
    Expected<Chromatogram*> run = chromatogram();
    if (!run) return unexpected(run.error());
    (*run)->setParallelFragmentation(true);
  }
  // Reached only without an error; after a failed parse the counts still unreported are dropped
  // when the next document starts.
  reportRemainingProgress();
  return {};
}

Expected<Chromatogram*> SpectrumWindowImporter::chromatogram() {
  if (chromatogram_ != nullptr) return chromatogram_;
  Expected<ManagedObject*> object = context().existingObjectWithID(window_->chromatogramID);
  if (!object) return unexpected(object.error());
  chromatogram_ = dynamic_cast<Chromatogram*>(*object);
  if (chromatogram_ == nullptr) return unexpected(Error::internal("the imported chromatogram is not a chromatogram"));
  return chromatogram_;
}

Expected<Spectrum*> SpectrumWindowImporter::insertSpectrum(bool isFragment) {
  // Covers the fetch of the chromatogram as well, which reaches the store for the first spectrum
  // of a window.
  MeasuredPart store(*this, ImportPhaseTimes::Phase::store);
  Expected<Chromatogram*> run = chromatogram();
  if (!run) return unexpected(run.error());
  Expected<Spectrum*> inserted =
      isFragment ? Expected<Spectrum*>(context().insertNewObject<FragmentSpectrum>(FragmentSpectrum::entityName))
                 : context().insertNewObject<Spectrum>(Spectrum::entityName);
  if (!inserted) return unexpected(inserted.error());
  Spectrum& spectrum = **inserted;
  spectrum.setIsPermanent(true);
  if (isFragment) spectrum.setPrecursorChromatogram(*run);
  else spectrum.setChromatogramNative(*run);
  // Without a flag for this kind in the window, the centroided value of the new spectrum is left
  // untouched.
  if (const std::optional<bool>& flag = isFragment ? window_->dataIsMSMSCentroided : window_->dataIsMSCentroided;
      flag)
    spectrum.setCentroided(*flag);
  return &spectrum;
}

// Leaves lastSpectrum_ as it is; the reader moves it on with setLastSpectrum(), and must do so
// after this call, or the spectrum would be compared with itself.
Expected<void> SpectrumWindowImporter::setStartTime(Spectrum& spectrum, double time, bool isFragment,
                                                    std::string_view identifier) {
  // Must come before the check: the mark for an unknown time is negative and would be refused.
  time = startTimeOrZeroWhenUnknown(time);
  if (Expected<void> checked = SpectrumValueChecks::checkNonNegative(time, "start time"); !checked)
    return unexpected(checked.error().withContext(fmt::format("spectrum \"{}\"", identifier)));
  spectrum.setStartX2(time);
  // For the step below: after a spectrum starting at 1.2, one at 1.5 sets that end to 1.5, while
  // one at 1.2 or at 0 leaves it alone.
  if (isFragment) static_cast<FragmentSpectrum&>(spectrum).setTime(time);
  // Every spectrum ends where the next one in the file starts, when that one starts later.
  if (lastSpectrum_ != nullptr && static_cast<float>(time) > lastSpectrum_->startX2().value_or(0))
    lastSpectrum_->setEndX2(time);
  return {};
}

// A time the file does not know is 0, as a time the file does not give.
double SpectrumWindowImporter::startTimeOrZeroWhenUnknown(double time) {
  // The comparison is exact, so any other negative time passes through and is refused by
  // setStartTime().
  if (!isUnknownTime(time)) return time;
  ++spectraOfUnknownTime_;
  return 0.0;
}

// The counter moves on before each try and is not reset between windows: slice 3 starts with
// "Spectrum-3-1", and goes to "Spectrum-3-2" if that is taken.
std::string SpectrumWindowImporter::nextFreeFileName() {
  std::string name;
  do {
    ++spectrumCounter_;
    name = fmt::format("Spectrum-{}-{}", slice_.threadNumber, static_cast<std::int32_t>(spectrumCounter_));
  } while (slice_.dataFiles.isNameTaken(name));
  return name;
}

Expected<void> SpectrumWindowImporter::storePoints(Spectrum& spectrum, std::vector<double> xValues,
                                                   std::vector<double> yValues, std::string_view identifier) {
  // Checked first, so that refused arrays use up no file name and enter neither count.
  if (Expected<void> checked = SpectrumValueChecks::checkPoints(xValues, yValues); !checked)
    return unexpected(checked.error().withContext(fmt::format("spectrum \"{}\"", identifier)));
  std::string name = nextFreeFileName();
  // The values were checked above: the arrays have one length.
  const bool holdsPoints = std::any_of(yValues.begin(), yValues.end(), [](double y) { return y != 0.0; });
  // An empty spectrum, or one whose intensities are all 0, counts as without points but still gets
  // a data file below.
  if (holdsPoints)
    ++spectraWithPoints_;
  else
    ++spectraWithoutPoints_;
  // The lambda ends the decoding measurement before the files measurement begins; in one scope the
  // two would overlap and the write would count as decoding too.
  Expected<Data> bytes = [&] {
    MeasuredPart decoding(*this, ImportPhaseTimes::Phase::decoding);
    return encodeImportedPointsWithXValuesYValuesForRelativeFilePath(spectrum, xValues, yValues,
                                                                      ZeroIntensityPoints::dropped,
                                                                      slice_.relativeDataFolderPath + "/" + name);
  }();
  if (!bytes) return unexpected(bytes.error().withContext(fmt::format("spectrum \"{}\"", identifier)));
  MeasuredPart files(*this, ImportPhaseTimes::Phase::files);
  // Success of this method means only that the bytes were handed to the batch.
  slice_.dataFiles.write(std::move(name), std::move(*bytes));
  return {};
}

void SpectrumWindowImporter::countSpectrum(XMLParser& parser, bool isFragment) {
  if (isFragment) ++numberOfUnreportedFragmentSpectra_;
  else ++numberOfUnreportedSpectra_;
  // The tests for more than 0 are needed because 0 is a multiple of everything. With an interval
  // of 100, the 100th MS1 spectrum also sends, say, 37 waiting fragment spectra, and both counts
  // restart at 0.
  const bool due = (numberOfUnreportedSpectra_ > 0 && numberOfUnreportedSpectra_ % spectraPerReport_ == 0) ||
                   (numberOfUnreportedFragmentSpectra_ > 0 && numberOfUnreportedFragmentSpectra_ % spectraPerReport_ == 0);
  if (!due) return;
  // Cancellation is noticed only when a report is due; the counts reached so far are still sent
  // after the abort.
  if (window_->importer != nullptr && window_->importer->isCancelled()) parser.abortParsing();
  reportProgress();
}

void SpectrumWindowImporter::countLeftOutSpectrum(std::optional<std::int64_t> level) {
  // Level 3 goes to the first count; no level, or level 0, goes to the second. A level of 1 or 2
  // would land there as well, so callers pass only spectra they left out.
  if (level && *level > 2)
    ++spectraAboveLevelTwo_;
  else
    ++spectraWithoutLevel_;
}

void SpectrumWindowImporter::reportRemainingProgress() {
  if (numberOfUnreportedSpectra_ != 0 || numberOfUnreportedFragmentSpectra_ != 0) reportProgress();
}

void SpectrumWindowImporter::reportProgress() {
  if (window_->importManager != nullptr) {
    window_->importManager->updateProgressManager(Value::Dictionary{
        {std::string(ProgressDictionary::info), std::string(windowProgressInfo)},
        {std::string(ProgressDictionary::incrementCounter1By), numberOfUnreportedSpectra_},
        {std::string(ProgressDictionary::incrementCounter2By), numberOfUnreportedFragmentSpectra_}});
  }
  // Reset even without an import manager, so the counts are always those since the last report
  // that was due.
  numberOfUnreportedSpectra_ = numberOfUnreportedFragmentSpectra_ = 0;
}

std::int32_t SpectrumWindowImporter::chargeOfText(std::string_view text) {
  // Clamped while still 64 bits wide, as narrowing first could wrap: "3000000000" gives
  // 2147483647, not a negative charge.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(leadingInteger(text), INT32_MIN, INT32_MAX));
}

}  // namespace tessivane
