// Residue and ModifiedResidue: defaults, code equality, derived masses of modified residues,
// change observation through "hasChanged", the dictionary form and the archive.
#include "numerics/chemistry/ModifiedResidue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/chemistry/ChemistryArchiveTypes.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// Both constants are floats on purpose: the tests add them in single precision and compare
// exactly, so double constants would round differently and could fail the mass checks.
constexpr float methionineMass = 131.0405f;
constexpr float oxidationDelta = 15.99491f;

std::shared_ptr<Residue> makeResidue(std::string code, float monoisotopic = 0, float average = 0) {
  auto residue = std::make_shared<Residue>();
  residue->setCode(std::move(code));
  residue->setMonoisotopicMass(monoisotopic);
  residue->setAverageMass(average);
  return residue;
}

// The differences go in before the base, and no mass is set directly, so whatever mass the result
// reports is derived from the base. Callers that keep their own pointer to the base can check it
// afterwards.
std::shared_ptr<ModifiedResidue> oxidisedMethionine(std::shared_ptr<Residue> methionine) {
  auto modified = std::make_shared<ModifiedResidue>();
  modified->setName("Methionine Oxidation");
  modified->setCode("Mox");
  modified->setDeltaMassMonoisotopic(oxidationDelta);
  modified->setDeltaMassAverage(15.9994f);
  modified->setBasedUpon(std::move(methionine));
  modified->setDescriptor("Oxidation (M)");
  return modified;
}

TEST(Residue, StartsEmptyActiveAndAlwaysChanged) {
  Residue residue;
  EXPECT_EQ(residue.name(), "");
  EXPECT_EQ(residue.code(), "");
  EXPECT_EQ(residue.monoisotopicMass(), 0.0);
  EXPECT_EQ(residue.averageMass(), 0.0);
  EXPECT_TRUE(residue.active());
  // Clearing the flag has no effect on what is read: hasChanged() still answers true. Observers
  // use the key "hasChanged" as a channel for notifications, not as a stored state.
  residue.setHasChanged(false);
  EXPECT_TRUE(residue.hasChanged());
}

TEST(Residue, EqualityFollowsTheCodeOnly) {
  auto plain = [](std::optional<std::string> code) {
    auto residue = std::make_shared<Residue>();
    residue->setCode(std::move(code));
    return residue;
  };
  // This residue differs from plain("K") in type and in mass, so the first case passes only if the
  // comparison looks at neither.
  auto modifiedK = std::make_shared<ModifiedResidue>();
  modifiedK->setCode("K");
  modifiedK->setMonoisotopicMass(1.0);
  struct Case {
    const char* what;
    std::shared_ptr<Residue> left, right;
    bool equal;
  };
  // An absent code equals nothing, not even another absent code, whereas two empty strings are
  // equal. Code that looks residues up by equality must not expect to find one without a code.
  const Case cases[] = {
      {"residue and modified residue with one code", plain("K"), modifiedK, true},
      {"codes differ in case", plain("K"), plain("k"), false},
      {"two empty codes", plain(""), plain(""), true},
      {"absent code", plain(std::nullopt), plain(std::nullopt), false},
      {"absent against empty", plain(std::nullopt), plain(""), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.left->isEqual(*c.right), c.equal) << c.what;
    // Each pair is compared in both directions, because the first one mixes the base and derived
    // types and equality must stay symmetric there.
    EXPECT_EQ(c.right->isEqual(*c.left), c.equal) << c.what;
    // Hashes are compared only for equal pairs; unequal residues are allowed to collide.
    if (c.equal) {
      EXPECT_EQ(c.left->hash(), c.right->hash()) << c.what;
    }
  }
}

TEST(ModifiedResidue, MassesAreTheSinglePrecisionSumOverTheBase) {
  auto methionine = makeResidue("M", methionineMass, 131.1986f);
  auto modified = oxidisedMethionine(methionine);
  // The sum is formed in float and only then widened: 131.0405f + 15.99491f gives about 147.0354.
  // The comparison is exact, so moving the addition to double precision would change the last
  // digits and break it.
  EXPECT_EQ(modified->monoisotopicMass(), static_cast<double>(methionineMass + oxidationDelta));
  EXPECT_EQ(modified->averageMass(), static_cast<double>(131.1986f + 15.9994f));
}

TEST(ModifiedResidue, SettingAMassWithABaseRederivesTheDifference) {
  auto methionine = makeResidue("M", methionineMass);
  auto modified = oxidisedMethionine(methionine);
  // With a base attached, the given mass is turned into a new difference: 150.0 - 131.0405 is
  // about 18.9595, which replaces the oxidation's 15.99491. The base itself must stay untouched,
  // since other residues may share it.
  modified->setMonoisotopicMass(150.0);
  EXPECT_EQ(methionine->monoisotopicMass(), static_cast<double>(methionineMass));
  EXPECT_EQ(modified->deltaMassMonoisotopic(), 150.0 - static_cast<double>(methionineMass));
  EXPECT_EQ(modified->monoisotopicMass(), 150.0);
}

TEST(ModifiedResidue, RemovingTheBaseZeroesTheMassesAndKeepsTheDifferences) {
  auto modified = oxidisedMethionine(makeResidue("M", methionineMass, 131.1986f));
  // The differences are read before the base is removed, so the checks compare against what was
  // stored and not against the constants.
  const double monoisotopicDelta = modified->deltaMassMonoisotopic();
  const double averageDelta = modified->deltaMassAverage();
  modified->setBasedUpon(nullptr);
  EXPECT_EQ(modified->monoisotopicMass(), 0.0);
  EXPECT_EQ(modified->averageMass(), 0.0);
  EXPECT_EQ(modified->deltaMassMonoisotopic(), monoisotopicDelta);
  EXPECT_EQ(modified->deltaMassAverage(), averageDelta);
  // Without a base there is nothing to derive from, so the setter stores the mass itself and 42.0
  // is read back unchanged.
  modified->setMonoisotopicMass(42.0);
  EXPECT_EQ(modified->monoisotopicMass(), 42.0);
}

TEST(ModifiedResidue, SettingADifferenceTellsObserversOfTheMass) {
  auto modified = oxidisedMethionine(makeResidue("M", methionineMass));
  // The handlers capture this vector by reference. It is declared before the subscriptions and
  // therefore outlives them.
  std::vector<std::string> heard;
  Subscription mass = modified->observe("monoisotopicMass", [&](const Change&) { heard.emplace_back("mass"); });
  Subscription delta =
      modified->observe("deltaMassMonoisotopic", [&](const Change&) { heard.emplace_back("delta"); });
  modified->setDeltaMassMonoisotopic(20.0f);
  // One call is heard three times, with the difference reported on both sides of the mass. The
  // comparison covers order and count, so an observer of the difference has to cope with being
  // called twice for one change.
  EXPECT_EQ(heard, (std::vector<std::string>{"delta", "mass", "delta"}));
  EXPECT_EQ(modified->monoisotopicMass(), static_cast<double>(methionineMass + 20.0f));
}

TEST(ModifiedResidue, HasChangedHearsEveryValue) {
  auto modified = std::make_shared<ModifiedResidue>();
  auto base = makeResidue("M", methionineMass);
  std::vector<std::string> changed;
  Subscription subscription = modified->observe(
      "hasChanged", [&](const Change& change) { changed.emplace_back(change.changedKey); });
  // Six setter calls give exactly six entries, each naming the value behind the change. No base is
  // attached here, so setting the average mass or its difference reports that one key, unlike the
  // chain of notifications seen with a base.
  modified->setName("n");
  modified->setCode("X");
  modified->setActive(false);
  modified->setAverageMass(3.0);
  modified->setDescriptor("d");
  modified->setDeltaMassAverage(1.0);
  EXPECT_EQ(changed, (std::vector<std::string>{"name", "code", "active", "averageMass", "descriptor",
                                               "deltaMassAverage"}));
  // Both subscriptions write to the same vector, so it is emptied before the plain residue is
  // tested, and the modified one is not touched again.
  changed.clear();
  Residue plain;
  Subscription plainSubscription =
      plain.observe("hasChanged", [&](const Change& change) { changed.emplace_back(change.changedKey); });
  plain.setMonoisotopicMass(1.0);
  EXPECT_EQ(changed, std::vector<std::string>{"monoisotopicMass"});
}

TEST(Residue, DictionaryFormSetsOnlyTheFiveValues) {
  ModifiedResidue modified;
  modified.setName(std::nullopt);
  // The dictionary is applied to a modified residue, yet "deltaMassAverage" is skipped just like
  // the unknown key "nothing". Neither raises an error.
  modified.setValuesFromDictionary({{"code", "Kx"}, {"deltaMassAverage", 5.0}, {"nothing", 1}});
  EXPECT_EQ(modified.code(), "Kx");
  EXPECT_EQ(modified.deltaMassAverage(), 0.0);

  const Value::Dictionary values = modified.allValues();
  EXPECT_FALSE(values.contains("name"));
  // The name was set to absent, so it is left out instead of being stored as an empty entry: five
  // values less one makes four.
  EXPECT_EQ(values.size(), 4u);
  EXPECT_EQ(values.at("code"), Value("Kx"));
  EXPECT_EQ(values.at("active"), Value(true));

  Residue residue;
  residue.setValuesFromDictionary(values);
  // The integers 12 and 0 are accepted for a mass and a flag, but 7 is not turned into text for
  // the name. Keys missing from a dictionary leave their values alone, which is why the code is
  // still "Kx" afterwards.
  residue.setValuesFromDictionary({{"monoisotopicMass", 12}, {"active", 0}, {"name", 7}});
  EXPECT_EQ(residue.code(), "Kx");
  EXPECT_EQ(residue.monoisotopicMass(), 12.0);
  EXPECT_FALSE(residue.active());
  EXPECT_EQ(residue.name(), "") << "a value of the wrong type is ignored";
}

TEST(ModifiedResidue, ArchiveKeepsDerivedMassesAndASeparateBase) {
  // The types are registered before any archive is decoded, so that the type names in the data can
  // be matched to classes.
  registerChemistryArchiveTypes();
  auto methionine = makeResidue("M", methionineMass, 131.1986f);
  methionine->setName("methionine");
  auto modified = oxidisedMethionine(methionine);
  const double archivedMass = modified->monoisotopicMass();

  // Both names must be allowed, because the archive holds the modified residue as its root and a
  // plain residue as its base.
  Expected<std::shared_ptr<ModifiedResidue>> decoded = KeyedUnarchiver::unarchivedObject<ModifiedResidue>(
      KeyedArchiver::archivedDataWithRootObject(*modified), {"Residue", "ModifiedResidue"});
  ASSERT_TRUE(decoded) << decoded.error().description();
  const ModifiedResidue& copy = **decoded;
  ASSERT_NE(copy.basedUpon(), nullptr);
  // Decoding builds a new base with equal values; the copy does not point back to the original
  // object.
  EXPECT_NE(copy.basedUpon(), methionine);
  EXPECT_EQ(copy.basedUpon()->name(), "methionine");
  EXPECT_EQ(copy.basedUpon()->monoisotopicMass(), static_cast<double>(methionineMass));
  EXPECT_EQ(copy.deltaMassMonoisotopic(), modified->deltaMassMonoisotopic());
  EXPECT_EQ(copy.descriptor(), "Oxidation (M)");
  EXPECT_EQ(copy.code(), "Mox");
  EXPECT_TRUE(copy.active());
  EXPECT_EQ(copy.monoisotopicMass(), archivedMass);

  // A fresh modified residue has differences of 0, so attaching the decoded base yields the base's
  // own mass. This shows that the base survives as a usable residue.
  ModifiedResidue unbased;
  unbased.setBasedUpon(copy.basedUpon());
  EXPECT_EQ(unbased.monoisotopicMass(), static_cast<double>(methionineMass));
}

// Written under the type name "Residue" with a number where the code belongs.
struct ResidueWithNumericCode final : Archivable {
  // Borrowing the real type name makes the decoder treat these bytes as a Residue, so the failure
  // comes from the kind of the value and not from an unknown type.
  std::string_view archiveTypeName() const override { return Residue::typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override { archiver.encodeInteger("code", 5); }
};

TEST(Residue, ArchiveRejectsWrongKindsAndTypesNotAllowed) {
  registerChemistryArchiveTypes();
  const Data residueBytes = KeyedArchiver::archivedDataWithRootObject(*makeResidue("G", 57.02146f, 57.052f));
  // The bytes are valid, as the next call shows by decoding them; only the list of allowed names
  // differs. Allowing the derived type does not allow its base type.
  EXPECT_FALSE(KeyedUnarchiver::unarchivedObject<Residue>(residueBytes, {"ModifiedResidue"}));
  Expected<std::shared_ptr<Residue>> plain = KeyedUnarchiver::unarchivedObject<Residue>(residueBytes, {"Residue"});
  ASSERT_TRUE(plain) << plain.error().description();
  EXPECT_EQ((*plain)->averageMass(), static_cast<double>(57.052f));

  const Data numericCode = KeyedArchiver::archivedDataWithRootObject(ResidueWithNumericCode{});
  Expected<std::shared_ptr<Residue>> wrongKind = KeyedUnarchiver::unarchivedObject<Residue>(numericCode, {"Residue"});
  ASSERT_FALSE(wrongKind);
  // Only the key's name is looked for, so the rest of the message can be reworded freely.
  EXPECT_NE(wrongKind.error().message().find("code"), std::string::npos) << wrongKind.error().message();
}

}  // namespace
}  // namespace tessivane
