// MolecularReferenceGroup: the mass and m/z shifts its references give a peptide sequence.
#include "stored/MolecularReferenceGroup.h"

#include <gtest/gtest.h>

#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/core/ValueCodec.h"
#include "platform/settings/UserDefaults.h"
#include "stored/MolecularReference.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

// Checks the shift a group of references gives a peptide sequence: each usable reference adds its
// delta mass once per occurrence of its residue, and the m/z shift divides the sum by the charge.
// References hold their residue as archived bytes, which the two helpers here build in a normal
// and an oversized form. SetUp opens the store, hands the residue library to the delegate and
// creates the group that addReference links to.
ArchivedBytes archivedResidue(std::string code) {
  Residue residue;
  residue.setCode(std::move(code));
  return ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(residue)};
}

// A residue archive whose object carries ten thousand numbers under a key its decoder ignores:
// more than one residue can hold.
ArchivedBytes paddedResidue(std::string code) {
  Value archive = decodeCbor(archivedResidue(std::move(code)).bytes).value();
  // A reference into the decoded archive, so the padding added through it is part of what gets
  // encoded again.
  Value& root = archive.dictionaryValue()->at("$root");
  root.dictionaryValue()->emplace("padding", Value(Value::Array(10'000, Value(0))));
  return ArchivedBytes{encodeCbor(archive)};
}

class MolecularReferenceGroupTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    residues.setResidues(ResidueLibrary::standardAminoAcids());
    delegate.setResidueLibrary(&residues);
    group = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  }
  template <typename T> T* insert(std::string_view entity) {
    return *delegate.managedObjectContext().insertNewObject<T>(entity);
  }
  // A missing code leaves the residue unset, and a missing delta mass is passed on as missing, so
  // tests can build incomplete references.
  void addReference(std::optional<std::string> code, std::optional<double> deltaMass) {
    auto* reference = insert<MolecularReference>("MolecularReference");
    if (code) reference->setResidueBasedUpon(archivedResidue(*code));
    reference->setDeltaMass(deltaMass);
    reference->setMolecularReferenceGroup(group);
  }

  testing::TestProcessDelegate delegate;
  // Members are built in declaration order: defaults needs the folder, and residues needs folder,
  // defaults and alerts, so this order has to stay.
  testing::TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  RecordingReportSink alerts;
  ResidueLibrary residues{folder.path(), defaults, alerts};
  MolecularReferenceGroup* group = nullptr;
};

TEST_F(MolecularReferenceGroupTest, ShiftCountsEachReferencedResidue) {
  addReference("K", 4.0);
  EXPECT_DOUBLE_EQ(group->deltaMassForPeptideSequence("PEKTIDEK"), 8.0);
  struct Case {
    std::int64_t charge;
    double shift;
  };
  // PEKTIDEK holds two K, so the mass shift is 2 * 4.0 = 8.0 and charge 2 gives 4.0. A charge of
  // zero or below answers 0.0 instead of dividing.
  for (Case c : {Case{1, 8.0}, Case{2, 4.0}, Case{3, 8.0 / 3.0}, Case{0, 0.0}, Case{-2, 0.0}})
    EXPECT_DOUBLE_EQ(group->deltaMZForPeptideSequenceCharge("PEKTIDEK", c.charge), c.shift) << "charge " << c.charge;
  EXPECT_EQ(group->deltaMassForPeptideSequence(""), 0.0);
  EXPECT_EQ(group->deltaMZForPeptideSequenceCharge("", 2), 0.0);
  EXPECT_EQ(group->deltaMassForPeptideSequence("PEPTIDE"), 0.0) << "no K in the sequence";
}

TEST_F(MolecularReferenceGroupTest, IncompleteReferencesAddNothingWhileOthersCount) {
  addReference("K", 4.0);
  addReference("K", 2.0);              // a second reference of the same residue type counts too
  addReference("R", 6.0);
  addReference(std::nullopt, 100.0);   // no residue type
  addReference("E", std::nullopt);     // no delta mass
  auto* unreadable = insert<MolecularReference>("MolecularReference");
  // These three bytes do not decode to a residue. The large delta masses here and below would show
  // in the sum at once if such a reference counted.
  unreadable->setResidueBasedUpon(ArchivedBytes{Data{1, 2, 3}});
  unreadable->setDeltaMass(1000.0);
  unreadable->setMolecularReferenceGroup(group);
  auto* oversized = insert<MolecularReference>("MolecularReference");
  oversized->setResidueBasedUpon(paddedResidue("K"));
  oversized->setDeltaMass(1000.0);
  oversized->setMolecularReferenceGroup(group);
  // KRKE has two K and one R: 8 + 4 + 6 = 18. The E adds nothing, since its reference has no delta
  // mass.
  EXPECT_DOUBLE_EQ(group->deltaMassForPeptideSequence("KRKE"), 2 * 4.0 + 2 * 2.0 + 6.0);
}

TEST_F(MolecularReferenceGroupTest, NoShiftWithoutReferencesOrResidueLibrary) {
  EXPECT_EQ(group->deltaMassForPeptideSequence("KKK"), 0.0) << "no references";
  addReference("K", 4.0);
  // With the library present this reference would give 3 * 4.0 = 12.0, so the 0.0 below comes from
  // the missing library alone.
  delegate.setResidueLibrary(nullptr);
  EXPECT_EQ(group->deltaMassForPeptideSequence("KKK"), 0.0) << "a program without a residue library";
}

}  // namespace
}  // namespace tessivane
