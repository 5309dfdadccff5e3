// ServiceReplies - what the import services' handlers share in making their replies: the analysis
// of chosen files run on the default queue (so that the connection stays free for a cancellation),
// and imported objects and errors as the values a reply carries.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ipc/ReplyBlock.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class OperationQueue;

class ServiceReplies {
public:
  // Gives one reference's analysis dictionary, or none to leave it out.
  using Analysis = std::function<std::optional<Value::Dictionary>(const Value& reference)>;

  // Analyses the references one after another on queue and replies with the dictionaries, in order.
  static void analyzeOnQueue(OperationQueue& queue, Value::Array references, Analysis analysis, ReplyBlock reply);
  // The URIs of the objects.
  static Value::Array objectURIValues(const std::vector<ManagedObjectID>& ids);
  // The errors as error values.
  static Value::Array errorValues(const std::vector<Error>& errors);
};

}  // namespace tessivane
