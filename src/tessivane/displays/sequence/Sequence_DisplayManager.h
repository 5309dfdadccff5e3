// Sequence_DisplayManager - the manager of a sequence pane: it reads the peptide typed into the
// pane against the residue library (unknown codes kept, marked red), stores the normalised text in
// the shown Sequence, holds the masses of the termini and residues and the fragment ion masses of
// every position, answers the fragment ion table's cells, and tells linked spectrum panes which
// ions are selected and in which colour to label them. It is dragged as "LabelFragmentIons",
// carrying only the sequence's URI: a spectrum pane that takes the drop links itself to the source
// pane, which must be of this application.
//
// Masses are computed lazily, in one pass over the sequence, so that typing a long peptide stays
// quick; the label of an ion is the one its FragmentIon row gives. Without a residue library
// nothing is parsed and nothing written. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/Color.h"
#include "numerics/chemistry/FragmentIon.h"
#include "numerics/chemistry/MassValue.h"
#include "numerics/chemistry/Residue.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/SequenceFormatting.h"
#include "tessivane/displays/sequence/rules/TypedSequence.h"
#include "tessivane/displays/spectrum/FragmentIonLabelSource.h"

namespace tessivane {

class ResidueLibrary;
class Sequence;
class Sequence_Display;

class Sequence_DisplayManager : public DisplayPane_DisplayManager, public FragmentIonLabelSource, public SequenceFormatting {
public:
  static constexpr std::string_view className = "Sequence_DisplayManager";
  static constexpr std::string_view sequenceViewNib = "SequenceView";
  static constexpr std::string_view labelFragmentIonsTypeName = "LabelFragmentIons";
  static constexpr std::string_view representedObjectURIKey = "representedObjectURI";
  static constexpr std::string_view chargeStateDefault = "ChargeState";
  static constexpr std::string_view averageMassDefault = "AverageMass";

  explicit Sequence_DisplayManager(Sequence* sequence = nullptr);
  ~Sequence_DisplayManager() override;

  Sequence* sequence() const;
  void setSequence(Sequence* sequence);
  Sequence_Display* sequenceDisplay();

  // The library of the program the sequence's store belongs to; nullptr without one.
  ResidueLibrary* residueLibrary() const;

  // ---- Parsing ----
  // Reads text (empty: nothing changes, and the answer is empty), stores the residues and the
  // normalised text, and recalculates; the answer is what the entry shows.
  TypedSequence typedSequence(std::string_view text);
  // The same, as the entry shows it: codes the library does not know in red.
  AttributedText formattSequence(std::string_view text) override;
  // Rebuilds the pane's ion table and links (when the pane is loaded).
  void residueLibraryDidChange() override;
  TypedSequence generateResiduesFromSequence(std::string_view text);
  const Residues& sequenceOfResidues() const { return residues_; }
  // Keeps residues, writes their text into the sequence (not without a library), marks the masses stale.
  void setSequenceOfResidues(Residues residues);
  bool requiresRecalculation() const { return requiresRecalculation_; }

  // ---- Masses ----
  void calculateMasses();
  MassValue nTerminalMass();
  MassValue cTerminalMass();
  MassValue residueMass();
  // The fragment ion mass of a series in row (from 0); none outside the table or for another key.
  std::optional<double> fragmentIonMass(std::string_view key, std::size_t row);
  std::size_t numberOfRows() const { return residues_.size(); }
  std::string codeOfResidue(std::size_t row) const;
  std::optional<double> massOfResidue(std::size_t row) const;

  // ---- Colours and selection ----
  // The colour of an ion column's values: the colour given to it, else the text colour.
  Color colorOfColumn(std::string_view identifier) const;
  void setColorOfColumn(std::string_view identifier, const Color& color);
  // The table's selection changed: while linked to a spectrum pane, the ion columns take their
  // colours; linked spectra redraw their labels.
  void tableViewSelectionDidChange();
  bool hasSequenceLinks() const;

  // ---- FragmentIonLabelSource ----
  std::vector<Label> selectedFragmentIonLabels() override;
  Color colorOfSelectedColumns() const override { return colorOfSelectedColumns_; }
  void setColorOfSelectedColumns(const Color& color) override;
  void setColorOfTable(const Color& color) override;
  Subscription observeSelection(std::function<void()> changed) override;
  void announceSelection() override;

  // ---- Residue library loaded at start: the stored text is read again
  void sequenceLibraryDidLoad();

  std::string titleOfContent() const override;
  std::string kindOfObject() const override { return "Sequence"; }
  std::string objectName() const override;
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view linkageType() const override { return labelFragmentIonsTypeName; }
  // The URI of the sequence, as an archive; an empty archive without one.
  Data pasteboardData() const override;

protected:
  DisplayPane* makeView() override;

private:
  void registerAsSourceOf(Sequence* sequence);
  void unregisterSequenceLinks();
  void followNameOfSequence();

  Residues residues_;
  bool requiresRecalculation_ = true;
  MassValue nTerminalMass_;
  MassValue cTerminalMass_;
  MassValue residueMass_;
  FragmentIonSeries series_;
  std::unique_ptr<FragmentIon> probe_;
  Color colorOfSelectedColumns_;
  std::map<std::string, Color, std::less<>> columnColors_;
  std::map<std::uint64_t, std::function<void()>> selectionObservers_;
  std::uint64_t nextObserver_ = 0;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::string registeredKey_;
  Subscription libraryLoaded_;
  Subscription nameObservation_;
};

}  // namespace tessivane
