// MZDataImportOperation - imports one mzData file as one chromatogram.
#include "rawforge/MZDataImportOperation.h"

#include "foundations/protocols/ProgressDictionary.h"
#include "platform/text/AsciiSearch.h"
#include "rawforge/MZDataParserImporter.h"
#include "rawforge/MZDataParserSpectrumExtractor.h"
#include "rawforge/MzDataArrayReading.h"
#include "rawforge/XMLElementSearch.h"

namespace tessivane {
namespace {

// Fits the sliced import to mzData: the constructor hands the base class a table of tags, limits,
// messages and completion steps, and the overrides find sampling positions and times and make the
// extractor and importer. Positions and times are found by searching the text, without a parse of
// the document, so a piece that breaks off in mid-spectrum can yield no answer. The table and both
// searches share this start tag; its trailing blank keeps it from matching longer names such as
// "<spectrumInstrument".
constexpr std::string_view mzDataSpectrumStart = "<spectrum ";

SlicedFormatImportOperation::Format mzDataFormat() {
  // Designated initializers have to follow the order in which the struct declares its fields, so a
  // new entry goes in at its declared place.
  return {
      .rootElement = "mzData",
      .spectrumStart = mzDataSpectrumStart,
      .spectrumEnd = "</spectrum>",
      .windowBackStep = 16,
      .endTimeBytes = 5'000,
      .samplingTimeLimit = MZDataImportOperation::samplingTimeLimit,
      .messages =
          {
              .notAnalyzed = "Failure to import an MZData data file. An error occurred when trying to analyze the mass "
                             "values for their characteristics.",
              .notPrepared =
                  "Failure to import an MZData data file. Could not save the store while preparing the import of data.",
              .noSpectrumFolder = "Failure to import an MZData data file.  The folder for storing the imported spectra "
                                  "could not be created.",
              .notSavedWhileImporting =
                  "Failure to import an MZData data file. The store could not be saved while importing mzML spectra.",
              .notSavedAtSliceEnd =
                  "Failure to import an MZML data file. The store could not be saved while importing MZData spectra.",
              .modelNotDetermined = "Failure to import an MZData data file. The mass data could not be correctly analyzed.",
              .notImported = "Failure to import an MZData data file. An error occurred when trying to import the data.",
          },
      .completionMessages =
          {
              .notSavedAfterSlices =
                  "Failure to import an MZData data file. Could not save the store while preparing the import of data.",
              .notSavedAfterSerializing =
                  "Failure to import an MZData data file. The store could not be saved after serializing the spectra.",
              .notSavedAfterConsolidation = {},
              .notSavedAfterCharacterization = "Failure to import an MZData data file. The store could not be saved "
                                               "after analyzing chromatograpic peaks.",
              .notSavedAfterMap = "Failure to import an MZData data file.  The store could not be saved after having "
                                  "generated a chromatogram map.",
          },
      .completionSteps =
          {
              .serializingInfo = "Serializing data",
              .savingInfo = "Saving data",
              .consolidatesPrecursors = false,
              .needsTwoMS1Spectra = false,
              .needsFirstSpectrum = true,
          },
  };
}

}  // namespace

MZDataImportOperation::MZDataImportOperation() : SlicedFormatImportOperation(mzDataFormat()) {}

// Finds where in the chunk a spectrum worth sampling starts: one of level 1 until there are enough
// of those, then one of level 2. None means that this chunk holds no usable start.
std::optional<std::size_t> MZDataImportOperation::samplingPieceStart(std::string_view chunk, bool spectraComplete,
                                                                     bool /*fragmentSpectraComplete*/) {
  if (spectraComplete) send({{std::string(ProgressDictionary::info), "Searching for fragment spectra"}});
  const std::string_view tag = spectraComplete ? "msLevel=\"2\"" : "msLevel=\"1\"";
  std::optional<TextRange> element = XMLElementSearch::elementRange(chunk, 0, {tag}, XMLElementSearch::Options{});
  if (!element) return std::nullopt;
  // The level stands in an element inside the spectrum, so the search goes back from there to the
  // start tag around it. With "<spectrum id=..." at 100 and the element with msLevel at 180, the
  // result is 100.
  const std::size_t start = findLastIgnoringAsciiCase(chunk, mzDataSpectrumStart, element->location);
  // The level was found but its start tag lies before the chunk; half a spectrum is not offered as
  // a sample.
  if (start == std::string_view::npos) return std::nullopt;
  return start;
}

std::unique_ptr<SpectrumSampleExtractor> MZDataImportOperation::makeSampleExtractor() const {
  return std::make_unique<MZDataParserSpectrumExtractor>();
}

// Each call makes a new importer, which takes over its slice and belongs to the caller.
std::unique_ptr<SpectrumWindowImporter> MZDataImportOperation::makeWindowImporter(
    SpectrumWindowImporter::Slice slice) const {
  return std::make_unique<MZDataParserImporter>(std::move(slice));
}

// Returns the time in minutes, whichever unit the text uses: a "TimeInSeconds" of 90 is divided by
// 60 and gives 1.5, a "TimeInMinutes" of 1.5 stays 1.5.
std::optional<float> MZDataImportOperation::firstSpectrumTime(std::string_view text) {
  // The parameter's name, as the files write it: with or without blanks.
  static constexpr std::pair<std::string_view, double> names[] = {
      {"\"TimeInMinutes\"", 1.0}, {"\"Time In Minutes\"", 1.0}, {"\"TimeInSeconds\"", 60.0}, {"\"Time In Seconds\"", 60.0}};
  std::optional<TextRange> first;
  double divisor = 1.0;
  for (const auto& [name, perMinute] : names) {
    std::optional<TextRange> element = XMLElementSearch::elementRange(text, 0, {name}, XMLElementSearch::Options{});
    // All four spellings are searched and the one nearest the start wins, not the first in the
    // table. Otherwise a later spectrum's time in minutes could displace an earlier one in
    // seconds.
    if (element && (!first || element->location < first->location)) {
      first = element;
      divisor = perMinute;
    }
  }
  if (!first) return std::nullopt;
  // Looks only within the element found, so that the value of a neighbouring parameter is not
  // picked up.
  const std::optional<std::string_view> value =
      XMLElementSearch::attributeValue(text.substr(first->location, first->length), "value");
  if (!value) return std::nullopt;
  const std::optional<double> number = MzDataArrayReading::number(*value);
  if (!number) return std::nullopt;
  // Divides in double and narrows to float only at the end.
  return static_cast<float>(*number / divisor);
}

// The time of the first spectrum of level 1 or 2 (the others are not stored, so a stored spectrum
// ends where the next stored one starts); none when the text ends before it says its level.
std::optional<float> MZDataImportOperation::nextSpectrumStartTime(std::string_view text) const {
  for (std::size_t at = findIgnoringAsciiCase(text, mzDataSpectrumStart); at != std::string_view::npos;) {
    // Starts one character further on, or the search would find the same tag again and the loop
    // would not advance.
    const std::size_t next = findIgnoringAsciiCase(text, mzDataSpectrumStart, at + 1);
    // Cut off at the next start tag, so neither the level nor the time can come from the following
    // spectrum. The last spectrum takes the rest of the text.
    const std::string_view spectrum = text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
    std::optional<TextRange> instrument =
        XMLElementSearch::elementRange(spectrum, 0, {"<spectrumInstrument"}, XMLElementSearch::Options{});
    // Gives up instead of trying the next spectrum: with the level unknown, skipping this one
    // could return a time that is too late.
    if (!instrument) return std::nullopt;
    const std::optional<std::string_view> level =
        XMLElementSearch::attributeValue(spectrum.substr(instrument->location, instrument->length), "msLevel");
    // An element without msLevel equals neither value and is passed over like another level. With
    // levels 3, 2, 1 in the text, the time of the second spectrum is returned, or none if it has
    // no readable time.
    if (level == "1" || level == "2") return firstSpectrumTime(spectrum);
    at = next;
  }
  return std::nullopt;
}

}  // namespace tessivane
