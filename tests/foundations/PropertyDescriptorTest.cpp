// PropertyDescriptor: an attribute or a relationship, never both.
#include "foundations/PropertyDescriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Value.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

TEST(PropertyDescriptor, DescribesAnAttributeOrARelationshipNeverBoth) {
  int represented = 42;
  PropertyDescriptor descriptor(&represented);
  EXPECT_EQ(descriptor.propertyName(), "Property Name");
  EXPECT_EQ(std::any_cast<int*>(descriptor.representedObject()), &represented);
  EXPECT_FALSE(descriptor.editable());
  EXPECT_FALSE(descriptor.attributeContent().has_value());

  descriptor.setRelationshipKey("spectra");
  descriptor.setAttributeKey("");
  EXPECT_EQ(descriptor.relationshipKey(), "spectra") << "an empty key clears nothing";
  descriptor.setAttributeKey("name");
  EXPECT_EQ(descriptor.relationshipKey(), "");
  EXPECT_TRUE(descriptor.editable());
  descriptor.setRelationshipKey("spectra");
  EXPECT_EQ(descriptor.attributeKey(), "");
  EXPECT_FALSE(descriptor.editable());

  descriptor.setRelationshipContentGenerator([] { return std::any(3); });
  descriptor.setAttributeContentGenerator(nullptr);
  EXPECT_EQ(std::any_cast<int>(descriptor.relationshipContent()), 3) << "an absent generator clears nothing";
  descriptor.setAttributeContentGenerator([] { return std::any(std::string("Run 1")); });
  EXPECT_FALSE(descriptor.relationshipContent().has_value());
  EXPECT_EQ(std::any_cast<std::string>(descriptor.attributeContent()), "Run 1");
}

// Plain attribute values compared by kind and value.
bool sameValue(const PropertyValue& a, const PropertyValue& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::any>) return false;
        else return value == std::get<T>(b);
      },
      a);
}

// A store with one entity "Reading" of every attribute kind an edit can reach.
class EditedStore {
public:
  EditedStore() {
    EntityDescription reading("Reading");
    reading.addAttribute("label", AttributeType::string)
        .addAttribute("flag", AttributeType::boolean)
        .addAttribute("count16", AttributeType::integer16)
        .addAttribute("count64", AttributeType::integer64)
        .addAttribute("ratio", AttributeType::floatNumber)
        .addAttribute("intensity", AttributeType::doubleNumber)
        .addAttribute("payload", AttributeType::binaryData);
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(reading));
    auto model = ManagedObjectModel::create("5.0", std::move(entities));
    EXPECT_TRUE(model.has_value());
    container = std::make_unique<PersistentContainer>("Edited", *model);
    container->setPersistentStoreDescription({.url = folder.path() / "edited.sqlite"});
    EXPECT_TRUE(container->loadPersistentStores().has_value());
    object = *container->viewContext().insertNewObjectForEntityForName("Reading");
  }

  PropertyValue valueOf(std::string_view key) { return *object->valueForKey(key); }

  testing::TemporaryFolder folder;
  std::unique_ptr<PersistentContainer> container;
  ManagedObject* object = nullptr;
};

TEST(PropertyDescriptor, WritesEditedValuesBackThroughTheAttributeTypes) {
  EditedStore store;
  struct Case {
    const char* what;
    const char* key;
    Value edited;
    PropertyValue stored;
  };
  const Case cases[] = {
      {"text as it is", "label", Value("7 peaks"), PropertyValue(std::string("7 peaks"))},
      {"text 7 on an integer", "count16", Value("7"), PropertyValue(std::int16_t{7})},
      {"fraction truncated", "count64", Value(-7.9), PropertyValue(std::int64_t{-7})},
      {"text without a number", "count64", Value("many"), PropertyValue(std::int64_t{0})},
      {"text on a double", "intensity", Value("2.5e3 counts"), PropertyValue(2500.0)},
      {"integer on a float", "ratio", Value(3), PropertyValue(3.0f)},
      {"YES on a boolean", "flag", Value("YES"), PropertyValue(true)},
      {"NO on a boolean", "flag", Value("NO"), PropertyValue(false)},
      {"number on a boolean", "flag", Value(2.0), PropertyValue(true)},
      {"emptied number", "intensity", Value(), PropertyValue(0.0)},
  };
  for (const Case& c : cases) {
    PropertyDescriptor descriptor(store.object);
    descriptor.setAttributeKey(c.key);
    Expected<void> written = descriptor.setAttributeContent(c.edited);
    ASSERT_TRUE(written.has_value()) << c.what << ": " << written.error().message();
    EXPECT_TRUE(sameValue(store.valueOf(c.key), c.stored))
        << c.what << ": " << propertyValueKindName(store.valueOf(c.key));
  }
  EXPECT_TRUE(store.object->hasChanges());
}

TEST(PropertyDescriptor, EditThatCannotBeWrittenChangesNothing) {
  EditedStore store;
  ASSERT_TRUE(store.object->setValueForKey("count16", std::int16_t{5}).has_value());
  struct Case {
    const char* what;
    const char* key;
    Value edited;
    const char* error;  // nullptr: silently ignored
  };
  const Case cases[] = {
      {"beyond the integer's range", "count16", Value(40000), "Reading.count16"},
      {"not a number", "count16", Value(Data{1}), "Reading.count16"},
      {"number on a text", "label", Value(3), "Reading.label"},
      {"unknown attribute", "missing", Value(1), nullptr},
      {"binary attribute", "payload", Value("x"), nullptr},
  };
  for (const Case& c : cases) {
    PropertyDescriptor descriptor(store.object);
    descriptor.setAttributeKey(c.key);
    Expected<void> written = descriptor.setAttributeContent(c.edited);
    if (c.error) {
      ASSERT_FALSE(written.has_value()) << c.what;
      EXPECT_THAT(written.error().message(), ::testing::HasSubstr(c.error)) << c.what;
    } else {
      EXPECT_TRUE(written.has_value()) << c.what;
    }
  }
  EXPECT_TRUE(sameValue(store.valueOf("count16"), PropertyValue(std::int16_t{5})));
  EXPECT_TRUE(isNil(store.valueOf("payload")));
  EXPECT_TRUE(isNil(store.valueOf("label")));

  int notStored = 0;
  PropertyDescriptor plain(&notStored);
  plain.setAttributeKey("count16");
  EXPECT_TRUE(plain.setAttributeContent(Value(1)).has_value()) << "a represented object that is not stored";
}

}  // namespace
}  // namespace tessivane
