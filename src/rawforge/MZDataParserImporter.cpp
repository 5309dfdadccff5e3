// MZDataParserImporter - stores the spectrum elements of a window of an mzData file.
#include "rawforge/MZDataParserImporter.h"

#include <fmt/format.h>

#include <filesystem>
#include <limits>

#include "platform/store/ManagedObjectContext.h"
#include "platform/text/AsciiSearch.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"

namespace tessivane {
namespace {

constexpr std::int64_t mzDataSpectraPerReport = 20;

}  // namespace

MZDataParserImporter::MZDataParserImporter(Slice slice)
    : SpectrumWindowImporter(std::move(slice), "mzData", "data", mzDataSpectraPerReport) {}

// A document that stopped inside a spectrum or a file name leaves these flags set, so they are put
// back before the next one. open_, arrays_ and fileName_ need no reset here, because the start
// tags of "spectrum" and "nameOfFile" clear them.
void MZDataParserImporter::documentStarted() {
  spectrumOpen_ = false;
  spectraInDocument_ = 0;
  readFileName_ = false;
}

void MZDataParserImporter::startElement(XMLParser& /*parser*/, std::string_view name, const XMLAttributes& attributes) {
  if (name == "spectrum") {
    // Nothing of the spectrum before is carried into this one.
    spectrumOpen_ = true;
    open_ = OpenSpectrum();
    arrays_.endArray();
    open_.identifier = std::string(attributes.find("id").value_or(""));
    // The identifier serves the error messages. spectraInDocument_ counts the spectra already
    // closed, left-out ones included: after two closed spectra, a third without an id becomes
    // "number 3 of the window".
    if (open_.identifier.empty()) open_.identifier = fmt::format("number {} of the window", spectraInDocument_ + 1);
    return;
  }
  // Handled ahead of the spectrumOpen_ check, because the file's description stands outside the
  // spectra. From here until the end tag, characters() collects the text as the name.
  if (name == "nameOfFile") {
    readFileName_ = true;
    fileName_.clear();
    return;
  }
  if (!spectrumOpen_) return;
  // Parameters are taken ahead of the stores() check below, so one that precedes the spectrum's
  // level is kept as well.
  if (name == "cvParam") return takeParameter(attributes);
  // A charge belongs to its own precursor: the one selection keeps the last precursor's.
  if (name == "precursor") open_.precursorCharge.reset();
  if (name == "spectrumInstrument") {
    const std::int64_t level = leadingInteger(attributes.find("msLevel").value_or(""));
    open_.level = level;
    // Any other level leaves both flags false. stores() is then false, the arrays of the spectrum
    // are not begun, and its end tag counts it as left out.
    open_.newSpectrum = level == 1;
    open_.newFragmentSpectrum = level == 2;
    if (std::optional<std::string_view> start = attributes.find("mzRangeStart"))
      open_.startMZ = MzDataArrayReading::number(*start);
    if (std::optional<std::string_view> stop = attributes.find("mzRangeStop"))
      open_.endMZ = MzDataArrayReading::number(*stop);
    return;
  }
  // The level has to be known before the arrays come: an array element that opens before
  // "spectrumInstrument" is passed over here.
  if (!open_.stores()) return;
  if (name == "mzArrayBinary") return arrays_.beginArray(true);
  if (name == "intenArrayBinary") return arrays_.beginArray(false);
  if (name == "data") arrays_.beginData(attributes);
}

// Needs both attributes; a parameter without a value changes nothing. If a parameter is repeated
// within the spectrum, the later value replaces the earlier one.
void MZDataParserImporter::takeParameter(const XMLAttributes& attributes) {
  const std::optional<std::string_view> name = attributes.find("name");
  const std::optional<std::string_view> value = attributes.find("value");
  if (!name || !value) return;
  const std::string parameter = MzDataArrayReading::parameterName(*name);
  if (parameter == "Polarity") {
    // Any text other than "positive" gives false, which is stored as a polarity. A spectrum
    // without the parameter keeps no value, and its polarity is not set.
    open_.polarity = equalsIgnoringAsciiCase(*value, "positive");
    return;
  }
  if (parameter == "ChargeState") {
    open_.precursorCharge = chargeOfText(*value);
    return;
  }
  const std::optional<double> number = MzDataArrayReading::number(*value);
  // A time that is no number is kept as NaN, so that the spectrum is refused rather than put at 0.
  const double time = number.value_or(std::numeric_limits<double>::quiet_NaN());
  // The times are tested before the check for a number, since they must let NaN through; the
  // parameters after it are skipped when they hold no number. 90 seconds become 1.5 minutes.
  if (parameter == "TimeInMinutes") open_.retentionTime = time;
  else if (parameter == "TimeInSeconds") open_.retentionTime = time / 60.0;
  else if (!number) return;
  else if (parameter == "MassToChargeRatio") open_.precursorMZ = *number;
  else if (parameter == "CollisionEnergy") open_.collisionEnergy = *number;
}

// Text is appended, because a parser may hand over the text of one element in several pieces.
void MZDataParserImporter::characters(XMLParser& /*parser*/, std::string_view text) {
  if (readFileName_) fileName_.append(text);
  else arrays_.characters(text);
}

void MZDataParserImporter::endElement(XMLParser& parser, std::string_view name) {
  if (name == "nameOfFile") return takeFileName();
  if (!spectrumOpen_) return;
  if (name == "data") return endData(parser);
  if (name == "mzArrayBinary" || name == "intenArrayBinary") return arrays_.endArray();
  if (name != "spectrum") return;
  // Storing was done at the end of the intensity data, so closing the spectrum only counts it. The
  // count goes by level: a spectrum of level 1 or 2 that had no intensities is counted here too.
  spectrumOpen_ = false;
  ++spectraInDocument_;
  if (open_.stores()) countSpectrum(parser, open_.newFragmentSpectrum);
  else
    countLeftOutSpectrum(open_.level);
}

// Sorts what the array reading returns: an error aborts the parsing under the spectrum's
// identifier, no value is passed over, m/z values wait in open_.xValues, and intensities store the
// spectrum together with the m/z values waiting at that moment. The m/z array therefore has to
// come first.
void MZDataParserImporter::endData(XMLParser& parser) {
  // The measuring object lives only inside the lambda, so the storing further down falls outside
  // its scope.
  Expected<std::optional<std::vector<double>>> decoded = [&] {
    MeasuredPart decoding(*this, ImportPhaseTimes::Phase::decoding);
    return arrays_.endData();
  }();
  if (!decoded)
    return parser.abortParsing(decoded.error().withContext(fmt::format("spectrum \"{}\"", open_.identifier)));
  std::optional<std::vector<double>> values = std::move(*decoded);
  if (!values) return;
  // An empty array of either kind drops the waiting m/z values. An empty intensity array thus
  // stores nothing, and intensities after an empty m/z array are stored without m/z values.
  if (values->empty()) {
    open_.xValues.reset();
    return;
  }
  if (arrays_.readsXValues()) {
    open_.xValues = std::move(*values);
    return;
  }
  if (Expected<void> stored = storeSpectrum(std::move(*values)); !stored) parser.abortParsing(stored.error());
  // The m/z values serve one intensity array; they are dropped even if storing failed.
  open_.xValues.reset();
}

// Inserts the spectrum first and then fills in what its element gave, leaving the other properties
// untouched. Any failure is returned at once, and endData() aborts the parsing with it.
Expected<void> MZDataParserImporter::storeSpectrum(std::vector<double> yValues) {
  const bool isFragment = open_.newFragmentSpectrum;
  Expected<Spectrum*> inserted = insertSpectrum(isFragment);
  if (!inserted) return unexpected(inserted.error());
  Spectrum& spectrum = **inserted;
  if (open_.startMZ) spectrum.setStartX(*open_.startMZ);
  if (open_.endMZ) spectrum.setEndX(*open_.endMZ);
  if (open_.retentionTime) {
    Expected<void> set = setStartTime(spectrum, *open_.retentionTime, isFragment, open_.identifier);
    if (!set) return set;
  }
  if (open_.polarity) spectrum.setPolarity(*open_.polarity);
  if (isFragment) {
    // The m/z decides whether there is a selection: a charge without an m/z creates none.
    if (open_.precursorMZ) {
      Expected<Chromatogram*> run = chromatogram();
      if (!run) return unexpected(run.error());
      Expected<PrecursorSelection*> selection =
          context().insertNewObject<PrecursorSelection>("PrecursorSelection");
      if (!selection) return unexpected(selection.error());
      (*selection)->setChromatogram(*run);
      (*selection)->setMz(*open_.precursorMZ);
      if (open_.precursorCharge) (*selection)->setCharge(*open_.precursorCharge);
      if (Expected<void> linked = (*selection)->mutableFragmentSpectra().insert(&spectrum); !linked) return linked;
    }
    // The cast relies on insertSpectrum() having been asked for a fragment spectrum, so it must
    // stay inside the isFragment branch.
    if (open_.collisionEnergy) static_cast<FragmentSpectrum&>(spectrum).setCollisionEnergy(*open_.collisionEnergy);
  }
  std::vector<double> xValues = open_.xValues.value_or(std::vector<double>());
  if (Expected<void> points = storePoints(spectrum, std::move(xValues), std::move(yValues), open_.identifier); !points)
    return points;
  // Comes last, after the start time and the points were accepted; until here the last spectrum is
  // still the one stored before.
  setLastSpectrum(&spectrum);
  return {};
}

// Keeps the name without folders and last extension: "data/run7.raw" gives "run7". The flag is
// cleared first so that later text goes to the arrays again. If the chromatogram cannot be had,
// the name is dropped and the parsing goes on.
void MZDataParserImporter::takeFileName() {
  readFileName_ = false;
  const std::string name = std::filesystem::path(fileName_).stem().string();
  fileName_.clear();
  if (Expected<Chromatogram*> run = chromatogram(); run) (*run)->setRawFileName(name);
}

}  // namespace tessivane
