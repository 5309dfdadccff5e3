/*
 * Adds, removes and resolves the quantity columns of a peptide table, with the column identifier
 * as the link between a column and its objects. An identifier is built from the chromatogram's
 * URI, plus the reference group's URI for a reference column, so duplicates, removal and lookup
 * are decided on strings. Adding hands the table's present column order to the placement rule,
 * inserts what it returns and then sets the layout autosave. The cells call back into the owner
 * with their identifier, and resolvedColumn turns an identifier into objects, cached per redraw
 * generation.
 */
#include "tessivane/displays/search/PeptideQuantityColumns.h"

#include "platform/settings/UserDefaults.h"
#include "platform/text/LocaleNumberSymbols.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/common/rules/QuantityColumnPlacement.h"
#include "tessivane/displays/common/rules/QuantityColumnTitle.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/PeptideTable_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

// The owner is held by reference and the name as a view, so both must outlive this object. The
// decimal separator is read once, here.
PeptideQuantityColumns::PeptideQuantityColumns(Owner& owner, std::string_view autosaveName)
    : owner_(owner), autosaveName_(autosaveName), formatter_(quantityValueFormatter(userDecimalSeparator())) {}

std::vector<std::string> PeptideQuantityColumns::identifiersInOrder() const {
  PeptideTable_Display* pane = owner_.peptideTableDisplay();
  if (pane == nullptr) return {};
  const RestorableTableView* table = pane->peptideTable();
  std::vector<std::string> identifiers;
  for (int position = 0; position < table->columnCountInOrder(); ++position)
    identifiers.push_back(table->columnIdentifierAt(position));
  return identifiers;
}

void PeptideQuantityColumns::addColumnsOfChromatogram(Chromatogram* chromatogram) {
  PeptideTable_Display* pane = owner_.peptideTableDisplay();
  if (chromatogram == nullptr || pane == nullptr) return;
  const std::string uri = uriOfObject(*chromatogram);
  MolecularReferenceGroup* molecular = chromatogram->molecularReferenceGroup();
  ProteinGroup* proteinGroup = owner_.hasProteinReferenceColumns() ? chromatogram->referenceProteinGroup() : nullptr;
  ChromatogramColumnRequest request{.plainIdentifier = quantityColumnIdentifier(uri)};
  if (molecular != nullptr) request.molecularReferenceIdentifier = quantityColumnIdentifier(uri, uriOfObject(*molecular));
  if (proteinGroup != nullptr) request.proteinGroupIdentifier = quantityColumnIdentifier(uri, uriOfObject(*proteinGroup));
  // The insertions are worked out once, from the column order before the first of them is made;
  // the loop does not recompute positions as the table grows.
  for (const ColumnInsertion& insertion : quantityColumnInsertions(identifiersInOrder(), request)) {
    const int position = static_cast<int>(insertion.position);
    // The plain column goes to plainQuantityColumnPosition whatever position the insertion
    // carries; only the reference columns use it.
    if (insertion.identifier == request.plainIdentifier) addPlainColumn(chromatogram);
    else if (insertion.identifier == request.molecularReferenceIdentifier)
      addReferenceColumn(chromatogram, molecular, position);
    else addReferenceColumn(chromatogram, proteinGroup, position);
  }
  RestorableTableView* table = pane->peptideTable();
  // Reached even when no column was added. A name the table already has wins over autosaveName_.
  const std::string autosave = table->autosaveName().empty() ? std::string(autosaveName_) : table->autosaveName();
  table->setColumnAutosave(&UserDefaults::standard(), autosave);
  table->resizeTable();
  owner_.quantityColumnsLaidOut();
}

bool PeptideQuantityColumns::addPlainColumn(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return false;
  const std::string title = quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::none);
  return addColumn(chromatogram, std::nullopt, title, QuantityReferenceKind::none,
                   static_cast<int>(plainQuantityColumnPosition));
}

bool PeptideQuantityColumns::addReferenceColumn(Chromatogram* chromatogram, MolecularReferenceGroup* group,
                                                int position) {
  if (chromatogram == nullptr || group == nullptr) return false;
  const std::string title =
      quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::molecularReferenceGroup, group->name());
  return addColumn(chromatogram, uriOfObject(*group), title, QuantityReferenceKind::molecularReferenceGroup, position);
}

bool PeptideQuantityColumns::addReferenceColumn(Chromatogram* chromatogram, ProteinGroup* group, int position) {
  if (chromatogram == nullptr || group == nullptr) return false;
  const std::string title =
      quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::proteinGroup, group->name());
  return addColumn(chromatogram, uriOfObject(*group), title, QuantityReferenceKind::proteinGroup, position);
}

bool PeptideQuantityColumns::addColumn(Chromatogram* chromatogram, const std::optional<std::string>& referenceURI,
                                       const std::string& title, QuantityReferenceKind reference, int position) {
  PeptideTable_Display* pane = owner_.peptideTableDisplay();
  if (pane == nullptr) return false;
  const std::string identifier = quantityColumnIdentifier(
      uriOfObject(*chromatogram), referenceURI ? std::optional<std::string_view>(*referenceURI) : std::nullopt);
  // A column that is already there is left as it is, and the owner is not told of an addition.
  if (pane->tableModel()->columnIndex(identifier) >= 0) return false;
  // The callbacks capture the owner and a copy of the identifier, not the chromatogram, so the
  // owner looks the objects up at each call. The owner must outlive the column, and so must this
  // object, because the source points at formatter_.
  Owner* owner = &owner_;
  QuantityColumnSource source{
      .identifier = identifier,
      .title = QString::fromStdString(title),
      .plain = reference == QuantityReferenceKind::none,
      .volumeAt = [owner, identifier](std::size_t row) { return owner->ionVolumeInColumn(identifier, row); },
      .click =
          [owner, identifier](std::size_t row, bool changing) {
            owner->quantityCellClicked(identifier, row, displayQuantitativeChromatogramSelector, changing);
          },
      .menuChoice =
          [owner, identifier](std::size_t row, std::string_view selector, bool withOption) {
            owner->quantityCellClicked(identifier, row, selector, withOption);
          },
      .validate = [owner](std::string_view selector) { return owner->validateAction(selector); },
      .formatter = &formatter_};
  // Copied before source is moved away, since the owner is told the title after the insertion.
  const QString columnTitle = source.title;
  pane->insertColumn(owner_.quantityColumnDescriptor(std::move(source)), position);
  owner_.quantityColumnAdded(identifier, columnTitle, reference, position);
  return true;
}

void PeptideQuantityColumns::removeColumnsOfChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  const std::string uri = uriOfObject(*chromatogram);
  // The cache is purged before the pane is checked, so resolved entries of this chromatogram go
  // even when there is no table to change.
  std::erase_if(resolvedColumns_, [&uri](const auto& entry) { return isColumnOfChromatogram(entry.first, uri); });
  PeptideTable_Display* pane = owner_.peptideTableDisplay();
  if (pane == nullptr) return;
  // The loop runs over a copy of the identifiers, so removing columns does not shift the ones
  // still to be visited.
  for (const std::string& identifier : identifiersInOrder())
    if (isColumnOfChromatogram(identifier, uri)) pane->removeColumn(identifier);
  owner_.quantityColumnsOfChromatogramRemoved(uri);
}

// The pointer leads into the cache: it holds until the column is resolved again in a later redraw,
// its chromatogram's columns are removed or the cache is cleared. Without a context no entry is
// made.
const ResolvedQuantityColumn* PeptideQuantityColumns::resolvedColumn(const std::string& identifier) {
  ManagedObjectContext* context = owner_.quantityContext();
  if (context == nullptr) return nullptr;
  CachedColumn& cached = resolvedColumns_[identifier];
  // A new entry has generation 0 and the counter starts at 1, so the first request resolves. The
  // entry then holds 1 and further requests reuse it until beginRedraw makes the counter 2. A
  // failed resolution is stored as well, and is not tried again within the same redraw.
  if (cached.generation != redrawGeneration_) {
    cached.column = resolveQuantityColumn(identifier, *context, nullptr);
    if (cached.column)
      if (Chromatogram* chromatogram = cached.column->chromatogramObject())
        cached.column->ionVolumeGroup = owner_.ionVolumeGroupOf(*chromatogram);
    cached.generation = redrawGeneration_;
  }
  return cached.column ? &*cached.column : nullptr;
}

}  // namespace tessivane
