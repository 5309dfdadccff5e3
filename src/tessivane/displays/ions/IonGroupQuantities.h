// IonGroupQuantities - the quantity and charge state columns of the ion pane's table and their
// cells: one quantity column per run, whose cells show the ion's normalised quantity (bold and
// coloured as its style says), open the ion's quantitative chromatogram in the chromatogram pane
// linked "IonChromatogram" when clicked (Option held stores the quantity found) and carry a menu
// with the alternative chromatogram and the zeroing of the quantity; the charge state column at the
// third place. It keeps the cell the actions act on, and shows a row's m/z chromatogram. After a
// quantity display the table takes the focus back once it has settled. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/ions/IonMZChromatograms.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

class Chromatogram;
class ChromatographicIon;
class DisplayPane;
class IonGroup_DisplayManager;
class IonVolume;

class IonGroupQuantities {
public:
  // pane is the ion pane's manager: its group, rows and table, and the menu items its kind adds.
  explicit IonGroupQuantities(IonGroup_DisplayManager& pane);
  IonGroupQuantities(const IonGroupQuantities&) = delete;
  IonGroupQuantities& operator=(const IonGroupQuantities&) = delete;

  // ---- Columns (need the pane; nothing before it is made)
  // The run a quantity column shows; none for other columns.
  Chromatogram* chromatogramOfColumn(std::string_view identifier) const;
  std::shared_ptr<IonVolume> ionVolumeInColumn(std::string_view identifier, std::size_t row) const;
  // Adds (or reloads) the quantity column of chromatogram; false for none.
  bool addColumnForChromatogram(Chromatogram* chromatogram);
  void removeColumnForChromatogram(Chromatogram* chromatogram);
  // Adds the charge state column at the third place, or retitles the one there is.
  bool addIonTableColumnForChargeStateFromChromatogram(Chromatogram* chromatogram);
  // Stores value as ion's quantity in chromatogram and redraws its cell.
  void setIonVolumeValue(double value, ChromatographicIon& ion, std::uint64_t type, Chromatogram& chromatogram);
  // The quantity of the cell clicked last is set to 0, its type kept.
  void zeroOutQuantityOfIon();
  // The header tool tips of the quantity columns: the copy hint over copyable ones; with cleared no
  // tip at all, else the column's title.
  void setHeaderToolTips(std::set<std::string> copyable, bool cleared);
  // The cell the actions act on: its row and column.
  void setClickedCell(std::optional<std::size_t> row, std::string column);

  // ---- Chromatograms
  // The clicked quantity cell's chromatogram: with changing the alternative type; with storing
  // (Option held) the quantity found is stored.
  void displayQuantitativePrecursorChromatogram(bool changing, bool storing);
  // The quantitative chromatogram of ion in chromatogram, type 0 meaning the stored one's; nullptr
  // when nothing can be shown.
  DisplayPane* displayQuantitativePrecursorChromatogramForIon(ChromatographicIon* ion, std::uint64_t type,
                                                              Chromatogram* chromatogram, bool storing);
  DisplayPane* displayQuantityFor(ChromatographicIon* ion, Chromatogram* chromatogram);
  // The clicked (else selected, else last) row's m/z chromatogram; with a chromatogram group the
  // run is picked in a popover under the row first. Nothing on an empty table.
  void displayMZChromatogram();
  void chromatogramSelectionForMZChromatogram(int index);
  IonMZChromatograms& mzChromatograms() { return mzChromatograms_; }
  const IonMZChromatograms& mzChromatograms() const { return mzChromatograms_; }

private:
  ColumnDescriptor quantityColumn(Chromatogram& chromatogram);
  ColumnDescriptor chargeStateColumn(const std::string& title);
  void redrawCell(const std::string& identifier, const ChromatographicIon& ion);
  // The table's column widths and order are kept under the pane's name once it has columns.
  void keepColumnsSaved();

  IonGroup_DisplayManager& pane_;
  NumberFormatter quantityFormatter_;
  std::optional<std::size_t> clickedRow_;
  std::string clickedColumn_;
  std::set<std::string> copyableColumns_;
  bool headerToolTipsCleared_ = false;
  IonMZChromatograms mzChromatograms_;
};

}  // namespace tessivane
