// The system's model description: inverses, delete rules, flags, and what other features rely on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/Sequence.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/store/StoreTestSupport.h"
#include "support/stored/StoredTestSupport.h"

namespace tessivane {
namespace {

// Checks the model description first as plain data and then through a real store. Some tests walk
// all entities for rules that hold across the model, others look up the names in a table, and the
// rest open a container in a temporary folder to read query plans or to insert objects. The two
// large tables differ in strictness: classCases must have as many rows as the model has entities,
// while requirements lists only the keys that features name. Failure messages carry "Entity.key",
// built here for relationships, because one expectation runs for many of them.
std::string where(const RelationshipDescription& relationship) {
  return relationship.entity().name() + "." + relationship.name();
}

TEST(TessivaneModel, HasTheCurrentVersion) {
  // The identifier is compared as a whole, so a new model version has to be entered here too.
  EXPECT_EQ(tessivaneModel()->versionIdentifier(), "5.0");
}

TEST(TessivaneModel, EveryRelationshipHasAnInverseThatPointsBack) {
  for (const EntityDescription* entity : tessivaneModel()->entities())
    for (const RelationshipDescription* relationship : entity->relationships()) {
      const RelationshipDescription& inverse = relationship->inverseRelationship();
      // Compares addresses, not names: going there and back must end at the same description
      // object. Two relationships therefore cannot claim one inverse, because it could point back
      // to only one of them.
      EXPECT_EQ(&inverse.inverseRelationship(), relationship) << where(*relationship);
      // The inverse may be declared on a parent of the destination, so kinship is tested and not
      // equality. Chromatogram.spectrum, for example, leads to SpectrumSingle, so its inverse
      // chromatogramNative has to be declared there or on a parent; otherwise some objects at the
      // far end would lack it.
      EXPECT_TRUE(relationship->destinationEntity().isKindOfEntity(inverse.entity())) << where(*relationship);
      // The same rule seen from the other end: what the inverse leads to must cover the entity
      // that owns this relationship.
      EXPECT_TRUE(relationship->entity().isKindOfEntity(inverse.destinationEntity())) << where(*relationship);
    }
}

// The cascading batch deletion finds dependants by "<inverse> == owner", which needs a to-one inverse;
// a cascade over a many-to-many would also delete what other owners still hold.
TEST(TessivaneModel, CascadesRunOnlyAlongRelationshipsWithAToOneInverse) {
  // Only two delete rules pass: cascade where the inverse is to-one, and nullify everywhere else.
  // Protein.peptides may cascade because a peptide has one protein. SpectrumSingle.dataCollections
  // is to-many, so the relationship on its other side has to nullify, or deleting one collection
  // would take spectra that another still uses.
  for (const EntityDescription* entity : tessivaneModel()->entities())
    for (const RelationshipDescription* relationship : entity->relationships())
      if (relationship->deleteRule() == DeleteRule::cascade)
        EXPECT_FALSE(relationship->inverseRelationship().isToMany()) << where(*relationship);
      else
        EXPECT_EQ(relationship->deleteRule(), DeleteRule::nullify) << where(*relationship);
}

TEST(TessivaneModel, FlagsThatFetchesCompareWithFalseAreRequiredAndFalseByDefault) {
  // The flags are matched by name on whatever entity has them, so a new entity with such an
  // attribute comes under the rule without a change here. In SQL a missing value is not equal to
  // FALSE, so with an optional flag a "== FALSE" fetch would pass over rows that were never set.
  const std::set<std::string> flags = {"isPermanent", "destinedForDeletion", "objectStoreMember"};
  for (const EntityDescription* entity : tessivaneModel()->entities())
    for (const AttributeDescription* attribute : entity->attributes())
      if (flags.contains(attribute->name())) {
        std::string what = entity->name() + "." + attribute->name();
        EXPECT_EQ(attribute->attributeType(), AttributeType::boolean) << what;
        EXPECT_FALSE(attribute->isOptional()) << what;
        // get_if gives null when the default holds something other than a bool, so a missing
        // default fails in the same expectation as a default of true.
        const bool* byDefault = std::get_if<bool>(&attribute->defaultValue());
        EXPECT_TRUE(byDefault != nullptr && !*byDefault) << what;
      }
}

// The deletion finds what is marked for it, the clean-up what the library keeps, and the run's
// spectra are looked up by time, and a replaced points file is kept while another spectrum names
// it: these fetches read an index, not the whole table.
TEST(TessivaneModel, AttributesThatFetchesSelectOrSortByAreIndexed) {
  const std::set<std::string> selecting = {"destinedForDeletion", "objectStoreMember", "startX2",
                                           "dataFileRelativePath"};
  int indexed = 0;
  // An attribute is checked at the entity that declares it. A sub-entity that lists it by
  // inheritance is passed over, so it does not raise the count a second time.
  for (const EntityDescription* entity : tessivaneModel()->entities())
    for (const AttributeDescription* attribute : entity->attributes())
      if (&attribute->entity() == entity && selecting.contains(attribute->name())) {
        EXPECT_TRUE(attribute->isIndexed()) << entity->name() << "." << attribute->name();
        ++indexed;
      }
  // Guards the loop above, which would pass without checking anything if the attributes were
  // renamed and no name matched any more.
  EXPECT_GT(indexed, 10);

  // The flag in the model only asks for an index. From here on the store is asked whether its
  // fetches really use one.
  testing::TemporaryFolder folder;
  auto container = testing::openStoredModelContainer(folder.path() / "indexes.tessivane");
  ASSERT_NE(container, nullptr);
  // A reference into the container, usable only while the container lives.
  PersistentStore& store = *container->persistentStoreCoordinator()->persistentStore();
  struct Case {
    const char* entity;
    const char* predicate;
    const char* index;
  };
  // The index names follow the pattern "_index.<entity>.<attribute>". The cases cover a flag
  // compared with TRUE, a flag compared with FALSE and a string comparison, on four different
  // entities.
  for (const Case& c : {Case{"Chromatogram", "destinedForDeletion == TRUE", "_index.Chromatogram.destinedForDeletion"},
                        Case{"DataCollection", "destinedForDeletion == TRUE", "_index.DataCollection.destinedForDeletion"},
                        Case{"ProteinGroup", "objectStoreMember == FALSE", "_index.ProteinGroup.objectStoreMember"},
                        Case{"SpectrumSingle", "dataFileRelativePath == 'a/b.dat'",
                             "_index.SpectrumSingle.dataFileRelativePath"}}) {
    Expected<std::string> plan = testing::queryPlanOfFetch(store, c.entity, Predicate::withFormat(c.predicate).value());
    ASSERT_TRUE(plan.has_value()) << c.entity << ": " << plan.error().message();
    // The " (" after the name ends it, so an index whose name only begins the same does not pass.
    // The leading colons on the matcher are needed because inside this namespace a plain testing::
    // finds the project's own support namespace first.
    EXPECT_THAT(*plan, ::testing::HasSubstr(std::string("INDEX ") + c.index + " (")) << c.entity << " " << c.predicate;
  }
}

// What the deletion, clean-up, import and display features name of the model.
enum class Kind { toOne, toMany, flag, attribute, cascade };

// Holds plain character pointers so that the whole table can be constexpr.
struct Requirement {
  const char* entity;
  // Names a relationship or an attribute; the kind decides in which of the two the key is looked
  // up.
  const char* key;
  // Each kind is one check and promises no more than that. A cascade row does not say whether the
  // relationship is to-one or to-many, and a flag row does not cover the default, which has its
  // own test.
  Kind kind;
};

// A row may name a sub-entity for a key that comes from its parent: Chromatogram.spectrum leads to
// SpectrumSingle, yet its inverse chromatogramNative is asked of Spectrum here. When a feature
// starts to use a new key, its row belongs in this table, so that renaming the key in the model
// fails here with its name.
constexpr Requirement requirements[] = {
    // The clean-up rules.
    {"ChromatogramAlignment", "alignedChromatogram", Kind::toOne},
    {"ChromatogramAlignment", "dataCollection", Kind::toOne},
    {"ChromatogramGroup", "dataCollection", Kind::toOne},
    {"ChromatogramMap", "chromatogram", Kind::toOne},
    {"ChromatogramMap", "dataCollection", Kind::toOne},
    {"ChromatogramNormalization", "chromatogram", Kind::toOne},
    {"ChromatogramNormalization", "chromatogramGroup", Kind::toOne},
    {"DatabaseSearchJoin", "dataCollections", Kind::toMany},
    {"DatabaseSearchJoin", "objectStoreMember", Kind::flag},
    {"NormIonGroup", "myDataCollections", Kind::toMany},
    {"NormIonGroup", "objectStoreMember", Kind::flag},
    {"IonVolumeGroup", "chromatogram", Kind::toOne},
    {"IonVolumeGroup", "databaseSearchJoin", Kind::toOne},
    {"IonVolumeGroup", "databaseSearchResult", Kind::toOne},
    {"IonVolumeGroup", "ionGroup", Kind::toOne},
    {"IonVolumeGroup", "molecularMarkerGroup", Kind::toOne},
    {"IonVolumeGroup", "proteinGroup", Kind::toOne},
    {"IonVolumeGroup", "markerFragmentGroup", Kind::toOne},
    {"ManagedCachedData", "molecularMarker", Kind::toOne},
    {"ManagedCachedData", "markerFragmentGroup", Kind::toOne},
    {"MarkerFragmentGroup", "dataCollection", Kind::toOne},
    {"MarkerFragmentGroup", "objectStoreMember", Kind::flag},
    {"MarkerFragmentGroup", "molecularMarker", Kind::toOne},
    {"MarkerFragmentGroup", "precursorListGroup", Kind::toOne},
    {"MarkerSet", "molecularMarkerGroup", Kind::toOne},
    {"MolecularMarker", "molecularMarkerGroup", Kind::toOne},
    {"MolecularMarkerGroup", "dataCollection", Kind::toOne},
    {"MolecularMarkerGroup", "objectStoreMember", Kind::flag},
    {"MolecularReference", "molecularReferenceGroup", Kind::toOne},
    {"MolecularReferenceGroup", "dataCollection", Kind::toOne},
    {"MolecularReferenceGroup", "objectStoreMember", Kind::flag},
    {"Peptide", "protein", Kind::toOne},
    {"PeptideID", "databaseSearchResult", Kind::toOne},
    {"PeptideIDJoined", "databaseSearchJoin", Kind::toOne},
    {"PrecursorList", "precursorListGroup", Kind::toOne},
    {"PrecursorListGroup", "dataCollections", Kind::toMany},
    {"PrecursorListGroup", "objectStoreMember", Kind::flag},
    {"PrecursorSelection", "chromatogram", Kind::toOne},
    {"Protein", "proteinGroup", Kind::toOne},
    {"Protein", "objectStoreMember", Kind::flag},
    {"ProteinGroup", "dataCollection", Kind::toOne},
    {"ProteinGroup", "objectStoreMember", Kind::flag},
    {"ProteinID", "databaseSearchResult", Kind::toOne},
    {"ProteinIDJoined", "databaseSearchJoin", Kind::toOne},
    {"Sequence", "dataCollection", Kind::toOne},
    {"Sequence", "objectStoreMember", Kind::flag},
    {"SpectrumSingle", "dataCollections", Kind::toMany},
    {"SpectrumSingle", "isPermanent", Kind::flag},
    {"Spectrum", "chromatogramNative", Kind::toOne},
    {"Spectrum", "chromatogramDerived", Kind::toOne},
    {"ChromatogramSpectrum", "chromatogramDerived", Kind::toOne},
    {"FragmentSpectrum", "precursorChromatogram", Kind::toOne},
    {"SpectrumView", "dataCollection", Kind::toOne},
    {"SpectrumView", "spectrum", Kind::toOne},
    // The deletion application and the fetches of the lists.
    {"Chromatogram", "destinedForDeletion", Kind::flag},
    {"DataCollection", "destinedForDeletion", Kind::flag},
    {"DatabaseSearchResult", "destinedForDeletion", Kind::flag},
    {"DatabaseSearchJoin", "destinedForDeletion", Kind::flag},
    {"Chromatogram", "idTag", Kind::attribute},
    {"DatabaseSearchResult", "idTag", Kind::attribute},
    {"DatabaseSearchJoin", "idTag", Kind::attribute},
    // Owners whose dependants go with them.
    {"Chromatogram", "spectrum", Kind::cascade},
    {"Chromatogram", "fragmentSpectrum", Kind::cascade},
    {"Chromatogram", "spectrumDerived", Kind::cascade},
    {"Chromatogram", "precursorSelections", Kind::cascade},
    {"Chromatogram", "chromatogramNormalizations", Kind::cascade},
    {"Chromatogram", "myChromatogramAlignments", Kind::cascade},
    {"DatabaseSearchResult", "peptideID", Kind::cascade},
    {"DatabaseSearchResult", "proteinID", Kind::cascade},
    {"DatabaseSearchJoin", "peptideIDsJoined", Kind::cascade},
    {"DatabaseSearchJoin", "proteinIDsJoined", Kind::cascade},
    {"ProteinGroup", "proteins", Kind::cascade},
    {"Protein", "peptides", Kind::cascade},
    {"MolecularMarkerGroup", "molecularMarkers", Kind::cascade},
    {"MolecularMarkerGroup", "markerSets", Kind::cascade},
    {"MolecularMarker", "managedCachedData", Kind::cascade},
    {"MolecularMarker", "markerFragmentGroup", Kind::cascade},
    {"MarkerFragmentGroup", "managedCachedDatas", Kind::cascade},
    {"MolecularReferenceGroup", "molecularReferences", Kind::cascade},
    {"PrecursorListGroup", "precursorLists", Kind::cascade},
};

TEST(TessivaneModel, OffersWhatOtherFeaturesNameOfIt) {
  // Held for the whole test, because the entity, relationship and attribute pointers below point
  // into the model.
  std::shared_ptr<const ManagedObjectModel> model = tessivaneModel();
  for (const Requirement& requirement : requirements) {
    std::string what = std::string(requirement.entity) + "." + requirement.key;
    const EntityDescription* entity = model->entity(requirement.entity);
    // An unknown entity ends the test, since nothing can be looked up in it. A missing key only
    // fails its own expectation, so one run reports all of them.
    ASSERT_NE(entity, nullptr) << what;
    // The key is looked up both ways before the kind is known. One of the two is normally null,
    // and the null tests in the switch turn a wrong or missing key into a named failure instead of
    // a crash.
    const RelationshipDescription* relationship = entity->relationship(requirement.key);
    const AttributeDescription* attribute = entity->attribute(requirement.key);
    switch (requirement.kind) {
      case Kind::toOne:
        EXPECT_TRUE(relationship != nullptr && !relationship->isToMany()) << what;
        break;
      case Kind::toMany:
        EXPECT_TRUE(relationship != nullptr && relationship->isToMany()) << what;
        break;
      case Kind::cascade:
        // Only the rule is read here. That the inverse is to-one, which a cascade also needs, is
        // checked for the whole model in the cascade test.
        EXPECT_TRUE(relationship != nullptr && relationship->deleteRule() == DeleteRule::cascade) << what;
        break;
      case Kind::flag:
        EXPECT_TRUE(attribute != nullptr && attribute->attributeType() == AttributeType::boolean) << what;
        break;
      case Kind::attribute:
        // A transient attribute is not kept in the store, so a fetch could not select or sort by
        // it.
        EXPECT_TRUE(attribute != nullptr && !attribute->isTransient()) << what;
        break;
    }
  }
}

// The chromatogram's spectra are told apart by the inverse of the relationship that reaches them.
TEST(TessivaneModel, ChromatogramReachesItsSpectraThroughTheNamedInverses) {
  const EntityDescription* chromatogram = tessivaneModel()->entity("Chromatogram");
  ASSERT_NE(chromatogram, nullptr);
  struct Case {
    const char* relationship;
    const char* inverse;
  };
  // All three relationships lead to the same entity, so the destination cannot tell them apart. A
  // spectrum reached through fragmentSpectrum has this chromatogram in precursorChromatogram, and
  // one reached through spectrum has it in chromatogramNative. If two inverses were swapped, the
  // general inverse test would still pass and only this one would fail.
  for (const Case& c : {Case{"spectrum", "chromatogramNative"}, Case{"fragmentSpectrum", "precursorChromatogram"},
                        Case{"spectrumDerived", "chromatogramDerived"}}) {
    const RelationshipDescription* relationship = chromatogram->relationship(c.relationship);
    ASSERT_NE(relationship, nullptr) << c.relationship;
    EXPECT_EQ(relationship->inverseRelationship().name(), c.inverse);
    EXPECT_EQ(relationship->destinationEntity().name(), "SpectrumSingle");
  }
}

template <typename T>
bool isA(const ManagedObject* object) {
  // True for subclasses as well and false for null. An exact class therefore needs a second check,
  // such as the class name of the entity.
  return dynamic_cast<const T*>(object) != nullptr;
}

struct ClassCase {
  const char* entity;
  // A type cannot be stored in a table, so each row keeps the instantiation of isA for its class.
  // The row's name and its template argument have to agree.
  bool (*hasClass)(const ManagedObject*);
};

// One row for each entity of the model. A new entity needs its class header and a row here, or the
// size check in the next test stops it.
constexpr ClassCase classCases[] = {
    {"SpectrumSingle", isA<SpectrumSingle>},
    {"Spectrum", isA<Spectrum>},
    {"FragmentSpectrum", isA<FragmentSpectrum>},
    {"ChromatogramSpectrum", isA<ChromatogramSpectrum>},
    {"Chromatogram", isA<Chromatogram>},
    {"PrecursorSelection", isA<PrecursorSelection>},
    {"ChromatogramMap", isA<ChromatogramMap>},
    {"ChromatogramGroup", isA<ChromatogramGroup>},
    {"ChromatogramAlignment", isA<ChromatogramAlignment>},
    {"ChromatogramNormalization", isA<ChromatogramNormalization>},
    {"DataCollection", isA<DataCollection>},
    {"SpectrumView", isA<SpectrumView>},
    {"DatabaseSearchResult", isA<DatabaseSearchResult>},
    {"ProteinID", isA<ProteinID>},
    {"PeptideID", isA<PeptideID>},
    {"Sequence", isA<Sequence>},
    {"DatabaseSearchJoin", isA<DatabaseSearchJoin>},
    {"ProteinIDJoined", isA<ProteinIDJoined>},
    {"PeptideIDJoined", isA<PeptideIDJoined>},
    {"ProteinGroup", isA<ProteinGroup>},
    {"Protein", isA<Protein>},
    {"Peptide", isA<Peptide>},
    {"IonGroup", isA<IonGroup>},
    {"NormIonGroup", isA<NormIonGroup>},
    {"IonVolumeGroup", isA<IonVolumeGroup>},
    {"MolecularReference", isA<MolecularReference>},
    {"MolecularReferenceGroup", isA<MolecularReferenceGroup>},
    {"MolecularMarker", isA<MolecularMarker>},
    {"MolecularMarkerGroup", isA<MolecularMarkerGroup>},
    {"MarkerSet", isA<MarkerSet>},
    {"MarkerFragmentGroup", isA<MarkerFragmentGroup>},
    {"PrecursorList", isA<PrecursorList>},
    {"PrecursorListGroup", isA<PrecursorListGroup>},
    {"ManagedCachedData", isA<ManagedCachedData>},
};

TEST(TessivaneModel, EveryEntityMakesObjectsOfTheClassNamedAfterIt) {
  testing::TemporaryFolder folder;
  auto container = testing::openStoredModelContainer(folder.path() / "classes.tessivane");
  ASSERT_NE(container, nullptr);
  // Together with the lookup of each row, this shows that no entity is left out: as long as no
  // name is repeated, the same number of found names covers the whole model. It is fatal, so an
  // incomplete table is reported before any object is made.
  ASSERT_EQ(std::size(classCases), tessivaneModel()->entities().size()) << "an entity has no case here";
  for (const ClassCase& c : classCases) {
    const EntityDescription* entity = tessivaneModel()->entity(c.entity);
    ASSERT_NE(entity, nullptr) << c.entity;
    // Needed beside the cast below, which would also accept an object of a subclass. The payload
    // tests rely on the equality too, when they use a class name as an entity name.
    EXPECT_EQ(entity->managedObjectClassName(), c.entity);
    // The objects are inserted and never saved, so no row has to supply attribute values.
    Expected<ManagedObject*> object = container->viewContext().insertNewObjectForEntityForName(c.entity);
    ASSERT_TRUE(object.has_value()) << c.entity << ": " << object.error().description();
    EXPECT_TRUE(c.hasClass(*object)) << c.entity;
    // StoredObject is the base that all entities' classes must share, whatever their place in the
    // entity tree.
    EXPECT_TRUE(isA<StoredObject>(*object)) << c.entity;
  }
}

TEST(TessivaneModel, SubEntityObjectsAreObjectsOfTheirParentsClasses) {
  testing::TemporaryFolder folder;
  auto container = testing::openStoredModelContainer(folder.path() / "kinds.tessivane");
  ASSERT_NE(container, nullptr);
  ManagedObjectContext& context = container->viewContext();
  Expected<FragmentSpectrum*> fragment = context.insertNewObject<FragmentSpectrum>("FragmentSpectrum");
  Expected<ChromatogramSpectrum*> trace = context.insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
  Expected<ProteinIDJoined*> protein = context.insertNewObject<ProteinIDJoined>("ProteinIDJoined");
  Expected<PeptideIDJoined*> peptide = context.insertNewObject<PeptideIDJoined>("PeptideIDJoined");
  Expected<NormIonGroup*> normGroup = context.insertNewObject<NormIonGroup>("NormIonGroup");
  // Checked together before any result is used, because the expectations below dereference all
  // five.
  ASSERT_TRUE(fragment && trace && protein && peptide && normGroup);
  // FragmentSpectrum is two steps down: it has to be a Spectrum and, through that, a
  // SpectrumSingle.
  EXPECT_TRUE(isA<Spectrum>(*fragment) && isA<SpectrumSingle>(*fragment));
  // The two kinds of spectrum are siblings under Spectrum, so a cast from one to the other has to
  // fail.
  EXPECT_TRUE(isA<Spectrum>(*trace) && !isA<FragmentSpectrum>(*trace));
  EXPECT_TRUE(isA<ProteinID>(*protein));
  EXPECT_TRUE(isA<PeptideID>(*peptide));
  // This makes a normalized group usable wherever code casts to IonGroup. Dropped references are
  // stricter: the payload test expects the IonGroup reader to refuse a NormIonGroup.
  EXPECT_TRUE(isA<IonGroup>(*normGroup));
}

}  // namespace
}  // namespace tessivane
