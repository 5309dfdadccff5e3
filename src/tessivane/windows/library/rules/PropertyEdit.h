// PropertyEdit - what the text typed into a property's value cell becomes before it is written to
// its stored attribute: the text itself for a text attribute; for a number attribute the number
// the whole text spells (blanks around it aside), refused with a short reason when it spells none
// or one that is not finite ("abc", "1e400", "nan"); the text for the other kinds, which the
// property converts or leaves alone.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/store/AttributeType.h"

namespace tessivane {

struct PropertyEdit {
  Value value;
  // Why the text was refused; empty when accepted.
  std::string refusal;
  bool accepted() const { return refusal.empty(); }

  static PropertyEdit ofText(std::string_view text, AttributeType type);
};

}  // namespace tessivane
