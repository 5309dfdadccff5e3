// ServiceReplies - the replies of the import services.
#include "service/ServiceReplies.h"

#include "platform/ipc/ErrorValue.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {

// Builds the values that import services send back. analyzeOnQueue() moves the references and the
// analysis into an operation, so they outlive the handler that asked. A reference without a
// dictionary is skipped, so three references can give two dictionaries. The other two helpers keep
// length and order.
void ServiceReplies::analyzeOnQueue(OperationQueue& queue, Value::Array references, Analysis analysis,
                                    ReplyBlock reply) {
  auto operation = std::make_shared<BlockOperation>(
      [references = std::move(references), analysis = std::move(analysis), reply] {
        Value::Array dictionaries;
        for (const Value& reference : references)
          if (std::optional<Value::Dictionary> dictionary = analysis(reference))
            dictionaries.emplace_back(std::move(*dictionary));
        reply({Value(std::move(dictionaries))});
      });
  // The block holds a copy of reply, so this one can still report a queue that did not take the
  // operation.
  if (Expected<void> added = queue.addOperation(operation); !added) reply.fail(added.error());
}

Value::Array ServiceReplies::objectURIValues(const std::vector<ManagedObjectID>& ids) {
  Value::Array values;
  values.reserve(ids.size());
  for (const ManagedObjectID& id : ids) values.emplace_back(id.uriRepresentation());
  return values;
}

Value::Array ServiceReplies::errorValues(const std::vector<Error>& errors) {
  Value::Array values;
  values.reserve(errors.size());
  for (const Error& error : errors) values.push_back(errorToValue(error));
  return values;
}

}  // namespace tessivane
