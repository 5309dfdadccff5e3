// MolecularReference_DisplayManager - the manager of the pane that edits a molecular reference group
// (a set of isotopic labels) as a table: one row per reference with its name, the residue it is
// based upon (chosen in a pop-up of the process's residue library by increasing monoisotopic mass,
// then "Terminus"), its added neutrons, its mass shift and its colour.
//
// The pane's link icon drags "MolecularReferencesLinkage" onto run panes, which assign the group to
// the run (or, with Option, take the assignment away); the drag carries the manager's archive (the
// group's URI, which names an object of this store only), made when a drop asks for it. A number
// cell refuses text that is no number, a colour cell text that names no colour, keeping the value.
// Nothing here saves the store. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QStringList>

#include "numerics/chemistry/Residue.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

class MolecularReference;
class MolecularReferenceGroup;
class MolecularReference_Display;

class MolecularReference_DisplayManager : public DisplayPane_DisplayManager {
public:
  using ReferenceRows = ArrangedObjects<ManagedObjectHandle>;

  static constexpr std::string_view className = "MolecularReference_DisplayManager";
  static constexpr std::string_view viewNib = "MolecularReferenceView";
  static constexpr std::string_view groupURIKey = "molecularReferenceGroupURI";
  static constexpr std::string_view linkageTypeName = "MolecularReferencesLinkage";
  static constexpr std::string_view nameColumn = "name";
  static constexpr std::string_view basedUponColumn = "basedUpon";
  static constexpr std::string_view neutronsColumn = "numberOfNeutrons";
  static constexpr std::string_view deltaMassColumn = "deltaMass";
  static constexpr std::string_view colorColumn = "color";
  // The colour swatch of a row.
  static constexpr int swatchWidth = 28;
  static constexpr int swatchHeight = 12;

  explicit MolecularReference_DisplayManager(MolecularReferenceGroup* group = nullptr);
  ~MolecularReference_DisplayManager() override;

  MolecularReferenceGroup* molecularReferenceGroup() const;
  MolecularReference_Display* referenceDisplay();

  // ---- Rows
  ReferenceRows& referenceMoleculesController() { return references_; }
  const ReferenceRows& referenceMoleculesController() const { return references_; }
  MolecularReference* referenceAtRow(std::size_t row) const;
  // Reads the group's references again, keeping the selected ones selected.
  void readReferenceRows();
  std::vector<ColumnDescriptor> referenceColumns();
  void sortReferences(const std::string& key, bool ascending);

  // ---- The residue pop-up
  // The choices: the library's residues by increasing monoisotopic mass, then a "Terminus" residue
  // of this manager. Built when the manager is made or read back.
  const Residues& residues() const { return residues_; }
  QStringList residueCodes() const;
  // Sets the residue of the reference at row to the choice at index; false (and nothing changed)
  // for a row or a choice that is not there.
  bool chooseResidue(std::size_t row, std::size_t index);
  // The code of the residue the reference at row is based upon; empty without one.
  QString residueCodeAtRow(std::size_t row) const;

  // ---- Editing
  // A new reference of the group (not saved); nullptr without a group.
  MolecularReference* addNewMolecularReference();
  // Deletes the references of the rows at indexes from the context (not saved); rows past the end
  // are passed over.
  void deleteArrangedMolecularReferences(const std::set<std::size_t>& indexes);
  // A click in the table makes the pane the window's active pane.
  void mouseClickedInTable();

  std::string titleOfContent() const override;
  std::string kindOfObject() const override;
  std::string objectName() const override;

  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view linkageType() const override { return linkageTypeName; }
  Data pasteboardData() const override;
  // pasteboardData() for the manager's own type, empty data for any other.
  Data pasteboardPropertyListForType(std::string_view type) const;

protected:
  DisplayPane* makeView() override;
  // The residues of the program's library, and the references sorted by name.
  void awakeInEnvironment() override;

private:
  void buildResidues();
  void showTitle();

  ReferenceRows references_;
  Residues residues_;
};

}  // namespace tessivane
