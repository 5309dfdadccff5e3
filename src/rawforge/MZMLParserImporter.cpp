// MZMLParserImporter - stores the spectrum elements of a window of an mzML file.
#include "rawforge/MZMLParserImporter.h"

#include <fmt/format.h>

#include <limits>

#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "platform/core/Log.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/LogCategory.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataFileBatch.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {

using Progress = ProgressDictionary;

constexpr std::int64_t mzMLSpectraPerReport = 100;
// The width of a selection, lower and upper offset added, above which storePrecursors() marks the
// run as parallel fragmentation.
constexpr double wideSelection = 3.5;

// A parameter's numeric value, when it has one.
std::optional<std::string_view> valueOf(const XMLAttributes& attributes) { return attributes.find("value"); }

}  // namespace

MZMLParserImporter::MZMLParserImporter(Slice slice)
    : SpectrumWindowImporter(std::move(slice), "mzML", "binary", mzMLSpectraPerReport) {}

// Clears the flag that a document broken off inside a spectrum leaves set, and starts the
// numbering of spectra without an id again. open_ is replaced at the next spectrum's start tag.
void MZMLParserImporter::documentStarted() {
  spectrumOpen_ = false;
  spectraInDocument_ = 0;
}

void MZMLParserImporter::startElement(XMLParser& /*parser*/, std::string_view name, const XMLAttributes& attributes) {
  if (name == "spectrum") {
    spectrumOpen_ = true;
    open_ = OpenSpectrum();
    // Only for messages: the spectrum's identifier, else its place in the window.
    open_.identifier = std::string(attributes.find("id").value_or(""));
    // The count covers the spectra closed so far, so the first spectrum of a window without an id
    // is "number 1 of the window".
    if (open_.identifier.empty()) open_.identifier = fmt::format("number {} of the window", spectraInDocument_ + 1);
    arrays_.beginSpectrum(attributes);
    return;
  }
  // Parameters and arrays outside a spectrum are passed over, as open_ would still hold the values
  // of the spectrum before.
  if (!spectrumOpen_) return;
  if (name == "cvParam") return takeParameter(attributes.find("name").value_or(""), attributes);
  if (name == "binaryDataArray") return arrays_.beginDataArray();
  if (name == "binary") return arrays_.beginBinary();
  if (name == "precursor") {
    // A spectrum can have several precursors, each with its own entry. While precursorOpen is set,
    // takeParameter() writes to the last entry, so the entry has to exist before the flag is set.
    open_.precursors.emplace_back();
    open_.precursorOpen = true;
  }
}

void MZMLParserImporter::characters(XMLParser& /*parser*/, std::string_view text) { arrays_.characters(text); }

void MZMLParserImporter::endElement(XMLParser& parser, std::string_view name) {
  if (!spectrumOpen_) return;
  if (name == "binary") return takeArray(parser);
  if (name == "precursor") {
    open_.precursorOpen = false;
    return;
  }
  if (name != "spectrum") return;
  spectrumOpen_ = false;
  ++spectraInDocument_;
  // Storing waits for the end tag, when all parameters and arrays have been read, so their order
  // within the spectrum does not matter. A failure aborts the parsing before the spectrum is
  // counted.
  if (Expected<void> stored = storeSpectrum(); !stored) return parser.abortParsing(stored.error());
  // Spectra of other levels were already counted as left out by storeSpectrum().
  if (open_.msLevel == 1 || open_.msLevel == 2) countSpectrum(parser, open_.msLevel == 2);
}

// The array reading is asked first, and a parameter it accepts goes no further. The order of the
// branches matters: those that count by name alone come before the check for a value, and those of
// a precursor come after the check that one is open.
void MZMLParserImporter::takeParameter(std::string_view name, const XMLAttributes& attributes) {
  if (arrays_.takeParameter(name, attributes)) return;
  const std::optional<std::string_view> value = valueOf(attributes);
  // Points into the vector and is used within this call only, since adding a precursor may move
  // the entries.
  PrecursorValues* precursor = open_.precursorOpen ? &open_.precursors.back() : nullptr;
  if (name == "ms level") {
    if (value) open_.msLevel = leadingInteger(*value);
  } else if (name == "positive scan") {
    open_.polarity = true;
  } else if (name == "negative scan") {
    open_.polarity = false;
  } else if (name == "profile spectrum") {
    open_.centroided = false;
  } else if (name == "centroid spectrum") {
    open_.centroided = true;
  } else if (!value) {
    return;  // the numeric parameters below count only with a value
  } else if (name == "scan start time") {
    // A value that is no number is kept as NaN, so that the spectrum is refused rather than put at 0.
    const std::optional<ScannedDouble> scanned = scanDouble(*value);
    const double time = scanned ? scanned->value : std::numeric_limits<double>::quiet_NaN();
    // 30 with the unit "second" becomes 0.5 minutes; with another unit or none the value is taken
    // as minutes.
    open_.retentionTime = attributes.find("unitName") == "second" ? time / 60.0 : time;
  } else if (name == "scan window lower limit") {
    open_.startMZ = leadingDouble(*value);
  } else if (name == "scan window upper limit") {
    open_.endMZ = leadingDouble(*value);
  } else if (name == "collision energy") {
    // Taken wherever it stands in the spectrum, inside a precursor or not. With several precursors
    // the last value read is kept for the whole fragment spectrum.
    open_.collisionEnergy = leadingDouble(*value);
  } else if (precursor == nullptr) {
    return;
  } else if (name == "selected ion m/z") {
    precursor->mz = leadingDouble(*value);
  } else if (name == "charge state") {
    precursor->charge = chargeOfText(*value);
  } else if (name == "isolation window lower offset") {
    precursor->lowerOffset = leadingDouble(*value);
  } else if (name == "isolation window upper offset") {
    precursor->upperOffset = leadingDouble(*value);
  } else if (name == "peak intensity") {
    precursor->intensity = static_cast<float>(leadingDouble(*value));
  }
}

// Keeps the decoded values until the spectrum ends; a further array of the same kind replaces the
// one before. An array that cannot be decoded aborts the parsing under the spectrum's identifier,
// and one for which the reading returns nothing is passed over.
void MZMLParserImporter::takeArray(XMLParser& parser) {
  MeasuredPart decoding(*this, ImportPhaseTimes::Phase::decoding);
  Expected<std::optional<MzMLArrayReading::Array>> array = arrays_.endBinary();
  if (!array)
    return parser.abortParsing(array.error().withContext(fmt::format("spectrum \"{}\"", open_.identifier)));
  if (!*array) return;
  // Any array that is not of the m/z kind is kept as the intensities.
  if ((*array)->kind == MzMLArrayReading::ArrayKind::mz) open_.xValues = std::move((*array)->values);
  else open_.yValues = std::move((*array)->values);
}

// Leaves out other levels before anything is inserted, then inserts the spectrum, links its
// precursors, sets its values and hands over its points. The first failure is returned, and
// endElement() aborts the parsing with it.
Expected<void> MZMLParserImporter::storeSpectrum() {
  const bool isFragment = open_.msLevel == 2;
  // This is only logged: the MS1 spectrum is stored all the same, without its precursors.
  if (open_.msLevel == 1 && !open_.precursors.empty())
    logError(rawforgeLogCategory, "Error. Trying to add a precursor to a spectrum and not to a fragment spectrum.");
  if (open_.msLevel != 1 && !isFragment) {
    countLeftOutSpectrum(open_.msLevel);
    return {};
  }
  Expected<Spectrum*> stored = insertSpectrum(isFragment);
  if (!stored) return unexpected(stored.error());
  if (isFragment) {
    Expected<Chromatogram*> run = chromatogram();
    if (!run) return unexpected(run.error());
    if (Expected<void> selections = storePrecursors(**run, **stored); !selections) return selections;
  }
  if (Expected<void> applied = applyValues(**stored, isFragment); !applied) return applied;
  // A missing array becomes an empty list, and storePoints() is called even when both are empty.
  std::vector<double> xValues = open_.xValues.value_or(std::vector<double>());
  std::vector<double> yValues = open_.yValues.value_or(std::vector<double>());
  if (Expected<void> points = storePoints(**stored, std::move(xValues), std::move(yValues), open_.identifier); !points)
    return points;
  // Reached only after the points were accepted, so a spectrum that failed does not become the
  // last one.
  setLastSpectrum(*stored);
  return {};
}

// Creates one selection for each precursor and links it to the run and the fragment spectrum.
// Properties the file did not give are left as the new object has them.
Expected<void> MZMLParserImporter::storePrecursors(Chromatogram& chromatogram, Spectrum& fragment) {
  for (const PrecursorValues& values : open_.precursors) {
    Expected<PrecursorSelection*> inserted =
        context().insertNewObject<PrecursorSelection>("PrecursorSelection");
    if (!inserted) return unexpected(inserted.error());
    PrecursorSelection& selection = **inserted;
    selection.setChromatogram(&chromatogram);
    if (Expected<void> linked = selection.mutableFragmentSpectra().insert(&fragment); !linked) return linked;
    if (values.mz) selection.setMz(*values.mz);
    if (values.charge) selection.setCharge(*values.charge);
    if (values.intensity) selection.setIntensity(*values.intensity);
    if (values.lowerOffset) selection.setSelectionLowerOffset(*values.lowerOffset);
    if (values.upperOffset) selection.setSelectionUpperOffset(*values.upperOffset);
    // A missing offset counts as 0. Offsets of 1.75 and 1.75 make 3.5, which is not yet wide; 2
    // and 2 make 4, which is. Two or more precursors mark the run whatever their widths.
    const double width = values.lowerOffset.value_or(0) + values.upperOffset.value_or(0);
    if (width > wideSelection || open_.precursors.size() >= 2) markParallelFragmentation();
  }
  return {};
}

// Sets only what the file gave, so that an absent value is not stored as zero or false. The start
// time is the one value here that can be refused.
Expected<void> MZMLParserImporter::applyValues(Spectrum& spectrum, bool isFragment) {
  if (open_.centroided) spectrum.setCentroided(*open_.centroided);
  if (open_.startMZ) spectrum.setStartX(*open_.startMZ);
  if (open_.endMZ) spectrum.setEndX(*open_.endMZ);
  if (open_.retentionTime) {
    Expected<void> set = setStartTime(spectrum, *open_.retentionTime, isFragment, open_.identifier);
    if (!set) return set;
  }
  if (open_.polarity) spectrum.setPolarity(*open_.polarity);
  // The check of isFragment guards the cast as well: an MS1 spectrum may carry a collision energy,
  // but it is no FragmentSpectrum.
  if (isFragment && open_.collisionEnergy) static_cast<FragmentSpectrum&>(spectrum).setCollisionEnergy(*open_.collisionEnergy);
  return {};
}

}  // namespace tessivane
