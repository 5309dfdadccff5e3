// FetchRequest - what a context fetches: the objects of one entity, with or without its sub-entities.
#pragma once

#include <string>

namespace tessivane {

struct FetchRequest {
  std::string entityName;
  bool includesSubentities = true;
};

}  // namespace tessivane
