// RelationshipSlots - the relationship slots of one stored object.
#include "platform/store/RelationshipSlots.h"

namespace tessivane {

void RelationshipSlots::makeEmpty(std::size_t count) {
  clear();
  if (count == 0) return;
  if (room_ != nullptr && count == roomSize_) {
    std::uninitialized_value_construct_n(room_, count);
    slots_ = room_;
  } else {
    slots_ = new RelationshipSlot[count];
  }
  size_ = static_cast<std::uint32_t>(count);
}

void RelationshipSlots::clear() {
  if (slots_ == nullptr) return;
  if (slots_ == room_)
    std::destroy_n(slots_, size_);
  else
    delete[] slots_;
  slots_ = nullptr;
  size_ = 0;
}

}  // namespace tessivane
