// Objects of every stored entity through the store: all attributes and relationships come back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/text/AttributedText.h"
#include "stored/ArchivedBytes.h"
#include "stored/AttributedTextTransformer.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/stored/StoredTestSupport.h"

namespace tessivane {
namespace {

using testing::describePropertyValue;
using testing::samePropertyValue;

// A value of the attribute's type that differs from attribute to attribute (and from any default).
PropertyValue sampleValue(const AttributeDescription& attribute, int serial) {
  // Entity and attribute name together make the text unique, so a value read back from the wrong
  // column shows up as a difference.
  std::string text = attribute.entity().name() + "." + attribute.name();
  switch (attribute.attributeType()) {
    case AttributeType::integer16:
      return static_cast<std::int16_t>(serial + 1);
    case AttributeType::integer32:
      // Negative and beyond 16 bits: serial 5 gives -100005, which would not survive a narrower or
      // unsigned column.
      return static_cast<std::int32_t>(-serial - 100000);
    case AttributeType::integer64:
      // Adding 2 to the power of 40 puts the value beyond 32 bits, so a truncated integer is
      // noticed.
      return static_cast<std::int64_t>(serial) + (std::int64_t{1} << 40);
    case AttributeType::doubleNumber:
      // The fractions 0.125 here and 0.5 below are exact in binary, so the values can be compared
      // for equality after the round trip.
      return serial + 0.125;
    case AttributeType::floatNumber:
      return static_cast<float>(serial) + 0.5f;
    case AttributeType::string:
      return text;
    case AttributeType::boolean:
      return true;
    case AttributeType::date:
      return Date{1.7e9 + serial};
    case AttributeType::binaryData:
      // The zero byte and 0xFF show that the bytes are kept as they are: text handling could stop
      // at the first or reject the second.
      return Data{0, 0xFF, static_cast<std::uint8_t>(serial)};
    case AttributeType::uuid:
      return Uuid::random();
    case AttributeType::uri:
      return Url{"file:///library/" + text};
    case AttributeType::transformable:
      // The transformer's name decides which C++ type the std::any must hold. Attributes with
      // another transformer fall through to ArchivedBytes.
      if (attribute.valueTransformerName() == AttributedTextTransformer::name) return std::any(AttributedText(text));
      if (attribute.valueTransformerName() == ChromatogramMapDataTransformer::name)
        return std::any(ChromatogramMapDataDictionary{std::make_shared<const Data>(text.begin(), text.end()), MapSize{3, 2}, std::nullopt});
      return std::any(ArchivedBytes{Data(text.begin(), text.end())});
  }
  return {};
}

// The member counts that an entity brings up to date whenever it is saved or fetched; they read
// back as counts, not as what was set.
bool isCountedOnSave(const EntityDescription& entity, const AttributeDescription& attribute) {
  // These attributes are skipped when an object is filled, since the sample value would be
  // replaced by the real count and the comparison would fail.
  if (entity.name() == "IonGroup" || entity.name() == "NormIonGroup") return attribute.name() == "numberOfIons";
  return entity.name() == "ProteinGroup" &&
         (attribute.name() == "numberOfProteins" || attribute.name() == "numberOfPeptides");
}

// The related objects that an entity's deletion hook deletes along with it although the delete
// rule only nullifies: a protein identification's peptides that belong to it alone.
bool isDeletedByDeletionHook(const EntityDescription& entity, std::string_view key) {
  const EntityDescription* protein = tessivaneModel()->entity("ProteinID");
  // The test by kind also covers entities derived from ProteinID, whose objects take their
  // peptides along too.
  if (protein != nullptr && entity.isKindOfEntity(*protein) && key == "peptideID") return true;
  // A collection takes its spectra made for display (not permanent, as the sample's is) along.
  return entity.name() == "DataCollection" && key == "spectra";
}

// What one saved object should read back as, key by key; objects are remembered by URI.
struct Expectation {
  std::string uri;
  std::map<std::string, PropertyValue> attributes;
  std::map<std::string, std::string> relatedURIs;  // one member is enough to show the link and its inverse
};

// The tests fill a store, close it and look at it again through a newly opened container. Between
// the two, an Expectation carries what was set, as object pointers do not outlast their container.
class StoredEntityRoundTrip : public ::testing::Test {
protected:
  // The path stays the same within a test, so a container opened later reads what an earlier one
  // saved.
  std::filesystem::path storePath() const { return folder_.path() / "TessivaneStore.tessivane"; }

  // Inserts an object of entity with every stored attribute set and one related object per
  // relationship, through the store's own setters (the entity classes' setters add their rules).
  Expectation insertFilledObject(ManagedObjectContext& context, const EntityDescription& entity) {
    Expected<ManagedObject*> inserted = context.insertNewObjectForEntityForName(entity.name());
    EXPECT_TRUE(inserted.has_value()) << entity.name();
    if (!inserted) return {};
    ManagedObject& object = **inserted;
    // The URI is taken before the first save, so the lookup after reopening relies on an object
    // keeping its identifier from insertion on.
    Expectation expectation{object.objectID().uriRepresentation(), {}, {}};
    for (const AttributeDescription* attribute : entity.attributes()) {
      // Transient attributes would read back as nil and counts as recomputed numbers, so neither
      // is set or expected.
      if (attribute->isTransient() || isCountedOnSave(entity, *attribute)) continue;
      // The serial runs on across all objects of a test. Attributes of the same numeric type
      // therefore get different values even between entities.
      PropertyValue value = sampleValue(*attribute, ++serial_);
      Expected<void> set = object.setModeledValueForKey(attribute->name(), value);
      EXPECT_TRUE(set.has_value()) << entity.name() << "." << attribute->name() << ": " << set.error().description();
      expectation.attributes.emplace(attribute->name(), std::move(value));
    }
    // A relationship whose member could not be made is left out of the expectation; link has
    // already recorded the failure.
    for (const RelationshipDescription* relationship : entity.relationships())
      if (ManagedObject* member = link(context, object, *relationship))
        expectation.relatedURIs.emplace(relationship->name(), member->objectID().uriRepresentation());
    return expectation;
  }

  ManagedObject* link(ManagedObjectContext& context, ManagedObject& object,
                      const RelationshipDescription& relationship) {
    std::string what = object.entity().name() + "." + relationship.name();
    // Each relationship gets a new member that nothing else uses. The deletion test needs this: a
    // shared member could vanish through another object's cascade and spoil the check of its own
    // rule.
    Expected<ManagedObject*> member = context.insertNewObjectForEntityForName(relationship.destinationEntity().name());
    EXPECT_TRUE(member.has_value()) << what;
    if (!member) return nullptr;
    // A spectrum view without spectrum deletes itself when saved: a view linked elsewhere shows one.
    if (relationship.destinationEntity().name() == "SpectrumView" && relationship.inverseName() != "spectrum") {
      Expected<ManagedObject*> spectrum = context.insertNewObjectForEntityForName("SpectrumSingle");
      EXPECT_TRUE(spectrum.has_value() && (*member)->setModeledValueForKey("spectrum", *spectrum).has_value()) << what;
    }
    if (relationship.isToMany()) {
      // A to-many relationship is changed through its mutable set, one member at a time; a to-one
      // is set directly with the object. In both cases the store fills in the inverse, which
      // expectLinked checks later.
      Expected<RelationshipSet> members = object.mutableSetValueForKey(relationship.name());
      EXPECT_TRUE(members.has_value()) << what;
      if (!members) return nullptr;
      if (Expected<void> added = members->insert(*member); !added)
        ADD_FAILURE() << what << ": " << added.error().description();
    } else if (Expected<void> set = object.setModeledValueForKey(relationship.name(), *member); !set) {
      ADD_FAILURE() << what << ": " << set.error().description();
    }
    return *member;
  }

  ManagedObject* objectForURI(PersistentContainer& container, const std::string& uri) {
    // The coordinator turns the text back into an identifier without needing the object to exist;
    // whether it is still stored shows in the next lookup.
    std::optional<ManagedObjectID> id =
        container.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri);
    EXPECT_TRUE(id.has_value()) << uri;
    if (!id) return nullptr;
    Expected<ManagedObject*> object = container.viewContext().existingObjectWithID(*id);
    EXPECT_TRUE(object.has_value()) << uri << ": " << object.error().description();
    return object ? *object : nullptr;
  }

  void expectReadBack(PersistentContainer& container, const Expectation& expectation) {
    ManagedObject* object = objectForURI(container, expectation.uri);
    // The lookup has already recorded the failure, so there is nothing left to compare.
    if (object == nullptr) return;
    for (const auto& [key, value] : expectation.attributes) {
      Expected<PropertyValue> read = object->valueForKey(key);
      ASSERT_TRUE(read.has_value()) << expectation.uri << " " << key;
      EXPECT_TRUE(samePropertyValue(*read, value))
          << expectation.uri << " " << key << ": read " << describePropertyValue(*read) << ", saved "
          << describePropertyValue(value);
    }
    for (const auto& [key, memberURI] : expectation.relatedURIs) expectLinked(container, *object, key, memberURI);
  }

  // The member is reached through the relationship, and the object through the member's inverse.
  void expectLinked(PersistentContainer& container, ManagedObject& object, const std::string& key,
                    const std::string& memberURI) {
    const RelationshipDescription* relationship = object.entity().relationship(key);
    ManagedObject* member = objectForURI(container, memberURI);
    ASSERT_TRUE(relationship != nullptr && member != nullptr) << key;
    std::string what = object.entity().name() + "." + key;
    EXPECT_TRUE(reaches(object, key, *member)) << what;
    // Checking the way back matters because only the forward side was set; the inverse was left to
    // the store.
    EXPECT_TRUE(reaches(*member, relationship->inverseRelationship().name(), object)) << what << " (inverse)";
  }

  // A to-one value holds a pointer and a to-many value a list; an error or a value of another kind
  // counts as not reached. Comparing addresses works because both objects come from the same
  // context, which must hand out one object per identifier.
  static bool reaches(ManagedObject& from, const std::string& key, const ManagedObject& to) {
    Expected<PropertyValue> value = from.valueForKey(key);
    if (!value) return false;
    if (auto* single = std::get_if<ManagedObject*>(&*value)) return *single == &to;
    if (auto* members = std::get_if<ObjectList>(&*value))
      return std::find(members->begin(), members->end(), &to) != members->end();
    return false;
  }

  testing::TemporaryFolder folder_;
  int serial_ = 0;
};

TEST_F(StoredEntityRoundTrip, EveryEntityReadsBackAllAttributesAndRelationships) {
  std::vector<Expectation> expectations;
  {
    // The container lives in its own block and is closed before the store is reopened, so the
    // values compared come from the file and not from objects in memory.
    auto container = testing::openStoredModelContainer(storePath());
    ASSERT_NE(container, nullptr);
    for (const EntityDescription* entity : tessivaneModel()->entities())
      expectations.push_back(insertFilledObject(container->viewContext(), *entity));
    Expected<void> saved = container->viewContext().save();
    ASSERT_TRUE(saved.has_value()) << saved.error().description();
  }
  auto reopened = testing::openStoredModelContainer(storePath());
  ASSERT_NE(reopened, nullptr);
  for (const Expectation& expectation : expectations) expectReadBack(*reopened, expectation);
}

TEST_F(StoredEntityRoundTrip, DeletingAnObjectOfEveryEntityAppliesItsDeleteRules) {
  std::vector<Expectation> expectations;
  {
    auto container = testing::openStoredModelContainer(storePath());
    ASSERT_NE(container, nullptr);
    for (const EntityDescription* entity : tessivaneModel()->entities())
      expectations.push_back(insertFilledObject(container->viewContext(), *entity));
    ASSERT_TRUE(container->viewContext().save().has_value());
  }
  {
    auto container = testing::openStoredModelContainer(storePath());
    ASSERT_NE(container, nullptr);
    // All objects are deleted in one context and saved once. Each can still be found when its turn
    // comes, because no object belongs to two expectations.
    for (const Expectation& expectation : expectations) {
      ManagedObject* object = objectForURI(*container, expectation.uri);
      ASSERT_NE(object, nullptr);
      Expected<void> deleted = container->viewContext().deleteObject(object);
      ASSERT_TRUE(deleted.has_value()) << expectation.uri << ": " << deleted.error().description();
    }
    Expected<void> saved = container->viewContext().save();
    ASSERT_TRUE(saved.has_value()) << saved.error().description();
  }
  auto reopened = testing::openStoredModelContainer(storePath());
  ASSERT_NE(reopened, nullptr);
  PersistentStoreCoordinator& coordinator = *reopened->persistentStoreCoordinator();
  // An object is stored when its URI gives an identifier and that identifier still leads to an
  // object. Errors count as not stored, so no failure is recorded for deleted objects.
  auto stillStored = [&](const std::string& uri) {
    std::optional<ManagedObjectID> id = coordinator.managedObjectIDForURIRepresentation(uri);
    return id.has_value() && reopened->viewContext().existingObjectWithID(*id).has_value();
  };
  for (const Expectation& expectation : expectations) {
    EXPECT_FALSE(stillStored(expectation.uri)) << expectation.uri;
    std::optional<ManagedObjectID> id = coordinator.managedObjectIDForURIRepresentation(expectation.uri);
    ASSERT_TRUE(id.has_value());
    // The object is gone, so its entity comes from the identifier, which outlives it.
    const EntityDescription& entity = id->entity();
    for (const auto& [key, memberURI] : expectation.relatedURIs) {
      std::string what = entity.name() + "." + key;
      if (entity.relationship(key)->deleteRule() == DeleteRule::cascade) {
        EXPECT_FALSE(stillStored(memberURI)) << what << " cascades";
        continue;
      }
      // This has to come before the nullify check: the model's rule says that such members stay,
      // but the entity's hook deletes them.
      if (isDeletedByDeletionHook(entity, key)) {
        EXPECT_FALSE(stillStored(memberURI)) << what << " goes with the deletion hook";
        continue;
      }
      ASSERT_TRUE(stillStored(memberURI)) << what << " nullifies";
      ManagedObject* member = objectForURI(*reopened, memberURI);
      Expected<PropertyValue> inverse = member->valueForKey(entity.relationship(key)->inverseRelationship().name());
      ASSERT_TRUE(inverse.has_value()) << what;
      // An empty inverse comes in three forms: no value at all, a null pointer for a to-one and an
      // empty list for a to-many.
      bool empty = std::holds_alternative<std::monostate>(*inverse) ||
                   (std::holds_alternative<ManagedObject*>(*inverse) && std::get<ManagedObject*>(*inverse) == nullptr) ||
                   (std::holds_alternative<ObjectList>(*inverse) && std::get<ObjectList>(*inverse).empty());
      EXPECT_TRUE(empty) << what << ": the member still points back at the deleted object";
    }
  }
}

TEST_F(StoredEntityRoundTrip, TransientAttributesAreNotStored) {
  std::string uri;
  {
    auto container = testing::openStoredModelContainer(storePath());
    ASSERT_NE(container, nullptr);
    Expected<SpectrumSingle*> spectrum = container->viewContext().insertNewObject<SpectrumSingle>("SpectrumSingle");
    ASSERT_TRUE(spectrum.has_value());
    // The generic setter accepts transient attributes like stored ones; the difference appears
    // only when the store is reopened.
    ASSERT_TRUE((*spectrum)->setValueForKey("dataFileURL", Url{"file:///library/spectrum.data"}).has_value());
    ASSERT_TRUE((*spectrum)->setValueForKey("dataArray", Data{1, 2, 3}).has_value());
    (*spectrum)->setDataFileRelativePath("Spectra/spectrum.data");
    uri = (*spectrum)->objectID().uriRepresentation();
    ASSERT_TRUE(container->viewContext().save().has_value());
    // Saving must not clear the transient value: the object that was saved still answers it.
    Expected<PropertyValue> url = (*spectrum)->valueForKey("dataFileURL");
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(testing::samePropertyValue(*url, Url{"file:///library/spectrum.data"})) << "kept in memory";
  }
  auto reopened = testing::openStoredModelContainer(storePath());
  ASSERT_NE(reopened, nullptr);
  auto* spectrum = dynamic_cast<SpectrumSingle*>(objectForURI(*reopened, uri));
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(spectrum->dataFileRelativePath(), "Spectra/spectrum.data");
  for (std::string_view key : {"dataFileURL", "dataArray"}) {
    Expected<PropertyValue> value = spectrum->valueForKey(key);
    ASSERT_TRUE(value.has_value());
    // Both are nil although the relative path came back, so reading by key does not work out a URL
    // from the path.
    EXPECT_TRUE(isNil(*value)) << key;
  }
}

TEST_F(StoredEntityRoundTrip, TypedAccessorsKeepInversesInStep) {
  auto container = testing::openStoredModelContainer(storePath());
  ASSERT_NE(container, nullptr);
  ManagedObjectContext& context = container->viewContext();
  Expected<Chromatogram*> chromatogram = context.insertNewObject<Chromatogram>("Chromatogram");
  Expected<Spectrum*> first = context.insertNewObject<Spectrum>("Spectrum");
  Expected<Spectrum*> second = context.insertNewObject<Spectrum>("Spectrum");
  Expected<DataCollection*> collection = context.insertNewObject<DataCollection>("DataCollection");
  ASSERT_TRUE(chromatogram && first && second && collection);

  (*first)->setChromatogramNative(*chromatogram);
  (*first)->setNextSpectrum(*second);
  ASSERT_TRUE((*collection)->mutableChromatograms().insert(*chromatogram).has_value());

  // Nothing is saved in this test: setting one side changes the other in memory at once, whether
  // the change begins at the to-one side, as here, or at a to-many set, as for the collection.
  EXPECT_THAT((*chromatogram)->spectrum(), ::testing::ElementsAre(*first));
  EXPECT_EQ((*second)->formerSpectrum(), *first);
  EXPECT_THAT((*chromatogram)->dataCollections(), ::testing::ElementsAre(*collection));
  EXPECT_FALSE((*chromatogram)->destinedForDeletion()) << "flags start false";
}

TEST_F(StoredEntityRoundTrip, GenericSetterRefusesValuesOfTheWrongKind) {
  auto container = testing::openStoredModelContainer(storePath());
  ASSERT_NE(container, nullptr);
  ManagedObjectContext& context = container->viewContext();
  Expected<ManagedObject*> spectrum = context.insertNewObjectForEntityForName("Spectrum");
  Expected<ManagedObject*> collection = context.insertNewObjectForEntityForName("DataCollection");
  ASSERT_TRUE(spectrum && collection);
  struct Case {
    const char* what;
    const char* key;
    PropertyValue value;
  };
  // The cases cover wrong scalar types, an object of the wrong entity, one object where a list is
  // expected and the reverse, and an unknown key. Nothing is converted: the text "12.5" is not
  // parsed into a double.
  const Case cases[] = {
      {"text for a double", "startX2", std::string("12.5")},
      {"double for a text", "spectrumName", 12.5},
      {"raw bytes for a flag", "isPermanent", Data{1}},
      {"a collection for a chromatogram", "chromatogramNative", *collection},
      {"one object for a to-many", "dataCollections", *collection},
      {"a list for a to-one", "chromatogramDerived", ObjectList{*collection}},
      {"a key the entity lacks", "ionGroupName", std::string("ions")},
  };
  for (const Case& c : cases) {
    Expected<void> set = (*spectrum)->setValueForKey(c.key, c.value);
    EXPECT_FALSE(set.has_value()) << c.what;
  }
  // Reading an unknown key is an error too, which keeps it apart from a known key without a value,
  // which reads as nil.
  EXPECT_FALSE((*spectrum)->valueForKey("ionGroupName").has_value());
}

TEST_F(StoredEntityRoundTrip, MissingRequiredFlagFailsTheSaveNamingObjectAndKey) {
  auto container = testing::openStoredModelContainer(storePath());
  ASSERT_NE(container, nullptr);
  Expected<ManagedObject*> sequence = container->viewContext().insertNewObjectForEntityForName("Sequence");
  ASSERT_TRUE(sequence.has_value());
  // An empty PropertyValue clears the flag, and the setter accepts this: required values are
  // checked when saving, so an object may be incomplete until then.
  ASSERT_TRUE((*sequence)->setValueForKey("objectStoreMember", PropertyValue()).has_value());

  Expected<void> saved = container->viewContext().save();
  ASSERT_FALSE(saved.has_value());
  // The message has to identify both the object and the key, since one save can cover many
  // objects.
  EXPECT_THAT(saved.error().message(), ::testing::HasSubstr((*sequence)->objectID().uriRepresentation()));
  EXPECT_THAT(saved.error().message(), ::testing::HasSubstr("objectStoreMember"));

  ASSERT_TRUE((*sequence)->setValueForKey("objectStoreMember", true).has_value());
  // The failed save leaves the inserted object pending in the context, so setting the flag is
  // enough and nothing has to be inserted again.
  EXPECT_TRUE(container->viewContext().save().has_value()) << "the save can be retried once the value is set";
}

}  // namespace
}  // namespace tessivane
