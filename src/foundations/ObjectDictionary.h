// ObjectDictionary - the dictionary form of a stored object that undo keeps when a display removes
// the object: its attribute values, the IDs of its related objects and its entity's name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

struct ObjectDictionary {
  std::string entityName;
  std::map<std::string, PropertyValue, std::less<>> attributes;  // absent when nil
  std::map<std::string, ManagedObjectID, std::less<>> toOne;     // absent when there is none
  std::map<std::string, std::vector<ManagedObjectID>, std::less<>> toMany;  // possibly empty
};

}  // namespace tessivane
