// FragmentIon - one row of the fragment ion table of a peptide sequence: for residue n of L, the
// m/z of the N-terminal fragments ending with it (a, b, b-NH3, b-H2O, c) and of the C-terminal
// fragments beginning with it (y, y-NH3, y-H2O, z+1, x) at a charge state, and the column labels.
//
// The user defaults "ChargeState", "NegativePolarity", "AverageMass" and "LabelFontSize" choose
// charge, polarity, mass kind and label size; the residue library supplies the active terminal
// groups (none: 0). Masses are computed lazily, when read while the data source asks for it.
// Belongs to the thread of its display.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/chemistry/FragmentIonDataSource.h"
#include "numerics/chemistry/MassValue.h"
#include "numerics/chemistry/Residue.h"
#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "platform/text/AttributedText.h"

namespace tessivane {

class KeyedUnarchiver;
class ResidueLibrary;
class UserDefaults;

// m/z by series key.
using FragmentIonMasses = std::map<std::string, double, std::less<>>;
// m/z of every row, in row order, by series key.
using FragmentIonSeries = std::map<std::string, std::vector<double>, std::less<>>;

class FragmentIon : public Archivable {
public:
  static constexpr std::string_view typeName = "FragmentIon";

  // The series in table order: "a", "b18" (b-H2O), "b17" (b-NH3), "b", "c", "y18" (y-H2O),
  // "y17" (y-NH3), "z1" (z+1), "y", "x".
  static std::vector<std::string> defaultFragmentIonKeys();

  // No data source, no masses, the default keys, row 0.
  explicit FragmentIon(UserDefaults& defaults, std::shared_ptr<const ResidueLibrary> library = nullptr);

  // Kept weakly; the sequence is taken from it (none without it).
  void setDataSource(const std::shared_ptr<FragmentIonDataSource>& dataSource);
  std::shared_ptr<FragmentIonDataSource> dataSource() const { return dataSource_.lock(); }

  const Residues& sequenceOfResidues() const { return sequenceOfResidues_; }
  void setSequenceOfResidues(Residues residues) { sequenceOfResidues_ = std::move(residues); }
  // n, the position of this row's residue, from 1 to the number of residues.
  std::int64_t numberOfResidues() const { return numberOfResidues_; }
  void setNumberOfResidues(std::int64_t number) { numberOfResidues_ = number; }
  const std::vector<std::string>& fragmentIonKeys() const { return fragmentIonKeys_; }
  void setFragmentIonKeys(std::vector<std::string> keys) { fragmentIonKeys_ = std::move(keys); }

  // The last computed masses (empty when none), recomputed first when the data source asks for it.
  [[nodiscard]] Expected<FragmentIonMasses> fragmentIonMasses();
  void setFragmentIonMasses(std::optional<FragmentIonMasses> masses) { fragmentIonMasses_ = std::move(masses); }
  // The masses at the charge of "ChargeState" (1 when that is 0) become the stored masses.
  [[nodiscard]] Expected<void> calculateMasses();
  // Each key's m/z at charge (below 1: 1); 0 for a key of no series. An error when the row lies
  // outside the sequence.
  [[nodiscard]] Expected<FragmentIonMasses> fragmentIonMassesForChargeState(std::int64_t charge) const;
  // Each key's m/z in every row of the sequence (1 to its length), as fragmentIonMassesForChargeState
  // gives them row by row, with the defaults and terminal groups read once. Leaves the row as it is.
  FragmentIonSeries fragmentIonSeriesForChargeState(std::int64_t charge) const;

  // The sums over the whole sequence, each mass read as a 32-bit float.
  MassValue residueMass() const;
  [[nodiscard]] Expected<std::string> codeOfLastResidue() const;
  // The average mass of residue n when "AverageMass" is set, else its monoisotopic mass.
  [[nodiscard]] Expected<double> massOfLastResidue() const;

  // The series name in the large font, then the row number (n, or L + 1 - n for the C-terminal
  // series) as a subscript in the label font: "y" in row 3 of 10 reads y with subscript 8.
  AttributedText fragmentIonLabelForKey(std::string_view key) const;

  // A new row with this row's number and masses (recomputed first when stale), the default keys,
  // no sequence and no data source.
  std::unique_ptr<FragmentIon> copy();

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  // Decoded rows read the process's user defaults and have no residue library or data source.
  static Expected<std::shared_ptr<Archivable>> decode(KeyedUnarchiver& unarchiver);

private:
  [[nodiscard]] Expected<void> checkRow() const;

  UserDefaults* defaults_;
  std::shared_ptr<const ResidueLibrary> library_;
  std::weak_ptr<FragmentIonDataSource> dataSource_;
  Residues sequenceOfResidues_;
  std::int64_t numberOfResidues_ = 0;
  std::vector<std::string> fragmentIonKeys_;
  std::optional<FragmentIonMasses> fragmentIonMasses_;
};

}  // namespace tessivane
