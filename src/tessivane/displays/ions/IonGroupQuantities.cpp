// IonGroup_DisplayManager - the quantity and charge state columns of the ion table, their cells, and
// the quantitative and m/z chromatograms of an ion in the linked chromatogram pane.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

#include <cmath>
#include <unordered_map>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/IonGroup.h"
#include "stored/Peptide.h"
#include "stored/groups/IonVolume.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/ChromatogramChooserPopover.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/LinkedPaneLocator.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/ions/IonGroup_Display.h"
#include "tessivane/displays/ions/IonGroup_DisplayManager.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

constexpr int smallSystemFontPixelSize = 11;
constexpr std::int64_t conversionPeakWidths = 14;

QColor colourOf(IonQuantityColour colour) {
  switch (colour) {
    case IonQuantityColour::systemRed: return quantityColour(QuantityColour::systemRed);
    case IonQuantityColour::normalised: return quantityColour(QuantityColour::normalisedGreen);
    case IonQuantityColour::systemBlue: break;
  }
  return quantityColour(QuantityColour::systemBlue);
}

}  // namespace

// ---- Columns

std::vector<std::string> IonGroup_DisplayManager::columnIdentifiersInOrder() const {
  IonGroup_Display* pane = ionGroupDisplay();
  if (pane == nullptr) return {};
  const RestorableTableView* table = pane->ionTable();
  std::vector<std::string> identifiers;
  for (int position = 0; position < table->columnCountInOrder(); ++position)
    identifiers.push_back(table->columnIdentifierAt(position));
  return identifiers;
}

Chromatogram* IonGroup_DisplayManager::chromatogramOfColumn(std::string_view identifier) const {
  IonGroup* group = ionGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  const std::optional<ResolvedQuantityColumn> column = resolveQuantityColumn(identifier, *context, nullptr);
  return column && column->isPlain() ? column->chromatogramObject() : nullptr;
}

std::shared_ptr<IonVolume> IonGroup_DisplayManager::ionVolumeInColumn(std::string_view identifier, std::size_t row) const {
  const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
  Chromatogram* run = ion != nullptr ? chromatogramOfColumn(identifier) : nullptr;
  return run != nullptr ? ion->ionVolumeFor(run) : nullptr;
}

std::vector<ColumnDescriptor> IonGroup_DisplayManager::fixedColumns() {
  const auto number = [this](std::string_view identifier, const char* title, auto read, auto write, int fractionDigits) {
    return ColumnDescriptor{
        .identifier = std::string(identifier),
        .title = QString::fromUtf8(title),
        .value =
            [this, read, fractionDigits](std::size_t row) {
              const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
              return ion != nullptr ? QString::number(read(*ion), 'f', fractionDigits) : QString();
            },
        .objectValue =
            [this, read](std::size_t row) {
              const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
              return ion != nullptr ? CellValue::ofNumber(read(*ion)) : CellValue::nil();
            },
        // Typed into the cell (a row added empty is filled so); a text that is no number leaves
        // the value as it was.
        .setValue =
            [this, write](std::size_t row, const QString& text) {
              bool isNumber = false;
              const double value = text.trimmed().toDouble(&isNumber);
              const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
              if (ion == nullptr || !isNumber || !std::isfinite(value)) return;
              write(*ion, value);
              ionsEditedInPlace();
            },
        .sortKey = std::string(identifier)};
  };
  std::vector<ColumnDescriptor> columns;
  columns.push_back(number(
      ionMzColumn, "m/z", [](const ChromatographicIon& ion) { return ion.mz(); },
      [](ChromatographicIon& ion, double value) { ion.setMz(value); }, 4));
  columns.push_back(number(
      ionRetentionTimeColumn, "Retention Time", [](const ChromatographicIon& ion) { return ion.retentionTime(); },
      [](ChromatographicIon& ion, double value) { ion.setRetentionTime(value); }, 2));
  columns.push_back(ColumnDescriptor{.identifier = std::string(ionSequenceColumn),
                                     .title = QStringLiteral("Sequence"),
                                     .value =
                                         [this](std::size_t row) {
                                           const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
                                           IonGroup* group = ionGroup();
                                           Peptide* peptide = ion != nullptr && group != nullptr
                                                                  ? ion->peptideIn(*group->managedObjectContext())
                                                                  : nullptr;
                                           return peptide != nullptr ? QString::fromStdString(peptide->sequence().value_or(""))
                                                                     : QString();
                                         },
                                     .sortKey = std::string(ionSequenceColumn)});
  return columns;
}

void IonGroup_DisplayManager::sortRows(const std::string& key, bool ascending) {
  // Each row's value is read once, when the sort is made; the comparisons look them up.
  Chromatogram* run = parseQuantityColumnIdentifier(key) ? chromatogramOfColumn(key) : nullptr;
  auto values = std::make_shared<std::unordered_map<const ChromatographicIon*, std::optional<double>>>();
  for (const std::shared_ptr<ChromatographicIon>& ion : rows_.content()) {
    std::optional<double> value;
    if (key == ionMzColumn) value = ion->mz();
    else if (key == ionRetentionTimeColumn) value = ion->retentionTime();
    else if (key == ionChargeStateColumn) value = static_cast<double>(ion->chargeState());
    else if (run != nullptr)
      if (const std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(run)) value = volume->normalizedValue();
    values->emplace(ion.get(), value);
  }
  const auto compare = [values](const std::shared_ptr<ChromatographicIon>& a, const std::shared_ptr<ChromatographicIon>& b) {
    const auto valueOf = [&values](const std::shared_ptr<ChromatographicIon>& ion) -> std::optional<double> {
      auto found = values->find(ion.get());
      return found != values->end() ? found->second : std::nullopt;
    };
    const std::optional<double> left = valueOf(a);
    const std::optional<double> right = valueOf(b);
    // An ion without a quantity comes before one with a quantity, so after it when sorted descending.
    if (left == right) return 0;
    if (!left) return -1;
    if (!right) return 1;
    return *left < *right ? -1 : 1;
  };
  rows_.setSortDescriptors({Rows::SortDescriptor{.key = key, .ascending = ascending, .compare = compare}});
}

ColumnDescriptor IonGroup_DisplayManager::quantityColumn(Chromatogram& chromatogram) {
  const std::string identifier = quantityColumnIdentifier(uriOfObject(chromatogram));
  const QString title = QString::fromStdString(ionQuantityColumnTitle(chromatogram.chromatogramName()));
  const auto valueOf = [this, identifier](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = ionVolumeInColumn(identifier, row);
    return volume != nullptr ? volume->normalizedValue() : 0.0;
  };
  const auto styleOf = [this, identifier](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = ionVolumeInColumn(identifier, row);
    return ionQuantityCellStyle(volume != nullptr ? volume->normalizedValue() : 0.0, volume != nullptr && volume->isNormalized());
  };
  const auto click = [this, identifier](std::size_t row) {
    clickedRow_ = row;
    clickedColumn_ = identifier;
    const bool option = ModifierMap::current().option;
    displayQuantitativePrecursorChromatogram(option, option);
  };
  return ColumnDescriptor{
      .identifier = identifier,
      .title = title,
      .toolTip =
          [this, identifier, title] {
            if (copyableColumns_.contains(identifier)) return QStringLiteral("Table column can be selected and copied");
            return headerToolTipsCleared_ ? QString() : title;
          },
      .value = [this, valueOf](std::size_t row) { return QString::fromStdString(quantityFormatter_.stringFromNumber(valueOf(row))); },
      .objectValue = [valueOf](std::size_t row) { return CellValue::ofNumber(valueOf(row)); },
      .roleValue =
          [styleOf](std::size_t row, int role) -> QVariant {
            if (role != Qt::FontRole) return {};
            QFont font = QApplication::font();
            font.setPixelSize(smallSystemFontPixelSize);
            font.setBold(styleOf(row).bold);
            return font;
          },
      .cellKind = [](std::size_t) { return CellKind::button; },
      .action = click,
      .sortKey = identifier,
      .sortsDescendingFirst = true,
      .foreground = [styleOf](std::size_t row) { return colourOf(styleOf(row).colour); },
      .menu =
          [this, identifier](std::size_t row) {
            const auto item = [this, identifier, row](const char* itemTitle, std::function<void()> act,
                                                      std::string_view selector = {},
                                                      Qt::KeyboardModifiers alternate = Qt::NoModifier) {
              return CellMenuItem{.title = QString::fromUtf8(itemTitle),
                                  .action =
                                      [this, identifier, row, act = std::move(act)] {
                                        clickedRow_ = row;
                                        clickedColumn_ = identifier;
                                        act();
                                      },
                                  .alternateModifiers = alternate,
                                  .selector = std::string(selector)};
            };
            // The alternative displays only; Option held at that moment stores, as a click would.
            std::vector<CellMenuItem> items{
                item("Quantitative Ion Chromatogram",
                     [this] { displayQuantitativePrecursorChromatogram(false, ModifierMap::current().option); },
                     displayQuantitativeSelector),
                item("Alternative Quantitative Ion Chromatogram",
                     [this] { displayQuantitativePrecursorChromatogram(true, ModifierMap::current().option); },
                     displayQuantitativeSelector, Qt::AltModifier),
                item("Zero out Ion Quantity", [this] { zeroOutQuantityOfIon(); }, zeroOutSelector)};
            for (auto& [itemTitle, act] : quantityMenuExtras(chromatogramOfColumn(identifier)))
              items.push_back(item(itemTitle, std::move(act)));
            return items;
          },
  };
}

ColumnDescriptor IonGroup_DisplayManager::chargeStateColumn(const std::string& title) {
  const auto chargeOf = [this](std::size_t row) -> std::optional<std::int64_t> {
    const std::shared_ptr<ChromatographicIon> ion = ionAtRow(row);
    return ion != nullptr ? std::optional<std::int64_t>(ion->chargeState()) : std::nullopt;
  };
  const QString header = QString::fromStdString(title);
  return ColumnDescriptor{
      .identifier = std::string(ionChargeStateColumn),
      .title = header,
      .toolTip = [header] { return header; },
      .value = [chargeOf](std::size_t row) { return QString::fromStdString(ionChargeStateText(chargeOf(row))); },
      .objectValue =
          [chargeOf](std::size_t row) {
            const std::optional<std::int64_t> charge = chargeOf(row);
            return charge ? CellValue::ofNumber(static_cast<double>(*charge)) : CellValue::nil();
          },
      .roleValue = [](std::size_t, int role) -> QVariant {
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
        return {};
      },
      .sortKey = std::string(ionChargeStateColumn),
      .foreground =
          [chargeOf](std::size_t row) {
            const std::optional<std::int64_t> charge = chargeOf(row);
            return charge && *charge < 0 ? quantityColour(QuantityColour::systemRed) : QColor();
          },
  };
}

bool IonGroup_DisplayManager::addIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  IonGroup_Display* pane = ionGroupDisplay();
  if (pane == nullptr) return false;
  if (chromatogram != nullptr) {
    const std::string identifier = quantityColumnIdentifier(uriOfObject(*chromatogram));
    ArrayControllerModel* model = pane->tableModel();
    int index = model->columnIndex(identifier);
    if (index < 0) {
      pane->appendColumn(quantityColumn(*chromatogram));
      index = model->columnIndex(identifier);
    }
    model->reloadColumn(index);
  }
  RestorableTableView* table = pane->ionTable();
  if (table->autosaveName().empty()) table->setColumnAutosave(&UserDefaults::standard(), std::string(autosaveName));
  pane->resetToolTipRects();
  return chromatogram != nullptr;
}

bool IonGroup_DisplayManager::addIonTableColumnForChargeStateFromChromatogram(Chromatogram* chromatogram) {
  IonGroup_Display* pane = ionGroupDisplay();
  if (pane == nullptr) return false;
  if (chromatogram != nullptr) {
    const std::string title = ionChargeStateColumnTitle(chromatogram->chromatogramName());
    ArrayControllerModel* model = pane->tableModel();
    if (const int index = model->columnIndex(ionChargeStateColumn); index >= 0) {
      // Retitled only: the tool tip and width stay those of the first determination.
      model->setHeaderData(index, Qt::Horizontal, QString::fromStdString(title), Qt::DisplayRole);
    } else {
      pane->insertColumn(chargeStateColumn(title), 2);
    }
  }
  RestorableTableView* table = pane->ionTable();
  if (table->autosaveName().empty()) table->setColumnAutosave(&UserDefaults::standard(), std::string(autosaveName));
  return chromatogram != nullptr;
}

void IonGroup_DisplayManager::removeIonTableColumnForChromatogram(Chromatogram* chromatogram) {
  IonGroup_Display* pane = ionGroupDisplay();
  if (pane == nullptr || chromatogram == nullptr) return;
  pane->removeColumn(quantityColumnIdentifier(uriOfObject(*chromatogram)));
}

void IonGroup_DisplayManager::removeIonQuantitiesForChromatogram(Chromatogram* chromatogram) {
  if (IonGroup* group = ionGroup(); group != nullptr && chromatogram != nullptr)
    group->removeIonQuantitiesForChromatogram(chromatogram);
  removeIonTableColumnForChromatogram(chromatogram);
}

void IonGroup_DisplayManager::redrawCell(const std::string& identifier, const ChromatographicIon& ion) {
  IonGroup_Display* pane = ionGroupDisplay();
  if (pane == nullptr) return;
  const int column = pane->tableModel()->columnIndex(identifier);
  if (column < 0) return;
  for (std::size_t row = 0; row < rows_.count(); ++row) {
    if (rows_.objectAtArrangedIndex(row).get() != &ion) continue;
    RestorableTableView* table = pane->ionTable();
    table->viewport()->update(table->visualRect(pane->tableModel()->index(static_cast<int>(row), column)));
    return;
  }
}

void IonGroup_DisplayManager::setIonVolumeValue(double value, ChromatographicIon& ion, std::uint64_t type,
                                                Chromatogram& chromatogram) {
  if (Expected<void> stored = ion.setIonVolumeWithValue(value, type, chromatogram); !stored) {
    logError(displaysLogCategory, "An ion quantity was not stored: " + stored.error().message());
    return;
  }
  redrawCell(quantityColumnIdentifier(uriOfObject(chromatogram)), ion);
}

void IonGroup_DisplayManager::setHeaderToolTips(std::set<std::string> copyable, bool cleared) {
  copyableColumns_ = std::move(copyable);
  headerToolTipsCleared_ = cleared;
}

void IonGroup_DisplayManager::setClickedCell(std::optional<std::size_t> row, std::string column) {
  clickedRow_ = row;
  clickedColumn_ = std::move(column);
}

void IonGroup_DisplayManager::zeroOutQuantityOfIon() {
  if (!clickedRow_ || !parseQuantityColumnIdentifier(clickedColumn_)) return;
  const std::shared_ptr<ChromatographicIon> ion = ionAtRow(*clickedRow_);
  Chromatogram* run = ion != nullptr ? chromatogramOfColumn(clickedColumn_) : nullptr;
  if (run == nullptr) return;
  const std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(run);
  setIonVolumeValue(0.0, *ion, volume != nullptr ? volume->typeOfQuantification() : 0, *run);
}

// ---- Quantitative chromatograms

void IonGroup_DisplayManager::displayQuantitativePrecursorChromatogram(bool changing, bool storing) {
  if (clickedRow_ && parseQuantityColumnIdentifier(clickedColumn_)) {
    const std::shared_ptr<ChromatographicIon> ion = ionAtRow(*clickedRow_);
    Chromatogram* run = ion != nullptr ? chromatogramOfColumn(clickedColumn_) : nullptr;
    if (run != nullptr) {
      std::uint64_t type = 0;
      if (changing) {
        const std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(run);
        type = alternativeIonQuantificationType(
            volume != nullptr ? std::optional<std::uint64_t>(volume->typeOfQuantification()) : std::nullopt,
            QuantitativeChromatogramPresenter::Settings::fromDefaults().quantifyByPeakMatching);
      }
      displayQuantitativePrecursorChromatogramForIon(ion.get(), type, run, storing);
    }
  }
  if (IonGroup_Display* pane = ionGroupDisplay()) pane->invalidateRestorableStateOfPane();
}

DisplayPane* IonGroup_DisplayManager::displayQuantitativePrecursorChromatogramForIon(ChromatographicIon* ion,
                                                                                    std::uint64_t type,
                                                                                    Chromatogram* chromatogram,
                                                                                    bool storing) {
  IonGroup* group = ionGroup();
  if (ion == nullptr || chromatogram == nullptr || group == nullptr) return nullptr;
  std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(chromatogram);
  double mz = 0.0;
  double time = 0.0;
  if (volume != nullptr) {
    if (type == 0) type = volume->typeOfQuantification();
    const ArchiveValue::Dictionary& info = volume->quantificationInfo();
    if (auto found = info.find("mz"); found != info.end()) mz = found->second.doubleValue().value_or(0.0);
    if (auto found = info.find("retentionTime"); found != info.end()) time = found->second.doubleValue().value_or(0.0);
  }
  if (volume == nullptr || mz == 0.0 || time == 0.0) {
    mz = ion->mz();
    time = ion->retentionTime();
  }
  // The ions' times are those of the group's run: another run of its group has its own time axis.
  Chromatogram* groupRun = group->chromatogram();
  if (groupRun != nullptr && groupRun != chromatogram) {
    ChromatogramGroup* runs = group->chromatogramGroup();
    const double converted = runs != nullptr ? runs->convertTimeFromChromatogramToChromatogram(time, groupRun, chromatogram) : time;
    time = preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*chromatogram, mz, converted, conversionPeakWidths)
               .value_or(converted);
  }
  if (!std::isfinite(mz) || !std::isfinite(time) || mz < 0.0 || time < 0.0) return nullptr;

  const QuantitativeChromatogramPresenter::Request request{.chromatogram = chromatogram,
                                                           .storedVolume = volume,
                                                           .storesResult = storing,
                                                           .ionPlace = QuantificationPlace{mz, time},
                                                           .quantificationType = static_cast<std::int64_t>(type)};
  QPointer<IonGroup_DisplayManager> self(this);
  // The ion is found again by its id when a quantity arrives: the group's set may have been read anew.
  const Uuid shownIon = ion->id();
  ManagedObjectHandle shownGroup(group);
  ManagedObjectHandle run(chromatogram);
  QuantitativeChromatogramPresenter presenter(*this, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Outcome shown =
      presenter.present(request, [self, shownIon, shownGroup, run](double quantity, std::int64_t storedType) {
        auto* ions = shownGroup.as<IonGroup>();
        const std::shared_ptr<ChromatographicIon> of = ions != nullptr ? ions->ionWith(shownIon) : nullptr;
        auto* in = run.as<Chromatogram>();
        if (self != nullptr && of != nullptr && in != nullptr)
          self->setIonVolumeValue(quantity, *of, static_cast<std::uint64_t>(storedType), *in);
      });
  focusHandBack_.start();
  return shown.chromatogramPane;
}

DisplayPane* IonGroup_DisplayManager::displayQuantityFor(ChromatographicIon* ion, Chromatogram* chromatogram) {
  return displayQuantitativePrecursorChromatogramForIon(ion, 0, chromatogram, false);
}

// ---- m/z chromatograms

void IonGroup_DisplayManager::displayMZChromatogram() {
  IonGroup* group = ionGroup();
  const std::size_t count = rows_.count();
  if (group == nullptr || count == 0) return;
  std::size_t row = count - 1;
  if (clickedRow_ && *clickedRow_ < count) {
    row = *clickedRow_;
    if (rows_.selectionIndexes() != Rows::IndexSet{row}) rows_.setSelectionIndexes({row});
  } else if (!rows_.selectionIndexes().empty()) {
    row = std::min(*rows_.selectionIndexes().begin(), count - 1);
  }
  ChromatogramGroup* runs = group->chromatogramGroup();
  const std::vector<Chromatogram*> members = runs != nullptr ? runs->chromatograms() : std::vector<Chromatogram*>{};
  if (!members.empty()) {
    IonGroup_Display* pane = ionGroupDisplay();
    if (pane == nullptr) return;
    if (rows_.selectionIndexes().empty()) rows_.setSelectionIndexes({row});
    QPointer<IonGroup_DisplayManager> self(this);
    mzChromatograms_.offerRuns(*pane->ionTable(), static_cast<int>(row), members, [self](int index) {
      if (self != nullptr) self->chromatogramSelectionForMZChromatogram(index);
    });
    return;
  }
  if (Chromatogram* run = group->chromatogram()) {
    mzChromatograms_.show(ionAtRow(row).get(), run);
    return;
  }
  IonMZChromatograms::showWarning(QStringLiteral("The chromatogram could not be generated."),
              QStringLiteral("The ion group must first be linked to a chromatogram"));
}

void IonGroup_DisplayManager::chromatogramSelectionForMZChromatogram(int index) {
  mzChromatograms_.closeChooser();
  IonGroup* group = ionGroup();
  ChromatogramGroup* runs = group != nullptr ? group->chromatogramGroup() : nullptr;
  const std::vector<Chromatogram*> members = runs != nullptr ? runs->chromatograms() : std::vector<Chromatogram*>{};
  if (index < 0 || static_cast<std::size_t>(index) >= members.size() || rows_.selectionIndexes().empty()) return;
  mzChromatograms_.show(ionAtRow(*rows_.selectionIndexes().begin()).get(), members[static_cast<std::size_t>(index)]);
}

}  // namespace tessivane
