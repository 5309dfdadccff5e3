// ModifiedResidue - a residue that carries a modification: its masses are those of the residue it
// is based upon plus two mass differences. Terminal groups are modified residues without a base.
//
// Mass rules, the same for the monoisotopic and the average side:
// - with a base, a mass reads as the single-precision sum of the base's mass and the difference;
//   without one, as stored;
// - setting a mass with a base re-derives the difference (mass - base mass, in double precision)
//   and leaves the stored mass alone;
// - setting a difference with a base sets the mass to the rounded sum, so mass observers hear it;
// - setting a base re-derives both differences against it; removing it sets both stored masses to
//   0, while the differences stay.
// The fields of its own are guarded by the residue's lock like the residue's values.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/chemistry/Residue.h"

namespace tessivane {

class ModifiedResidue : public Residue {
public:
  static constexpr std::string_view typeName = "ModifiedResidue";

  static constexpr std::string_view deltaMassMonoisotopicKey = "deltaMassMonoisotopic";
  static constexpr std::string_view deltaMassAverageKey = "deltaMassAverage";
  static constexpr std::string_view basedUponKey = "basedUpon";
  static constexpr std::string_view descriptorKey = "descriptor";

  // The defaults of a residue, both differences 0, no base, no descriptor.
  ModifiedResidue();
  ~ModifiedResidue() override;

  double monoisotopicMass() const override;
  void setMonoisotopicMass(double mass) override;
  double averageMass() const override;
  void setAverageMass(double mass) override;

  double deltaMassMonoisotopic() const;
  void setDeltaMassMonoisotopic(double delta);
  double deltaMassAverage() const;
  void setDeltaMassAverage(double delta);
  double deltaMass(MassKind kind) const;
  void setDeltaMass(MassKind kind, double delta);
  static std::string_view deltaMassKey(MassKind kind);

  std::shared_ptr<Residue> basedUpon() const;
  void setBasedUpon(std::shared_ptr<Residue> base);

  // The name under which database search results name the modification, e.g. "Oxidation (M)".
  std::optional<std::string> descriptor() const;
  void setDescriptor(std::optional<std::string> descriptor);

  std::shared_ptr<Residue> detachedCopy() const override;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decode(KeyedUnarchiver& unarchiver);

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  double derivedMass(MassKind kind) const;
  void applyMass(MassKind kind, double mass);
  void storeDeltaMass(MassKind kind, double delta);
  [[nodiscard]] Expected<void> decodeOwnValues(KeyedUnarchiver& unarchiver);

  std::array<double, 2> deltaMasses_{};
  std::shared_ptr<Residue> basedUpon_;
  std::optional<std::string> descriptor_;
};

using ModifiedResidues = std::vector<std::shared_ptr<ModifiedResidue>>;

}  // namespace tessivane
