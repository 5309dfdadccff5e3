// StoreStatements - what the persistent store's statements share across its files: a BEGIN
// IMMEDIATE transaction around a body, and the key lists bound to "json_each(?1)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/SqliteConnection.h"

namespace tessivane::storestatements {

constexpr std::size_t largestBulkInsert = 1'000'000'000;  // keys and answer of one bulk insert

// Runs body inside a BEGIN IMMEDIATE transaction: committed when body succeeds, else rolled back.
template <typename Body>
[[nodiscard]] Expected<void> inImmediateTransaction(SqliteConnection& connection, Body&& body) {
  if (Expected<void> begun = connection.beginImmediate(); !begun) return begun;
  Expected<void> done = body();
  if (done) done = connection.commit();
  if (!done) connection.rollback();
  return done;
}

// "[1,2,3]", for the store's "json_each(?1)" key lists.
std::string jsonKeyArray(const std::vector<std::int64_t>& keys);

}  // namespace tessivane::storestatements
