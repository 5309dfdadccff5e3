// MenuCommand - a command offered by title in a menu: the item sends selector along the responder
// chain. Tables of them are static data (the title and selector outlive every menu made of them).
#pragma once

#include <string_view>

namespace tessivane {

struct MenuCommand {
  const char* title;
  std::string_view selector;
};

}  // namespace tessivane
