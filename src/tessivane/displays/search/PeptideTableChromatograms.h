// PeptideTableChromatograms - where and when a peptide table's peptides elute: the clicked (else the
// selected) row's peptide or m/z chromatogram in the linked chromatogram pane, the chromatogram
// picked in a popover under the row when the group is linked to a chromatogram group (a warning
// when it is linked to no chromatogram), and the retention times of the selected peptides
// determined anew in the background, their end told in an alert on the pane's window. Main thread
// only.
#pragma once

#include <QtCore/QPointer>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/search/PeptideIsotopeActions.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

class QWidget;

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class Operation;
class PeptideTable_Display;
class StoredObject;

class PeptideTableChromatograms {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;

  // What the chromatogram actions ask of the kind of peptide pane.
  class Owner {
  public:
    // The group shown; nullptr for none or once it is gone.
    virtual StoredObject* representedGroup() const = 0;
    // The pane whose table shows the rows; nullptr before it is made.
    virtual PeptideTable_Display* peptideTableDisplay() const = 0;
    // What an action says when the group is linked to no chromatogram.
    virtual PeptideActionRules::AlertTexts unlinkedChromatogramAlert(
        PeptideActionRules::ChromatogramAction action) const = 0;
    // The chromatograms of the group's chromatogram group (empty without one), and the group's own
    // chromatogram (nullptr for none).
    virtual std::vector<Chromatogram*> chromatogramGroupChromatograms() const = 0;
    virtual Chromatogram* groupChromatogram() const = 0;
    // The per-row displays of the peptide at row.
    virtual void displayPeptideChromatogramOfRow(std::size_t row, Chromatogram* chromatogram) = 0;
    virtual void displayMZChromatogramOfRow(std::size_t row, Chromatogram* chromatogram) = 0;
    // Reloads the quantity columns and the named ones.
    virtual void reloadRowsInColumns(std::vector<std::string_view> columns) = 0;

  protected:
    ~Owner() = default;
  };

  static constexpr std::string_view retentionTimeColumn = "retentionTime";
  static constexpr std::string_view retentionTimeProgressMessage = "Determining Peptide Retention Times";

  // pane is the peptide pane's manager (its environment and window), owner answers for its kind,
  // rows are the table's rows and clickedRow the row of the last click in it (none: the selected
  // row); start starts the determination's operations.
  PeptideTableChromatograms(DisplayPane_DisplayManager& pane, Owner& owner, Rows& rows,
                            const std::optional<std::size_t>& clickedRow, PeptideIsotopeActions::Starter start)
      : pane_(pane), owner_(owner), rows_(rows), clickedRow_(clickedRow), start_(std::move(start)) {}
  PeptideTableChromatograms(const PeptideTableChromatograms&) = delete;
  PeptideTableChromatograms& operator=(const PeptideTableChromatograms&) = delete;

  // The row's peptide chromatogram or m/z chromatogram; nothing on an empty table.
  void displayPeptideChromatogram() { chooseChromatogramForRow(true); }
  void displayMZChromatogram() { chooseChromatogramForRow(false); }
  // The popover's pick: index into the group's chromatograms; -1 closes it and does nothing.
  void chromatogramSelectionForPeptideChromatogram(int index);
  void chromatogramSelectionForMZChromatogram(int index);
  // The popover of the group's chromatograms under row; chosen gets the picked chromatogram.
  void showChromatogramSelector(std::optional<std::size_t> row, std::function<void(Chromatogram*)> chosen);
  void closeChromatogramSelector();
  // The popover while it is open, else nullptr. Its first child is the chromatograms' pop-up button.
  QWidget* chromatogramSelectorView() const { return chromatogramSelector_; }

  // Saves the group's context, then determines the retention times of the selected peptides in
  // chromatogram (none: the operation reports it) in the background.
  void determineRetentionTimesOfSelectedPeptides(Chromatogram* chromatogram, bool consider18OLabel);

private:
  void chooseChromatogramForRow(bool peptideChromatogram);
  void displayChromatogramOfRow(bool peptideChromatogram, std::size_t row, Chromatogram* chromatogram);
  void finishRetentionTimeDetermination(const Operation& operation, std::uint64_t processed);

  DisplayPane_DisplayManager& pane_;
  Owner& owner_;
  Rows& rows_;
  const std::optional<std::size_t>& clickedRow_;
  PeptideIsotopeActions::Starter start_;
  QPointer<QWidget> chromatogramSelector_;
};

}  // namespace tessivane
