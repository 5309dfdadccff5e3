// AttributeRestorer - sets the attributes of a stored object from texts of the exchange formats:
// the XML attributes of an object's element, the text of one attribute's child element, or the
// cells of a ruvTxt line under their header names.
//
// Call on the thread of the object's context.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

class AttributeDescription;
class EntityDescription;
class ManagedObject;

// One entry of the map handed to restoreAttributes: an attribute name and its text.
struct AttributeText {
  std::string_view name;
  std::string_view text;
};

// Sets each named attribute of object from its text (AttributeTextCoding.h, or the setter of the
// attribute in the AttributeTextSetters lent to the object's store), in the given order.
// Never fails: a name that is no attribute of the object's entity is ignored, as is a
// store-local path attribute (StoreLocalAttributes.h); a text that does not convert leaves its
// attribute as it is, except that a transformable whose Base64 decodes is set to nil when its bytes
// are not what its transformer accepts. Attributes the map does not name keep their values.
void restoreAttributes(ManagedObject& object, std::span<const AttributeText> texts);

// restoreAttributes for the many objects of a few entities that one document holds: what each name
// of an entity stands for (its attribute, a registered setter, or nothing) is looked up once, when
// the first object of the entity is restored, and setters registered later are not seen. Use on one
// thread.
class CachedAttributeRestorer {
public:
  CachedAttributeRestorer();
  ~CachedAttributeRestorer();
  CachedAttributeRestorer(const CachedAttributeRestorer&) = delete;
  CachedAttributeRestorer& operator=(const CachedAttributeRestorer&) = delete;

  void restore(ManagedObject& object, std::span<const AttributeText> texts);

private:
  class EntityTargets;
  EntityTargets& targetsOf(const ManagedObject& object);

  std::vector<std::unique_ptr<EntityTargets>> entities_;
};

}  // namespace tessivane
