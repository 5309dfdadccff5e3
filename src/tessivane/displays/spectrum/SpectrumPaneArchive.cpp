// SpectrumPaneArchive - the spectrum pane's saved state (axes, overlays, projected masses, label
// data beside the curve's keys), its copies and what its drag carries.
#include <typeinfo>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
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
  if (value.integerValue()) return std::optional<std::vector<XYPoint>>{};
  const ArchiveValue::Array* array = value.arrayValue();
  if (array == nullptr) return std::nullopt;
  std::vector<XYPoint> points;
  for (const ArchiveValue& item : *array) {
    const ArchiveValue::Array* pair = item.arrayValue();
    if (pair == nullptr || pair->size() != 2) return std::nullopt;
    const std::optional<double> x = (*pair)[0].doubleValue();
    const std::optional<double> y = (*pair)[1].doubleValue();
    if (!x || !y) return std::nullopt;
    points.push_back({*x, *y});
  }
  return std::optional<std::vector<XYPoint>>(std::move(points));
}

ArchiveValue archiveValueOfMasses(const std::vector<ProjectedProteinMass>& masses) {
  ArchiveValue::Array array;
  for (const ProjectedProteinMass& mass : masses) {
    ArchiveValue::Dictionary record{{std::string(proteinMassKey), mass.proteinMass},
                                    {std::string(proteinMassStandardDeviationKey), mass.proteinMassStandardDeviation}};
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
    const auto number = [&](std::string_view key) -> std::optional<double> {
      auto found = record->find(std::string(key));
      return found != record->end() ? found->second.doubleValue() : std::nullopt;
    };
    const std::optional<double> mass = number(proteinMassKey);
    const std::optional<double> deviation = number(proteinMassStandardDeviationKey);
    if (!mass || !deviation) return malformed();
    ProjectedProteinMass projected{.proteinMass = *mass, .proteinMassStandardDeviation = *deviation, .supportingDataPoints = std::nullopt};
    if (auto found = record->find(std::string(supportingDataPointsKey)); found != record->end()) {
      std::optional<std::optional<std::vector<XYPoint>>> points = pointsOfArchiveValue(found->second);
      if (!points) return malformed();
      projected.supportingDataPoints = std::move(*points);
    }
    masses.push_back(projected);
  }
  return masses;
}

Expected<std::shared_ptr<Axis_DisplayManager>> decodeAxis(KeyedUnarchiver& unarchiver, std::string_view key, std::uint64_t type) {
  if (!unarchiver.containsValueForKey(key)) return std::make_shared<Axis_DisplayManager>(type);
  return unarchiver.decodeObject<Axis_DisplayManager>(key, AllowedTypes{Axis_DisplayManager::typeName});
}

}  // namespace

void Spectrum_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  SpectrumGraph_DisplayManager::encodeState(archiver);
  archiver.encodeObject(xAxisDisplayManagerKey, *xAxis_);
  archiver.encodeObject(yAxisDisplayManagerKey, *yAxis_);
  if (!overlays_.empty()) {
    ArchiveValue::Array overlays;
    for (const auto& overlay : overlays_) overlays.emplace_back(environment().kinds().encode(*overlay));
    archiver.encodeValue(overlaysKey, ArchiveValue(std::move(overlays)));
  }
  if (projectedProteinMasses_) archiver.encodeValue(projectedProteinMassesKey, archiveValueOfMasses(*projectedProteinMasses_));
  if (const LabelRecords labels = labelRecords(); !labels.empty())
    archiver.encodeValue(spectrumLabelsKey, archiveValueOfLabels(labels));
}

Expected<void> Spectrum_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = SpectrumGraph_DisplayManager::decodeState(unarchiver); !base) return base;
  // A pane archived without its view type takes the one its spectrum's class chooses.
  if (nibName().empty()) setNibName(std::string(paneNibOfShownSpectrum()));
  Expected<std::shared_ptr<Axis_DisplayManager>> xAxis = decodeAxis(unarchiver, xAxisDisplayManagerKey, Axis_DisplayManager::xAxis);
  if (!xAxis) return unexpected(xAxis.error());
  Expected<std::shared_ptr<Axis_DisplayManager>> yAxis = decodeAxis(unarchiver, yAxisDisplayManagerKey, Axis_DisplayManager::yAxis);
  if (!yAxis) return unexpected(yAxis.error());
  std::optional<std::vector<ProjectedProteinMass>> masses;
  if (unarchiver.containsValueForKey(projectedProteinMassesKey)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(projectedProteinMassesKey, AllowedTypes{});
    if (!value) return unexpected(value.error());
    Expected<std::vector<ProjectedProteinMass>> decoded = massesOfArchiveValue(*value);
    if (!decoded) return unexpected(decoded.error());
    masses = std::move(*decoded);
  }
  LabelRecords labels = decodeLabels(unarchiver, spectrumLabelsKey, spectrumLabelDataKey,
                                     LabelSetTransformer::spectrumLabelTransformerName);
  std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>> overlays;
  if (unarchiver.containsValueForKey(overlaysKey)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(overlaysKey, AllowedTypes{});
    if (!value) return unexpected(value.error());
    const ArchiveValue::Array* array = value->arrayValue();
    if (array == nullptr) return unexpected(Error::malformedInput("the overlays are not a list"));
    for (const ArchiveValue& item : *array) {
      const Data* data = item.dataValue();
      auto overlay = data != nullptr
                         ? std::dynamic_pointer_cast<SpectrumGraph_DisplayManager>(environment().decodePane(*data))
                         : nullptr;
      if (overlay == nullptr) return unexpected(Error::malformedInput("an overlay is not a spectrum curve"));
      overlays.push_back(std::move(overlay));
    }
  }
  xAxis_ = std::move(*xAxis);
  yAxis_ = std::move(*yAxis);
  info_->setMainDisplayManager(nullptr);
  info_ = std::make_shared<SpectrumInfo_DisplayManager>();
  attachParts();
  titleAxes();
  projectedProteinMasses_ = std::move(masses);
  storedLabels_ = std::move(labels);
  axisIntervalStack_.assign(3, zeroRect);
  setOverlays(std::move(overlays));
  setHasChanges(false);
  return {};
}

std::string_view Spectrum_DisplayManager::paneNibOfShownSpectrum() const {
  switch (shownSpectrumClass().value_or(ShownSpectrumClass::spectrum)) {
    case ShownSpectrumClass::chromatogramSpectrum: return chromSpectrumViewNib;
    case ShownSpectrumClass::fragmentSpectrum: return fragSpectrumViewNib;
    case ShownSpectrumClass::spectrum:
    case ShownSpectrumClass::spectrumSingle: return spectrumViewNib;
  }
  return spectrumViewNib;
}

std::shared_ptr<Spectrum_DisplayManager> Spectrum_DisplayManager::copySpectrumPane() const {
  auto copied = std::dynamic_pointer_cast<Spectrum_DisplayManager>(copySpectrumGraph());
  if (copied == nullptr) return nullptr;
  copied->xAxis_ = xAxis_->copy();
  copied->yAxis_ = yAxis_->copy();
  copied->info_->setMainDisplayManager(nullptr);
  copied->info_ = info_->copy();
  copied->attachParts();
  copied->overlays_.clear();
  for (const auto& overlay : overlays_)
    if (auto overlayCopy = overlay->copySpectrumGraph()) copied->overlays_.push_back(std::move(overlayCopy));
  copied->axisIntervalStack_ = axisIntervalStack_;
  copied->projectedProteinMasses_ = projectedProteinMasses_;
  return copied;
}

std::optional<ShownSpectrumClass> Spectrum_DisplayManager::shownSpectrumClass() const {
  const SpectrumSingle* shown = spectrum();
  if (shown == nullptr) return std::nullopt;
  const std::type_info& type = typeid(*shown);
  if (type == typeid(ChromatogramSpectrum)) return ShownSpectrumClass::chromatogramSpectrum;
  if (type == typeid(FragmentSpectrum)) return ShownSpectrumClass::fragmentSpectrum;
  if (type == typeid(Spectrum)) return ShownSpectrumClass::spectrum;
  return ShownSpectrumClass::spectrumSingle;
}

std::string_view Spectrum_DisplayManager::linkageType() const {
  const std::optional<ShownSpectrumClass> shown = shownSpectrumClass();
  if (!shown) return {};
  return linkageTypeForSpectrumClass(*shown).value_or(std::string_view());
}

Data Spectrum_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const SpectrumView* view = spectrumView()) {
    archiver.encodeUrl(spectrumViewURIKey, Url{uriOfObject(*view)});
    if (const SpectrumSingle* shown = view->spectrum()) archiver.encodeUrl(spectrumURIKey, Url{uriOfObject(*shown)});
  }
  return archiver.encodedData();
}

}  // namespace tessivane
