// MergePolicy - what a save does with an object whose row another context saved since it was read.
#pragma once

namespace tessivane {

enum class MergePolicy {
  error,                      // the save fails naming the object; nothing is written
  mergeByPropertyObjectTrump, // per property: the object's changes win, the store's other values are kept
  mergeByPropertyStoreTrump,  // per property: the store's changes win, the object's other changes are kept
  overwrite,                  // the object's values replace the row whole
  rollback,                   // the row wins whole: the object's changes are dropped
};

}  // namespace tessivane
