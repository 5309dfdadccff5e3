// ChromatogramNormalization - the intensity normalisation of one chromatogram within a chromatogram group.
#include "stored/ChromatogramNormalization.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundations/CharacterStrings.h"
#include "numerics/NumericalRecipes.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SetterRules.h"
#include "stored/LogCategory.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/GroupDisplayServices.h"
#include "stored/groups/SplineTableArchive.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/NormIonGroup.h"

namespace tessivane {

// Holds a chromatogram's normalisation as a stored ion count factor and a spline over retention
// time, the latter archived as bytes. Data points are sorted, turned into a spline table and
// archived; reading goes the other way through readFunction, which keeps the last decoded table
// beside the archive it came from. The factor for a time and the graph pane both rest on that
// table. Setters need not reset the kept table, because each read compares the archives.
std::optional<double> ChromatogramNormalization::chromatogramIonCountNormalization() const {
  return primitiveValue<std::optional<double>>(Keys::chromatogramIonCountNormalization);
}
void ChromatogramNormalization::setChromatogramIonCountNormalization(std::optional<double> value) {
  setPrimitiveValue(Keys::chromatogramIonCountNormalization, value);
}
std::optional<ArchivedBytes> ChromatogramNormalization::normalizationFunctionParameters() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::normalizationFunctionParameters);
}
void ChromatogramNormalization::setNormalizationFunctionParameters(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::normalizationFunctionParameters, std::move(value));
}

Chromatogram* ChromatogramNormalization::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
// A chromatogram taken into a normalisation first loses its molecular reference group. Passing
// null only clears the relationship and leaves the former chromatogram's group alone.
void ChromatogramNormalization::setChromatogram(Chromatogram* value) {
  if (value != nullptr) value->setMolecularReferenceGroup(nullptr);
  setToOneValue(Keys::chromatogram, value);
}
ChromatogramGroup* ChromatogramNormalization::chromatogramGroup() const {
  return toOneValue<ChromatogramGroup>(Keys::chromatogramGroup);
}
void ChromatogramNormalization::setChromatogramGroup(ChromatogramGroup* value) {
  setToOneValue(Keys::chromatogramGroup, value);
}
NormIonGroup* ChromatogramNormalization::normIonGroup() const {
  return toOneValue<NormIonGroup>(Keys::normIonGroup);
}
void ChromatogramNormalization::setNormIonGroup(NormIonGroup* value) {
  setToOneValue(Keys::normIonGroup, value);
}

// Normalisation function

std::optional<SplineData> ChromatogramNormalization::normalizationFunction() const {
  // Hands out a copy, so the caller's table survives a later read that replaces the kept one.
  const SplineData* table = readFunction();
  return table != nullptr ? std::optional<SplineData>(*table) : std::nullopt;
}

// The returned pointer refers to the kept table and holds only until a read meets a different
// archive, so it must not be stored. Null means that there is no archive or that it cannot be
// decoded.
const SplineData* ChromatogramNormalization::readFunction() const {
  std::optional<ArchivedBytes> archive = normalizationFunctionParameters();
  if (!archive) return nullptr;
  // A failed archive is remembered as well: the same bytes then answer null at once, without
  // another decoding attempt or log entry.
  if (readArchive_ == archive) return readTable_ ? &*readTable_ : nullptr;
  Expected<SplineData> table = splineTableFromArchive(*archive);
  readArchive_ = std::move(archive);
  // The old table goes before the result is checked; otherwise a failed read would leave it paired
  // with the new archive, and the next call would return it.
  readTable_.reset();
  if (!table) {
    logError(storedLogCategory, fmt::format("The normalization function of {} cannot be read: {}",
                                            objectID().uriRepresentation(), table.error().message()));
    return nullptr;
  }
  readTable_ = std::move(*table);
  return &*readTable_;
}

void ChromatogramNormalization::setNormalizationFunction(const std::optional<SplineData>& table) {
  if (!table) return setNormalizationFunctionParameters(std::nullopt);
  setNormalizationFunctionParameters(archivedSplineTable(*table));
}

Expected<void> ChromatogramNormalization::generateNormalizationFunctionParametersFromDataPoints(
    const std::vector<DataPoint>& points) {
  // Without points there is nothing to normalise, so the object deletes itself from its context,
  // and callers must not go on using it as a live normalisation. It has to belong to a context for
  // this.
  if (points.empty()) return managedObjectContext()->deleteObject(this);
  std::vector<DataPoint> sorted = points;
  // The spline table needs its x values in ascending order. The stable sort keeps points of equal
  // x in the order given, so the same input leads to the same table.
  std::ranges::stable_sort(sorted, [](const DataPoint& a, const DataPoint& b) { return a.compareX(b) < 0; });
  std::vector<double> x;
  std::vector<double> y;
  for (const DataPoint& point : sorted) {
    x.push_back(point.xValue());
    y.push_back(point.yValue());
  }
  Expected<SplineData> table = checkDataForSplineInterpolationFloatX(x, y);
  // On this error the stored function stays as it was.
  if (!table) return unexpected(table.error());
  // A table without second derivatives cannot be interpolated. This case clears the stored
  // function and still reports success, so a caller learns of it only from the log or by finding
  // no function afterwards.
  if (table->secondDerivative.empty()) {
    logError(storedLogCategory,
             "Failure in generating the normalization function parameters for a chromatogram. A derived "
             "parameter-set could not be calculated.");
    setNormalizationFunction(std::nullopt);
    return {};
  }
  setNormalizationFunction(*table);
  return {};
}

// Without a readable function the factor is 1.0 and the ion count factor is not applied at all.
// With one, both are multiplied: an ion count factor of 2 and a spline value of 1.5 give 3.0. An
// ion count factor that is not set counts as 0 and makes the result 0.
double ChromatogramNormalization::quantityNormalizationFactorForTime(double time) const {
  const SplineData* table = readFunction();
  if (table == nullptr) return 1.0;
  const double timeFactor =
      splineInterpolationWithFloatXValues(table->xValues, table->yValues, table->secondDerivative, time);
  return chromatogramIonCountNormalization().value_or(0) * timeFactor;
}

void ChromatogramNormalization::addDataGraphViewShowingNormalizationAtPosition(XYPoint position) const {
  std::optional<SplineData> table = normalizationFunction();
  GroupDisplayServices* services = GroupDisplayServices::installed();
  // Does nothing when no function can be read or no display services are installed.
  if (!table || services == nullptr) return;
  std::vector<GraphSeries> series;
  // An empty table still opens a pane, only without a series. The points drawn are the table's own
  // x and y values, not interpolated ones, and the ion count factor is left out of them, as the
  // pane's content info says.
  if (!table->xValues.empty()) {
    GraphSeries function{.pointStyle = 3, .connected = true};
    for (std::size_t i = 0; i < table->xValues.size(); ++i) function.points.push_back({table->xValues[i], table->yValues[i]});
    // A missing chromatogram or name gives an empty label.
    std::string name = chromatogram() != nullptr ? chromatogram()->chromatogramName().value_or("") : std::string();
    function.label = shortVersionWithLength(name, 15);
    series.push_back(std::move(function));
  }
  services->addGraphPane(series, GraphPaneContext{.xAxisLabel = "Retention Time [min]",
                                                  .yAxisLabel = "Normalization Factor",
                                                  .contentInfo = "excluding Total Ion Count Normalization",
                                                  .position = position});
}

const SetterRules* ChromatogramNormalization::setterRules() const {
  // Setting the chromatogram by key has to run the setter, since a plain store would leave the
  // chromatogram in its molecular reference group.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addToOne(Keys::chromatogram, &ChromatogramNormalization::setChromatogram);
  return &rules;
}

}  // namespace tessivane
