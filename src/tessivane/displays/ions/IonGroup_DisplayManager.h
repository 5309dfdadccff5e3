// IonGroup_DisplayManager - the manager of the ion group pane ("IonGroupView"): the ions of one
// IonGroup as the rows of the ion table, with one quantity column per chromatogram the group is
// quantified in (appended after the others) and at most one charge state column (third), the group
// named by URI in the pane's archive ("ionGroupURI") and its drag ("IonGroupLinkage").
//
// Rows are the group's ion values, read anew whenever the set changes. Ions copy as ion items,
// columns as "ColumnValues" (one item per column, the numbers and their text); pasted text lines
// become ions and pasted column values go into the selected "mz" and "retentionTime" columns. Every
// edit of an ion in place marks the group changed, so the next save keeps it. The charge states are
// determined in the background with a progress window and a report on the pane's window; the link
// operations bring the quantity columns up to date once the quantification has run. A quantity
// cell opens the ion's quantitative chromatogram (with Option the quantity found is stored), a row
// its m/z chromatogram, in the chromatogram pane linked "IonChromatogram"; afterwards the table
// takes the focus back once the focus has settled. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>

#include "platform/core/Error.h"
#include "stored/ions/ChromatographicIon.h"
#include "stored/ions/IonGroupDisplayManager.h"
#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/framework/ChromatogramGroupLinkable.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/ions/IonGroupQuantities.h"
#include "tessivane/displays/ions/TableFocusHandBack.h"
#include "tessivane/displays/ions/rules/IonGroupPaneRules.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"


namespace tessivane {

class ChromatogramGroup;
class IonGroup;
class IonGroup_Display;
class IonQuantification;
class Operation;
class ProcessServices;

class IonGroup_DisplayManager : public DisplayPane_DisplayManager,
                                public ChromatogramLinkingSource,
                                public ChromatogramGroupLinkable,
                                public MapMarkerClickTarget,
                                public IonGroupDisplayManager {
public:
  using Rows = ArrangedObjects<std::shared_ptr<ChromatographicIon>>;

  static constexpr std::string_view className = "IonGroup_DisplayManager";
  static constexpr std::string_view ionGroupViewNib = "IonGroupView";
  static constexpr std::string_view ionGroupURIKey = "ionGroupURI";
  static constexpr std::string_view linkageTypeName = "IonGroupLinkage";
  static constexpr std::string_view autosaveName = "ionGroupTable";
  static constexpr std::string_view chargeStateProgressMessage = "Charge state determination";
  static constexpr std::string_view zeroOutSelector = "zeroOutQuantityOfIon:";
  static constexpr std::string_view displayQuantitativeSelector = "displayQuantitativePrecursorChromatogram:";
  static constexpr std::string_view displayMZChromatogramSelector = "displayMZChromatogram:";

  explicit IonGroup_DisplayManager(IonGroup* group = nullptr);
  ~IonGroup_DisplayManager() override;

  IonGroup* ionGroup() const;
  // Shows group (or nothing): the columns of the former group's runs and its charge state column
  // go, the rows are read anew, the group knows this pane and the saved panes go stale.
  void setIonGroup(IonGroup* group);
  Rows& ionTableController() { return rows_; }
  const Rows& ionTableController() const { return rows_; }
  std::size_t numberOfRowsInTableView() const { return rows_.count(); }
  std::shared_ptr<ChromatographicIon> ionAtRow(std::size_t row) const;
  IonGroup_Display* ionGroupDisplay() const;
  // Reads the group's ions anew as the rows (the sort and the selected ions kept).
  void readRows();
  // The fixed columns: m/z, retention time and sequence.
  virtual std::vector<ColumnDescriptor> fixedColumns();
  // Sorts the rows by the column whose sort key is key; rows without a number (no quantity in a
  // quantity column) come after the others.
  void sortRows(const std::string& key, bool ascending);

  std::string titleOfContent() const override;
  bool hasMSMSChromatogramMenu() const override;
  std::string kindOfObject() const override;
  std::string objectName() const override;
  // The m/z chromatogram needs a linked run.
  bool validateMenuItem(std::string_view selector) const;

  // ---- Rows and columns of the clipboard
  void copyObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes);
  // One item per column named (in table order): the rows' m/z, retention times, normalised
  // quantities (0 without one) or 0 for any other column.
  void copyArrangedObjectValuesAtColumns(const std::vector<std::string>& columnsInTableOrder);
  // The values of the items go into the selected columns as ionColumnPastePlan says; an item that
  // could not be read changes nothing in its column.
  void replaceArrangedObjectValuesAtColumns(const std::vector<std::string>& columnsInTableOrder,
                                            const std::vector<std::optional<std::vector<double>>>& items);
  // The ions of lines (each "m/z<TAB>time<TAB>charge"); lines whose m/z is no number are left out
  // (logged). Answers how many ions were added.
  std::size_t addIonsFromTextLines(const std::vector<std::string>& lines);
  // The kind of ion the group holds, read from a pasted item of type (text or file contents).
  virtual std::shared_ptr<ChromatographicIon> pastedIon(const Data& propertyList, std::string_view type) const {
    return ChromatographicIon::initWithPasteboardPropertyList(propertyList, type);
  }
  void removeObjectsAtArrangedObjectIndexes(const std::set<std::size_t>& indexes);
  // A new ion at mz and time (charge 0); answers it (none without a group).
  std::shared_ptr<ChromatographicIon> addIonWithMzAndTime(double mz, double time);
  // A new ion from a dropped label's data point.
  virtual void addIonFromDataPoint(const LabelDropPoint& point) { addIonWithMzAndTime(point.mz, point.time); }

  // ---- Charge states, links, unlinking
  // Saves, then determines the charge states in chromatogram in the background; a failed save is
  // told on the pane's window and nothing starts.
  void determineChargeStatesFromChromatogram(Chromatogram* chromatogram);
  bool linkToChromatogram(Chromatogram* chromatogram, bool deletingCurrentQuantities) override;
  bool linkToChromatogramGroup(ChromatogramGroup* group, bool deletingCurrentQuantities) override;
  bool linkToChromatogramGroup(ChromatogramGroup*, bool, bool, Error*) override { return false; }
  Expected<bool> linkToChromatogram(Chromatogram*, bool, bool) override { return false; }
  void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>&, bool) override {}
  // The group leaves its run and chromatogram group with every quantity; a failed save is told.
  void unlinkIonGroup();
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;

  // ---- Columns (need the pane; nothing before it is made)
  // Adds (or reloads) the quantity column of chromatogram; false for none.
  virtual bool addIonTableColumnForChromatogram(Chromatogram* chromatogram);
  virtual void removeIonTableColumnForChromatogram(Chromatogram* chromatogram);
  std::vector<std::string> columnIdentifiersInOrder() const;
  // Further items of a quantity cell's menu, each a title and what it does with the run.
  virtual std::vector<std::pair<const char*, std::function<void()>>> quantityMenuExtras(Chromatogram* /*run*/) { return {}; }
  // The quantity and charge state columns, their cells and the ions' chromatograms.
  IonGroupQuantities& quantities() { return quantities_; }
  const IonGroupQuantities& quantities() const { return quantities_; }

  // ---- Chromatograms
  // A click on the ion's marker in a map linked "IonGroupMap".
  void displayMZChromatogramForIon(ChromatographicIon& ion, Chromatogram* run) override {
    quantities_.mzChromatograms().show(&ion, run);
  }
  // The hand-back of the focus to the ion table after a quantity display.
  TableFocusHandBack& focusHandBack() { return focusHandBack_; }

  // ---- Archive and pasteboard
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return linkageTypeName; }
  Data pasteboardData() const override;

  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  // Tells the user of error on the pane's window (or the process's report sink without one).
  void presentError(const Error& error);

protected:
  DisplayPane* makeView() override;
  // A quantification in chromatograms has finished and its columns are shown.
  virtual void ionsQuantified(const std::vector<Chromatogram*>& /*chromatograms*/) {}
  // Whether the columns of a finished quantification are shown: unless it was cancelled.
  virtual bool showsQuantitiesOf(const IonQuantification& finished) const;
  // What a copied run column holds of an ion: its normalised quantity here.
  virtual double copiedQuantity(const IonVolume& volume) const;
  // The kind of ion the group holds, at m/z 0, charge 0 and time 0.
  virtual std::shared_ptr<ChromatographicIon> makeIon() const { return std::make_shared<ChromatographicIon>(0.0, 0, 0.0); }

private:
  std::vector<Chromatogram*> linkedChromatograms() const;
  void removeDynamicColumns();
  // The group keeps ions changed in place (a typed or pasted m/z or time), and the table shows them.
  void ionsEditedInPlace();
  void finishChargeStateDetermination(const Operation& operation, std::uint64_t determined);
  void start(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
             const std::shared_ptr<Operation>& completion) const;

  Rows rows_;
  TableFocusHandBack focusHandBack_;
  IonGroupQuantities quantities_{*this};
};

}  // namespace tessivane
