// DeletionPass - one pass of the deletion program as the pass sequence sees it: an operation that
// deletes what is marked for deletion and, once it has finished, tells how many stored objects it
// deleted and the errors it met (Operation::errors()).
#pragma once

#include <cstdint>

#include "platform/ops/Operation.h"

namespace tessivane {

class DeletionPass : public Operation {
public:
  // The stored objects the pass deleted; 0 until it has finished and when nothing was marked.
  virtual std::int64_t numberOfDeletedObjects() const = 0;
};

}  // namespace tessivane
