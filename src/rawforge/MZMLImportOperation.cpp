// MZMLImportOperation - imports one mzML file as one chromatogram.
#include "rawforge/MZMLImportOperation.h"

#include <fmt/format.h>

#include "foundations/protocols/ProgressDictionary.h"
#include "platform/text/AsciiSearch.h"
#include "platform/text/NumberParsing.h"
#include "rawforge/MZMLParserImporter.h"
#include "rawforge/MZMLParserSpectrumExtractor.h"
#include "rawforge/XMLElementSearch.h"

namespace tessivane {
namespace {

// The blank at the end keeps "<spectrumList" from matching; "<chromatogram " below does the same
// for "<chromatogramList".
constexpr std::string_view mzMLSpectrumStart = "<spectrum ";

// Holds what sets mzML apart for the shared import steps: the texts that mark its elements, the
// distances in bytes and the messages for the user.
SlicedFormatImportOperation::Format mzMLFormat() {
  return {
      .rootElement = "mzML",
      .spectrumStart = mzMLSpectrumStart,
      .spectrumEnd = "</spectrum>",
      .chromatogramStart = "<chromatogram ",
      .windowBackStep = 16,
      .endTimeBytes = 5'000,
      .messages =
          {
              .notAnalyzed = "Failure to import an MZML data file. An error occurred while trying to analyze the mass "
                             "values for their characteristics.",
              .notPrepared =
                  "Failure to import an MZML data file. Could not save the store while preparing the import of data.",
              .noSpectrumFolder = "Failure to import an MZML data file.  The folder for storing the imported spectra "
                                  "could not be created.",
              .notSavedWhileImporting =
                  "Failure to import an MZML data file. The store could not be saved while importing mzML spectra.",
              .notSavedAtSliceEnd =
                  "Failure to import an MZML data file. The store could not be saved while importing mzML spectra.",
              .modelNotDetermined =
                  "Failure to import an MZML data file. The mass data could not be correctly analyzed.",
              .notImported = "Failure to import an MZML data file. An error occurred when trying to import the data.",
          },
      .completionMessages = ChromatogramImportMessages::mzML(),
      .completionSteps = {},
  };
}

}  // namespace

MZMLImportOperation::MZMLImportOperation() : SlicedFormatImportOperation(mzMLFormat()) {}

// Looks for the parameter that gives the wanted level and goes back from it to the start of its
// spectrum, so that the piece begins with a whole start tag. MS1 spectra come first; fragment
// spectra are looked for when no MS1 start was found or none is needed. With both kinds complete
// there is no search and no start.
std::optional<std::size_t> MZMLImportOperation::samplingPieceStart(std::string_view chunk, bool spectraComplete,
                                                                   bool fragmentSpectraComplete) {
  auto firstSpectrumOfLevel = [&](std::string_view level) -> std::optional<std::size_t> {
    std::optional<TextRange> element =
        XMLElementSearch::elementRange(chunk, 0, {"\"ms level\"", level}, XMLElementSearch::Options{});
    if (!element) return std::nullopt;
    // Nothing is found when the chunk begins in the middle of that spectrum, its start tag lying
    // before the chunk. Later spectra of the level are not tried then.
    const std::size_t found = findLastIgnoringAsciiCase(chunk, mzMLSpectrumStart, element->location);
    if (found == std::string_view::npos) return std::nullopt;
    return found;
  };
  std::optional<std::size_t> start;
  // The quotes belong to the searched text, so that value="1" does not match value="10".
  if (!spectraComplete) start = firstSpectrumOfLevel("value=\"1\"");
  if (!start && !fragmentSpectraComplete) {
    send({{std::string(ProgressDictionary::info), "Searching for fragment spectra"}});
    start = firstSpectrumOfLevel("value=\"2\"");
  }
  return start;
}

// The pre-release schema (version 0.99) gives the MS level as an attribute of the spectrum, which
// the reader does not look at: its spectra would all be left out.
std::optional<Error> MZMLImportOperation::refusalOfRootTag(std::string_view rootTag) const {
  const std::optional<std::string_view> version = XMLElementSearch::attributeValue(rootTag, "version");
  // A version such as "0.99.1" is refused, while "1.1.0" passes. A root tag without a version
  // passes too.
  if (!version || !version->starts_with("0.")) return std::nullopt;
  return Error::unsupported(
      fmt::format("{}: the file is written in the pre-release mzML schema {}, which cannot be "
                  "imported; convert it to mzML 1.1 first",
                  fileURL().string(), *version));
}

std::unique_ptr<SpectrumSampleExtractor> MZMLImportOperation::makeSampleExtractor() const {
  return std::make_unique<MZMLParserSpectrumExtractor>();
}

std::unique_ptr<SpectrumWindowImporter> MZMLImportOperation::makeWindowImporter(
    SpectrumWindowImporter::Slice slice) const {
  return std::make_unique<MZMLParserImporter>(std::move(slice));
}

// The start time of the first MS1 or fragment spectrum in text (the spectra of other levels are
// not stored, so a stored spectrum ends where the next stored one starts); minutes, in single
// precision.
std::optional<float> MZMLImportOperation::nextSpectrumStartTime(std::string_view text) const {
  std::size_t position = 0;
  while (std::optional<TextRange> element =
             XMLElementSearch::elementRange(text, position, {"scan start time", "value"}, XMLElementSearch::Options{})) {
    // Moved on before the checks, because the continue below would otherwise find the same tag
    // again without end.
    position = element->end();
    const std::string_view tag = text.substr(element->location, element->length);
    // The level is checked only if the spectrum's start tag lies in the text. When the text begins
    // inside a spectrum, or no level precedes the time, the time is accepted unchecked.
    const std::size_t spectrum = findLastIgnoringAsciiCase(text, mzMLSpectrumStart, element->location);
    if (spectrum != std::string_view::npos) {
      // Ends at the time's own tag, so a level found in it belongs to the same spectrum and not to
      // a later one.
      const std::string_view head = text.substr(spectrum, element->location - spectrum);
      if (std::optional<TextRange> level =
              XMLElementSearch::elementRange(head, 0, {"\"ms level\""}, XMLElementSearch::Options{})) {
        const std::optional<std::string_view> value =
            XMLElementSearch::attributeValue(head.substr(level->location, level->length), "value");
        // A level without a value counts as 0 and is skipped like the levels that are not stored.
        const std::int64_t number = value ? leadingInteger(*value) : 0;
        if (number != 1 && number != 2) continue;
      }
    }
    // The value that follows the parameter's name inside the tag.
    const std::size_t named = findIgnoringAsciiCase(tag, "scan start time");
    const std::optional<std::string_view> value = XMLElementSearch::attributeValue(tag.substr(named), "value");
    // A time parameter without a value ends the search; the spectra after it are not asked.
    if (!value) return std::nullopt;
    float time = static_cast<float>(leadingDouble(*value));
    // A value of 90 with the unit "second" gives 1.5. Any other unit, or none, is taken as
    // minutes.
    if (XMLElementSearch::attributeValue(tag, "unitName") == "second") time /= 60.0f;
    return time;
  }
  return std::nullopt;
}

}  // namespace tessivane
