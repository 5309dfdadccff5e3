// ChromatogramSpectrum - a chromatogram trace stored as a spectrum over time.
#include "stored/ChromatogramSpectrum.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundations/PropertyDescriptor.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularMarker.h"
#include "stored/PrecursorSelection.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {

// Holds a trace of intensity over time as a spectrum: x is time in minutes, and startX2 and endX2
// carry the m/z selection. The import methods meet in
// importPointsWithXValuesYValuesToRelativeFilePath, which first fixes the run's time grid as the
// trace's own model and then passes the points to the shared import function. Reading goes through
// describingSpectrumModel, which prefers that own model and otherwise builds a grid from the run
// as it is now. Names, descriptions and property rows are worked out from the stored ranges when
// asked for.
std::optional<std::string> ChromatogramSpectrum::selectionInfo() const {
  return primitiveValue<std::optional<std::string>>(Keys::selectionInfo);
}
void ChromatogramSpectrum::setSelectionInfo(std::optional<std::string> value) {
  setPrimitiveValue(Keys::selectionInfo, std::move(value));
}
// Unset stays distinct from false here, but descriptiveName and the property rows read it as
// false.
std::optional<bool> ChromatogramSpectrum::isFragmentChromatogram() const {
  return primitiveValue<std::optional<bool>>(Keys::isFragmentChromatogram);
}
void ChromatogramSpectrum::setIsFragmentChromatogram(std::optional<bool> value) {
  setPrimitiveValue(Keys::isFragmentChromatogram, value);
}
// A lower bound for xUncertaintyAtX. Unset counts as 0 there, which leaves the result to the
// model.
std::optional<double> ChromatogramSpectrum::deltaXMin() const {
  return primitiveValue<std::optional<double>>(Keys::deltaXMin);
}
void ChromatogramSpectrum::setDeltaXMin(std::optional<double> value) {
  setPrimitiveValue(Keys::deltaXMin, value);
}

MolecularMarker* ChromatogramSpectrum::molecularMarker() const {
  return toOneValue<MolecularMarker>(Keys::molecularMarker);
}
void ChromatogramSpectrum::setMolecularMarker(MolecularMarker* value) {
  setToOneValue(Keys::molecularMarker, value);
}
// Nullptr means no selection: descriptiveName then adds no suffix, propertiesDescription no row,
// and precursorSelectionDescription gives an empty string.
PrecursorSelection* ChromatogramSpectrum::precursorSelection() const {
  return toOneValue<PrecursorSelection>(Keys::precursorSelection);
}
void ChromatogramSpectrum::setPrecursorSelection(PrecursorSelection* value) {
  setToOneValue(Keys::precursorSelection, value);
}

namespace {

constexpr double gridLeadTime = 10.0;  // minutes of time grid before a run's first spectrum

// Unset reads as 0. The value is rounded to single precision and widened again, so the texts show
// it as a 32-bit float.
double asFloat(std::optional<double> value) {
  return static_cast<float>(value.value_or(0.0));
}

// Together with yValuesOf this splits points into two parallel lists; both keep the order and
// length, so one index means the same point in each.
std::vector<double> xValuesOf(std::span<const XYPoint> points) {
  std::vector<double> x;
  x.reserve(points.size());
  for (const XYPoint& point : points) x.push_back(point.x);
  return x;
}

std::vector<double> yValuesOf(std::span<const XYPoint> points) {
  std::vector<double> y;
  y.reserve(points.size());
  for (const XYPoint& point : points) y.push_back(point.y);
  return y;
}

// A run name longer than 6 characters as its first and last three around an ellipsis.
std::string shortenedRunName(const std::string& name) {
  // With seven or more the two pieces cannot overlap: "Run_0042" becomes "Run…042", while "Run_42"
  // stays whole.
  if (name.size() <= 6) return name;
  return fmt::format("{}\u2026{}", name.substr(0, 3), name.substr(name.size() - 3));
}

// Matches the whole label, including its colon and trailing space. The pointer refers into the
// vector, so it must not be used after a row has been inserted; nullptr means no such row.
PropertyDescriptor* rowNamed(std::vector<PropertyDescriptor>& rows, std::string_view name) {
  const auto found =
      std::find_if(rows.begin(), rows.end(), [&](const PropertyDescriptor& row) { return row.propertyName() == name; });
  return found == rows.end() ? nullptr : &*found;
}

// The content function is stored, not run: the text is made when the row is asked for its content,
// so whatever it captures must still be alive then.
void setRowContent(PropertyDescriptor& row, std::function<std::string()> content) {
  row.setAttributeContentGenerator([content = std::move(content)] { return std::any(content()); });
}

}  // namespace

TypeOfSpectrum ChromatogramSpectrum::typeOfSpectrum() const {
  return TypeOfSpectrum::chromatogramTrace;
}

// Nullptr only when the trace has neither an own model nor a chromatogram. Without an own model
// each call builds a new grid, so two calls can differ if the run changed between them.
std::shared_ptr<const SpectrumModel> ChromatogramSpectrum::describingSpectrumModel() const {
  if (std::shared_ptr<const SpectrumModel> own = mySpectrumModel()) return own;
  return timeGridModelOfRun();
}

std::shared_ptr<const SpectrumModel> ChromatogramSpectrum::spectrumModel() const {
  if (std::shared_ptr<const SpectrumModel> model = describingSpectrumModel()) return model;
  return std::make_shared<SpectrumModel>();
}

std::shared_ptr<const SpectrumModel> ChromatogramSpectrum::timeGridModelOfRun() const {
  Chromatogram* run = chromatogram();
  if (run == nullptr) return nullptr;
  Spectrum* first = firstSpectrum(*run);
  // For a run's spectrum startX2 is its time, while the trace's own startX2 is an m/z. A first
  // spectrum at 25.0 minutes puts the grid origin at 15.0; one at 4.0, a missing one or an unset
  // time puts it at 0.
  const double x0 = std::max(0.0, (first != nullptr ? first->startX2().value_or(0.0) : 0.0) - gridLeadTime);
  auto model = std::make_shared<SpectrumModel>();
  // Both directions have to be linear, or an index turned into a time would not turn back into the
  // same index.
  mustSucceed(model->setXForIndexSelector(xAxisFunctionNames::xForIndexLinear));
  mustSucceed(model->setIndexForXSelector(xAxisFunctionNames::indexForXLinear));
  // A run whose time step is not known yet gets the step its analysis falls back to: a grid step
  // of 0 would put every point of the trace at one time.
  const double step = run->deltaTimeMin().value_or(0.0);
  // Origin and step of the grid: with 15.0 and 0.002, index 500 lies at 16.0 minutes. A negative
  // step is replaced just as 0 is.
  model->setXAxisModelCoefficients({x0, step > 0.0 ? step : 0.001});
  return model;
}

// The points are written on the run's time grid of the moment; the trace keeps that grid as its
// own model, so that its file reads the same when the run's grid changes later.
void ChromatogramSpectrum::keepTimeGridOfWrittenPoints() {
  // An own model is never replaced here, so a later import is written on the grid kept by the
  // first one, even if the run's step has changed since.
  if (mySpectrumModel()) return;
  // Without a chromatogram there is no grid to keep, and the trace stays without an own model.
  if (std::shared_ptr<const SpectrumModel> grid = timeGridModelOfRun()) setMySpectrumModel(std::move(grid));
}

Expected<void> ChromatogramSpectrum::importPointsWithXValuesYValuesToRelativeFilePath(
    std::span<const double> xValues, std::span<const double> yValues, std::string_view relativeFilePath) {
  // Has to come before the points are written, since they are placed on the grid that this call
  // fixes.
  keepTimeGridOfWrittenPoints();
  // One empty list is enough to count as no points: x values without y values are dropped and the
  // four placeholder points are written instead.
  if (xValues.empty() || yValues.empty()) {
    const std::vector<XYPoint> placeholder = nullSpectrumDataPoints();
    return importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
        *this, xValuesOf(placeholder), yValuesOf(placeholder), ZeroIntensityPoints::kept, relativeFilePath, nullptr);
  }
  // The null queue makes the write happen now instead of being handed to a save operation.
  return importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      *this, xValues, yValues, ZeroIntensityPoints::kept, relativeFilePath, nullptr);
}

// An empty list is passed on and ends as placeholder points, unlike in
// importDataPointsDataToRelativeFilePath, which writes nothing for it.
Expected<void> ChromatogramSpectrum::importDataPointsToRelativeFilePath(std::span<const DataPoint> dataPoints,
                                                                        std::string_view relativeFilePath) {
  std::vector<double> x, y;
  for (const DataPoint& point : dataPoints) {
    x.push_back(point.xValue());
    y.push_back(point.yValue());
  }
  return importPointsWithXValuesYValuesToRelativeFilePath(x, y, relativeFilePath);
}

Expected<bool> ChromatogramSpectrum::importDataPointsDataToRelativeFilePath(std::span<const XYPoint> points,
                                                                            std::string_view relativeFilePath) {
  // Returns before the time grid is kept, so an empty call leaves the trace's model untouched too.
  // False is not an error; a failed write comes back as one below.
  if (points.empty()) return false;
  Expected<void> written =
      importPointsWithXValuesYValuesToRelativeFilePath(xValuesOf(points), yValuesOf(points), relativeFilePath);
  if (!written) return unexpected(written.error());
  return true;
}

double ChromatogramSpectrum::xUncertaintyAtX(double x) const {
  const std::shared_ptr<const SpectrumModel> model = spectrumModel();
  // The model is asked only when it has axis coefficients. With a deltaXMin of 0.01 and a model
  // uncertainty of 0.004 the result is 0.01.
  const double modelUncertainty = model && !model->xAxisModelCoefficients().empty() ? model->xUncertaintyAtX(x) : 0.0;
  return std::max(deltaXMin().value_or(0.0), modelUncertainty);
}

std::vector<XYPoint> ChromatogramSpectrum::nullSpectrumDataPoints() const {
  double t0 = 0.0;
  double t1 = 1.0;
  if (Chromatogram* run = chromatogram()) {
    Spectrum* first = firstSpectrum(*run);
    Spectrum* last = first != nullptr ? lastSpectrum(*run) : nullptr;
    if (first != nullptr && last != nullptr) {
      t0 = first->startX2().value_or(0.0);
      t1 = last->endX2().value_or(0.0);
      // A run with a single time, say 30.0, is widened to 30.0 - 31.0; otherwise d would be 0 and
      // all four points would share one x.
      if (t1 == t0) t1 = t0 + 1.0;
    }
  }
  const double d = t1 - t0;
  // The inner points sit one percent of the range from each end: 0 to 60 minutes gives x values of
  // 0, 0.6, 59.4 and 60.
  return {{t0, 1.0}, {t0 + 0.01 * d, 0.001}, {t1 - 0.01 * d, 0.001}, {t1, 1.0}};
}

std::string ChromatogramSpectrum::objectDescription() const {
  std::string text = fmt::format("time range (min): {:.2f} - {:.2f}", asFloat(startX()), asFloat(endX()));
  // The m/z shown is the middle of the selected range: 500.2 and 500.8 give 500.50. An unset end
  // counts as 0.
  if (Chromatogram* run = chromatogram())
    text += fmt::format(" Chrom. : {}, m/z: {:.2f}", run->chromatogramName().value_or(""),
                        (startX2().value_or(0.0) + endX2().value_or(0.0)) / 2);
  return text;
}

std::string ChromatogramSpectrum::shortObjectDescription() const {
  std::string text = fmt::format("({:.2f} - {:.2f})", asFloat(startX()), asFloat(endX()));
  if (Chromatogram* run = chromatogram())
    text += fmt::format(" {}: {:.2f}", shortenedRunName(run->chromatogramName().value_or("")),
                        (startX2().value_or(0.0) + endX2().value_or(0.0)) / 2);
  return text;
}

std::string ChromatogramSpectrum::precursorSelectionDescription() const {
  const PrecursorSelection* selection = precursorSelection();
  return selection != nullptr ? selection->description() : std::string();
}

std::string ChromatogramSpectrum::descriptiveName() const {
  const bool fragment = isFragmentChromatogram().value_or(false);
  const double start = startX2().value_or(0.0);
  const double end = endX2().value_or(0.0);
  std::string text;
  // The markers are the largest finite 32-bit float and its negative, exact in both float and
  // double, so comparing with == works. They must be tested before the range branch, which would
  // print them as an m/z.
  if (start == totalIonMarker) {
    text = fragment ? "Total Frag. Ion Chrom." : "Total Ion Chromatogram";
  } else if (start == basePeakMarker) {
    text = fragment ? "Base Peak Frag. Chrom." : "Base Peak Chromatogram";
  } else if (start != 0 || end != 0) {
    const NumberFormatter formatter = currentXValueFormatter();
    const std::string startText = formatter.stringFromNumber(static_cast<float>(start));
    const std::string endText = formatter.stringFromNumber(static_cast<float>(end));
    text = std::string(fragment ? "Extr. Frag. Chrom. - m/z: " : "Extr. Chrom. - m/z: ") + startText;
    // The formatted texts are compared, not the numbers, so a range narrower than the displayed
    // digits appears as one m/z.
    if (endText != startText) text += " - " + endText;
  } else if (fragment) {
    text = "Multiple Ion Frag. Chrom.";
  }
  if (const PrecursorSelection* selection = precursorSelection())
    text += ", Prec. Selection: " + selection->description();
  // Skipped when the text already contains the name; an empty name is found in every text and so
  // adds nothing either.
  if (std::optional<std::string> name = spectrumName(); name && text.find(*name) == std::string::npos)
    text += ", " + *name;
  return text;
}

std::vector<PropertyDescriptor> ChromatogramSpectrum::propertiesDescription() {
  // The base rows are changed in place by label; where a label is absent, that change is skipped.
  std::vector<PropertyDescriptor> rows = Spectrum::propertiesDescription();
  const ChromatogramSpectrum& trace = *this;  // valid while its context keeps it, like every row's object
  if (PropertyDescriptor* row = rowNamed(rows, "Type of Spectrum: "))
    setRowContent(*row, [] { return std::string("Chromatogram Spectrum"); });
  if (PropertyDescriptor* row = rowNamed(rows, "Mass Range: ")) {
    row->setPropertyName("Selected Mass Range(s): ");
    setRowContent(*row, [&trace] { return trace.selectionInfo().value_or(""); });
  }
  if (PropertyDescriptor* row = rowNamed(rows, "Time: ")) {
    setRowContent(*row, [&trace] {
      NumberFormatter formatter = currentXValueFormatter();
      formatter.setMaximumFractionDigits(4);
      const double start = trace.startX().value_or(0.0);
      const double end = trace.endX().value_or(0.0);
      // Unset times count as 0, so a trace with neither time set reads as a single time of 0.
      if (start == end) return fmt::format("{} min", formatter.stringFromNumber(start));
      return fmt::format("{} - {} [min]", formatter.stringFromNumber(start), formatter.stringFromNumber(end));
    });
  }
  if (PropertyDescriptor* row = rowNamed(rows, "Is centroided: ")) {
    row->setPropertyName("Is Fragment Chrom. :");
    setRowContent(*row,
                  [&trace] { return std::string(trace.isFragmentChromatogram().value_or(false) ? "Yes" : "No"); });
  }
  // Whether the row exists is decided now, while its text is read later, when the row is
  // displayed.
  if (precursorSelection() != nullptr) {
    PropertyDescriptor row(static_cast<ManagedObject*>(const_cast<ChromatogramSpectrum*>(this)));
    row.setPropertyName("Precursor Selection: ");
    setRowContent(row, [&trace] { return trace.precursorSelectionDescription(); });
    const auto before = std::find_if(rows.begin(), rows.end(), [](const PropertyDescriptor& existing) {
      return existing.propertyName() == "Underlying Chrom.: ";
    });
    // Without an "Underlying Chrom.: " row the search ends at rows.end() and the new row goes
    // last. Inserting can move the rows, so this follows the last use of a rowNamed pointer.
    rows.insert(before, std::move(row));
  }
  return rows;
}

// An Interval is a start and a length, not two ends: 500 to 502 gives {500, 2}.
Interval ChromatogramSpectrum::mzRange() const {
  const double start = startX2().value_or(0.0);
  return {start, endX2().value_or(0.0) - start};
}

Interval ChromatogramSpectrum::timeRange() const {
  const double start = startX().value_or(0.0);
  return {start, endX().value_or(0.0) - start};
}

}  // namespace tessivane
