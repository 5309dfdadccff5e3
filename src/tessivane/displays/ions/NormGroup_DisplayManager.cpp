// NormGroup_DisplayManager - the norm values of the normalisation pane, their curves, their
// application to runs and the text export of the group's ions.
#include "tessivane/displays/ions/NormGroup_DisplayManager.h"

#include <algorithm>
#include <cmath>

#include "foundations/CharacterStrings.h"
#include "foundations/DataPoint.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ChromatogramProteinQuantities.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "stored/ions/IonQuantification.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/DataGraphLinkWiring.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/ions/NormGroup_Display.h"
#include "tessivane/drawing/DataGraphObject.h"

namespace tessivane {
namespace {

// The ion's measured quantity in chromatogram; 0 without one.
double measuredQuantity(const ChromatographicIon& ion, Chromatogram* chromatogram) {
  // A null volume and a volume without a value both end as nullopt here, so the next line has one
  // case to test.
  const std::shared_ptr<IonVolume> volume = ion.ionVolumeFor(chromatogram);
  const std::optional<double> value = volume != nullptr ? volume->value() : std::nullopt;
  // NaN and infinite values count as missing too, so the samples built from this carry finite
  // quantities only.
  return value && std::isfinite(*value) ? *value : 0.0;
}

double normQuantityOf(const ChromatographicIon& ion) {
  const auto* normIon = dynamic_cast<const ChromatographicNormIon*>(&ion);
  return normIon != nullptr && std::isfinite(normIon->normQuantity()) ? normIon->normQuantity() : 0.0;
}

// Each row becomes one flat dictionary: a row at 12.5 with 1.1 for run A is stored as
// {retentionTime: 12.5, A: 1.1}. The order of the elements need not survive, because setNormValues
// sorts the rows again after decoding.
ArchiveValue archivedRows(const NormValueRows& rows) {
  ArchiveSet set;
  for (const NormValueRow& row : rows) {
    ArchiveValue::Dictionary dictionary{{std::string(NormGroup_DisplayManager::retentionTimeKey), ArchiveValue(row.retentionTime)}};
    // Run keys share the dictionary with the time key. They are object URIs, so they don't collide
    // with "retentionTime"; a key of that name would overwrite the time.
    for (const auto& [key, value] : row.values) dictionary.insert_or_assign(key, ArchiveValue(value));
    set.elements.emplace_back(std::move(dictionary));
  }
  return ArchiveValue(std::move(set));
}

// The rows of an archived set; entries without a time, or values that are no number, are left out.
NormValueRows rowsOfArchive(const ArchiveValue& value) {
  NormValueRows rows;
  // An archived value that is no set yields no rows rather than an error.
  const ArchiveSet* set = value.setValue();
  if (set == nullptr) return rows;
  for (const ArchiveValue& element : set->elements) {
    const ArchiveValue::Dictionary* dictionary = element.dictionaryValue();
    if (dictionary == nullptr) continue;
    const auto time = dictionary->find(NormGroup_DisplayManager::retentionTimeKey);
    const std::optional<double> retentionTime = time != dictionary->end() ? time->second.doubleValue() : std::nullopt;
    if (!retentionTime) continue;
    NormValueRow row{*retentionTime, {}};
    // Every key but the time key is taken as a run key without a check that the run exists;
    // chromatogramOfKey settles that when the row is used. A row whose values are all dropped
    // still stays as a time point.
    for (const auto& [key, entry] : *dictionary)
      if (key != NormGroup_DisplayManager::retentionTimeKey)
        if (const std::optional<double> number = entry.doubleValue()) row.values.insert_or_assign(key, *number);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Stable, so rows with the same time keep the order they came in.
void sortByTime(NormValueRows& rows) {
  std::ranges::stable_sort(rows, {}, &NormValueRow::retentionTime);
}

}  // namespace

// The flag is cleared whatever the base constructor left in it, so a new manager starts as
// unchanged.
NormGroup_DisplayManager::NormGroup_DisplayManager(NormIonGroup* group) : IonGroup_DisplayManager(group) {
  setHasChanges(false);
}

NormGroup_DisplayManager::~NormGroup_DisplayManager() = default;

DisplayPane* NormGroup_DisplayManager::makeView() {
  auto* pane = new NormGroup_Display();
  // The view is set before awakeFromNib, so the manager already has its pane if the set-up code
  // asks for it.
  setView(pane);
  pane->awakeFromNib(*this);
  return pane;
}

// Null when there is no view or it is of another class. Callers test for that, since the norm
// values are kept and computed without a pane as well.
NormGroup_Display* NormGroup_DisplayManager::normGroupDisplay() const {
  return dynamic_cast<NormGroup_Display*>(viewIfLoaded());
}

// To be called after every change to normValues_, as nothing observes the rows. The state is
// invalidated even when there is no pane to reload.
void NormGroup_DisplayManager::normValuesChanged() {
  if (NormGroup_Display* pane = normGroupDisplay()) pane->reloadNormValues();
  invalidateState();
}

// Null without a group and also for an ion group of another class, so each user checks the result
// before touching the group.
NormIonGroup* NormGroup_DisplayManager::normIonGroup() const { return dynamic_cast<NormIonGroup*>(ionGroup()); }

std::string NormGroup_DisplayManager::runKeyOf(const Chromatogram& chromatogram) { return uriOfObject(chromatogram); }

Chromatogram* NormGroup_DisplayManager::chromatogramOfKey(std::string_view key) const {
  // Text that is no URI is turned away before the environment is asked; keys may come from an
  // archive or a linked graph.
  if (key.find("://") == std::string_view::npos) return nullptr;
  auto* chromatogram = dynamic_cast<Chromatogram*>(environment().objectOfURI(key));
  // A run that is already marked deleted counts as not found, so callers skip it instead of
  // computing with it.
  return chromatogram != nullptr && !chromatogram->isDeleted() ? chromatogram : nullptr;
}

void NormGroup_DisplayManager::setNormValues(NormValueRows rows) {
  sortByTime(rows);
  normValues_ = std::move(rows);
  normValuesChanged();
}

// One sample per ion, in time order, whichever run is asked for. With a null chromatogram the
// measured quantities are 0, which is enough for updateNormValuesTimePoints, as it reads only the
// times.
std::vector<NormIonSample> NormGroup_DisplayManager::samplesIn(Chromatogram* chromatogram) const {
  std::vector<NormIonSample> samples;
  NormIonGroup* group = normIonGroup();
  if (group == nullptr) return samples;
  for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet())
    samples.push_back({ion->retentionTime(), normQuantityOf(*ion),
                       chromatogram != nullptr ? measuredQuantity(*ion, chromatogram) : 0.0});
  std::ranges::stable_sort(samples, {}, &NormIonSample::retentionTime);
  return samples;
}

void NormGroup_DisplayManager::updateNormValuesForChromatogram(Chromatogram* chromatogram) {
  // The time points come first because the calculation writes into existing rows. A null
  // chromatogram still gets the points laid anew.
  updateNormValuesTimePoints();
  if (chromatogram != nullptr) calculateNormValuesForChromatograms({chromatogram});
  normValuesChanged();
}

void NormGroup_DisplayManager::updateNormValuesTimePoints() {
  const std::vector<NormIonSample> ions = samplesIn(nullptr);
  // Without ions there is nothing to lay points over, so all rows go, hand-edited ones included.
  if (ions.empty()) {
    normValues_.clear();
    normValuesChanged();
    return;
  }
  std::vector<double> times;
  times.reserve(ions.size());
  for (const NormIonSample& ion : ions) times.push_back(ion.retentionTime);
  // A setting of zero or less falls back to the default resolution, so normTimePoints gets a
  // positive step from the setting.
  const float resolution = UserDefaults::standard().floatForKey(normCurveTimeResolutionKey);
  const std::vector<double> points = normTimePoints(times, resolution > 0 ? resolution : defaultNormCurveTimeResolution);
  // Unchanged points leave the rows alone, which is what lets hand edits outlive a further update.
  if (normRowsHaveTimePoints(normValues_, points)) {
    normValuesChanged();
    return;
  }
  // The run keys must be read before the rows are replaced on the next line: the new rows are made
  // from the points alone and know no runs.
  const auto keys = normRowRunKeys(normValues_);
  normValues_ = normRowsForTimePoints(points);
  // Values of runs that can't be found any more are lost here, as only the runs resolved below are
  // computed again.
  std::vector<Chromatogram*> runs;
  for (const std::string& key : keys)
    if (Chromatogram* run = chromatogramOfKey(key)) runs.push_back(run);
  if (!runs.empty()) calculateNormValuesForChromatograms(runs);
  normValuesChanged();
}

// Fills the columns of the given runs in the present rows and leaves the time points as they are;
// updateNormValuesTimePoints has to have laid them. With an empty list or a null first entry
// nothing is computed, though the pane is still reloaded.
void NormGroup_DisplayManager::calculateNormValuesForChromatograms(const std::vector<Chromatogram*>& chromatograms) {
  if (!chromatograms.empty() && chromatograms.front() != nullptr) {
    // The whole batch shares this threshold, so the order of the list matters: with runs of 60 and
    // 90 in that order, both are computed with the threshold for 60. A missing duration counts as
    // 0.
    const double threshold = normLateThreshold(chromatograms.front()->duration().value_or(0.0));
    for (Chromatogram* chromatogram : chromatograms) {
      if (chromatogram == nullptr) continue;
      // The columns are added before the values, so they exist when normValuesChanged reloads the
      // tables at the end.
      if (NormGroup_Display* pane = normGroupDisplay()) pane->addRunColumns(*chromatogram);
      calculateNormValues(normValues_, runKeyOf(*chromatogram), samplesIn(chromatogram), threshold);
    }
  }
  normValuesChanged();
}

// Runs are passed one at a time so that each ends up with the late threshold of its own duration.
// If the first call changes the time points, it recomputes the runs that had values as one batch;
// the later calls then find the points unchanged and only fill in their own run.
void NormGroup_DisplayManager::ionsQuantified(const std::vector<Chromatogram*>& chromatograms) {
  for (Chromatogram* chromatogram : chromatograms) updateNormValuesForChromatogram(chromatogram);
}

std::shared_ptr<ChromatographicIon> NormGroup_DisplayManager::makeIon() const {
  return std::make_shared<ChromatographicNormIon>(0.0, 0, 0.0);
}

// A cancelled quantification is turned down as well, even when it reports no errors.
bool NormGroup_DisplayManager::showsQuantitiesOf(const IonQuantification& finished) const {
  return !finished.isCancelled() && finished.errors().empty();
}

std::vector<std::pair<const char*, std::function<void()>>> NormGroup_DisplayManager::quantityMenuExtras(Chromatogram* run) {
  // The lambda holds a handle instead of the bare pointer, and the run is looked up only when the
  // entry is chosen. It also holds this, so the menu entry must not be triggered after the manager
  // is gone.
  ManagedObjectHandle column(run);
  return {{"Use as Normalized Quantity", [this, column] { takeQuantityValueAsNorm(column.as<Chromatogram>()); }}};
}

// Follows the rule of measuredQuantity, so a copied column shows the same numbers that go into the
// norm values: missing, NaN and infinite all become 0.
double NormGroup_DisplayManager::copiedQuantity(const IonVolume& volume) const {
  const std::optional<double> value = volume.value();
  return value && std::isfinite(*value) ? *value : 0.0;
}

std::vector<ColumnDescriptor> NormGroup_DisplayManager::fixedColumns() {
  std::vector<ColumnDescriptor> columns = IonGroup_DisplayManager::fixedColumns();
  // The row is resolved to its ion on each call, not when the column is built, so the callbacks
  // follow later changes of the rows. The result is null for an ion that has no reference
  // quantity.
  const auto normIonAt = [this](std::size_t row) {
    return std::dynamic_pointer_cast<ChromatographicNormIon>(ionAtRow(row));
  };
  ColumnDescriptor reference{
      .identifier = std::string(ionNormQuantityColumn),
      .title = QStringLiteral("Norm Quantity"),
      .toolTip =
          [] {
            return UserDefaults::standard().boolForKey(IonGroup_Display::displayInfoMessagesKey)
                       ? QStringLiteral("Table column can be copied and values of copied columns can be pasted")
                       : QString();
          },
      .value =
          [normIonAt](std::size_t row) {
            const std::shared_ptr<ChromatographicNormIon> ion = normIonAt(row);
            // Eight significant digits for display, so 0.123456789 reads 0.12345679; objectValue
            // below hands out the unrounded number.
            return ion != nullptr ? QString::number(ion->normQuantity(), 'g', 8) : QString();
          },
      .objectValue =
          [normIonAt](std::size_t row) {
            const std::shared_ptr<ChromatographicNormIon> ion = normIonAt(row);
            return ion != nullptr ? CellValue::ofNumber(ion->normQuantity()) : CellValue::nil();
          },
      .setValue =
          [this, normIonAt](std::size_t row, const QString& text) {
            const std::shared_ptr<ChromatographicNormIon> ion = normIonAt(row);
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            NormIonGroup* group = normIonGroup();
            // Refused text leaves the ion as it was, without a message.
            if (ion == nullptr || group == nullptr || !ok || !std::isfinite(value)) return;
            ion->setNormQuantity(value);
            // The ion is altered behind the group's back, so the group has to be told; the set of
            // ions itself is the same as before.
            group->ionsDidChangeInPlace();
            invalidateState();
          }};
  const auto time = std::ranges::find(columns, ionRetentionTimeColumn, &ColumnDescriptor::identifier);
  // Placed right behind the retention time, or at the end when the base class supplies no such
  // column.
  columns.insert(time != columns.end() ? time + 1 : columns.end(), std::move(reference));
  return columns;
}

bool NormGroup_DisplayManager::addIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  const bool added = IonGroup_DisplayManager::addIonTableColumnForChromatogram(chromatogram);
  // The pane's own tables follow only when the base class really added its column, so a refused
  // run gets no columns there either.
  if (added && chromatogram != nullptr)
    if (NormGroup_Display* pane = normGroupDisplay()) pane->addRunColumns(*chromatogram);
  return added;
}

void NormGroup_DisplayManager::removeIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  // Unlike adding, removal goes on to the pane's tables whatever the base class did. The pane is
  // given the run key, the same name the rows use for the run.
  IonGroup_DisplayManager::removeIonTableColumnForChromatogram(chromatogram);
  if (chromatogram != nullptr)
    if (NormGroup_Display* pane = normGroupDisplay()) pane->removeRunColumns(runKeyOf(*chromatogram));
}

void NormGroup_DisplayManager::addIonFromDataPoint(const LabelDropPoint& point) {
  NormIonGroup* group = normIonGroup();
  if (group == nullptr) return;
  auto ion = std::make_shared<ChromatographicNormIon>(0.0, 0, 0.0);
  ion->setMz(point.mz);
  ion->setRetentionTime(point.time);
  ion->setNormQuantity(point.intensity);
  // The ion goes into the group complete, with mass, time and reference quantity already set. The
  // member count is refreshed next, and only then are the table rows and the title brought up to
  // date from the group.
  group->addIon(ion);
  group->refreshMembersCount();
  readRows();
  if (IonGroup_Display* pane = ionGroupDisplay()) pane->displayTitleOfContent();
}

// Overwrites the reference quantity of the selected ions, including values typed by hand. The norm
// values are not recomputed here; they keep their numbers until the next calculation.
void NormGroup_DisplayManager::takeQuantityValueAsNorm(Chromatogram* chromatogram) {
  NormIonGroup* group = normIonGroup();
  if (group == nullptr) return;
  // A null argument means the group's own run. If that is missing too, the selected ions get 0.
  Chromatogram* run = chromatogram != nullptr ? chromatogram : group->chromatogram();
  bool changed = false;
  for (std::size_t row : ionTableController().selectionIndexes()) {
    const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
    auto* normIon = dynamic_cast<ChromatographicNormIon*>(ion.get());
    if (normIon == nullptr) continue;
    normIon->setNormQuantity(run != nullptr ? measuredQuantity(*normIon, run) : 0.0);
    changed = true;
  }
  // Told once after the loop, not per ion, and only if an ion was altered.
  if (changed) group->ionsDidChangeInPlace();
  if (IonGroup_Display* pane = ionGroupDisplay(); pane != nullptr && pane->tableModel() != nullptr)
    pane->tableModel()->reloadData();
  invalidateState();
}

std::vector<NormGroup_DisplayManager::RunCurves> NormGroup_DisplayManager::normalizationCurves() const {
  std::vector<RunCurves> curves;
  if (normValues_.empty()) return curves;
  for (const std::string& key : normRowRunKeys(normValues_)) {
    Chromatogram* run = chromatogramOfKey(key);
    // Runs that were deleted or can't be resolved are left out, while their values stay in the
    // rows.
    if (run == nullptr) continue;
    const std::vector<NormIonSample> ions = samplesIn(run);
    // The number of samples depends on the group and not on the run, so if one run has none, no
    // run has any and the whole result is empty.
    if (ions.empty()) return {};
    curves.push_back({run, key, normCurveSeries(normValues_, key, ions)});
  }
  return curves;
}

bool NormGroup_DisplayManager::writeBackCurvePoint(std::string_view runKey, double x, double y) {
  // A point that matches no row leaves the values, the tables and the pane's state untouched.
  if (!writeBackNormCurvePoint(normValues_, runKey, x, y)) return false;
  normValuesChanged();
  return true;
}

namespace {

constexpr std::uint64_t ionRatioPointStyle = 2;
constexpr std::uint64_t normCurvePointStyle = 3;
constexpr std::size_t curveLabelLength = 15;

std::vector<XYPoint> xyPoints(const std::vector<NormCurvePoint>& points) {
  std::vector<XYPoint> xy;
  xy.reserve(points.size());
  for (const NormCurvePoint& point : points) xy.push_back(XYPoint{point.x, point.y});
  return xy;
}

}  // namespace

std::vector<std::shared_ptr<DataGraphObject>> NormGroup_DisplayManager::dataGraphObjectsForNormalizationCurvesForGraph(
    DataGraph_DisplayManager& graph) {
  std::vector<std::shared_ptr<DataGraphObject>> objects;
  // Each run adds two objects in a row, first the ratios and then the curve, so the result holds
  // twice as many objects as there are curves.
  for (const RunCurves& curves : normalizationCurves()) {
    std::shared_ptr<DataGraphObject> ratios = DataGraphObject::make(xyPoints(curves.series.ionRatios));
    ratios->setPointStyle(ionRatioPointStyle);
    // Taken from the graph once per run; the curve copies it from the ratios below, so that both
    // share a colour and the next run gets a colour of its own.
    ratios->setColor(graph.colorFromStack());
    ratios->setConnected(false);
    std::shared_ptr<DataGraphObject> curve = DataGraphObject::make(xyPoints(curves.series.normCurve));
    curve->setPointStyle(normCurvePointStyle);
    curve->setColor(ratios->color());
    curve->setConnected(true);
    curve->setYValuesEditable(true);
    curve->setLabel(shortVersionWithLength(curves.chromatogram->chromatogramName().value_or(std::string()), curveLabelLength));
    // The key under which the run's values stand in the rows travels with the curve.
    // writeNormalizationFactors needs exactly this key to find the run again when points are
    // edited.
    curve->setLinkInfo({{chromatogramURIStringKey, curves.runKey}});
    // Has to come before the moves below, which leave ratios empty.
    curve->setFormerObject(ratios);
    objects.push_back(std::move(ratios));
    objects.push_back(std::move(curve));
  }
  return objects;
}

void NormGroup_DisplayManager::writeNormalizationFactors(std::string_view chromatogramURI, std::span<const XYPoint> points) {
  bool changed = false;
  // The write stands left of the ||, so it runs for every point. With changed on the left, the
  // first success would cut the rest short: of three edited points only the first would be stored.
  for (const XYPoint& point : points) changed = writeBackNormCurvePoint(normValues_, chromatogramURI, point.x, point.y) || changed;
  if (changed) normValuesChanged();
}

void NormGroup_DisplayManager::replaceNormValuesAtColumns(const std::vector<std::string>& columnsInTableOrder,
                                                          const std::vector<std::optional<std::vector<double>>>& items) {
  // A paste that changes nothing skips the reload of the tables but still invalidates the state.
  if (pasteNormColumnValues(normValues_, columnsInTableOrder, NormGroup_Display::timeColumn, items)) normValuesChanged();
  else invalidateState();
}

Data NormGroup_DisplayManager::pasteboardData() const {
  return environment().kinds().encode(*this);
}

void NormGroup_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  IonGroup_DisplayManager::dataLibraryObjectsWillBeDeleted(objects);
  NormIonGroup* group = normIonGroup();
  ChromatogramGroup* normalized = group != nullptr ? group->normalizedChromatogramGroup() : nullptr;
  // Only the runs of the normalised group are handled from here on; without such a group the base
  // class has done all there is to do.
  if (normalized == nullptr) return;
  // Removing a column reads the run's URI, so this has to happen while the runs still exist.
  for (Chromatogram* run : normalized->chromatograms())
    if (std::ranges::find(objects, run) != objects.end()) removeIonTableColumnForChromatogram(run);
}

Expected<void> NormGroup_DisplayManager::applyNormValuesForChromatogram(Chromatogram* chromatogram,
                                                                       ChromatogramGroup* group) {
  NormIonGroup* normGroup = normIonGroup();
  // Without a run, a group or a context nothing is done and this counts as success, so callers
  // can't tell it from an applied normalisation.
  if (chromatogram == nullptr || normGroup == nullptr) return {};
  ManagedObjectContext* context = normGroup->managedObjectContext();
  if (context == nullptr) return {};
  ChromatogramNormalization* normalization = normGroup->chromatogramNormalizationForChromatogram(chromatogram, group);
  // Three outcomes: no rows at all deletes a stored normalisation; rows with points for this run
  // create or refit one; rows without points for it create nothing, and pass an existing one the
  // empty list.
  if (!normValues_.empty()) {
    std::vector<DataPoint> points;
    for (const NormCurvePoint& point : normApplicationPoints(normValues_, runKeyOf(*chromatogram)))
      points.emplace_back(point.x, point.y);
    bool made = false;
    // A new object is inserted only when there are points to fit, so a run without values doesn't
    // gain an empty normalisation.
    if (normalization == nullptr && !points.empty()) {
      Expected<ChromatogramNormalization*> inserted =
          context->insertNewObject<ChromatogramNormalization>("ChromatogramNormalization");
      if (!inserted) return unexpected(inserted.error());
      normalization = *inserted;
      made = true;
      // The run, both groups and the ion count factor are set before the fit, so the object is
      // fully linked when its function is generated.
      normalization->setChromatogram(chromatogram);
      normalization->setChromatogramGroup(group);
      normalization->setNormIonGroup(normGroup);
    }
    if (normalization != nullptr) {
      normalization->setChromatogramIonCountNormalization(normIonCountFactor(
          normGroup->totalIonCountNormalization().value_or(false), normGroup->normTotalIonCount(),
          chromatogram->integratedIonCount()));
      // Without points the normalisation deletes itself.
      if (Expected<void> fitted = normalization->generateNormalizationFunctionParametersFromDataPoints(points); !fitted) {
        // A normalisation made here without a function would scale the run by nothing: it goes.
        if (made) ignoreResult(context->deleteObject(normalization), "the object was inserted just now");
        // A failed fit returns before the proteins are quantified anew. An existing normalisation
        // is kept, with the ion count factor already replaced.
        return fitted;
      }
    }
  } else if (normalization != nullptr) {
    if (Expected<void> deleted = context->deleteObject(normalization); !deleted) return deleted;
  }
  return recalculateProteinQuantities(chromatogram);
}

// Works on the stored normalisation only; normValues_ keeps its rows, so the same values can be
// applied again afterwards.
Expected<void> NormGroup_DisplayManager::resetNormValuesForChromatogram(Chromatogram* chromatogram,
                                                                       ChromatogramGroup* group) {
  NormIonGroup* normGroup = normIonGroup();
  if (chromatogram == nullptr || normGroup == nullptr) return {};
  if (ChromatogramNormalization* normalization = normGroup->chromatogramNormalizationForChromatogram(chromatogram, group)) {
    ManagedObjectContext* context = normalization->managedObjectContext();
    // An object without a context can't be deleted through one and is passed over; the quantities
    // are still computed anew.
    if (context != nullptr)
      if (Expected<void> deleted = context->deleteObject(normalization); !deleted) return deleted;
  }
  return recalculateProteinQuantities(chromatogram);
}

// Every protein quantity that reads chromatogram's normalisation: those of the search results over
// it (alone or in a chromatogram group), of the search groups and of the protein groups.
Expected<void> NormGroup_DisplayManager::recalculateProteinQuantities(Chromatogram* chromatogram) {
  NormIonGroup* normGroup = normIonGroup();
  ManagedObjectContext* context = normGroup != nullptr ? normGroup->managedObjectContext() : nullptr;
  if (context == nullptr) return {};
  // A deleted normalisation leaves its run only once the delete rules have run; until then the
  // quantities would still read it.
  if (Expected<void> processed = context->processPendingChanges(); !processed) return processed;
  // The results over chromatogram: its own and those of the chromatogram groups it belongs to.
  std::vector<DatabaseSearchResult*> results;
  // The run's own result needs no duplicate check because the list is still empty. Those found
  // through the groups are checked, since a result can be reached by more than one way.
  if (DatabaseSearchResult* own = chromatogram->databaseSearchResult()) results.push_back(own);
  for (ChromatogramGroup* members : chromatogram->chromatogramGroup())
    for (DatabaseSearchResult* result : members->databaseSearchResults())
      if (std::ranges::find(results, result) == results.end()) results.push_back(result);
  // One calculator, bound to this run, serves all the loops below.
  ChromatogramProteinQuantities recalculation(*chromatogram);
  for (DatabaseSearchResult* result : results) {
    // A deleted result may still be linked to the run or its groups, so its proteins are skipped.
    if (result->isDeleted()) continue;
    for (ProteinID* protein : result->proteinID()) recalculation.recalculate(*protein);
  }
  // A local copy: the groups appended below don't alter the run's own list. Collecting first and
  // recalculating at the end means that a protein group shared by the run and its chromatogram
  // groups is handled once.
  std::vector<ProteinGroup*> proteinGroups = chromatogram->proteinGroups();
  for (ChromatogramGroup* members : chromatogram->chromatogramGroup()) {
    for (DatabaseSearchJoin* join : members->databaseSearchJoins())
      for (ProteinIDJoined* protein : join->proteinIDsJoined()) recalculation.recalculate(*protein);
    for (ProteinGroup* proteinGroup : members->proteinGroups())
      if (std::ranges::find(proteinGroups, proteinGroup) == proteinGroups.end()) proteinGroups.push_back(proteinGroup);
  }
  for (ProteinGroup* proteinGroup : proteinGroups)
    for (Protein* protein : proteinGroup->proteins()) recalculation.recalculate(*protein);
  return {};
}

Expected<bool> NormGroup_DisplayManager::saveIonQuantitations(const std::filesystem::path& file,
                                                              const NormIonExportFormatters& formatters) const {
  NormIonGroup* group = normIonGroup();
  if (group == nullptr) return false;
  NormIonExportTable table;
  std::vector<Chromatogram*> runs;
  for (IonVolumeGroup* volumes : group->ionVolumeGroups()) {
    Chromatogram* run = volumes->chromatogram();
    // Volume groups without a run get neither a header nor a place in runs. The two lists grow
    // together, so quantity i of each ion belongs to header i.
    if (run == nullptr) continue;
    runs.push_back(run);
    table.quantityHeaders.push_back(normIonExportHeader(run->chromatogramName().value_or(std::string())));
  }
  for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet()) {
    NormIonExportIon row{ion->mz(), ion->retentionTime(), ion->chargeState(), normQuantityOf(*ion), {}};
    for (Chromatogram* run : runs) {
      const std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(run);
      // A missing quantity is stored as nullopt and not skipped, which keeps the columns aligned:
      // with runs A and B and a value of 5 in B only, the ion gets {nullopt, 5}. Unlike in
      // samplesIn, missing is not turned into 0 here.
      row.quantities.push_back(volume != nullptr ? volume->value() : std::nullopt);
    }
    table.ions.push_back(std::move(row));
  }
  return saveNormIonGroupExport(table, formatters, file);
}

void NormGroup_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  IonGroup_DisplayManager::encodeState(archiver);
  // Written on top of the base state under a key of its own, even when there are no rows.
  archiver.encodeValue(normValuesKey, archivedRows(normValues_));
}

Expected<void> NormGroup_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  // The base state is read first, and an error there or in the values below returns before
  // normValues_ is touched.
  if (Expected<void> base = IonGroup_DisplayManager::decodeState(unarchiver); !base) return base;
  NormValueRows rows;
  // An archive without this key is accepted and gives an empty list, which replaces the rows held
  // so far.
  if (unarchiver.containsValueForKey(normValuesKey)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(normValuesKey, {});
    if (!value) return unexpected(value.error());
    rows = rowsOfArchive(*value);
  }
  setNormValues(std::move(rows));
  // Has to come last, because setNormValues marks the pane as changed, and a pane just read from
  // its archive should count as unchanged.
  setHasChanges(false);
  return {};
}

}  // namespace tessivane
