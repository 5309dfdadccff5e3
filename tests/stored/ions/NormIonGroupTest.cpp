// NormIonGroup in a store: the normalisation lookup, its ions' group, copies and property rows.
#include "stored/NormIonGroup.h"

#include <gtest/gtest.h>

#include <any>

#include "platform/store/ManagedObjectContext.h"
#include "stored/ions/IonStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/ions/ChromatographicNormIon.h"

namespace tessivane {
namespace {

// These tests run NormIonGroup against the store that the base fixture provides, and each test
// inserts the groups, chromatograms and ions it needs. They follow the links in both directions:
// from the group to its normalisations and ions, and from an ion back to the group that owns it.
// Copying and the property rows are then checked as results of that state, so the setters must run
// before the copy or the rows are asked for.
class NormIonGroupTest : public testing::IonStoreTest {
protected:
  // Both keys of the lookup are set before the normalisation joins the group's set. A refused
  // insert is reported with EXPECT, since ASSERT cannot be used in a function that returns a
  // value, so the caller still gets the object.
  ChromatogramNormalization* normalization(NormIonGroup* norm, Chromatogram* chromatogram, ChromatogramGroup* group) {
    auto* made = insert<ChromatogramNormalization>("ChromatogramNormalization");
    made->setChromatogram(chromatogram);
    made->setChromatogramGroup(group);
    EXPECT_TRUE(norm->mutableChromatogramNormalizations().insert(made).has_value());
    return made;
  }
};

TEST_F(NormIonGroupTest, TheLookupAnswersOnlyTheChromatogramsNormalisationInTheGroup) {
  auto* norm = insert<NormIonGroup>("NormIonGroup");
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  auto* other = insert<Chromatogram>("Chromatogram");
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* otherGroup = insert<ChromatogramGroup>("ChromatogramGroup");
  ChromatogramNormalization* inOtherGroup = normalization(norm, chromatogram, otherGroup);
  // The one normalisation held so far has the right chromatogram but lies in the other group, so a
  // lookup that compared the chromatogram alone would wrongly answer it here.
  EXPECT_EQ(norm->chromatogramNormalizationForChromatogram(chromatogram, group), nullptr);
  ChromatogramNormalization* wanted = normalization(norm, chromatogram, group);
  // This third entry shares the group but not the chromatogram. With it, the set holds a near miss
  // for each of the two keys.
  normalization(norm, other, group);
  EXPECT_EQ(norm->chromatogramNormalizationForChromatogram(chromatogram, group), wanted);
  EXPECT_EQ(norm->chromatogramNormalizationForChromatogram(chromatogram, otherGroup), inOtherGroup);
  // A null chromatogram finds nothing, even though the group has normalisations by now.
  EXPECT_EQ(norm->chromatogramNormalizationForChromatogram(nullptr, group), nullptr);
}

TEST_F(NormIonGroupTest, NormIonsBelongOnlyToNormIonGroups) {
  auto* norm = insert<NormIonGroup>("NormIonGroup");
  auto* plain = insert<IonGroup>("IonGroup");
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  auto inNorm = std::make_shared<ChromatographicNormIon>(500, 2, 20);
  norm->addIon(inNorm);
  EXPECT_EQ(inNorm->ionGroupIn(context()), norm);
  ASSERT_TRUE(inNorm->setIonVolumeWithValue(10.0, 0, *chromatogram).has_value());
  EXPECT_NE(inNorm->ionVolumeFor(chromatogram), nullptr);

  auto inPlain = std::make_shared<ChromatographicNormIon>(600, 2, 20);
  plain->addIon(inPlain);
  EXPECT_EQ(inPlain->ionGroupID(), plain->objectID());
  // The ion still records the plain group's ID, but the typed lookup answers null because that
  // group is not a NormIonGroup.
  EXPECT_EQ(inPlain->ionGroupIn(context()), nullptr);
  // Setting the volume reports success although there is nowhere to keep it. The two checks that
  // follow show that no volume can be read back and that the plain group gained no volume group.
  ASSERT_TRUE(inPlain->setIonVolumeWithValue(10.0, 0, *chromatogram).has_value());
  EXPECT_EQ(inPlain->ionVolumeFor(chromatogram), nullptr);
  EXPECT_EQ(plain->ionVolumeGroupForChromatogram(chromatogram), nullptr);
}

TEST_F(NormIonGroupTest, ACopyKeepsNormIonsAndValues) {
  auto* norm = insert<NormIonGroup>("NormIonGroup");
  norm->setIonGroupName("Norm");
  norm->setNormTotalIonCount(5e9);
  norm->setTotalIonCountNormalization(true);
  // The link is set on the original so that the null found on the copy means it was left behind,
  // not that it was never there.
  norm->setNormalizedChromatogramGroup(insert<ChromatogramGroup>("ChromatogramGroup"));
  auto ion = std::make_shared<ChromatographicNormIon>(500, 2, 20);
  ion->setNormQuantity(77);
  norm->addIon(ion);
  Expected<IonGroup*> copied = norm->objectStoreCopy();
  ASSERT_TRUE(copied.has_value());
  // The copy comes back as a base class pointer, so the cast proves that the subclass was kept.
  // The same is done for the ion further down, whose norm quantity exists only if its own type
  // survived.
  auto* copy = dynamic_cast<NormIonGroup*>(*copied);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ionGroupName(), "Norm copy");
  EXPECT_EQ(copy->normTotalIonCount(), 5e9);
  EXPECT_EQ(copy->totalIonCountNormalization(), true);
  EXPECT_EQ(copy->normalizedChromatogramGroup(), nullptr);
  EXPECT_TRUE(copy->dataCollections().empty());
  ASSERT_EQ(copy->ionSet().size(), 1u);
  auto* copiedIon = dynamic_cast<ChromatographicNormIon*>(copy->ionSet().front().get());
  ASSERT_NE(copiedIon, nullptr);
  EXPECT_EQ(copiedIon->normQuantity(), 77.0);
}

TEST_F(NormIonGroupTest, PropertyRows) {
  auto* norm = insert<NormIonGroup>("NormIonGroup");
  norm->setIonGroupName("Norm");
  std::vector<PropertyDescriptor> rows = norm->propertiesDescription();
  // Without a chromatogram or a normalised group there are four rows, at indices 0 to 3. Once
  // those are set, three more follow at indices 4 to 6, which makes seven.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(norm->kindOfObject(), "Normalization Ion Group");
  EXPECT_EQ(rows[2].propertyName(), "Total Ion Count Normal.: ");
  EXPECT_EQ(std::any_cast<std::string>(rows[2].attributeContent()), "No");
  EXPECT_TRUE(rows[3].editable());

  // The content row lists the normalised group's chromatograms, not those of the group the ions
  // are quantified in.
  auto* normalized = insert<ChromatogramGroup>("ChromatogramGroup");
  normalized->setChromatogramGroupName("Normalised");
  auto* member = insert<Chromatogram>("Chromatogram");
  member->setChromatogramName("Run N");
  ASSERT_TRUE(normalized->mutableChromatograms().insert(member).has_value());
  auto* quantified = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* elsewhere = insert<Chromatogram>("Chromatogram");
  elsewhere->setChromatogramName("Run Q");
  ASSERT_TRUE(quantified->mutableChromatograms().insert(elsewhere).has_value());
  norm->setNormalizedChromatogramGroup(normalized);
  norm->setChromatogramGroup(quantified);
  norm->setChromatogram(member);
  norm->setTotalIonCountNormalization(true);
  // The rows are a snapshot taken when they were asked for, so they must be fetched again after
  // the setters.
  rows = norm->propertiesDescription();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(std::any_cast<std::string>(rows[2].attributeContent()), "Yes");
  EXPECT_EQ(rows[4].propertyName(), "Chromatogram: ");
  EXPECT_EQ(rows[5].propertyName(), "Norm. Chrom. Group: ");
  EXPECT_EQ(std::any_cast<std::string>(rows[5].attributeContent()), "Normalised");
  EXPECT_EQ(rows[6].propertyName(), "Chrom. Group Content: ");
  // The names lie in the relationship content as a vector of strings, unlike the single string in
  // the attribute content. A cast to another type would throw.
  EXPECT_EQ(std::any_cast<std::vector<std::string>>(rows[6].relationshipContent()), std::vector<std::string>{"Run N"});
}

}  // namespace
}  // namespace tessivane
