// PropertyDescriptor: an attribute or a relationship, never both.
#include "foundations/PropertyDescriptor.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Sets keys and generators on one descriptor in turn and checks that setting one side drops the
// other. The steps share that descriptor, so their order matters: an expectation rests on the key
// or generator set before it.
TEST(PropertyDescriptor, DescribesAnAttributeOrARelationshipNeverBoth) {
  int represented = 42;
  PropertyDescriptor descriptor(&represented);
  EXPECT_EQ(descriptor.propertyName(), "Property Name");
  // The cast needs the exact stored type, int*; for another type std::any_cast throws
  // std::bad_any_cast.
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
  // With its generator dropped, the content is an empty std::any, which has_value tells apart from
  // a stored value.
  EXPECT_FALSE(descriptor.relationshipContent().has_value());
  EXPECT_EQ(std::any_cast<std::string>(descriptor.attributeContent()), "Run 1");
}

}  // namespace
}  // namespace tessivane
