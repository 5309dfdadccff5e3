// StoredObject - the base of every stored entity class of the system.
//
// What all stored objects share (the deletion protocol, attribute copies, property descriptors)
// is added here as the features that need it arrive; for now it only fixes the common base.
// Objects belong to their ManagedObjectContext and are used on its thread only.
#pragma once

#include "platform/store/ManagedObject.h"

namespace tessivane {

class StoredObject : public ManagedObject {
public:
  using ManagedObject::ManagedObject;
};

}  // namespace tessivane
