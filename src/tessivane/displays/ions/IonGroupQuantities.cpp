// IonGroupQuantities - the quantity and charge state columns of the ion table, their cells, and the
// quantitative and m/z chromatograms of an ion in the linked chromatogram pane.
#include "tessivane/displays/ions/IonGroupQuantities.h"

#include <cmath>

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/LocaleNumberSymbols.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonGroup.h"
#include "stored/Peptide.h"
#include "stored/groups/IonVolume.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"
#include "tessivane/displays/common/rules/QuantityCellStyle.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/ions/IonGroup_Display.h"
#include "tessivane/displays/ions/IonGroup_DisplayManager.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

constexpr int smallSystemFontPixelSize = 11;
// The reach, in peak width intervals, of the search for a precise local time around a time
// converted to another run.
constexpr std::int64_t conversionPeakWidths = 14;

// The switch has no default, so that a compiler can warn of an enumerator added later; blue leaves
// the switch and shares the final return, which also covers a value outside the enumeration.
QColor colourOf(IonQuantityColour colour) {
  switch (colour) {
    case IonQuantityColour::systemRed:
      return quantityColour(QuantityColour::systemRed);
    case IonQuantityColour::normalised:
      return quantityColour(QuantityColour::normalisedGreen);
    case IonQuantityColour::systemBlue:
      break;
  }
  return quantityColour(QuantityColour::systemBlue);
}

}  // namespace

// The pane is held by reference and must outlive this object, since the columns' closures reach
// their ions through it. The user's decimal separator is read here, once per pane, and not per
// cell.
IonGroupQuantities::IonGroupQuantities(IonGroup_DisplayManager& pane)
    : pane_(pane), quantityFormatter_(quantityValueFormatter(userDecimalSeparator())), mzChromatograms_(pane) {}

// ---- Columns

Chromatogram* IonGroupQuantities::chromatogramOfColumn(std::string_view identifier) const {
  // Looks the run up anew at each call, through the managed object context of the group now shown,
  // so that callers hold no run pointer between events. Without a group or a context no column can
  // be resolved.
  IonGroup* group = pane_.ionGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  const std::optional<ResolvedQuantityColumn> column = resolveQuantityColumn(identifier, *context, nullptr);
  // Only a plain column stands for one run. Any other gives nullptr, which the cells show as 0 and
  // the clicks ignore.
  return column && column->isPlain() ? column->chromatogramObject() : nullptr;
}

// One nullptr stands for several cases: no ion at the row, a column that resolves to no run, or an
// ion without a volume for that run. Callers that must tell them apart have to ask for the ion and
// the run themselves.
std::shared_ptr<IonVolume> IonGroupQuantities::ionVolumeInColumn(std::string_view identifier, std::size_t row) const {
  const std::shared_ptr<ChromatographicIon> ion = pane_.ionAtRow(row);
  Chromatogram* run = ion != nullptr ? chromatogramOfColumn(identifier) : nullptr;
  return run != nullptr ? ion->ionVolumeFor(run) : nullptr;
}

// The closures capture the identifier by value and this object by pointer, but not the
// chromatogram, so the column may outlast the reference passed in. They do need this object to be
// alive for as long as the table may call them.
ColumnDescriptor IonGroupQuantities::quantityColumn(Chromatogram& chromatogram) {
  const std::string identifier = quantityColumnIdentifier(uriOfObject(chromatogram));
  const QString title = QString::fromStdString(ionQuantityColumnTitle(chromatogram.chromatogramName()));
  // A missing volume counts as 0.0, so an ion that was not quantified in the run reads and
  // compares like one with a stored zero.
  const auto valueOf = [this, identifier](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = ionVolumeInColumn(identifier, row);
    return volume != nullptr ? volume->normalizedValue() : 0.0;
  };
  const auto styleOf = [this, identifier](std::size_t row) {
    const std::shared_ptr<IonVolume> volume = ionVolumeInColumn(identifier, row);
    return ionQuantityCellStyle(volume != nullptr ? volume->normalizedValue() : 0.0,
                                volume != nullptr && volume->isNormalized());
  };
  // The cell must be recorded before the display is asked for, because the display method takes
  // its ion and run from the recorded cell. Option held at the click does two things at once: it
  // switches to the alternative type and asks for the result to be stored.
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
            // Evaluated when the tip is asked for, so a later setHeaderToolTips takes effect
            // without rebuilding the column. The copyable hint wins over the cleared state.
            if (copyableColumns_.contains(identifier)) return QStringLiteral("Table column can be selected and copied");
            return headerToolTipsCleared_ ? QString() : title;
          },
      .value =
          [this, valueOf](std::size_t row) {
            return QString::fromStdString(quantityFormatter_.stringFromNumber(valueOf(row)));
          },
      .objectValue = [valueOf](std::size_t row) { return CellValue::ofNumber(valueOf(row)); },
      .roleValue = [styleOf](std::size_t row, int role) -> QVariant {
        // Bold is the only part of the style given here; the colour goes through the foreground
        // closure below. Other roles get an invalid QVariant, which in Qt means no value.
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
            // Wraps an entry's action so that the cell is recorded when the entry is chosen, not
            // when the menu is built. Without that, the action would work on the cell clicked
            // last, which may be another one.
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
                item(
                    "Quantitative Ion Chromatogram",
                    [this] { displayQuantitativePrecursorChromatogram(false, ModifierMap::current().option); },
                    IonGroup_DisplayManager::displayQuantitativeSelector),
                item(
                    "Alternative Quantitative Ion Chromatogram",
                    [this] { displayQuantitativePrecursorChromatogram(true, ModifierMap::current().option); },
                    IonGroup_DisplayManager::displayQuantitativeSelector, Qt::AltModifier),
                item(
                    "Zero out Ion Quantity", [this] { zeroOutQuantityOfIon(); },
                    IonGroup_DisplayManager::zeroOutSelector)};
            // The pane's extra entries go through the same wrapper, so they too may rely on the
            // recorded cell. The run handed over is nullptr when the column resolves to none.
            for (auto& [itemTitle, act] : pane_.quantityMenuExtras(chromatogramOfColumn(identifier)))
              items.push_back(item(itemTitle, std::move(act)));
            return items;
          },
  };
}

ColumnDescriptor IonGroupQuantities::chargeStateColumn(const std::string& title) {
  // An empty optional keeps "no ion at this row" apart from a charge of 0; the text, the value and
  // the colour each build on that difference.
  const auto chargeOf = [this](std::size_t row) -> std::optional<std::int64_t> {
    const std::shared_ptr<ChromatographicIon> ion = pane_.ionAtRow(row);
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
            // Only negative charges are coloured: -2 gives red, while 2, 0 and a missing ion give
            // an invalid QColor, which names no colour.
            const std::optional<std::int64_t> charge = chargeOf(row);
            return charge && *charge < 0 ? quantityColour(QuantityColour::systemRed) : QColor();
          },
  };
}

// The result tells whether a chromatogram was given and the pane has its display, not whether a
// column was added: a run whose column already exists also gives true. With nullptr the call still
// sets up the saving of the columns and resets the tool tips.
bool IonGroupQuantities::addColumnForChromatogram(Chromatogram* chromatogram) {
  IonGroup_Display* pane = pane_.ionGroupDisplay();
  if (pane == nullptr) return false;
  if (chromatogram != nullptr) {
    const std::string identifier = quantityColumnIdentifier(uriOfObject(*chromatogram));
    ArrayControllerModel* model = pane->tableModel();
    // The identifier comes from the run's URI, so adding the same run twice finds the first column
    // and only reloads its cells.
    int index = model->columnIndex(identifier);
    if (index < 0) {
      pane->appendColumn(quantityColumn(*chromatogram));
      // Asked again because the index found before the append is negative and reloadColumn needs
      // the real position.
      index = model->columnIndex(identifier);
    }
    model->reloadColumn(index);
  }
  keepColumnsSaved();
  pane->resetToolTipRects();
  return chromatogram != nullptr;
}

// There is one charge state column, whatever number of runs it was determined from, since its
// cells read the charge from the ion itself. The run only supplies the title, so a second
// determination renames the column.
bool IonGroupQuantities::addIonTableColumnForChargeStateFromChromatogram(Chromatogram* chromatogram) {
  IonGroup_Display* pane = pane_.ionGroupDisplay();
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
  keepColumnsSaved();
  return chromatogram != nullptr;
}

// The display is used without a check, so callers must have made sure that it exists, as both do.
// An autosave name that is already set stays as it is, which makes repeated calls harmless.
void IonGroupQuantities::keepColumnsSaved() {
  RestorableTableView* table = pane_.ionGroupDisplay()->ionTable();
  if (table->autosaveName().empty())
    table->setColumnAutosave(&UserDefaults::standard(), std::string(IonGroup_DisplayManager::autosaveName));
}

// The column is found by the run's URI, so the run must still be a live object here: when a run is
// deleted, its column has to go first.
void IonGroupQuantities::removeColumnForChromatogram(Chromatogram* chromatogram) {
  IonGroup_Display* pane = pane_.ionGroupDisplay();
  if (pane == nullptr || chromatogram == nullptr) return;
  pane->removeColumn(quantityColumnIdentifier(uriOfObject(*chromatogram)));
}

// Repaints a single cell instead of the column. The ion is compared by address, so an equal ion
// from a set read anew does not match; an ion or column that is not shown is skipped silently.
void IonGroupQuantities::redrawCell(const std::string& identifier, const ChromatographicIon& ion) {
  IonGroup_Display* pane = pane_.ionGroupDisplay();
  if (pane == nullptr) return;
  const int column = pane->tableModel()->columnIndex(identifier);
  if (column < 0) return;
  const IonGroup_DisplayManager::Rows& rows = pane_.ionTableController();
  for (std::size_t row = 0; row < rows.count(); ++row) {
    if (rows.objectAtArrangedIndex(row).get() != &ion) continue;
    RestorableTableView* table = pane->ionTable();
    // visualRect answers in viewport coordinates, so the update has to go to the viewport and not
    // to the table itself.
    table->viewport()->update(table->visualRect(pane->tableModel()->index(static_cast<int>(row), column)));
    return;
  }
}

// Stores first and repaints only on success. The cell draws from the stored volume, not from the
// value passed in, so after a failure, which is just logged, there is nothing new to draw.
void IonGroupQuantities::setIonVolumeValue(double value, ChromatographicIon& ion, std::uint64_t type,
                                           Chromatogram& chromatogram) {
  if (Expected<void> stored = ion.setIonVolumeWithValue(value, type, chromatogram); !stored) {
    logError(displaysLogCategory, "An ion quantity was not stored: " + stored.error().message());
    return;
  }
  redrawCell(quantityColumnIdentifier(uriOfObject(chromatogram)), ion);
}

// Replaces both settings together; the set holds column identifiers, compared exactly with those
// of the quantity columns.
void IonGroupQuantities::setHeaderToolTips(std::set<std::string> copyable, bool cleared) {
  copyableColumns_ = std::move(copyable);
  headerToolTipsCleared_ = cleared;
}

// The row is a position in the table, not an ion: it means whichever ion stands there when the
// position is read. Without a row the click-driven actions on quantities do nothing.
void IonGroupQuantities::setClickedCell(std::optional<std::size_t> row, std::string column) {
  clickedRow_ = row;
  clickedColumn_ = std::move(column);
}

void IonGroupQuantities::zeroOutQuantityOfIon() {
  // The recorded cell may lie in any column, so an identifier that is not of a quantity column
  // ends the action here.
  if (!clickedRow_ || !parseQuantityColumnIdentifier(clickedColumn_)) return;
  const std::shared_ptr<ChromatographicIon> ion = pane_.ionAtRow(*clickedRow_);
  Chromatogram* run = ion != nullptr ? chromatogramOfColumn(clickedColumn_) : nullptr;
  if (run == nullptr) return;
  const std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(run);
  // Stores a quantity of zero rather than removing the volume. The type of quantification is kept,
  // so a later display still uses the same method; an ion without a volume gets type 0.
  setIonVolumeValue(0.0, *ion, volume != nullptr ? volume->typeOfQuantification() : 0, *run);
}

// ---- Quantitative chromatograms

void IonGroupQuantities::displayQuantitativePrecursorChromatogram(bool changing, bool storing) {
  // Type 0 asks the display below to take the stored type. When changing, the alternative is
  // chosen from the stored type or, for an ion without a volume, from no type and the user's peak
  // matching default.
  if (clickedRow_ && parseQuantityColumnIdentifier(clickedColumn_)) {
    const std::shared_ptr<ChromatographicIon> ion = pane_.ionAtRow(*clickedRow_);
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
  // Runs even when no chromatogram could be shown.
  if (IonGroup_Display* pane = pane_.ionGroupDisplay()) pane->invalidateRestorableStateOfPane();
}

DisplayPane* IonGroupQuantities::displayQuantitativePrecursorChromatogramForIon(ChromatographicIon* ion,
                                                                                std::uint64_t type,
                                                                                Chromatogram* chromatogram,
                                                                                bool storing) {
  IonGroup* group = pane_.ionGroup();
  if (ion == nullptr || chromatogram == nullptr || group == nullptr) return nullptr;
  std::shared_ptr<IonVolume> volume = ion->ionVolumeFor(chromatogram);
  double mz = 0.0;
  double time = 0.0;
  if (volume != nullptr) {
    // Type 0 means "as stored". It remains 0 when the ion has no volume for this run, and an
    // explicit type from the caller wins over the stored one.
    if (type == 0) type = volume->typeOfQuantification();
    const ArchiveValue::Dictionary& info = volume->quantificationInfo();
    // An absent or non-numeric entry reads as 0.0, which the test below takes as unknown.
    if (auto found = info.find("mz"); found != info.end()) mz = found->second.doubleValue().value_or(0.0);
    if (auto found = info.find("retentionTime"); found != info.end()) time = found->second.doubleValue().value_or(0.0);
  }
  // The place is replaced as a pair: a stored m/z of 512.3 without a time is dropped, and both
  // values come from the ion. Mixing the two sources could point at a place where neither lies.
  if (volume == nullptr || mz == 0.0 || time == 0.0) {
    mz = ion->mz();
    time = ion->retentionTime();
  }
  // The ions' times are those of the group's run: another run of its group has its own time axis.
  Chromatogram* groupRun = group->chromatogram();
  if (groupRun != nullptr && groupRun != chromatogram) {
    ChromatogramGroup* runs = group->chromatogramGroup();
    const double converted =
        runs != nullptr ? runs->convertTimeFromChromatogramToChromatogram(time, groupRun, chromatogram) : time;
    // The converted time only tells where to look. A precise time found for this m/z within 14
    // peak width intervals replaces it; when none is found, the converted time stands.
    time =
        preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*chromatogram, mz, converted, conversionPeakWidths)
            .value_or(converted);
  }
  // Checked after the conversion, which may have changed the time: a result of -0.4 or a NaN ends
  // here. Zero passes.
  if (!std::isfinite(mz) || !std::isfinite(time) || mz < 0.0 || time < 0.0) return nullptr;

  const QuantitativeChromatogramPresenter::Request request{.chromatogram = chromatogram,
                                                           .storedVolume = volume,
                                                           .storesResult = storing,
                                                           .ionPlace = QuantificationPlace{mz, time},
                                                           .quantificationType = static_cast<std::int64_t>(type)};
  // The quantity may arrive after the pane has been closed; a QPointer turns null when its object
  // is destroyed, where a captured this would dangle.
  QPointer<IonGroup_DisplayManager> self(&pane_);
  // The ion is found again by its id when a quantity arrives: the group's set may have been read anew.
  const Uuid shownIon = ion->id();
  ManagedObjectHandle shownGroup(group);
  ManagedObjectHandle run(chromatogram);
  QuantitativeChromatogramPresenter presenter(pane_, QuantitativeChromatogramPresenter::Settings::fromDefaults());
  const QuantitativeChromatogramPresenter::Outcome shown =
      presenter.present(request, [self, shownIon, shownGroup, run](double quantity, std::int64_t storedType) {
        // The ion is sought in the group of the request, not in the one the pane shows by now. If
        // the pane has moved on, the quantity is still stored with its own ion, and redrawCell
        // simply finds no row for it.
        auto* ions = shownGroup.as<IonGroup>();
        const std::shared_ptr<ChromatographicIon> of = ions != nullptr ? ions->ionWith(shownIon) : nullptr;
        auto* in = run.as<Chromatogram>();
        if (self != nullptr && of != nullptr && in != nullptr)
          self->quantities().setIonVolumeValue(quantity, *of, static_cast<std::uint64_t>(storedType), *in);
      });
  pane_.focusHandBack().start();
  return shown.chromatogramPane;
}

// Shows the quantity by its stored type, with the request not to store the result.
DisplayPane* IonGroupQuantities::displayQuantityFor(ChromatographicIon* ion, Chromatogram* chromatogram) {
  return displayQuantitativePrecursorChromatogramForIon(ion, 0, chromatogram, false);
}

// ---- m/z chromatograms

void IonGroupQuantities::displayMZChromatogram() {
  IonGroup* group = pane_.ionGroup();
  IonGroup_DisplayManager::Rows& rows = pane_.ionTableController();
  const std::size_t count = rows.count();
  if (group == nullptr || count == 0) return;
  // Picks the ion in three steps: the clicked row if it still exists, else the first selected one,
  // else the last row. With 10 rows, a stale click on 12 and rows 3 and 7 selected, row 3 is
  // taken; with nothing selected, row 9.
  std::size_t row = count - 1;
  if (clickedRow_ && *clickedRow_ < count) {
    row = *clickedRow_;
    // The clicked row becomes the sole selection because the answer to the run chooser takes its
    // ion from the selection. The comparison avoids setting a selection that is already right.
    if (rows.selectionIndexes() != IonGroup_DisplayManager::Rows::IndexSet{row}) rows.setSelectionIndexes({row});
  } else if (!rows.selectionIndexes().empty()) {
    row = std::min(*rows.selectionIndexes().begin(), count - 1);
  }
  ChromatogramGroup* runs = group->chromatogramGroup();
  const std::vector<Chromatogram*> members = runs != nullptr ? runs->chromatograms() : std::vector<Chromatogram*>{};
  // A linked group of runs goes before the single run. The method ends once the choice is offered;
  // chromatogramSelectionForMZChromatogram carries on with the index chosen.
  if (!members.empty()) {
    IonGroup_Display* pane = pane_.ionGroupDisplay();
    if (pane == nullptr) return;
    // Only the fallback to the last row arrives here without a selection; unselected, it would
    // make the chosen run be ignored.
    if (rows.selectionIndexes().empty()) rows.setSelectionIndexes({row});
    QPointer<IonGroup_DisplayManager> self(&pane_);
    mzChromatograms_.offerRuns(*pane->ionTable(), static_cast<int>(row), members, [self](int index) {
      if (self != nullptr) self->quantities().chromatogramSelectionForMZChromatogram(index);
    });
    return;
  }
  // A single linked run leaves nothing to choose, so the chromatogram is shown at once.
  if (Chromatogram* run = group->chromatogram()) {
    mzChromatograms_.show(pane_.ionAtRow(row).get(), run);
    return;
  }
  IonMZChromatograms::showWarning(QStringLiteral("The chromatogram could not be generated."),
                                  QStringLiteral("The ion group must first be linked to a chromatogram"));
}

void IonGroupQuantities::chromatogramSelectionForMZChromatogram(int index) {
  // Closed before any check, so that the chooser goes away even when the index turns out to be
  // unusable.
  mzChromatograms_.closeChooser();
  IonGroup* group = pane_.ionGroup();
  ChromatogramGroup* runs = group != nullptr ? group->chromatogramGroup() : nullptr;
  // The members are read anew instead of being kept from the offer, so the index is checked
  // against the present list: if the group has shrunk from 5 runs to 3, index 4 is ignored.
  const std::vector<Chromatogram*> members = runs != nullptr ? runs->chromatograms() : std::vector<Chromatogram*>{};
  const IonGroup_DisplayManager::Rows& rows = pane_.ionTableController();
  if (index < 0 || static_cast<std::size_t>(index) >= members.size() || rows.selectionIndexes().empty()) return;
  mzChromatograms_.show(pane_.ionAtRow(*rows.selectionIndexes().begin()).get(),
                        members[static_cast<std::size_t>(index)]);
}

}  // namespace tessivane
