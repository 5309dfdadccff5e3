// DeleteRule - what deleting an object does to the objects its relationship points at.
#pragma once

#include <string_view>

namespace tessivane {

enum class DeleteRule {
  nullify,   // the destinations forget the deleted object
  cascade,   // the destinations are deleted too
  deny,      // the delete fails while any destination exists
  noAction,  // nothing is done; the caller keeps the graph consistent
};

std::string_view deleteRuleName(DeleteRule rule);

}  // namespace tessivane
