// MZXMLParserImporter - stores the scan elements of a window of an mzXML file.
#include "rawforge/MZXMLParserImporter.h"

#include <fmt/format.h>

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/MzXMLValues.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/spectra/SpectrumValueChecks.h"

namespace tessivane {
namespace {

// Builds stored objects from scan events, with a stack of open scans because scans may be nested.
// startScan inserts the spectrum and ends the one before it, startPrecursor and endPrecursor fill
// a selection, endPeaks decodes and stores the points, and endScan removes a spectrum that got
// none. The text of precursorMz and peaks is gathered in one shared string, switched on by
// readCharacters_. A failure to insert, check, decode or store aborts the parse.
constexpr std::int64_t mzXMLSpectraPerReport = 100;
// Compared with the whole width of a selection, not with its half offsets; exactly 3.5 does not
// count as wide.
constexpr double mzXMLWideSelection = 3.5;

}  // namespace

MZXMLParserImporter::MZXMLParserImporter(Slice slice)
    : SpectrumWindowImporter(std::move(slice), "mzXML", "peaks", mzXMLSpectraPerReport) {}

// Drops what an earlier document may have left open, above all the raw pointers to its objects.
// lastSpectrumEnded_ is left alone because it describes lastSpectrum(), which is not changed here
// either.
void MZXMLParserImporter::documentStarted() {
  openScans_.clear();
  openPrecursor_ = nullptr;
  readCharacters_ = false;
  valueString_.clear();
  scansInDocument_ = 0;
}

// Looks at the top of the stack and no further: inside a left-out scan the answer is null, so its
// peaks and precursors are not credited to the stored scan around it.
MZXMLParserImporter::OpenScan* MZXMLParserImporter::innermostSpectrum() {
  if (openScans_.empty() || openScans_.back().spectrum == nullptr) return nullptr;
  return &openScans_.back();
}

void MZXMLParserImporter::startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) {
  if (name == "scan") return startScan(parser, attributes);
  if (name == "precursorMz") return startPrecursor(parser, attributes);
  if (name == "peaks" && innermostSpectrum() != nullptr) {
    encoding_ = MzXMLValues::peaksEncoding(attributes);
    readCharacters_ = true;
    valueString_.clear();
  }
}

void MZXMLParserImporter::characters(XMLParser& /*parser*/, std::string_view text) {
  // A parser may deliver the text of one element in several pieces, so they are appended.
  if (readCharacters_) valueString_.append(text);
}

void MZXMLParserImporter::endElement(XMLParser& parser, std::string_view name) {
  if (name == "scan") return endScan();
  if (name == "precursorMz") return endPrecursor();
  if (name == "peaks") return endPeaks(parser);
}

// Each scan that does not abort the parse pushes one entry, even when it is left out, so that
// endScan pops the entry of the scan that closes.
void MZXMLParserImporter::startScan(XMLParser& parser, const XMLAttributes& attributes) {
  ++scansInDocument_;
  OpenScan scan;
  scan.identifier = fmt::format("scan {}", attributes.find("num").value_or(""));
  // A scan without a number is named by its position: the third scan of the document becomes
  // "number 3 of the window".
  if (scan.identifier == "scan ") scan.identifier = fmt::format("number {} of the window", scansInDocument_);
  const std::optional<std::string_view> levelText = attributes.find("msLevel");
  const std::int64_t level = leadingInteger(levelText.value_or(""));
  if (level < 1) {
    // A level that was written, such as 0, is passed on as a value; a missing attribute is passed
    // as none, so the two can be told apart.
    countLeftOutSpectrum(levelText ? std::optional<std::int64_t>(level) : std::nullopt);
    openScans_.push_back(std::move(scan));
    return;
  }
  const bool positive = attributes.find("polarity") != "-";
  double time = MzXMLValues::retentionTimeSeconds(attributes.find("retentionTime").value_or("")) / 60.0;
  // Scans of MS level 3 and more are left out, as in the other formats; they still end the
  // spectrum before them, as every scan does, and a nested one closes where it ends.
  if (level > 2) {
    countLeftOutSpectrum(level);
    // With a stored spectrum at 1.0, a level 3 scan at 1.2 and the next stored scan at 1.5, the
    // first spectrum ends at 1.2. If the left-out scan does not start later, the flag stays false
    // and the next scan may still set the end.
    if (lastSpectrum() != nullptr && !lastSpectrumEnded_ && time > lastSpectrum()->startX2().value_or(0)) {
      lastSpectrum()->setEndX2(time);
      lastSpectrumEnded_ = true;
    }
    openScans_.push_back(std::move(scan));
    return;
  }
  scan.isFragment = level == 2;
  time = startTimeOrZeroWhenUnknown(time);
  Expected<Spectrum*> inserted = insertSpectrum(scan.isFragment);
  if (!inserted) return parser.abortParsing(inserted.error());
  if (Expected<void> checked = SpectrumValueChecks::checkNonNegative(time, "start time"); !checked)
    return parser.abortParsing(checked.error().withContext(scan.identifier));
  Spectrum& spectrum = **inserted;
  spectrum.setStartX2(time);
  // Until a later scan moves the end, the spectrum ends at its own start.
  spectrum.setEndX2(time);
  if (scan.isFragment) {
    auto& fragment = static_cast<FragmentSpectrum&>(spectrum);
    fragment.setFragmentationLevel(static_cast<std::int16_t>(level));
    fragment.setTime(time);
  }
  // Every spectrum ends where the next scan starts, when that starts later.
  if (lastSpectrum() != nullptr && !lastSpectrumEnded_ && time > lastSpectrum()->startX2().value_or(0))
    lastSpectrum()->setEndX2(time);
  spectrum.setPolarity(positive);
  scan.spectrum = &spectrum;
  openScans_.push_back(std::move(scan));
  // Has to follow the end time step above, which still needs the previous spectrum; the flag is
  // cleared for the new one.
  setLastSpectrum(&spectrum);
  lastSpectrumEnded_ = false;
}

// Entries that store nothing or already have their points are just popped. Otherwise the spectrum
// is deleted, and lastSpectrum() is cleared first so that the next scan does not write an end time
// to a deleted object.
void MZXMLParserImporter::endScan() {
  if (openScans_.empty()) return;
  OpenScan scan = std::move(openScans_.back());
  openScans_.pop_back();
  if (scan.spectrum == nullptr || scan.pointsStored) return;
  // A scan without peaks stores nothing, nor the selections of its precursors.
  if (lastSpectrum() == scan.spectrum) setLastSpectrum(nullptr);
  // Has to run before the spectrum is deleted, since the selections are reached through it. A
  // selection that also belongs to another fragment spectrum is kept.
  if (scan.isFragment)
    for (PrecursorSelection* selection : static_cast<FragmentSpectrum*>(scan.spectrum)->precursorSelections())
      if (selection->fragmentSpectra().size() <= 1) mustSucceed(context().deleteObject(selection));
  mustSucceed(context().deleteObject(scan.spectrum));
}

// Inserts the selection at the start tag because its attributes are there, while the m/z is the
// element's text and follows in endPrecursor. Outside a stored fragment scan nothing is created
// and openPrecursor_ stays null.
void MZXMLParserImporter::startPrecursor(XMLParser& parser, const XMLAttributes& attributes) {
  OpenScan* scan = innermostSpectrum();
  if (scan == nullptr || !scan->isFragment) return;
  Expected<Chromatogram*> run = chromatogram();
  if (!run) return parser.abortParsing(run.error());
  Expected<PrecursorSelection*> inserted = context().insertNewObject<PrecursorSelection>("PrecursorSelection");
  if (!inserted) return parser.abortParsing(inserted.error());
  PrecursorSelection& selection = **inserted;
  selection.setChromatogram(*run);
  if (Expected<void> linked = selection.mutableFragmentSpectra().insert(scan->spectrum); !linked)
    return parser.abortParsing(linked.error());
  selection.setIntensity(static_cast<float>(leadingDouble(attributes.find("precursorIntensity").value_or(""))));
  if (std::optional<std::string_view> charge = attributes.find("precursorCharge"); charge && !charge->empty())
    selection.setCharge(chargeOfText(*charge));
  if (std::optional<std::string_view> wideness = attributes.find("windowWideness"); wideness && !wideness->empty()) {
    const float width = static_cast<float>(leadingDouble(*wideness));
    // A width of 3 gives 1.5 on either side of the m/z. Without the attribute, both offsets are
    // left unset here.
    selection.setSelectionLowerOffset(width * 0.5);
    selection.setSelectionUpperOffset(width * 0.5);
    if (width > mzXMLWideSelection) markParallelFragmentation();
  }
  openPrecursor_ = &selection;
  readCharacters_ = true;
  valueString_.clear();
}

void MZXMLParserImporter::endPrecursor() {
  if (openPrecursor_ != nullptr && !valueString_.empty())
    openPrecursor_->setMz(static_cast<float>(leadingDouble(valueString_)));
  valueString_.clear();
  // Checked as each precursor closes, so the run is marked from the second selection of a fragment
  // scan on.
  if (OpenScan* scan = innermostSpectrum(); scan != nullptr && scan->isFragment &&
                                            static_cast<FragmentSpectrum*>(scan->spectrum)->precursorSelections().size() >= 2)
    markParallelFragmentation();
  readCharacters_ = false;
  openPrecursor_ = nullptr;
}

void MZXMLParserImporter::endPeaks(XMLParser& parser) {
  if (!readCharacters_) return;
  readCharacters_ = false;
  OpenScan* scan = innermostSpectrum();
  // Empty peaks leave pointsStored false, and endScan then deletes the spectrum.
  if (scan == nullptr || valueString_.empty()) return;
  // The lambda bounds the life of the measuring object, so storing the points is not counted as
  // decoding time.
  Expected<MzXMLValues::Points> points = [&] {
    MeasuredPart decoding(*this, ImportPhaseTimes::Phase::decoding);
    return MzXMLValues::decodePeaks(valueString_, encoding_);
  }();
  valueString_ = std::string();
  if (!points) return parser.abortParsing(points.error().withContext(scan->identifier));
  if (Expected<void> stored =
          storePoints(*scan->spectrum, std::move(points->xValues), std::move(points->yValues), scan->identifier);
      !stored)
    return parser.abortParsing(stored.error());
  // Set after the points are stored; from here on endScan keeps the spectrum.
  scan->pointsStored = true;
  countSpectrum(parser, scan->isFragment);
}

}  // namespace tessivane
