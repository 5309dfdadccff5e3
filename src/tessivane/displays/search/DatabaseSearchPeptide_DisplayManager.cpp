#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"

#include <algorithm>

#include "foundations/Sorting.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/LocaleNumberSymbols.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PeptideID.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/groups/IonVolume.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/PeptideRowSort.h"
#include "tessivane/displays/search/QuantityColumnCells.h"
#include "tessivane/displays/search/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/search/rules/QuantityColumnPlacement.h"
#include "tessivane/displays/search/rules/QuantityColumnTitle.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// The actions the manager answers: the sequence cells and menu items, and the quantity cells' menu.
constexpr std::string_view managerSelectors[] = {
    DatabaseSearchPeptide_DisplayManager::displayFragmentSpectrumSelector,
    displayQuantitativeChromatogramSelector,
    excludeFromQuantityCalculationSelector,
    includeInQuantityCalculationSelector,
};

NumberFormatter decimalFormatter(int fractionDigits) {
  NumberFormatter formatter;
  formatter.setMaximumFractionDigits(fractionDigits);
  return formatter;
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

template <typename Object>
std::vector<Object*> inObjectIDOrder(std::vector<Object*> objects) {
  std::sort(objects.begin(), objects.end(),
            [](const Object* a, const Object* b) { return compareObjectID(*a, *b) == std::strong_ordering::less; });
  return objects;
}

}  // namespace

DatabaseSearchPeptide_DisplayManager::DatabaseSearchPeptide_DisplayManager(DatabaseSearchResult* result)
    : DatabaseSearchPeptide_DisplayManager(result, std::string(peptideViewNib)) {}

DatabaseSearchPeptide_DisplayManager::DatabaseSearchPeptide_DisplayManager(DatabaseSearchResult* result, std::string nib)
    : DisplayPane_DisplayManager(std::move(nib)),
      quantityFormatter_(quantityValueFormatter(userDecimalSeparator())),
      expectationFormatter_(tessivane::expectationValueFormatter()),
      scoreFormatter_(decimalFormatter(2)) {
  showResult(result);
}

DatabaseSearchPeptide_DisplayManager::~DatabaseSearchPeptide_DisplayManager() {
  nameObservation_.cancel();
  // The rows and the columns' closures go before the base lets go of the pane, whose table shows them.
  if (auto* pane = dynamic_cast<DatabaseSearchPeptide_Display*>(viewIfLoaded())) pane->detachTable();
}

DisplayPane* DatabaseSearchPeptide_DisplayManager::makeView() {
  auto* pane = new DatabaseSearchPeptide_Display();
  setView(pane);
  pane->awakeFromNib(*this);
  setHasChanges(false);
  return pane;
}

DatabaseSearchPeptide_Display* DatabaseSearchPeptide_DisplayManager::peptideDisplay() {
  return dynamic_cast<DatabaseSearchPeptide_Display*>(view());
}

// ---- The result and its rows

DatabaseSearchResult* DatabaseSearchPeptide_DisplayManager::searchResult() const {
  return representedObject().storedObject.as<DatabaseSearchResult>();
}

void DatabaseSearchPeptide_DisplayManager::setSearchResult(DatabaseSearchResult* result) {
  showResult(result);
  invalidateState();
}

void DatabaseSearchPeptide_DisplayManager::showResult(DatabaseSearchResult* result) {
  setRepresentedObject(RepresentedObject{.storedObject = result});
  followNameOfResult();
  resolvedColumns_.clear();
  readRows();
}

void DatabaseSearchPeptide_DisplayManager::followNameOfResult() {
  nameObservation_.cancel();
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  // Before the pane is made nothing shows the title; the pane reads it when it is made.
  nameObservation_ = result->observe(std::string(DatabaseSearchResult::Keys::databaseSearchResultName),
                                     [this](const Change&) {
                                       if (DisplayPane* pane = viewIfLoaded()) pane->displayTitleOfContent();
                                     });
}

void DatabaseSearchPeptide_DisplayManager::readRows() {
  std::vector<ManagedObjectHandle> handles;
  if (DatabaseSearchResult* result = searchResult()) {
    const std::vector<PeptideID*> peptides = result->peptideID();
    handles.reserve(peptides.size());
    for (PeptideID* peptide : peptides) handles.emplace_back(peptide);
  }
  rows_.setContent(std::move(handles));
  sortRows(std::string(scoreColumn), false);
}

PeptideID* DatabaseSearchPeptide_DisplayManager::peptideAtRow(std::size_t row) const {
  if (row >= rows_.count()) return nullptr;
  return rows_.objectAtArrangedIndex(row).as<PeptideID>();
}

std::string DatabaseSearchPeptide_DisplayManager::objectName() const {
  DatabaseSearchResult* result = searchResult();
  return result != nullptr ? result->databaseSearchResultName() : std::string();
}

std::string DatabaseSearchPeptide_DisplayManager::titleOfContent() const {
  std::string title(titlePrefix);
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return title;
  if (!result->databaseSearchResultName().empty()) title += result->name();
  if (const Chromatogram* chromatogram = result->chromatogram()) {
    const std::string name = chromatogram->chromatogramName().value_or("");
    if (!name.empty()) title += " (" + name + ")";
  }
  return title;
}

bool DatabaseSearchPeptide_DisplayManager::hasMSMSChromatogramMenu() const {
  DatabaseSearchResult* result = searchResult();
  const Chromatogram* chromatogram = result != nullptr ? result->chromatogram() : nullptr;
  return chromatogram != nullptr && chromatogram->parallelFragmentation().value_or(false);
}

void DatabaseSearchPeptide_DisplayManager::mouseClickedInTable() {
  DisplayPane* pane = viewIfLoaded();
  PaneGridHost* host = pane != nullptr ? pane->gridHost() : nullptr;
  if (host != nullptr) host->setActiveView(pane);
}

// ---- Quantity columns

std::vector<std::string> DatabaseSearchPeptide_DisplayManager::columnIdentifiersInOrder() const {
  auto* pane = dynamic_cast<DatabaseSearchPeptide_Display*>(viewIfLoaded());
  if (pane == nullptr) return {};
  const RestorableTableView* table = pane->peptideIDTable();
  std::vector<std::string> identifiers;
  for (int position = 0; position < table->columnCountInOrder(); ++position)
    identifiers.push_back(table->columnIdentifierAt(position));
  return identifiers;
}

void DatabaseSearchPeptide_DisplayManager::addIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  auto* pane = dynamic_cast<DatabaseSearchPeptide_Display*>(viewIfLoaded());
  if (chromatogram == nullptr || pane == nullptr) return;
  const std::string uri = uriOfObject(*chromatogram);
  MolecularReferenceGroup* molecular = chromatogram->molecularReferenceGroup();
  ProteinGroup* proteinGroup = chromatogram->referenceProteinGroup();
  ChromatogramColumnRequest request{.plainIdentifier = quantityColumnIdentifier(uri)};
  if (molecular != nullptr) request.molecularReferenceIdentifier = quantityColumnIdentifier(uri, uriOfObject(*molecular));
  if (proteinGroup != nullptr) request.proteinGroupIdentifier = quantityColumnIdentifier(uri, uriOfObject(*proteinGroup));
  for (const ColumnInsertion& insertion : quantityColumnInsertions(columnIdentifiersInOrder(), request)) {
    const int position = static_cast<int>(insertion.position);
    if (insertion.identifier == request.plainIdentifier) addChromatogramIonTableColumnForChromatogram(chromatogram);
    else if (insertion.identifier == request.molecularReferenceIdentifier)
      addIonTableColumnForChromatogram(chromatogram, molecular, position);
    else addIonTableColumnForChromatogram(chromatogram, proteinGroup, position);
  }
  RestorableTableView* table = pane->peptideIDTable();
  table->setColumnAutosave(&UserDefaults::standard(), std::string(defaultAutosaveName));
  table->resizeTable();
  pane->resetToolTipRects();
}

bool DatabaseSearchPeptide_DisplayManager::addChromatogramIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return false;
  const QString title = qText(quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::none));
  return addQuantityColumn(chromatogram, std::nullopt, title, true, static_cast<int>(plainQuantityColumnPosition));
}

bool DatabaseSearchPeptide_DisplayManager::addIonTableColumnForChromatogram(Chromatogram* chromatogram,
                                                                          MolecularReferenceGroup* group, int position) {
  if (chromatogram == nullptr || group == nullptr) return false;
  const QString title = qText(
      quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::molecularReferenceGroup, group->name()));
  return addQuantityColumn(chromatogram, uriOfObject(*group), title, false, position);
}

bool DatabaseSearchPeptide_DisplayManager::addIonTableColumnForChromatogram(Chromatogram* chromatogram,
                                                                          ProteinGroup* group, int position) {
  if (chromatogram == nullptr || group == nullptr) return false;
  const QString title =
      qText(quantityColumnTitle(chromatogram->chromatogramName(), QuantityReferenceKind::proteinGroup, group->name()));
  return addQuantityColumn(chromatogram, uriOfObject(*group), title, false, position);
}

bool DatabaseSearchPeptide_DisplayManager::addQuantityColumn(Chromatogram* chromatogram,
                                                             const std::optional<std::string>& referenceURI,
                                                             const QString& title, bool plain, int position) {
  auto* pane = dynamic_cast<DatabaseSearchPeptide_Display*>(viewIfLoaded());
  if (pane == nullptr) return false;
  const std::string identifier = quantityColumnIdentifier(
      uriOfObject(*chromatogram), referenceURI ? std::optional<std::string_view>(*referenceURI) : std::nullopt);
  if (pane->tableModel()->columnIndex(identifier) >= 0) return false;
  QuantityColumnSource source{
      .identifier = identifier,
      .title = title,
      .plain = plain,
      .volumeAt = [this, identifier](std::size_t row) { return ionVolumeInColumn(identifier, row); },
      .click =
          [this, identifier](std::size_t row, bool changing) {
            clickedColumn_ = identifier;
            quantityCellClicked(row, displayQuantitativeChromatogramSelector, changing);
          },
      .menuChoice =
          [this, identifier](std::size_t row, std::string_view selector, bool withOption) {
            clickedColumn_ = identifier;
            quantityCellClicked(row, selector, withOption);
          },
      .validate = [this](std::string_view selector) { return validateAction(selector); },
      .formatter = &quantityFormatter_};
  pane->insertColumn(makeQuantityColumnDescriptor(std::move(source)), position);
  return true;
}

void DatabaseSearchPeptide_DisplayManager::removeIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr) return;
  if (DatabaseSearchResult* result = searchResult()) result->removeQuantitiesForChromatogram(chromatogram);
  const std::string uri = uriOfObject(*chromatogram);
  std::erase_if(resolvedColumns_, [&uri](const auto& entry) { return isColumnOfChromatogram(entry.first, uri); });
  auto* pane = dynamic_cast<DatabaseSearchPeptide_Display*>(viewIfLoaded());
  if (pane == nullptr) return;
  for (const std::string& identifier : columnIdentifiersInOrder())
    if (isColumnOfChromatogram(identifier, uri)) pane->removeColumn(identifier);
  pane->resetToolTipRects();
}

void DatabaseSearchPeptide_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  DatabaseSearchResult* result = searchResult();
  if (result == nullptr) return;
  std::vector<Chromatogram*> linked;
  if (Chromatogram* chromatogram = result->chromatogram()) linked.push_back(chromatogram);
  if (ChromatogramGroup* group = result->chromatogramGroup())
    for (Chromatogram* chromatogram : group->chromatograms())
      if (std::find(linked.begin(), linked.end(), chromatogram) == linked.end()) linked.push_back(chromatogram);
  for (Chromatogram* chromatogram : linked)
    if (std::find(objects.begin(), objects.end(), chromatogram) != objects.end())
      removeIonTableColumnForChromatogram(chromatogram);
}

// ---- Cells

const ResolvedQuantityColumn* DatabaseSearchPeptide_DisplayManager::resolvedColumn(const std::string& identifier) {
  DatabaseSearchResult* result = searchResult();
  ManagedObjectContext* context = result != nullptr ? result->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  CachedColumn& cached = resolvedColumns_[identifier];
  if (cached.generation != redrawGeneration_) {
    cached.column = resolveQuantityColumn(identifier, *context, result);
    cached.generation = redrawGeneration_;
  }
  return cached.column ? &*cached.column : nullptr;
}

std::shared_ptr<IonVolume> DatabaseSearchPeptide_DisplayManager::ionVolumeInColumn(std::string_view identifier,
                                                                                   std::size_t row) {
  const PeptideID* peptide = peptideAtRow(row);
  const ResolvedQuantityColumn* column = peptide != nullptr ? resolvedColumn(std::string(identifier)) : nullptr;
  return column != nullptr ? peptideIonVolumeInColumn(*peptide, *column) : nullptr;
}

std::string DatabaseSearchPeptide_DisplayManager::proteinTitle(const ProteinID& protein) {
  std::string title = protein.proteinAccession().value_or("");
  if (title.empty()) title = protein.proteinDescription().value_or("");
  if (title.empty()) title = std::string(unnamedProteinTitle);
  return title;
}

std::vector<ColumnDescriptor> DatabaseSearchPeptide_DisplayManager::peptideColumns() {
  const auto spectraOf = [this](std::size_t row) {
    const PeptideID* peptide = peptideAtRow(row);
    return peptide != nullptr ? inObjectIDOrder(peptide->fragmentSpectrum()) : std::vector<FragmentSpectrum*>{};
  };
  const auto proteinsOf = [this](std::size_t row) {
    const PeptideID* peptide = peptideAtRow(row);
    return peptide != nullptr ? inObjectIDOrder(peptide->proteinID()) : std::vector<ProteinID*>{};
  };
  const auto kindByCount = [](std::size_t count) {
    return count == 0 ? CellKind::text : count == 1 ? CellKind::button : CellKind::pullDown;
  };
  const auto sequenceOf = [this](std::size_t row) {
    const PeptideID* peptide = peptideAtRow(row);
    return peptide != nullptr ? qText(peptide->sequence().value_or("")) : QString();
  };
  const auto numberColumn = [this](std::string_view identifier, const char* title, const NumberFormatter* formatter,
                                   std::optional<double> (*read)(const PeptideID&)) {
    return ColumnDescriptor{
        .identifier = std::string(identifier),
        .title = QString::fromUtf8(title),
        .value =
            [this, formatter, read](std::size_t row) {
              const PeptideID* peptide = peptideAtRow(row);
              const std::optional<double> value = peptide != nullptr ? read(*peptide) : std::nullopt;
              return value ? qText(formatter->stringFromNumber(*value)) : QString();
            },
        .objectValue =
            [this, read](std::size_t row) {
              const PeptideID* peptide = peptideAtRow(row);
              const std::optional<double> value = peptide != nullptr ? read(*peptide) : std::nullopt;
              return value ? CellValue::ofNumber(*value) : CellValue::nil();
            },
        .sortKey = std::string(identifier)};
  };
  static const NumberFormatter chargeFormatter = decimalFormatter(0);
  static const NumberFormatter mzFormatter = decimalFormatter(4);

  std::vector<ColumnDescriptor> columns;
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(sequenceColumn),
      .title = QStringLiteral("Sequence"),
      .value = sequenceOf,
      .objectValue = [sequenceOf](std::size_t row) { return CellValue::ofText(sequenceOf(row).toStdString()); },
      .cellKind = [spectraOf, kindByCount](std::size_t row) { return kindByCount(spectraOf(row).size()); },
      .action =
          [this, spectraOf](std::size_t row) {
            const std::vector<FragmentSpectrum*> spectra = spectraOf(row);
            if (spectra.size() == 1) showFragmentSpectrum(row, spectra.front());
          },
      .sortKey = std::string(sequenceColumn),
      .foreground =
          [spectraOf](std::size_t row) {
            return spectraOf(row).empty() ? QColor() : NamedColors::color(NamedColor::systemBlue);
          },
      .menu =
          [this, spectraOf, sequenceOf](std::size_t row) {
            std::vector<CellMenuItem> items;
            const std::vector<FragmentSpectrum*> spectra = spectraOf(row);
            if (spectra.size() < 2) return items;
            // Every item reads the sequence; they differ in the spectrum they open.
            for (FragmentSpectrum* spectrum : spectra) {
              ManagedObjectHandle shown(spectrum);
              items.push_back(CellMenuItem{
                  .title = sequenceOf(row),
                  .action = [this, row, shown] { showFragmentSpectrum(row, shown.as<FragmentSpectrum>()); },
                  .enabled = validateAction(displayFragmentSpectrumSelector)});
            }
            return items;
          }});
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(proteinColumn),
      .title = QStringLiteral("Protein"),
      .value =
          [proteinsOf](std::size_t row) {
            const std::vector<ProteinID*> proteins = proteinsOf(row);
            return proteins.empty() ? QString() : qText(proteinTitle(*proteins.front()));
          },
      .cellKind = [proteinsOf, kindByCount](std::size_t row) { return kindByCount(proteinsOf(row).size()); },
      .sortKey = std::string(proteinColumn),
      .foreground = [](std::size_t) { return NamedColors::color(NamedColor::textColor); },
      .menu =
          [proteinsOf](std::size_t row) {
            std::vector<CellMenuItem> items;
            const std::vector<ProteinID*> proteins = proteinsOf(row);
            if (proteins.size() < 2) return items;
            for (const ProteinID* protein : proteins) items.push_back(CellMenuItem{.title = qText(proteinTitle(*protein))});
            return items;
          }});
  columns.push_back(numberColumn(scoreColumn, "Score", &scoreFormatter_,
                                 [](const PeptideID& peptide) { return peptide.score(); }));
  columns.push_back(numberColumn(expectationValueColumn, "Expectation Value", &expectationFormatter_,
                                 [](const PeptideID& peptide) { return peptide.expectationValue(); }));
  columns.push_back(numberColumn(chargeColumn, "Charge", &chargeFormatter, [](const PeptideID& peptide) {
    const std::optional<std::int32_t> charge = peptide.charge();
    return charge ? std::optional<double>(*charge) : std::nullopt;
  }));
  columns.push_back(numberColumn(mzColumn, "m/z", &mzFormatter, [](const PeptideID& peptide) { return peptide.mzValue(); }));
  return columns;
}

void DatabaseSearchPeptide_DisplayManager::sortRows(const std::string& key, bool ascending) {
  beginRedraw();
  // Each row's value is read once; the comparisons look them up.
  PeptideSortValues values;
  const bool quantityKey = parseQuantityColumnIdentifier(key).has_value();
  const ResolvedQuantityColumn* quantityColumn = quantityKey ? resolvedColumn(key) : nullptr;
  for (const ManagedObjectHandle& handle : rows_.content()) {
    const auto* peptide = handle.as<PeptideID>();
    if (peptide == nullptr) continue;
    PeptideSortValue value;
    if (quantityKey) {
      if (quantityColumn != nullptr) {
        std::shared_ptr<IonVolume> volume = peptideIonVolumeInColumn(*peptide, *quantityColumn);
        value.quantity.value = volume ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
        // Rows whose reference peptide lies outside a protein group come after rows without a value.
        value.quantity.hasReference = peptideCountsInColumn(*peptide, *quantityColumn);
      }
    } else if (key == sequenceColumn) {
      value.text = peptide->sequence().value_or("");
    } else if (key == proteinColumn) {
      const std::vector<ProteinID*> proteins = inObjectIDOrder(peptide->proteinID());
      if (!proteins.empty()) value.text = proteinTitle(*proteins.front());
    } else if (key == scoreColumn) {
      value.number = peptide->score();
    } else if (key == expectationValueColumn) {
      value.number = peptide->expectationValue();
    } else if (key == chargeColumn) {
      if (std::optional<std::int32_t> charge = peptide->charge()) value.number = *charge;
    } else if (key == mzColumn) {
      value.number = peptide->mzValue();
    }
    values.emplace(peptide->objectID(), std::move(value));
  }
  rows_.setSortDescriptors({peptideRowSort(key, ascending, quantityKey, std::move(values))});
}

// ---- Actions

void DatabaseSearchPeptide_DisplayManager::showFragmentSpectrum(std::size_t row, FragmentSpectrum* spectrum) {
  setClickedCell(row, std::string(sequenceColumn));
  displayFragmentSpectrumOfClickedRow(spectrum);
}

void DatabaseSearchPeptide_DisplayManager::quantityCellClicked(std::size_t row, std::string_view selector,
                                                              bool withOption) {
  clickedRow_ = row;
  if (selector == displayQuantitativeChromatogramSelector) displayFragmentSpectrumWithPrecursorChromatogram(withOption);
  else if (selector == excludeFromQuantityCalculationSelector) setClickedQuantityAcceptable(false);
  else if (selector == includeInQuantityCalculationSelector) setClickedQuantityAcceptable(true);
}

void DatabaseSearchPeptide_DisplayManager::setClickedCell(std::optional<std::size_t> row, std::string column) {
  clickedRow_ = row;
  clickedColumn_ = std::move(column);
}

bool DatabaseSearchPeptide_DisplayManager::respondsToAction(std::string_view selector) const {
  return std::find(std::begin(managerSelectors), std::end(managerSelectors), selector) != std::end(managerSelectors);
}

bool DatabaseSearchPeptide_DisplayManager::validateAction(std::string_view selector) const {
  return respondsToAction(selector) && searchResult() != nullptr;
}

void DatabaseSearchPeptide_DisplayManager::performAction(std::string_view selector, QObject* /*sender*/) {
  // Sent from the pane's context menu: the row under the menu, the column of the last click.
  if (selector == displayFragmentSpectrumSelector) displayFragmentSpectrumOfClickedRow(nullptr);
  else if (selector == displayQuantitativeChromatogramSelector) displayFragmentSpectrumWithPrecursorChromatogram(false);
  else if (selector == excludeFromQuantityCalculationSelector) setClickedQuantityAcceptable(false);
  else if (selector == includeInQuantityCalculationSelector) setClickedQuantityAcceptable(true);
}

// ---- Archive and pasteboard

void DatabaseSearchPeptide_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so an unsaved result is named as it will be found later.
  if (const DatabaseSearchResult* result = searchResult()) archiver.encodeUrl(searchResultURIKey, Url{uriOfObject(*result)});
}

Expected<void> DatabaseSearchPeptide_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  DatabaseSearchResult* result = nullptr;
  if (unarchiver.containsValueForKey(searchResultURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(searchResultURIKey);
    if (!uri) return unexpected(uri.error());
    result = dynamic_cast<DatabaseSearchResult*>(environment().objectOfURI(uri->absoluteString));
    if (result == nullptr) {
      logWarning(displaysLogCategory, "A peptide pane names the database search \"" + uri->absoluteString +
                                          "\", which this store does not hold; the pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  showResult(result);
  setHasChanges(false);
  return {};
}

Data DatabaseSearchPeptide_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const DatabaseSearchResult* result = searchResult()) archiver.encodeUrl(searchResultURIKey, Url{uriOfObject(*result)});
  return archiver.encodedData();
}

}  // namespace tessivane
