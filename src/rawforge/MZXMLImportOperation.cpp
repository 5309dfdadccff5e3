// MZXMLImportOperation - imports one mzXML file as one chromatogram.
#include "rawforge/MZXMLImportOperation.h"

#include "foundations/protocols/ProgressDictionary.h"
#include "platform/io/MappedFile.h"
#include "platform/text/AsciiSearch.h"
#include "rawforge/MZXMLParserImporter.h"
#include "rawforge/MZXMLParserSpectrumExtractor.h"
#include "rawforge/MzXMLValues.h"
#include "rawforge/XMLElementSearch.h"

namespace tessivane {
namespace {

// Supplies what the shared sliced import needs to know about mzXML: the format's constants and
// messages, its readers, and the text searches that find scans, times and the manufacturer. The
// sampling comes first: samplingPieceStart picks where a piece begins, and samplesTaken records
// whether an MS1 spectrum turned up. That record then decides which msLevel text opensWindow looks
// for, so the samples have to be taken before windows are cut. At the end, willComplete adjusts
// the completion steps by the manufacturer.
constexpr std::string_view msScanTag = "msLevel=\"1\"";
constexpr std::string_view fragmentScanTag = "msLevel=\"2\"";
constexpr std::uint64_t manufacturerBytes = 1'000'000;
// Compared exactly and with case, so "abi" or a longer name containing "ABI" does not switch the
// end time reset on.
constexpr std::string_view resettingManufacturer = "ABI";

SlicedFormatImportOperation::Format mzXMLFormat() {
  return {
      .rootElement = "mzXML",
      .spectrumStart = "<scan ",
      .spectrumEnd = "</scan>",
      .windowBackStep = 10,
      .endTimeBytes = 1'000,
      .leastSliceBytes = 10'000'000,
      .keepsWindowObjects = true,
      // A piece may end inside a scan that holds fragment scans; the slices report malformed XML.
      .samplingReportsMalformedXML = false,
      .fullQuotaPerChunk = true,
      .messages =
          {
              .notAnalyzed = "Failure to import an MZXML data file. An error occurred when trying to analyze the mass "
                             "values for their characteristics.",
              .notPrepared =
                  "Failure to import an MZXML data file. Could not save the store while preparing the import of data.",
              .noSpectrumFolder = "Failure to import an MZXML data file.  The folder for storing the imported spectra "
                                  "could not be created.",
              .notSavedWhileImporting =
                  "Failure to import an MZXML data file. The store could not be saved while importing mzML spectra.",
              .notSavedAtSliceEnd =
                  "Failure to import an MZXML data file. The store could not be saved while importing mzML spectra.",
              .modelNotDetermined = "Failure to import an MZXML data file. The mass data could not be correctly analyzed.",
              .notImported = "Failure to import an MZXML data file. An error occurred when trying to import the data.",
          },
      .completionMessages =
          {
              .notSavedAfterSlices =
                  "Failure to import an MZXML data file. Could not save the store after import of spectra.",
              .notSavedAfterSerializing =
                  "Failure to import an MZxML data file. The store could not be saved after serializing the spectra.",
              .notSavedAfterConsolidation =
                  "Failure to import an MZXML data file. The store could not be saved after consolidation of precursors.",
              .notSavedAfterCharacterization = "Failure to import an MZXML data file. The store could not be saved "
                                               "after analyzing chromatograpic peaks.",
              .notSavedAfterMap = "Failure to import an MZXML data file.  The store could not be saved after having "
                                  "generated a chromatogram map.",
          },
      .completionSteps = {},
  };
}

}  // namespace

MZXMLImportOperation::MZXMLImportOperation() : SlicedFormatImportOperation(mzXMLFormat()) {}

std::string_view MZXMLImportOperation::scanTag(bool msSpectra) { return msSpectra ? msScanTag : fragmentScanTag; }

// Starts a piece at the first MS1 scan of the chunk while MS1 spectra are still wanted, and at the
// first msLevel="2" scan once they are complete. The search always begins at the chunk's first
// byte, and a chunk without such a scan gives none.
std::optional<std::size_t> MZXMLImportOperation::samplingPieceStart(std::string_view chunk, bool spectraComplete,
                                                                    bool /*fragmentSpectraComplete*/) {
  if (spectraComplete) send({{std::string(ProgressDictionary::info), "Searching for fragment spectra"}});
  const std::string_view tag = scanTag(!spectraComplete);
  std::optional<TextRange> element = XMLElementSearch::elementRange(chunk, 0, {tag}, XMLElementSearch::Options{});
  if (!element) return std::nullopt;
  return element->location;
}

std::unique_ptr<SpectrumSampleExtractor> MZXMLImportOperation::makeSampleExtractor() const {
  return std::make_unique<MZXMLParserSpectrumExtractor>();
}

std::unique_ptr<SpectrumWindowImporter> MZXMLImportOperation::makeWindowImporter(
    SpectrumWindowImporter::Slice slice) const {
  return std::make_unique<MZXMLParserImporter>(std::move(slice));
}

// The flag is set and not cleared again here, so a single sampled MS1 spectrum is enough to have
// the windows cut at MS1 scans.
void MZXMLImportOperation::samplesTaken(const SamplingResult& samples) {
  if (!samples.spectra.empty()) hasMSSpectra_ = true;
}

// Looks at the text up to the first '>', which keeps the msLevel of a nested or following scan
// from answering for this one. With MS1 spectra in the file, text beginning <scan num="7"
// msLevel="2"> gives false even if an MS1 scan comes right after it. Without any '>' the whole
// text is searched.
bool MZXMLImportOperation::opensWindow(std::string_view text) const {
  const std::size_t close = text.find('>');
  const std::string_view tag = text.substr(0, close);
  return findIgnoringAsciiCase(tag, scanTag(hasMSSpectra_)) != std::string_view::npos;
}

// Takes the first retentionTime in the text and gives it in minutes: "PT90S" is 90 seconds, hence
// 1.5.
std::optional<float> MZXMLImportOperation::nextSpectrumStartTime(std::string_view text) const {
  static constexpr std::string_view attribute = "retentionTime=\"";
  const std::size_t at = text.find(attribute);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t valueStart = at + attribute.size();
  const std::size_t valueEnd = text.find('"', valueStart);
  // The text may be cut in the middle of the attribute; without the closing quote the number could
  // be incomplete, so no time is given.
  if (valueEnd == std::string_view::npos) return std::nullopt;
  const std::string_view value = text.substr(valueStart, valueEnd - valueStart);
  // Durations written in another form, such as "PT2M", are answered with none instead of a number.
  if (!value.starts_with("PT") || !value.ends_with("S")) return std::nullopt;
  return static_cast<float>(MzXMLValues::retentionTimeSeconds(value)) / 60.0f;
}

// Narrows the search to the element's own range first, so that a value attribute of another
// element is not taken. For <msManufacturer value="ABI"/> the result starts 7 characters after the
// start of value=" and runs to the next quote, which gives ABI. An element without a quoted value
// gives none, as a missing element does.
std::optional<std::string> MZXMLImportOperation::manufacturerOfText(std::string_view text) {
  std::optional<TextRange> element = XMLElementSearch::elementRange(text, 0, {"msManufacturer"}, XMLElementSearch::Options{});
  if (!element) return std::nullopt;
  const std::string_view tag = text.substr(element->location, element->length);
  static constexpr std::string_view value = "value=\"";
  const std::size_t at = tag.find(value);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t end = tag.find('"', at + value.size());
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(at + value.size(), end - at - value.size()));
}

void MZXMLImportOperation::willComplete(ChromatogramImportSteps& steps) {
  // An absent manufacturer compares unequal to the name, so the flag becomes false for a file that
  // names none.
  steps.resetsEveryEndTime = manufacturerOfText(file().bytes(0, manufacturerBytes)) == resettingManufacturer;
}

}  // namespace tessivane
