/*
 * Builds the per-run columns of a marker pane's marker and fragment tables, sorts by them, and
 * takes them away again when runs are unlinked. A column is a descriptor full of closures that
 * look up row, run and reference anew for each cell, so nothing here has to be refreshed when rows
 * move. Its identifier encodes kind, run and reference; the same string serves as sort key and is
 * parsed back to those objects when a sort is made. The marker table's texts, sort values and red
 * negatives share one function that reads the number, while fragment columns go through the
 * fragment's ion volume. Unlinking works on the stored objects as well as on the columns and ends
 * with a save.
 */
#include "tessivane/displays/markers/MolecularMarkerColumns.h"

#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

#include <QtCore/QLocale>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

using MarkerColumnRules::Kind;

// Text colour is returned after the switch, so a value outside the enumeration gets it too.
QColor colourOf(MarkerColumnRules::Colour colour) {
  switch (colour) {
    case MarkerColumnRules::Colour::blue:
      return NamedColors::color(NamedColor::systemBlue);
    case MarkerColumnRules::Colour::red:
      return NamedColors::color(NamedColor::systemRed);
    case MarkerColumnRules::Colour::text:
      break;
  }
  return NamedColors::color(NamedColor::textColor);
}

// The detection colours of the marker detection column by detection type.
QColor detectionColour(int detectionType) {
  // Types 0, 1 and 2 run from green through light to strong orange; any other number, negative
  // ones included, is drawn dark red.
  switch (detectionType) {
    case 0:
      return NamedColors::color(NamedColor::systemGreen);
    case 1:
      return QColor::fromRgbF(1.0F, 0.71F, 0.35F, 1.0F);
    case 2:
      return QColor::fromRgbF(1.0F, 0.33F, 0.0F, 1.0F);
    default:
      return QColor::fromRgbF(0.8F, 0.08F, 0.0F, 1.0F);
  }
}

// Taken from the default locale at the time of the call. Columns ask for it when they are made, so
// a later change of locale reaches their texts after the columns are made anew.
std::string decimalSeparator() { return QString(QLocale().decimalPoint()).toStdString(); }

// A missing value becomes the one-character placeholder, which keeps it apart from a real zero,
// which is formatted as a number.
QString textOf(const NumberFormatter& formatter, std::optional<double> value) {
  if (!value) return QString::fromUtf8(MarkerColumnRules::missingValueText.data(), 1);
  return QString::fromStdString(formatter.stringFromNumber(*value));
}

// Read from the settings at each call, so a cell's colour follows a changed setting the next time
// it is asked for.
bool quantificationByMS() { return UserDefaults::standard().boolForKey(MolecularMarker::quantificationByMSKey); }

// A value by row object, each read once while the sort lasts; the run is resolved once, when the
// sort is made.
template <typename Row, typename Key>
std::function<int(const Row&, const Row&)> cachedCompare(std::function<std::optional<double>(const Row&)> valueOf,
                                                          Key (*keyOf)(const Row&)) {
  // The map sits behind a shared pointer because std::function copies its closure: all copies of
  // the comparator then fill and use one cache. Missing values are cached as empty optionals, so
  // they are not read again either. The cache lives as long as the comparator, so numbers that
  // change later count once a new sort is made.
  auto values = std::make_shared<std::unordered_map<Key, std::optional<double>>>();
  return [values, valueOf = std::move(valueOf), keyOf](const Row& a, const Row& b) {
    const auto value = [&](const Row& row) {
      // The key is the object's address, not the handle or pointer that wraps it, so two wrappers
      // of one object share one entry.
      const Key key = keyOf(row);
      auto found = values->find(key);
      if (found == values->end()) found = values->emplace(key, valueOf(row)).first;
      return found->second;
    };
    return MarkerColumnRules::compareValues(value(a), value(b));
  };
}

const ManagedObject* markerKey(const ManagedObjectHandle& row) { return row.get(); }
const MarkerFragment* fragmentKey(const std::shared_ptr<MarkerFragment>& row) { return row.get(); }

// The number a marker run column shows for marker in run (reference: of a reference quantity column).
std::optional<double> markerValue(const MolecularMarker& marker, Kind kind, const Chromatogram* run,
                                  const MolecularReferenceGroup* reference) {
  // Without a run there is no number, so the cell shows the placeholder and sorts as missing.
  if (run == nullptr) return std::nullopt;
  switch (kind) {
    case Kind::markerTime:
      return marker.correlationBasedTimeInChromatogram(run);
    case Kind::markerQuantity:
      return marker.quantityForChromatogram(run);
    case Kind::markerDetection:
      // The score is what the detection column sorts by; its disc is coloured by the detection
      // type instead, read in markerRunColumn.
      return marker.detectionScoreInChromatogram(run);
    // Needs the reference group as well as the run: the volume is looked up for that pair and its
    // normalized value is shown, not its plain one. A missing reference or volume gives no number.
    case Kind::referenceQuantity: {
      if (reference == nullptr) return std::nullopt;
      const std::shared_ptr<IonVolume> volume = marker.ionVolumeFor(run, reference->objectID());
      return volume != nullptr ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
    }
    // Fragment kinds belong to the other table and have no number for a marker; they fall through
    // to the empty result.
    case Kind::fragmentQuantity:
    case Kind::fragmentDetection:
      break;
  }
  return std::nullopt;
}

}  // namespace

// ---- Runs named by identifiers

Chromatogram* MolecularMarkerColumns::chromatogramOfURI(std::string_view uri) const {
  // The cast gives nullptr both when the identifier finds nothing and when it names an object of
  // another class, so callers have a single case to check.
  return dynamic_cast<Chromatogram*>(pane_.environment().objectOfURI(uri));
}

MolecularReferenceGroup* MolecularMarkerColumns::referenceGroupOfURI(std::string_view uri) const {
  return dynamic_cast<MolecularReferenceGroup*>(pane_.environment().objectOfURI(uri));
}

// ---- Making the columns

ColumnDescriptor MolecularMarkerColumns::markerRunColumn(Kind kind, Chromatogram& run, MolecularReferenceGroup* reference) {
  const std::string runURI = uriOfObject(run);
  const std::string referenceURI = reference != nullptr ? uriOfObject(*reference) : std::string();
  // The identifier has to hold everything needed to find run and reference again, because it is
  // reused as sort key below and runColumnSort has nothing else to go by.
  ColumnDescriptor column{.identifier = MarkerColumnRules::identifierOf(kind, runURI, referenceURI)};
  const std::string title = MarkerColumnRules::columnTitle(kind, run.chromatogramName(),
                                                           reference != nullptr ? reference->name() : std::nullopt);
  column.title = QString::fromStdString(title);
  column.toolTip = [tip = column.title] { return tip; };
  column.sortKey = column.identifier;
  column.sortsDescendingFirst = true;
  // The run and its reference are held by handle: a run deleted since shows "-".
  const ManagedObjectHandle runHandle(&run);
  // Without a reference the handle is made from nullptr, and cells then resolve to no reference.
  const ManagedObjectHandle referenceHandle(reference);
  // Runs for each cell and each question, so a row number means the marker that stands there now,
  // also after sorting or filtering. The closure keeps this and, through it, the pane: this object
  // must outlive the columns it makes.
  const auto resolve = [this, runHandle, referenceHandle](std::size_t row) {
    struct Resolved {
      MolecularMarker* marker = nullptr;
      Chromatogram* run = nullptr;
      MolecularReferenceGroup* reference = nullptr;
    };
    return Resolved{.marker = pane_.markerAtRow(row), .run = runHandle.as<Chromatogram>(),
                    .reference = referenceHandle.as<MolecularReferenceGroup>()};
  };
  // A detection column has a picture and no text: the disc is handed out for the decoration role
  // alone. Returning here also means that it gets no formatter, no text colour and no menu.
  if (kind == Kind::markerDetection) {
    column.value = [](std::size_t) { return QString(); };
    column.objectValue = [](std::size_t) { return CellValue::ofOtherKind(); };
    column.roleValue = [resolve](std::size_t row, int role) -> QVariant {
      if (role != Qt::DecorationRole) return {};
      const auto cell = resolve(row);
      if (cell.marker == nullptr || cell.run == nullptr) return {};
      return QIcon(QPixmap::fromImage(MolecularMarker_DisplayManager::infoImageWithColor(detectionColour(cell.marker->detectionTypeInChromatogram(cell.run)))));
    };
    return column;
  }
  // The texts of the column's numbers, made once.
  const std::string separator = decimalSeparator();
  // Shared and const, since the closure may be copied while the formatter needs to be made once.
  // Times and reference quantities have formats of their own; the remaining kind, the marker
  // quantity, takes the quantity format.
  auto formatter = std::make_shared<const NumberFormatter>(kind == Kind::markerTime          ? MarkerColumnRules::timeFormatter(separator)
                                                           : kind == Kind::referenceQuantity ? MarkerColumnRules::referenceFormatter(separator)
                                                                                             : MarkerColumnRules::quantityFormatter(separator));
  column.value = [kind, resolve, formatter](std::size_t row) {
    const auto cell = resolve(row);
    // A row without a marker stays blank, while a marker without a value shows the placeholder
    // through textOf.
    if (cell.marker == nullptr) return QString();
    return textOf(*formatter, markerValue(*cell.marker, kind, cell.run, cell.reference));
  };
  // Hands out the unrounded number beside the formatted text; a missing value is nil, not zero.
  column.objectValue = [kind, resolve](std::size_t row) {
    const auto cell = resolve(row);
    const std::optional<double> value = cell.marker != nullptr ? markerValue(*cell.marker, kind, cell.run, cell.reference) : std::nullopt;
    return value ? CellValue::ofNumber(*value) : CellValue::nil();
  };
  column.foreground = [kind, resolve](std::size_t row) {
    const auto cell = resolve(row);
    if (cell.marker == nullptr || cell.run == nullptr) return colourOf(MarkerColumnRules::Colour::text);
    // A negative value is drawn red whatever else holds. (Times found by correlation are never
    // negative; reading them costs the decoding of the marker's stored times.)
    if (kind != Kind::markerTime && markerValue(*cell.marker, kind, cell.run, cell.reference).value_or(0.0) < 0)
      return colourOf(MarkerColumnRules::Colour::red);
    // An empty reference asks for the marker's own ion volume in the run, a filled one for the
    // volume measured against that reference. The colour thus judges the same volume that the
    // reference quantity column shows.
    const std::optional<ManagedObjectID> referenceID =
        cell.reference != nullptr ? std::optional<ManagedObjectID>(cell.reference->objectID()) : std::nullopt;
    const std::shared_ptr<IonVolume> volume = cell.marker->ionVolumeFor(cell.run, referenceID);
    // A volume whose quality was never stated counts as not acceptable, just as a missing volume
    // does; hasIonVolume tells the two apart.
    const MarkerColumnRules::CellFacts facts{.hasIonVolume = volume != nullptr,
                                             .acceptableQuality = volume != nullptr && volume->acceptableQuality().value_or(false),
                                             .quantificationByMS = quantificationByMS()};
    return colourOf(MarkerColumnRules::cellColour(kind, facts));
  };
  // Detection columns have returned by now and times are left out, so the menu goes to marker and
  // reference quantities. The identifier is copied into the closure because the descriptor itself
  // is moved away later.
  if (kind != Kind::markerTime)
    column.menu = [this, identifier = column.identifier](std::size_t) { return quantityCellMenu(MarkerTable::markers, identifier); };
  return column;
}

ColumnDescriptor MolecularMarkerColumns::fragmentRunColumn(Kind kind, Chromatogram& run) {
  const std::string runURI = uriOfObject(run);
  const ManagedObjectHandle runHandle(&run);
  ColumnDescriptor column{.identifier = MarkerColumnRules::identifierOf(kind, runURI)};
  column.title = QString::fromStdString(MarkerColumnRules::columnTitle(kind, run.chromatogramName()));
  column.toolTip = [tip = column.title] { return tip; };
  column.sortKey = column.identifier;
  column.sortsDescendingFirst = true;
  // A row past the end gives no fragment, which the closures below turn into an empty cell. The
  // shared pointer keeps the fragment alive while its values are read.
  const auto fragmentAt = [this](std::size_t row) -> std::shared_ptr<MarkerFragment> {
    return row < pane_.markerFragmentsController().count() ? pane_.markerFragmentsController().objectAtArrangedIndex(row) : nullptr;
  };
  if (kind == Kind::fragmentDetection) {
    column.value = [](std::size_t) { return QString(); };
    column.objectValue = [](std::size_t) { return CellValue::ofOtherKind(); };
    column.roleValue = [fragmentAt, runHandle](std::size_t row, int role) -> QVariant {
      if (role != Qt::DecorationRole) return {};
      const std::shared_ptr<MarkerFragment> fragment = fragmentAt(row);
      const auto* shownRun = runHandle.as<Chromatogram>();
      if (fragment == nullptr || shownRun == nullptr) return {};
      // A fragment either correlates with its marker in this run or does not, so two colours do
      // here, against the four of a marker's detection types.
      const NamedColor colour = fragment->isCorrelatedWithMarkerIn(shownRun) ? NamedColor::systemGreen : NamedColor::systemRed;
      return QIcon(QPixmap::fromImage(MolecularMarker_DisplayManager::infoImageWithColor(NamedColors::color(colour))));
    };
    return column;
  }
  // The one way from a row to its volume, used for text, number and colour alike; a missing
  // fragment, a deleted run and a missing volume all end as nullptr.
  const auto volumeAt = [fragmentAt, runHandle](std::size_t row) -> std::shared_ptr<IonVolume> {
    const std::shared_ptr<MarkerFragment> fragment = fragmentAt(row);
    const auto* shownRun = runHandle.as<Chromatogram>();
    return fragment != nullptr && shownRun != nullptr ? fragment->ionVolumeFor(shownRun) : nullptr;
  };
  auto formatter = std::make_shared<const NumberFormatter>(MarkerColumnRules::quantityFormatter(decimalSeparator()));
  column.value = [volumeAt, formatter](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = volumeAt(row);
    // Unlike in the marker table, a row without a fragment shows the placeholder too, since all
    // missing cases arrive here as no volume.
    return textOf(*formatter, volume != nullptr ? volume->value() : std::nullopt);
  };
  column.objectValue = [volumeAt](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = volumeAt(row);
    return volume != nullptr && volume->value() ? CellValue::ofNumber(*volume->value()) : CellValue::nil();
  };
  column.foreground = [volumeAt](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = volumeAt(row);
    // A missing value counts as 0.0 and so is not red: a value of -2.0 returns red here, an empty
    // one goes on to be coloured by its quality.
    if (volume != nullptr && volume->value().value_or(0.0) < 0) return colourOf(MarkerColumnRules::Colour::red);
    // The kind of quantification is not filled in, so it keeps the default of CellFacts; the
    // marker columns do pass the setting.
    const MarkerColumnRules::CellFacts facts{.hasIonVolume = volume != nullptr,
                                             .acceptableQuality = volume != nullptr && volume->acceptableQuality().value_or(false)};
    return colourOf(MarkerColumnRules::cellColour(Kind::fragmentQuantity, facts));
  };
  column.menu = [this, identifier = column.identifier](std::size_t) { return quantityCellMenu(MarkerTable::fragments, identifier); };
  return column;
}

// The four items of a quantity cell's menu; an item is offered while the manager has its action.
std::vector<CellMenuItem> MolecularMarkerColumns::quantityCellMenu(MarkerTable table, const std::string& column) {
  // The alternate flag marks an item bound to the Option key. The tables below are static, so the
  // selector views kept in the menu's closures stay valid after this method returns.
  struct Item {
    const char* title;
    std::string_view selector;
    bool alternate;
  };
  static constexpr Item markerItems[] = {
      {"Quantitative Ion Chromatogram", "displayQuantitativePrecursorChromatogram:", false},
      {"Alternative Quantitative Ion Chromatogram", "displayQuantitativePrecursorChromatogramChangingTypeOfQuantification:", true},
      {"Exclude from Quantity-Calculation", "eliminateMarkerFromQuantityCalculation:", false},
      {"Include in Quantity-Calculation", "includeMarkerInQuantityCalculation:", false},
  };
  static constexpr Item fragmentItems[] = {
      {"Quantitative Frag. Chrom.", "displayQuantitativeFragmentChromatogram:", false},
      {"Alternative Quantitative Frag. Chrom.", "displayQuantitativeFragmentChromatogramChangingTypeOfQuantification:", true},
      {"Exclude from Quantity-Calculation", "eliminateFragmentFromQuantityCalculation:", false},
      {"Include in Quantity-Calculation", "includeFragmentInQuantityCalculation:", false},
  };
  std::vector<CellMenuItem> menu;
  for (const Item& item : table == MarkerTable::fragments ? std::span<const Item>(fragmentItems) : std::span<const Item>(markerItems)) {
    const std::string_view selector = item.selector;
    menu.push_back(CellMenuItem{.title = QString::fromUtf8(item.title),
                                .action =
                                    [this, selector, table, column] {
                                      // The clicked column is set before the action runs, because
                                      // actions take their run from it and get no sender to ask.
                                      // An empty identifier leaves the former clicked column in
                                      // force.
                                      if (!column.empty()) pane_.setClickedColumn(table, column);
                                      pane_.performAction(selector, nullptr);
                                    },
                                .alternateModifiers = item.alternate ? Qt::AltModifier : Qt::NoModifier,
                                .enabled = pane_.respondsToAction(selector),
                                .selector = std::string(selector)});
  }
  return menu;
}

std::optional<std::string> MolecularMarkerColumns::addTableColumnForChromatogram(Chromatogram* chromatogram) {
  // The run's own columns come first: the position of the reference column is worked out from the
  // column list read afterwards, which must already contain them. The result is empty when the
  // marker table had the run already.
  const std::optional<std::string> quantity = addChromatogramIonTableColumnForChromatogram(chromatogram);
  if (chromatogram != nullptr)
    if (MolecularReferenceGroup* reference = chromatogram->molecularReferenceGroup()) {
      MolecularMarker_Display* pane = dynamic_cast<MolecularMarker_Display*>(pane_.viewIfLoaded());
      const std::vector<std::string> columns = pane != nullptr ? pane->markerColumnIdentifiers() : std::vector<std::string>{};
      addIonTableColumnForChromatogramAndMolecularReferenceGroupAtColumnIndex(
          chromatogram, reference, MarkerColumnRules::referenceColumnPosition(columns, uriOfObject(*chromatogram)));
    }
  // Told once at the end, after run and reference columns are in place, and also when nothing was
  // added.
  if (auto* pane = dynamic_cast<MolecularMarker_Display*>(pane_.viewIfLoaded())) pane->columnsDidChange();
  return quantity;
}

std::optional<std::string> MolecularMarkerColumns::addChromatogramIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  auto* pane = dynamic_cast<MolecularMarker_Display*>(pane_.viewIfLoaded());
  if (chromatogram == nullptr || pane == nullptr) return std::nullopt;
  const std::string runURI = uriOfObject(*chromatogram);
  std::optional<std::string> quantity;
  // The bare run identifier stands for the run's whole set: if it is there, time, quantity and
  // detection are all skipped, so adding a run twice does no harm. The fragment table is checked
  // by itself below, as it may lack a run that the marker table shows.
  if (!pane->hasMarkerColumn(runURI)) {
    for (Kind kind : {Kind::markerTime, Kind::markerQuantity, Kind::markerDetection})
      pane->appendMarkerColumn(markerRunColumn(kind, *chromatogram, nullptr));
    quantity = runURI;
  }
  if (!pane->hasFragmentColumn(runURI))
    for (Kind kind : {Kind::fragmentQuantity, Kind::fragmentDetection}) pane->appendFragmentColumn(fragmentRunColumn(kind, *chromatogram));
  return quantity;
}

std::optional<std::string> MolecularMarkerColumns::addIonTableColumnForChromatogramAndMolecularReferenceGroupAtColumnIndex(
    Chromatogram* chromatogram, MolecularReferenceGroup* reference, std::size_t index) {
  auto* pane = dynamic_cast<MolecularMarker_Display*>(pane_.viewIfLoaded());
  if (chromatogram == nullptr || reference == nullptr || pane == nullptr) return std::nullopt;
  // Built before the check for duplicates, because the identifier to look for is made along with
  // the column.
  ColumnDescriptor column = markerRunColumn(Kind::referenceQuantity, *chromatogram, reference);
  if (pane->hasMarkerColumn(column.identifier)) return std::nullopt;
  // Copied before the column is moved into the table, after which its identifier can no longer be
  // relied on.
  std::string identifier = column.identifier;
  pane->insertMarkerColumn(std::move(column), static_cast<int>(index));
  return identifier;
}

// Adds the columns through the manager's method rather than the one of this class. Without a group
// nothing happens, and runs that already have columns are passed over there by identifier.
void MolecularMarkerColumns::addColumnsOfGroupsChromatograms() {
  if (MolecularMarkerGroup* group = pane_.molecularMarkerGroup())
    for (Chromatogram* chromatogram : group->chromatograms()) pane_.addTableColumnForChromatogram(chromatogram);
}

// ---- Sorting by a run's column

std::optional<ArrangedObjects<ManagedObjectHandle>::SortDescriptor> MolecularMarkerColumns::runColumnSort(const std::string& key, bool ascending) {
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseMarkerTableColumn(key);
  // An empty result tells the caller that the key is not a run column and has to be sorted in
  // another way.
  if (!parsed) return std::nullopt;
  // Run and reference are looked up once here, not for each comparison. Handles are kept, so a run
  // deleted while the sort is in use gives missing values for all rows.
  ManagedObjectHandle run(chromatogramOfURI(parsed->chromatogramURI));
  ManagedObjectHandle reference(parsed->referenceURI ? referenceGroupOfURI(*parsed->referenceURI) : nullptr);
  const Kind kind = parsed->kind;
  std::function<std::optional<double>(const ManagedObjectHandle&)> valueOf = [run, reference, kind](const ManagedObjectHandle& row) {
    const auto* marker = row.as<MolecularMarker>();
    const auto* shownRun = run.as<Chromatogram>();
    // The empty optional is spelled out because all returns of a lambda without a stated return
    // type must have the same type; a plain nullopt would not compile.
    if (marker == nullptr || shownRun == nullptr) return std::optional<double>();
    return markerValue(*marker, kind, shownRun, reference.as<MolecularReferenceGroup>());
  };
  return ArrangedObjects<ManagedObjectHandle>::SortDescriptor{.key = key, .ascending = ascending,
                                    .compare = cachedCompare<ManagedObjectHandle, const ManagedObject*>(std::move(valueOf), &markerKey)};
}

void MolecularMarkerColumns::sortFragments(const std::string& key, bool ascending) {
  const std::optional<MarkerColumnRules::ParsedColumn> parsed = MarkerColumnRules::parseFragmentTableColumn(key);
  // Any key that is not a run column sorts by m/z, and the descriptor then carries the key
  // "mzValue" whatever was asked for.
  if (!parsed) {
    pane_.markerFragmentsController().setSortDescriptors({MolecularMarker_DisplayManager::FragmentRows::SortDescriptor{
        .key = "mzValue", .ascending = ascending, .compare = [](const std::shared_ptr<MarkerFragment>& a, const std::shared_ptr<MarkerFragment>& b) {
          return MarkerColumnRules::compareValues(a->mzValue(), b->mzValue());
        }}});
    return;
  }
  ManagedObjectHandle run(chromatogramOfURI(parsed->chromatogramURI));
  const bool detection = parsed->kind == Kind::fragmentDetection;
  std::function<std::optional<double>(const std::shared_ptr<MarkerFragment>&)> valueOf = [run, detection](const std::shared_ptr<MarkerFragment>& row) {
    const auto* shownRun = run.as<Chromatogram>();
    if (shownRun == nullptr) return std::optional<double>();
    // Correlation becomes 1 or 0 so that it passes through the same numeric comparison as
    // quantities; the rows fall into two blocks.
    if (detection) return std::optional<double>(row->isCorrelatedWithMarkerIn(shownRun) ? 1.0 : 0.0);
    const std::shared_ptr<IonVolume> volume = row->ionVolumeFor(shownRun);
    return volume != nullptr ? volume->value() : std::nullopt;
  };
  pane_.markerFragmentsController().setSortDescriptors({MolecularMarker_DisplayManager::FragmentRows::SortDescriptor{
      .key = key, .ascending = ascending,
      .compare = cachedCompare<std::shared_ptr<MarkerFragment>, const MarkerFragment*>(std::move(valueOf), &fragmentKey)}});
}

// ---- Removing columns and unlinking

void MolecularMarkerColumns::removeTableColumnForChromatogram(Chromatogram* chromatogram) {
  MolecularMarkerGroup* group = pane_.molecularMarkerGroup();
  // The stored quantities are removed before the view is looked for, so they go even when no view
  // is loaded.
  if (group != nullptr) group->removeQuantitiesForChromatogram(chromatogram);
  auto* pane = dynamic_cast<MolecularMarker_Display*>(pane_.viewIfLoaded());
  if (chromatogram == nullptr || pane == nullptr) return;
  pane->removeColumnsOfChromatogram(uriOfObject(*chromatogram));
}

void MolecularMarkerColumns::unlinkAllChromatograms() {
  MolecularMarkerGroup* group = pane_.molecularMarkerGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return;
  // A copy, because the runs are erased from the group further down while this list is still being
  // walked.
  const std::vector<Chromatogram*> chromatograms = group->chromatograms();
  if (chromatograms.empty()) return;
  // Gathered before the loop that removes quantities run by run, so the list covers the groups as
  // they stood at the start.
  const std::vector<IonVolumeGroup*> volumeGroups = group->ionVolumeGroups();
  // The check for deleted objects lets the steps below overlap: a volume group that was already
  // deleted along with a run's quantities is simply skipped.
  const auto remove = [context](ManagedObject* object) {
    if (object != nullptr && !object->isDeleted())
      ignoreResult(context->deleteObject(object), "objects of the group's own context are deletable");
  };
  for (Chromatogram* chromatogram : chromatograms) {
    pane_.removeTableColumnForChromatogram(chromatogram);
    if (std::optional<std::vector<ChromatogramSpectrum*>> spectra = group->correlationSpectraForChromatogram(chromatogram))
      for (ChromatogramSpectrum* spectrum : *spectra) {
        // The spectrum is taken off its marker before it is deleted, so the marker is not left
        // linked to an object on its way out.
        spectrum->setMolecularMarker(nullptr);
        remove(spectrum);
      }
  }
  for (IonVolumeGroup* volumes : volumeGroups) remove(volumes);
  for (MolecularMarker* marker : group->molecularMarkers()) {
    if (MarkerFragmentGroup* fragments = marker->markerFragmentGroup()) {
      for (IonVolumeGroup* volumes : fragments->ionVolumeGroups()) remove(volumes);
      for (ManagedCachedData* cache : fragments->managedCachedDatas()) remove(cache);
      // Correlation times are kept per run, so with all runs going the whole set is replaced by an
      // empty one. The group is told once, after its last fragment has changed.
      for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList()) fragment->setCorrelationBasedTimesInChromatograms({});
      fragments->markerFragmentDidChange();
    }
    marker->setCorrelationBasedTimeInChromatograms(std::nullopt);
  }
  // The runs leave the group last, since the steps above still ask the group for quantities and
  // spectra by run.
  for (Chromatogram* chromatogram : chromatograms)
    ignoreResult(group->mutableChromatograms().erase(chromatogram), "a linked run leaves the group's runs");
  // The fragment rows are read again before saving, so the table shows the unlinked state whether
  // or not the save succeeds.
  pane_.readFragmentRows();
  // A failed save is logged and shown, but nothing is rolled back here: the changes stay in the
  // context, unsaved.
  if (Expected<void> saved = context->save(); !saved) {
    logWarning(displaysLogCategory, "Unlinking the runs of a marker group was not saved: " + saved.error().message());
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QStringLiteral("Error when saving the store after unlinking of molecular markers."));
    alert->setInformativeText(QString::fromStdString(saved.error().description()));
    alert->addButtonWithTitle(QStringLiteral("OK"));
    alert->beginSheetModalForWindow(pane_.viewIfLoaded() != nullptr ? pane_.viewIfLoaded()->window() : nullptr, {});
  }
}

}  // namespace tessivane
