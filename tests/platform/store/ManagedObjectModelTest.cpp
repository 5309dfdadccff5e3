// The model description: runtime metadata, and the checks that refuse a broken description.
#include "platform/store/ManagedObjectModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/store/TestModel.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::testEntities;
using testing::testModel;

// Checks what a finished model answers about its entities, attributes and relationships, and that
// a faulty description never becomes a model. The metadata tests ask the shared test model and
// often compare addresses, because descriptions refer to each other by identity. The refusal test
// starts from the same entity list, breaks it in one place per case and passes it to
// ManagedObjectModel::create, whose error must name that place.
std::vector<std::string> namesOf(std::span<const EntityDescription* const> entities) {
  std::vector<std::string> names;
  for (const EntityDescription* entity : entities) names.push_back(entity->name());
  return names;
}

TEST(ManagedObjectModel, AnswersEntitiesWithInheritedPropertiesAtTheSameIndex) {
  auto model = testModel();
  EXPECT_EQ(model->versionIdentifier(), "5.0");
  const EntityDescription* sample = model->entity("Sample");
  const EntityDescription* timed = model->entity("TimedSample");
  ASSERT_NE(sample, nullptr);
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(model->entity("Nothing"), nullptr);
  EXPECT_FALSE(model->entityNamed("Nothing").has_value());

  EXPECT_EQ(timed->parentEntity(), sample);
  // The root is the topmost ancestor. TimedSample is one step below Sample, so here parent and
  // root are the same entity.
  EXPECT_EQ(&timed->rootEntity(), sample);
  // ElementsAre also checks the order in which the sub-entities are listed.
  EXPECT_THAT(namesOf(sample->subEntities()), ::testing::ElementsAre("TimedSample", "CalibrationSample"));
  EXPECT_TRUE(timed->isKindOfEntity(*sample));
  EXPECT_FALSE(sample->isKindOfEntity(*timed));
  EXPECT_EQ(timed->managedObjectClassName(), "TimedSample");

  // Inherited attributes come first and a sub-entity's own follow. If Sample had 13, they would
  // keep indexes 0 to 12 in TimedSample, and retentionTime would get 13. An index found through
  // the parent therefore stays valid for objects of the sub-entity.
  ASSERT_EQ(timed->attributes().size(), sample->attributes().size() + 1);
  // The pointers are equal: the sub-entity answers with its parent's description, not with a copy.
  EXPECT_EQ(timed->attribute("label"), sample->attribute("label"));
  EXPECT_EQ(timed->attribute("label")->index(), 0u);
  EXPECT_EQ(timed->attribute("retentionTime")->index(), sample->attributes().size());
  EXPECT_EQ(sample->attribute("retentionTime"), nullptr);
  EXPECT_EQ(timed->relationship("batch"), sample->relationship("batch"));
}

TEST(ManagedObjectModel, AnswersAttributeAndRelationshipMetadata) {
  auto model = testModel();
  const EntityDescription& sample = *model->entity("Sample");
  // The codes are compared with literal numbers, so a change to the mapping is caught even if the
  // enum and its users stay consistent with each other.
  EXPECT_EQ(attributeTypeCode(sample.attribute("count16")->attributeType()), 100);
  EXPECT_EQ(attributeTypeCode(sample.attribute("link")->attributeType()), 1200);
  EXPECT_EQ(attributeTypeCode(sample.attribute("peaks")->attributeType()), 1800);
  EXPECT_EQ(sample.attribute("peaks")->valueTransformerName(), testing::peakListTransformerName);
  EXPECT_TRUE(sample.attribute("scratch")->isTransient());
  EXPECT_FALSE(sample.attribute("label")->isTransient());
  // std::get throws if the default were held as another type, so the check covers the kind as well
  // as the value.
  EXPECT_EQ(std::get<double>(sample.attribute("intensity")->defaultValue()), 0.5);

  const RelationshipDescription& batch = *sample.relationship("batch");
  const RelationshipDescription& samples = *model->entity("Batch")->relationship("samples");
  EXPECT_FALSE(batch.isToMany());
  EXPECT_TRUE(samples.isToMany());
  // To-many on one side is not enough: the inverse, Sample.batch, is to-one, so a key in the
  // sample's row can express the link. Sample.tags is to-many in both directions.
  EXPECT_FALSE(samples.isManyToMany());
  EXPECT_EQ(&batch.inverseRelationship(), &samples);
  EXPECT_EQ(&samples.inverseRelationship(), &batch);
  EXPECT_EQ(&batch.destinationEntity(), model->entity("Batch"));
  EXPECT_EQ(samples.deleteRule(), DeleteRule::cascade);
  EXPECT_EQ(batch.deleteRule(), DeleteRule::nullify);
  EXPECT_TRUE(sample.relationship("tags")->isManyToMany());
  // Both relationships are found on Sample, so the inverse has to be resolved by name and cannot
  // be guessed from the destination entity.
  EXPECT_EQ(&sample.relationship("nextSample")->inverseRelationship(), sample.relationship("previousSample"));
}

// Each case breaks the test model in one place; the error must say where.
TEST(ManagedObjectModel, RefusesBrokenDescriptionsNamingThePlace) {
  struct Case {
    const char* what;
    std::function<void(std::vector<EntityDescription>&)> breakIt;
    const char* expected;
  };
  // Returns a reference into the list, so that changes made through it reach the list being
  // tested. A misspelt name throws, because a case that broke nothing would otherwise be hard to
  // recognise.
  auto entity = [](std::vector<EntityDescription>& entities, std::string_view name) -> EntityDescription& {
    for (EntityDescription& e : entities)
      if (e.name() == name) return e;
    throw std::logic_error("no such test entity");
  };
  // Similar cases differ in how far the check gets. With the inverse "tags" the lookup on Batch
  // finds nothing; "samples" does exist there, but its own inverse is Sample.batch, so it does not
  // lead back to the tag.
  const Case cases[] = {
      {"entity twice", [](auto& e) { e.push_back(EntityDescription("Tag")); }, "entity \"Tag\" is declared twice"},
      {"unknown parent", [](auto& e) { e.push_back(EntityDescription("Orphan", "Nobody")); },
       "Orphan: parent entity \"Nobody\" does not exist"},
      {"inheritance cycle",
       [](auto& e) {
         // Each of the two names a parent that exists, so the check for unknown parents passes and
         // only following the chain reveals the loop.
         e.push_back(EntityDescription("Ping", "Pong"));
         e.push_back(EntityDescription("Pong", "Ping"));
       },
       "forms a cycle"},
      {"entity name with a blank", [](auto& e) { e.push_back(EntityDescription("Bad Name")); },
       "\"Bad Name\" is not a valid entity name"},
      {"attribute name with a quote",
       [&](auto& e) { entity(e, "Tag").addAttribute("x\"y", AttributeType::string); },
       "Tag: \"x\"y\" is not a valid attribute name"},
      {"name of the store's own", [&](auto& e) { entity(e, "Tag").addAttribute("_pk", AttributeType::integer64); },
       "is not a valid attribute name"},
      {"property inherited twice",
       [&](auto& e) { entity(e, "TimedSample").addAttribute("label", AttributeType::string); },
       "TimedSample: property \"label\" is declared twice"},
      {"attribute and relationship of one name",
       [&](auto& e) { entity(e, "Tag").addAttribute("samples", AttributeType::string); },
       "Tag: property \"samples\" is declared twice"},
      {"transformable without transformer",
       [&](auto& e) { entity(e, "Tag").addAttribute("blob", AttributeType::transformable); },
       "Tag.blob: a transformable attribute needs a value transformer name"},
      {"default of another type",
       [&](auto& e) { entity(e, "Tag").addAttribute("rank", AttributeType::integer32, {.defaultValue = 1.5}); },
       "Tag.rank: the default value (double) is not of the attribute's type integer32"},
      {"unknown destination",
       [&](auto& e) { entity(e, "Tag").addRelationship("owner", "Nobody", {.inverse = "tags"}); },
       "Tag.owner: destination entity \"Nobody\" does not exist"},
      {"missing inverse",
       [&](auto& e) { entity(e, "Tag").addRelationship("batch", "Batch", {.inverse = "tags"}); },
       "Tag.batch: inverse \"tags\" does not exist on Batch"},
      {"inverse that points elsewhere",
       [&](auto& e) { entity(e, "Tag").addRelationship("batch", "Batch", {.inverse = "samples"}); },
       "Tag.batch: inverse Batch.samples does not point back"},
  };
  for (const Case& c : cases) {
    // Each case begins with a new list, so the damage done by one does not carry over into the
    // next.
    std::vector<EntityDescription> entities = testEntities();
    c.breakIt(entities);
    auto model = ManagedObjectModel::create("5.0", std::move(entities));
    // ASSERT stops here when a broken description is accepted, since there would be no error to
    // read on the next line.
    ASSERT_FALSE(model.has_value()) << c.what;
    EXPECT_THAT(model.error().message(), HasSubstr(c.expected)) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
