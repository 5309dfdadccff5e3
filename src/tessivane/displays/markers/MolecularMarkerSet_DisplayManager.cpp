/*
 * Supplies the rows, columns, edits and title of the marker set pane. The controller sets_ holds
 * the group's marker sets; its selection determines the current set, and that set determines the
 * rows of the marker table, so set rows are read before marker rows. Each run adds a quantity and
 * a detection column whose identifiers carry the run's URI, and cells and sorting find the run
 * again from that identifier. Edits change the stored objects first, then read the affected rows
 * again and refresh the title.
 */
#include "tessivane/displays/markers/MolecularMarkerSet_DisplayManager.h"

#include <algorithm>
#include <memory>

#include <QtCore/QLocale>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MolecularMarkerSet_Display.h"
#include "tessivane/displays/markers/rules/MarkerColumnRules.h"
#include "tessivane/displays/markers/rules/MarkerGroupPaneRules.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

using SetCellKind = MarkerSetPaneRules::CellKind;

// Red has no return of its own: it leaves the switch and shares the final return, which also
// covers a value outside the enumeration.
QColor discColour(MarkerSetPaneRules::DetectionColour colour) {
  switch (colour) {
    case MarkerSetPaneRules::DetectionColour::orange:
      return NamedColors::color(NamedColor::systemOrange);
    case MarkerSetPaneRules::DetectionColour::green:
      return NamedColors::color(NamedColor::systemGreen);
    case MarkerSetPaneRules::DetectionColour::red:
      break;
  }
  return NamedColors::color(NamedColor::systemRed);
}

int compareNames(const ManagedObjectHandle& left, const ManagedObjectHandle& right) {
  const auto* a = left.as<MarkerSet>();
  const auto* b = right.as<MarkerSet>();
  // A handle that is no MarkerSet sorts before one that is: null against a set gives 0 - 1 = -1,
  // and two nulls give 0. A set without a name counts as having an empty one and so comes before
  // the named sets. Names compare byte by byte, which puts "Zeta" before "alpha".
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  const std::string nameA = a->name().value_or(std::string());
  const std::string nameB = b->name().value_or(std::string());
  return nameA == nameB ? 0 : (nameA < nameB ? -1 : 1);
}

// The run a column names, with a class check; nullptr once it is deleted.
Chromatogram* runOfURI(const PaneEnvironment& environment, std::string_view uri) {
  auto* run = dynamic_cast<Chromatogram*>(environment.objectOfURI(uri));
  return run != nullptr && !run->isDeleted() ? run : nullptr;
}

std::int64_t fragmentsOf(const MolecularMarker& marker) {
  const MarkerFragmentGroup* fragments = marker.markerFragmentGroup();
  return fragments != nullptr ? fragments->numberOfFragments() : 0;
}

}  // namespace

MolecularMarkerSet_DisplayManager::MolecularMarkerSet_DisplayManager(MolecularMarkerGroup* group)
    : MolecularMarker_DisplayManager(group, std::string(viewNib)) {
  // The sets start in ascending order of name, until a click on a column header replaces this
  // order through the same method.
  sortMarkerSets(std::string(setNameColumn), true);
}

MolecularMarkerSet_DisplayManager::~MolecularMarkerSet_DisplayManager() {
  // sets_ is destroyed after this body, while the pane's model still counts rows through a
  // reference to it and its cells call this manager. The pane must let go here, where the manager
  // is still whole and the cast in markerSetManager still succeeds.
  if (auto* pane = dynamic_cast<MolecularMarkerSet_Display*>(viewIfLoaded())) pane->detachSetTable();
}

DisplayPane* MolecularMarkerSet_DisplayManager::makeView() {
  auto* pane = new MolecularMarkerSet_Display(environment().mainThreadQueue());
  // The steps depend on each other. The pane is registered first because the column methods look
  // it up with viewIfLoaded, and awakeFromNib follows because appendSetColumn does nothing without
  // a model. Set rows come before marker rows, which need a current set. The change flag is
  // cleared last, so that the set-up itself does not count as a change.
  setView(pane);
  pane->awakeFromNib(*this);
  readMarkerSetRows();
  readMarkerRows();
  columns().addColumnsOfGroupsChromatograms();
  setHasChanges(false);
  return pane;
}

MolecularMarkerSet_Display* MolecularMarkerSet_DisplayManager::markerSetDisplay() {
  return dynamic_cast<MolecularMarkerSet_Display*>(view());
}

// ---- Set rows

MarkerSet* MolecularMarkerSet_DisplayManager::markerSetAtRow(std::size_t row) const {
  // Rows are positions in the sorted arrangement; a row past the end gives nullptr, which the cell
  // closures show as an empty cell.
  return row < sets_.count() ? sets_.objectAtArrangedIndex(row).as<MarkerSet>() : nullptr;
}

std::optional<std::size_t> MolecularMarkerSet_DisplayManager::rowOfMarkerSet(const MarkerSet* set) const {
  if (set == nullptr) return std::nullopt;
  // Compares object identity, not names, so two sets with the same name are told apart.
  for (std::size_t row = 0; row < sets_.count(); ++row)
    if (sets_.objectAtArrangedIndex(row).get() == set) return row;
  return std::nullopt;
}

MarkerSet* MolecularMarkerSet_DisplayManager::currentMarkerSet() const {
  // Without a row there is no current set: markersShown is then empty and addMarkerToCurrentSet
  // adds nothing.
  const std::optional<std::size_t> row = MarkerGroupPaneRules::currentMarkerRow(sets_.selectionIndexes(), sets_.count());
  return row ? markerSetAtRow(*row) : nullptr;
}

std::vector<MolecularMarker*> MolecularMarkerSet_DisplayManager::markersShown() const {
  const MarkerSet* set = currentMarkerSet();
  return set != nullptr ? set->molecularMarkers() : std::vector<MolecularMarker*>{};
}

void MolecularMarkerSet_DisplayManager::readMarkerSetRows() {
  // The selection is remembered by object because new content can shift the rows. If B is selected
  // in row 0 and a set A is added before it, B is found again in row 1 and that row is selected.
  // The old pointers are only compared, never followed, so a set no longer in the group simply
  // matches nothing.
  std::vector<const ManagedObject*> selected;
  for (std::size_t row : sets_.selectionIndexes())
    if (MarkerSet* set = markerSetAtRow(row)) selected.push_back(set);
  std::vector<ManagedObjectHandle> shown;
  if (const MolecularMarkerGroup* group = molecularMarkerGroup())
    for (MarkerSet* set : group->markerSets()) shown.emplace_back(set);
  sets_.setContent(std::move(shown));
  std::set<std::size_t> rows;
  for (std::size_t row = 0; row < sets_.count(); ++row)
    if (std::ranges::find(selected, sets_.objectAtArrangedIndex(row).get()) != selected.end()) rows.insert(row);
  sets_.setSelectionIndexes(std::move(rows));
}

void MolecularMarkerSet_DisplayManager::markerSetSelectionDidChange() { readMarkerRows(); }

std::vector<ColumnDescriptor> MolecularMarkerSet_DisplayManager::markerSetColumns() {
  // Each closure looks its set up by row at the time of the call, since sorting or editing can put
  // another set there. They capture this manager, which is one more reason for the pane to drop
  // its model before the manager is gone.
  const auto setAt = [this](std::size_t row) { return markerSetAtRow(row); };
  ColumnDescriptor name{.identifier = std::string(setNameColumn), .title = QStringLiteral("Marker Set")};
  name.value = [setAt](std::size_t row) {
    const MarkerSet* set = setAt(row);
    return set != nullptr ? QString::fromStdString(set->name().value_or(std::string())) : QString();
  };
  name.setValue = [setAt](std::size_t row, const QString& text) {
    if (MarkerSet* set = setAt(row)) set->setName(text.toStdString());
  };
  name.sortKey = std::string(setNameColumn);
  ColumnDescriptor markers{.identifier = std::string(setMarkersColumn), .title = QStringLiteral("Markers")};
  markers.value = [setAt](std::size_t row) {
    const MarkerSet* set = setAt(row);
    return set != nullptr ? QString::number(set->numberOfMarkers()) : QString();
  };
  // A row without a set gives nil and not 0, which keeps it apart from a set that has no markers.
  markers.objectValue = [setAt](std::size_t row) {
    const MarkerSet* set = setAt(row);
    return set != nullptr ? CellValue::ofNumber(static_cast<double>(set->numberOfMarkers())) : CellValue::nil();
  };
  markers.roleValue = [](std::size_t, int role) -> QVariant {
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  };
  return {std::move(name), std::move(markers)};
}

void MolecularMarkerSet_DisplayManager::sortMarkerSets(const std::string& key, bool ascending) {
  const std::optional<MarkerSetPaneRules::SetTableColumn> column = MarkerSetPaneRules::parseSetTableColumn(key);
  // Handles the keys that name no run value. The marker count compares as a number, and any other
  // such key, the name column's included, sorts by name.
  if (!column || column->kind == SetCellKind::dash) {
    if (key == setMarkersColumn) {
      sets_.setSortDescriptors({SetRows::SortDescriptor{
          .key = key, .ascending = ascending, .compare = [](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
            const auto* left = a.as<MarkerSet>();
            const auto* right = b.as<MarkerSet>();
            return MarkerColumnRules::compareValues(
                left != nullptr ? std::optional<double>(static_cast<double>(left->numberOfMarkers())) : std::nullopt,
                right != nullptr ? std::optional<double>(static_cast<double>(right->numberOfMarkers())) : std::nullopt);
          }}});
      return;
    }
    sets_.setSortDescriptors({SetRows::SortDescriptor{.key = key, .ascending = ascending, .compare = compareNames}});
    return;
  }
  // The run is resolved once, when the sort is made; a run gone leaves every value absent, which
  // sorts as equal.
  const ManagedObjectHandle run(runOfURI(environment(), column->chromatogramURI));
  const bool detection = column->kind == SetCellKind::detection;
  sets_.setSortDescriptors({SetRows::SortDescriptor{
      .key = key, .ascending = ascending, .compare = [run, detection](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
        const auto valueOf = [&run, detection](const ManagedObjectHandle& row) -> std::optional<double> {
          const auto* set = row.as<MarkerSet>();
          const auto* shownRun = run.as<Chromatogram>();
          if (set == nullptr || shownRun == nullptr || shownRun->isDeleted()) return std::nullopt;
          // A detection column shows only a colour but sorts by the score behind it; a quantity
          // column sorts by the number it shows.
          return detection ? set->detectionScoreInChromatogram(shownRun) : set->quantityForChromatogram(shownRun);
        };
        return MarkerColumnRules::compareValues(valueOf(a), valueOf(b));
      }}});
}

// ---- Run columns

MolecularMarkerSet_DisplayManager::SetCell MolecularMarkerSet_DisplayManager::markerSetCell(std::string_view identifier,
                                                                                          std::size_t row) const {
  // Works from the identifier alone: it is parsed and its run looked up for each cell, so nothing
  // kept here goes stale when a run is deleted. An unknown identifier, a run that is gone or a row
  // without a set returns the cell empty; otherwise only the member for the column's kind is set.
  SetCell cell;
  const std::optional<MarkerSetPaneRules::SetTableColumn> column = MarkerSetPaneRules::parseSetTableColumn(identifier);
  if (!column) return cell;
  const Chromatogram* run = runOfURI(environment(), column->chromatogramURI);
  const MarkerSet* set = markerSetAtRow(row);
  if (run == nullptr || set == nullptr) return cell;
  switch (column->kind) {
    case SetCellKind::detection:
      cell.detection = MarkerSetPaneRules::detectionColour(set->detectionTypeInChromatogram(run));
      break;
    case SetCellKind::quantity:
      cell.quantity = set->quantityForChromatogram(run);
      break;
    case SetCellKind::dash:
      cell.dash = true;
      break;
  }
  return cell;
}

ColumnDescriptor MolecularMarkerSet_DisplayManager::setRunColumn(SetCellKind kind, Chromatogram& run) {
  // The run is used only while the column is made. The closures keep the identifier with its URI
  // instead of the run, so a column left standing after its run is deleted finds no run and shows
  // empty cells. The title and tool tip keep the run's name as it was at this moment.
  const std::string runURI = uriOfObject(run);
  const bool detection = kind == SetCellKind::detection;
  ColumnDescriptor column{.identifier = detection ? MarkerSetPaneRules::detectionColumnIdentifier(runURI)
                                                  : MarkerSetPaneRules::quantityColumnIdentifier(runURI)};
  const std::optional<std::string> runName = run.chromatogramName();
  column.title = QString::fromStdString(detection ? MarkerSetPaneRules::detectionColumnTitle(runName)
                                                  : MarkerSetPaneRules::quantityColumnTitle(runName));
  column.toolTip = [tip = column.title] { return tip; };
  column.sortKey = column.identifier;
  column.sortsDescendingFirst = true;
  const std::string identifier = column.identifier;
  if (detection) {
    // The cell has no text; its disc is delivered as the decoration in roleValue, and a row
    // without a detection value gets no icon.
    column.value = [](std::size_t) { return QString(); };
    column.objectValue = [](std::size_t) { return CellValue::ofOtherKind(); };
    column.roleValue = [this, identifier](std::size_t row, int role) -> QVariant {
      if (role != Qt::DecorationRole) return {};
      const SetCell cell = markerSetCell(identifier, row);
      if (!cell.detection) return {};
      return QIcon(QPixmap::fromImage(infoImageWithColor(discColour(*cell.detection))));
    };
    return column;
  }
  // Made once per column and shared by the copies of the closure, so it keeps the decimal point of
  // the locale in force when the column was made.
  auto formatter = std::make_shared<const NumberFormatter>(
      MarkerColumnRules::quantityFormatter(QString(QLocale().decimalPoint()).toStdString()));
  column.value = [this, identifier, formatter](std::size_t row) {
    const SetCell cell = markerSetCell(identifier, row);
    if (cell.dash) return QString::fromUtf8(MarkerColumnRules::missingValueText.data(), 1);
    return cell.quantity ? QString::fromStdString(formatter->stringFromNumber(*cell.quantity)) : QString();
  };
  column.objectValue = [this, identifier](std::size_t row) {
    const SetCell cell = markerSetCell(identifier, row);
    return cell.quantity ? CellValue::ofNumber(*cell.quantity) : CellValue::nil();
  };
  column.foreground = [this, identifier](std::size_t row) {
    const SetCell cell = markerSetCell(identifier, row);
    // Only a quantity below zero is red: -0.5 is, 0 is not. A missing quantity counts as 0 and
    // keeps the normal text colour.
    return NamedColors::color(cell.quantity.value_or(0.0) < 0 ? NamedColor::systemRed : NamedColor::textColor);
  };
  column.roleValue = [](std::size_t, int role) -> QVariant {
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  };
  return column;
}

std::optional<std::string> MolecularMarkerSet_DisplayManager::addTableColumnForChromatogram(Chromatogram* chromatogram) {
  auto* pane = dynamic_cast<MolecularMarkerSet_Display*>(viewIfLoaded());
  if (chromatogram == nullptr || pane == nullptr) return std::nullopt;
  const std::string runURI = uriOfObject(*chromatogram);
  std::optional<std::string> existing;
  // The set table's quantity column stands for the run as a whole. If it is there, its identifier
  // is returned and no column is added; if not, the marker table gets its column from the base
  // class and the set table its pair. The result is empty both when columns were added and when
  // there is no run or no pane, so it does not tell these cases apart.
  if (pane->hasSetColumn(MarkerSetPaneRules::quantityColumnIdentifier(runURI))) {
    existing = MarkerSetPaneRules::quantityColumnIdentifier(runURI);
  } else {
    MolecularMarker_DisplayManager::addTableColumnForChromatogram(chromatogram);
    pane->appendSetColumn(setRunColumn(SetCellKind::quantity, *chromatogram));
    if (!pane->hasSetColumn(MarkerSetPaneRules::detectionColumnIdentifier(runURI)))
      pane->appendSetColumn(setRunColumn(SetCellKind::detection, *chromatogram));
  }
  pane->setColumnsDidChange();
  return existing;
}

void MolecularMarkerSet_DisplayManager::removeTableColumnForChromatogram(Chromatogram* chromatogram) {
  auto* pane = dynamic_cast<MolecularMarkerSet_Display*>(viewIfLoaded());
  if (chromatogram == nullptr || pane == nullptr) return;
  const std::string runURI = uriOfObject(*chromatogram);
  if (pane->hasSetColumn(MarkerSetPaneRules::quantityColumnIdentifier(runURI))) {
    MolecularMarker_DisplayManager::removeTableColumnForChromatogram(chromatogram);
    pane->removeSetColumn(MarkerSetPaneRules::quantityColumnIdentifier(runURI));
  }
  // Outside the condition above, so a detection column standing without its quantity column goes
  // too. Nothing happens when there is none.
  pane->removeSetColumn(MarkerSetPaneRules::detectionColumnIdentifier(runURI));
  pane->setColumnsDidChange();
}

// ---- Editing

void MolecularMarkerSet_DisplayManager::removeMarkerSetsAtArrangedIndexes(const std::set<std::size_t>& indexes) {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return;
  // Sets and valid rows are collected before anything is removed, because each removal shifts the
  // rows and indexes may be the controller's own selection. Rows without a set are left out, and
  // if none remain nothing is touched.
  std::vector<MarkerSet*> removed;
  std::set<std::size_t> rows;
  for (std::size_t row : indexes)
    if (MarkerSet* set = markerSetAtRow(row)) {
      removed.push_back(set);
      rows.insert(row);
    }
  if (removed.empty()) return;
  sets_.removeObjectsAtArrangedObjectIndexes(rows);
  for (MarkerSet* set : removed) ignoreResult(context->deleteObject(set), "a set of the group's own context is always deletable");
  // The deletions are processed before the group counts its members and its sets are read again.
  // The marker rows follow the set rows, since the current set may now be another one or none.
  ignoreResult(context->processPendingChanges(), "pending deletions of marker sets break no delete rule");
  group->refreshMembersCount();
  readMarkerSetRows();
  readMarkerRows();
  showTitle();
}

MarkerSet* MolecularMarkerSet_DisplayManager::addMarkerSet() {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  Expected<MarkerSet*> made = context->insertNewObject<MarkerSet>("MarkerSet");
  // Making the set can fail with an error or succeed with a null pointer. Only the first has an
  // error to ask for, hence the test of made inside the message.
  if (!made || *made == nullptr) {
    logWarning(displaysLogCategory, "A new marker set could not be made: " + (made ? std::string() : made.error().message()));
    return nullptr;
  }
  MarkerSet* set = *made;
  set->setName(std::string(newMarkerSetName));
  // The rows are read from the group's sets, so the new set has to belong to the group before
  // readMarkerSetRows, or no row would be found to select.
  set->setMolecularMarkerGroup(group);
  readMarkerSetRows();
  if (std::optional<std::size_t> row = rowOfMarkerSet(set)) sets_.setSelectionIndexes({*row});
  showTitle();
  return set;
}

MolecularMarker* MolecularMarkerSet_DisplayManager::addMarkerToCurrentSet() {
  MarkerSet* set = currentMarkerSet();
  if (set == nullptr) return nullptr;
  MolecularMarker* marker = addMarker(false);
  if (marker == nullptr) return nullptr;
  // The marker joins the set before the rows are read, because the table lists only the current
  // set's markers and the new one would otherwise have no row. Selecting that row lets the pane
  // put a fragment into this marker directly afterwards.
  ignoreResult(set->mutableMolecularMarkers().insert(marker), "a new marker of the set's own group joins the set");
  readMarkerRows();
  if (std::optional<std::size_t> row = rowOfMarker(marker)) molecularMarkersController().setSelectionIndexes({*row});
  showTitle();
  return marker;
}

std::string MolecularMarkerSet_DisplayManager::titleOfContent() const {
  MolecularMarkerGroup* group = molecularMarkerGroup();
  if (group == nullptr) return {};
  const std::vector<MarkerSet*> sets = group->markerSets();
  std::int64_t markers = 0;
  std::int64_t fragments = 0;
  // A marker in two sets counts twice, with its fragments.
  for (const MarkerSet* set : sets)
    for (const MolecularMarker* marker : set->molecularMarkers()) {
      // With M1 of 3 fragments and M2 of 2 in one set and M1 again in a second, the title gets 2
      // sets, 3 markers and 3 + 2 + 3 = 8 fragments.
      ++markers;
      fragments += fragmentsOf(*marker);
    }
  return MarkerSetPaneRules::markerSetPaneTitle(group->kindOfObject(), group->name().value_or(std::string()),
                                                static_cast<std::int64_t>(sets.size()), markers, fragments);
}

}  // namespace tessivane
