/*
 * Turns the parts of a spectrum pane into keyed archive values and back. Encoding writes both
 * axes, then the optional parts under keys of their own, so that an absent key reads back as an
 * absent part. Decoding fills a local Parts and gives it out only at the end: the first malformed
 * axis, mass list or overlay ends it with an error, and no half-read pane reaches the caller.
 * Overlays are nested pane records, encoded through the kind registry and decoded by the
 * environment, which is held by reference and must outlive the archive object.
 */
#include "tessivane/displays/spectrum/SpectrumPaneArchive.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

constexpr std::string_view proteinMassKey = "proteinMass";
constexpr std::string_view proteinMassStandardDeviationKey = "proteinMassStandardDeviation";
constexpr std::string_view supportingDataPointsKey = "supportingDataPoints";

// Points as [x, y] pairs of numbers.
ArchiveValue archiveValueOfPoints(const std::vector<XYPoint>& points) {
  ArchiveValue::Array array;
  for (const XYPoint& point : points) array.emplace_back(ArchiveValue::Array{ArchiveValue(point.x), ArchiveValue(point.y)});
  return ArchiveValue(std::move(array));
}

// The supporting points of a record: [x, y] pairs; a bare count, as older panes kept, stands for
// points no longer known.
std::optional<std::optional<std::vector<XYPoint>>> pointsOfArchiveValue(const ArchiveValue& value) {
  // Two levels of optional tell three results apart. No outer value means malformed input, an
  // outer value holding none means the points are unknown, and a held vector, even an empty one,
  // is the points themselves. A bare 12 thus gives the second result, and [[500.5, 10]] the third
  // with one point.
  if (value.integerValue()) return std::optional<std::vector<XYPoint>>{};
  const ArchiveValue::Array* array = value.arrayValue();
  if (array == nullptr) return std::nullopt;
  std::vector<XYPoint> points;
  for (const ArchiveValue& item : *array) {
    const ArchiveValue::Array* pair = item.arrayValue();
    // A single bad pair rejects the whole list, so a mass never comes back with only some of its
    // points.
    if (pair == nullptr || pair->size() != 2) return std::nullopt;
    const std::optional<double> x = (*pair)[0].doubleValue();
    const std::optional<double> y = (*pair)[1].doubleValue();
    if (!x || !y) return std::nullopt;
    points.push_back({*x, *y});
  }
  // The inner optional is spelled out so that an empty list stays a known, empty set of points and
  // is not taken for unknown ones.
  return std::optional<std::vector<XYPoint>>(std::move(points));
}

ArchiveValue archiveValueOfMasses(const std::vector<ProjectedProteinMass>& masses) {
  ArchiveValue::Array array;
  for (const ProjectedProteinMass& mass : masses) {
    ArchiveValue::Dictionary record{{std::string(proteinMassKey), mass.proteinMass},
                                    {std::string(proteinMassStandardDeviationKey), mass.proteinMassStandardDeviation}};
    // Unknown points leave the key out. A record read with a bare count is therefore written
    // without it the next time, while an empty but known list is written as an empty array.
    if (mass.supportingDataPoints) record.emplace(std::string(supportingDataPointsKey), archiveValueOfPoints(*mass.supportingDataPoints));
    array.emplace_back(std::move(record));
  }
  return ArchiveValue(std::move(array));
}

// The masses of a list of records {proteinMass, proteinMassStandardDeviation[, supportingDataPoints]}.
Expected<std::vector<ProjectedProteinMass>> massesOfArchiveValue(const ArchiveValue& value) {
  const auto malformed = [] { return unexpected(Error::malformedInput("the projected protein masses are not records of numbers")); };
  const ArchiveValue::Array* array = value.arrayValue();
  if (array == nullptr) return malformed();
  std::vector<ProjectedProteinMass> masses;
  for (const ArchiveValue& item : *array) {
    const ArchiveValue::Dictionary* record = item.dictionaryValue();
    if (record == nullptr) return malformed();
    // A missing key and a value that is no number both come out as none, so the caller needs one
    // check for the two.
    const auto number = [&](std::string_view key) -> std::optional<double> {
      auto found = record->find(std::string(key));
      return found != record->end() ? found->second.doubleValue() : std::nullopt;
    };
    const std::optional<double> mass = number(proteinMassKey);
    const std::optional<double> deviation = number(proteinMassStandardDeviationKey);
    if (!mass || !deviation) return malformed();
    ProjectedProteinMass projected{.proteinMass = *mass, .proteinMassStandardDeviation = *deviation, .supportingDataPoints = std::nullopt};
    // The key is optional, but once present its value must be readable; a malformed one fails the
    // whole list and is not treated as missing.
    if (auto found = record->find(std::string(supportingDataPointsKey)); found != record->end()) {
      std::optional<std::optional<std::vector<XYPoint>>> points = pointsOfArchiveValue(found->second);
      if (!points) return malformed();
      projected.supportingDataPoints = std::move(*points);
    }
    masses.push_back(projected);
  }
  return masses;
}

// The type is used only for the new axis made when the key is missing. An axis that is present
// comes from the archive alone, and a failure to decode it is returned as an error, not replaced
// by a new axis.
Expected<std::shared_ptr<Axis_DisplayManager>> decodeAxis(KeyedUnarchiver& unarchiver, std::string_view key, std::uint64_t type) {
  if (!unarchiver.containsValueForKey(key)) return std::make_shared<Axis_DisplayManager>(type);
  return unarchiver.decodeObject<Axis_DisplayManager>(key, AllowedTypes{Axis_DisplayManager::typeName});
}

}  // namespace

SpectrumPaneArchive::SpectrumPaneArchive(const PaneEnvironment& environment) : environment_(environment) {}

// Both axes and every overlay must be set, since they are dereferenced without a check.
void SpectrumPaneArchive::encode(KeyedArchiver& archiver, const Parts& parts) const {
  archiver.encodeObject(Spectrum_DisplayManager::xAxisDisplayManagerKey, *parts.xAxis);
  archiver.encodeObject(Spectrum_DisplayManager::yAxisDisplayManagerKey, *parts.yAxis);
  if (!parts.overlays.empty()) {
    ArchiveValue::Array overlays;
    for (const auto& overlay : parts.overlays) overlays.emplace_back(environment_.kinds().encode(*overlay));
    archiver.encodeValue(Spectrum_DisplayManager::overlaysKey, ArchiveValue(std::move(overlays)));
  }
  // The test is for a held list, not for a filled one: an empty list is written and comes back as
  // an empty list, distinct from no projection at all.
  if (parts.projectedProteinMasses)
    archiver.encodeValue(Spectrum_DisplayManager::projectedProteinMassesKey, archiveValueOfMasses(*parts.projectedProteinMasses));
  if (!parts.labels.empty()) archiver.encodeValue(Spectrum_DisplayManager::spectrumLabelsKey, archiveValueOfLabels(parts.labels));
}

Expected<SpectrumPaneArchive::Parts> SpectrumPaneArchive::decode(KeyedUnarchiver& unarchiver) const {
  Parts parts;
  Expected<std::shared_ptr<Axis_DisplayManager>> xAxis = decodeAxis(unarchiver, Spectrum_DisplayManager::xAxisDisplayManagerKey, Axis_DisplayManager::xAxis);
  if (!xAxis) return unexpected(xAxis.error());
  Expected<std::shared_ptr<Axis_DisplayManager>> yAxis = decodeAxis(unarchiver, Spectrum_DisplayManager::yAxisDisplayManagerKey, Axis_DisplayManager::yAxis);
  if (!yAxis) return unexpected(yAxis.error());
  parts.xAxis = std::move(*xAxis);
  parts.yAxis = std::move(*yAxis);
  // A missing key leaves the masses without a value; only a key that is present can fail here.
  if (unarchiver.containsValueForKey(Spectrum_DisplayManager::projectedProteinMassesKey)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(Spectrum_DisplayManager::projectedProteinMassesKey, AllowedTypes{});
    if (!value) return unexpected(value.error());
    Expected<std::vector<ProjectedProteinMass>> decoded = massesOfArchiveValue(*value);
    if (!decoded) return unexpected(decoded.error());
    parts.projectedProteinMasses = std::move(*decoded);
  }
  parts.labels = decodeLabels(unarchiver, Spectrum_DisplayManager::spectrumLabelsKey, Spectrum_DisplayManager::spectrumLabelDataKey,
                              LabelSetTransformer::spectrumLabelTransformerName);
  if (unarchiver.containsValueForKey(Spectrum_DisplayManager::overlaysKey)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(Spectrum_DisplayManager::overlaysKey, AllowedTypes{});
    if (!value) return unexpected(value.error());
    const ArchiveValue::Array* array = value->arrayValue();
    if (array == nullptr) return unexpected(Error::malformedInput("the overlays are not a list"));
    for (const ArchiveValue& item : *array) {
      // An overlay is kept as data bytes. An item that holds no data, cannot be decoded or decodes
      // to some other kind of pane ends up as the same null pointer and fails the decoding of the
      // whole pane. Skipping it instead would shift the later overlays down in the stacking order
      // without notice.
      const Data* data = item.dataValue();
      auto overlay = data != nullptr
                         ? std::dynamic_pointer_cast<SpectrumGraph_DisplayManager>(environment_.decodePane(*data))
                         : nullptr;
      if (overlay == nullptr) return unexpected(Error::malformedInput("an overlay is not a spectrum curve"));
      parts.overlays.push_back(std::move(overlay));
    }
  }
  return parts;
}

}  // namespace tessivane
