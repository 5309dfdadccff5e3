// StoreSaveRequest - everything one save writes to the store in one transaction: the rows to insert,
// update and delete, the join rows to change, and how an update that meets a newer row is merged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/ResolvedRow.h"
#include "platform/store/RowWrite.h"
#include "platform/store/StoredRow.h"

namespace tessivane {

class RelationshipDescription;

struct StoreSaveRequest {
  struct JoinChange {
    const RelationshipDescription* relationship;  // the join's owner side
    std::int64_t ownerKey;
    std::int64_t memberKey;
    bool linked;  // true: add the pair; false: remove it
  };
  // Merges an update with the newer stored row. The answer must stay valid until the save returns.
  using ConflictResolver = std::function<Expected<const ResolvedRow*>(const RowWrite& attempt, const StoredRow& stored)>;
  // The stored bytes of a transformable value of a row to write (the row's index among its list),
  // encoded before the writer is taken: encoding an archive can take longer than writing its row,
  // and every context's save and key block waits for the writer.
  struct EncodedValue {
    std::size_t row;
    std::size_t attribute;  // the attribute's index
    Data bytes;
  };
  struct EncodedValues {
    std::vector<EncodedValue> inserts;
    std::vector<EncodedValue> updates;
  };

  std::vector<RowWrite> inserts;
  std::vector<RowWrite> updates;
  std::vector<RowWrite> deletes;  // entity, primaryKey and expectedVersion are used
  std::vector<JoinChange> joinChanges;
  // Empty: a conflict fails the save. Set: updates are merged, and deletes win over newer rows.
  ConflictResolver resolveConflict;
  // The transformable values encoded by PersistentStore::encodeAhead; none: the save encodes them.
  std::optional<EncodedValues> encoded;
};

}  // namespace tessivane
