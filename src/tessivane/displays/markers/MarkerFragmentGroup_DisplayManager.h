// MarkerFragmentGroup_DisplayManager - the manager of the pane that shows a marker fragment group
// (the input of the fragment-precursor correlation) as a table of fragment ion m/z values: a new
// fragment is a selected row of m/z 0.0 to be edited, selected rows are removed, and the pane drags
// onto parallel fragmentation panes, which work with the dragging manager itself.
//
// It is also the base of the molecular marker pane's manager, which shows the fragments of its
// selected marker here and takes over the archive (the represented object's URI under
// "markerFragmentGroupURI"), the click handling of the tables and the drag with a type of its own.
//
// The drag and the pane archive are typed: a drop inside the program reaches the manager through the
// drag's source; the bytes written for the drag type are the manager's archive (the group's URI,
// which names an object of this store only), and any other type is answered with empty data.
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "stored/markers/MarkerFragment.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class ManagedObject;
class MarkerFragmentGroup;
class MarkerFragmentGroup_Display;

class MarkerFragmentGroup_DisplayManager : public DisplayPane_DisplayManager {
public:
  using FragmentRows = ArrangedObjects<std::shared_ptr<MarkerFragment>>;

  static constexpr std::string_view className = "MarkerFragmentGroup_DisplayManager";
  static constexpr std::string_view viewNib = "MarkerFragmentGroupView";
  static constexpr std::string_view groupURIKey = "markerFragmentGroupURI";
  static constexpr std::string_view fragmentGroupTypeName = "MarkerFragmentGroup";
  static constexpr std::string_view fragmentMZColumn = "fragmentMZ";

  explicit MarkerFragmentGroup_DisplayManager(MarkerFragmentGroup* group = nullptr);
  ~MarkerFragmentGroup_DisplayManager() override;

  // The represented group; nullptr once it is gone (or in the marker pane, whose group is a marker
  // group).
  MarkerFragmentGroup* markerFragmentGroup() const;
  // The group whose fragments the fragment table shows.
  virtual MarkerFragmentGroup* shownFragmentGroup() const { return markerFragmentGroup(); }

  // The rows of the fragment table, by ascending m/z.
  FragmentRows& markerFragmentsController() { return fragments_; }
  const FragmentRows& markerFragmentsController() const { return fragments_; }
  // Reads the fragment rows of the shown group again, keeping the selected fragments selected.
  void readFragmentRows();
  virtual std::vector<ColumnDescriptor> fragmentColumns();

  // Appends a fragment of m/z 0.0 to the group, selects it and shows the new title.
  void addFragmentIon();
  // Removes the fragments of the rows at indexes from the shown group; rows past the end are passed
  // over, and no rows change nothing.
  virtual void removeArrangedMarkerFragmentsAtIndexes(const std::set<std::size_t>& indexes);
  // A click in one of the pane's tables makes the pane the window's active pane.
  void mouseClickedInTable();

  std::string titleOfContent() const override;
  std::string kindOfObject() const override;
  std::string objectName() const override;
  bool hasMSMSChromatogramMenu() const override { return true; }

  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view linkageType() const override { return fragmentGroupTypeName; }
  // The manager's archive.
  Data pasteboardData() const override;
  // pasteboardData() for the manager's own type, empty data for any other.
  Data pasteboardPropertyListForType(std::string_view type) const;

protected:
  // A manager of a subclass: shown (a stored object) with nib.
  MarkerFragmentGroup_DisplayManager(ManagedObject* shown, std::string nib);
  DisplayPane* makeView() override;
  // Tells the pane to show the title anew.
  void showTitle();
  // The fragment rows are sorted by m/z; a new fragment is selected.
  void selectFragment(const std::shared_ptr<MarkerFragment>& fragment);
  // Whether an archive's URI names an object this kind of pane shows.
  virtual bool showsObject(const ManagedObject& object) const;

private:
  FragmentRows fragments_;
};

}  // namespace tessivane
