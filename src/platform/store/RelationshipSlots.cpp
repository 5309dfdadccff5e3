// RelationshipSlots - the relationship slots of one stored object.
#include "platform/store/RelationshipSlots.h"

#include <fmt/format.h>

#include "platform/core/Fatal.h"

namespace tessivane {

// Creates and destroys an object's slots, either in the room it was made with or in an array of
// their own. makeEmpty first drops the slots held, and a count that differs from the room is
// fatal.
void RelationshipSlots::makeEmpty(std::size_t count) {
  clear();
  if (count == 0) return;
  if (hasRoom()) {
    if (count != roomSize_)
      fatalError(fmt::format("{} relationship slots asked of an object with room for {}", count, roomSize_));
    std::uninitialized_value_construct_n(slots_, count);
  } else {
    slots_ = new RelationshipSlot[count];
  }
  size_ = static_cast<std::uint32_t>(count);
}

void RelationshipSlots::clear() {
  if (size_ == 0) return;
  if (hasRoom()) {
    // Only the slots are destroyed: slots_ keeps pointing at the room, which makeEmpty can fill
    // again.
    std::destroy_n(slots_, size_);
  } else {
    delete[] slots_;
    slots_ = nullptr;
  }
  size_ = 0;
}

}  // namespace tessivane
