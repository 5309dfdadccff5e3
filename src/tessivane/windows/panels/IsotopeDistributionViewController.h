// IsotopeDistributionViewController - the content of an isotope distribution window: a table of the
// ions of one container (a marker group, search result, search group or protein group) with their
// name, m/z and charge, and per chromatogram of the container a column (one more after it for a
// chromatogram measured against a reference group) whose cells show the ion's isotope ratios there
// as a small stacked bar, a button that asks the opening pane to show that isotope cluster, over a
// check box that marks the ion's quantity there as of acceptable quality.
//
// The rows are the isotope distribution operation's descriptions; the columns follow the container.
// Clicks on a chromatogram column's header sort the rows by the ions' (m/z - 1) x charge, both
// columns of a chromatogram alike. Copy puts the view on the clipboard as PDF and PNG with its
// selection as it was. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "operations/peptides/IsotopeDistributionOperation.h"
#include "platform/core/Error.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class ArrayControllerModel;
class CellDelegate;
class Chromatogram;
class IsotopeClusterDisplay;
class ManagedObject;
class MolecularReferenceGroup;
class RestorableTableView;
class UndoManager;

class IsotopeDistributionViewController final : public QWidget, public Responder {
public:
  using Row = IsotopeDistributionOperation::IonDescription;
  using ColourStack = std::function<std::vector<QColor>()>;
  using ErrorPresenter = std::function<void(const Error& error)>;

  static constexpr std::string_view nameColumn = "name";
  static constexpr std::string_view mzColumn = "mzValue";
  static constexpr std::string_view chargeColumn = "charge";
  static constexpr int columnWidth = 12;
  static constexpr std::string_view displayErrorMessage = "Error when displaying the isotopic distribution of an ion.";

  // colourStack gives the colours of the bars' bands (the colour manager's stack).
  explicit IsotopeDistributionViewController(ColourStack colourStack, QWidget* parent = nullptr);
  ~IsotopeDistributionViewController() override;

  ManagedObject* representedObject() const { return container_.get(); }
  // Rebuilds the chromatogram columns for container; nothing for the same container.
  void setRepresentedObject(ManagedObject* container);
  void setIonGroupViewController(std::weak_ptr<IsotopeClusterDisplay> opener) { opener_ = std::move(opener); }
  // Where an error is shown; an alert on the window unless set.
  void setErrorPresenter(ErrorPresenter presenter) { presentError_ = std::move(presenter); }

  ArrangedObjects<Row>& ionsController() { return ions_; }
  // Replaces the rows (the sort stays).
  void setIons(std::vector<Row> rows);
  RestorableTableView& isotopesTableView() const { return *table_; }
  ArrayControllerModel& model() const { return *model_; }

  // ---- columns ----
  void addTableColumnsForChromatogram(Chromatogram& chromatogram);
  // The chromatogram's column, made when missing; -1 for no chromatogram.
  int addIonTableForChromatogram(Chromatogram* chromatogram);
  // The reference column of chromatogram, made when missing and moved to index; -1 without either.
  int addTableColumnForMolecularReferenceGroup(MolecularReferenceGroup* group, Chromatogram* chromatogram, int index);
  void removeTableColumnsForChromatogram(const Chromatogram& chromatogram);
  // The identifiers of the columns in their present order.
  std::vector<std::string> columnIdentifiersInOrder() const;

  // ---- cells ----
  // The cell of a chromatogram or reference column at an arranged row; nullptr otherwise.
  const IsotopeDistributionOperation::ChromatogramDistribution* cellAt(std::size_t row, const std::string& identifier) const;
  // The bar picture of a cell (cached until the rows, the columns or the colours change).
  QImage barPicture(std::size_t row, const std::string& identifier) const;

  // ---- actions ----
  // Asks the opener to show the isotope cluster of the row's ion in the column's chromatogram.
  void displayIsotopicDistribution(std::size_t row, const std::string& identifier);
  // Marks the quantity of the cell as of acceptable quality, or not; nothing without one.
  void includeSelectorClicked(std::size_t row, const std::string& identifier, bool on);
  // Puts the view on the clipboard as PDF and PNG, keeping the selection.
  void copy();
  // Registers with undo the restoring of the row and column selection, then clears it.
  void prepareViewForCopyWithUndo(UndoManager& undo);

  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  void changeEvent(QEvent* event) override;

private:
  void addFixedColumns();
  int appendChromatogramColumn(const std::string& identifier, const std::string& title, const std::string& sortKey);
  void sortRows(const std::string& sortKey, bool ascending);
  int compareRows(const Row& a, const Row& b, const std::string& sortKey) const;
  std::optional<double> sortValueOf(const Row& row, const std::string& sortKey) const;
  ManagedObject* existingObject(const std::string& uri) const;

  ColourStack colourStack_;
  ManagedObjectHandle container_;
  std::weak_ptr<IsotopeClusterDisplay> opener_;
  ErrorPresenter presentError_;
  ArrangedObjects<Row> ions_;
  RestorableTableView* table_;
  ArrayControllerModel* model_;
  CellDelegate* delegate_;
  mutable std::unordered_map<const void*, QImage> pictures_;
  mutable std::unordered_map<ManagedObjectID, std::optional<double>> sortValues_;
};

}  // namespace tessivane
