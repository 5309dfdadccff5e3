// A test fixture that makes the IDs of markers of one store, keys 1, 2, ..., for the tests of how
// slices share a marker list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/Uuid.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class MarkerIDsTest : public ::testing::Test {
protected:
  std::vector<ManagedObjectID> markerIDs(std::int64_t count) const {
    std::vector<ManagedObjectID> ids;
    for (std::int64_t key = 1; key <= count; ++key) ids.emplace_back(store_, entity_, key);
    return ids;
  }

  Uuid store_ = Uuid::random();
  EntityDescription entity_{"MolecularMarker"};
};

}  // namespace tessivane
