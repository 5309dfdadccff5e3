// MarkerStoreTest - a store of the system's model with a data library, for the tests of markers,
// marker groups, marker fragments and their groups: helpers that insert them and chromatograms.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/markers/MarkerFragment.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane::testing {

class MarkerStoreTest : public SyntheticRunStoreTest {
protected:
  template <typename T> T* insert(std::string_view entity) {
    Expected<T*> object = context().template insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value()) << entity;
    return object ? *object : nullptr;
  }
  MarkerFragmentGroup* newFragmentGroup() { return insert<MarkerFragmentGroup>("MarkerFragmentGroup"); }
  Chromatogram* newChromatogram(std::string name) {
    auto* run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName(std::move(name));
    return run;
  }
  // A fragment made for group (not yet added).
  std::shared_ptr<MarkerFragment> fragmentFor(MarkerFragmentGroup* group, double mz) {
    return std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), group->objectID());
  }
  // Fragments of the given m/z values added to group.
  MarkerFragmentSet addFragments(MarkerFragmentGroup* group, std::initializer_list<double> mzs) {
    MarkerFragmentSet fragments;
    for (double mz : mzs) fragments.push_back(fragmentFor(group, mz));
    group->addMarkerFragments(fragments);
    return fragments;
  }
  // A marker of group with a fragment group holding fragments of the given m/z values.
  MolecularMarker* newMarker(MolecularMarkerGroup* group, std::string name, std::initializer_list<double> fragmentMZs = {}) {
    auto* marker = insert<MolecularMarker>("MolecularMarker");
    marker->setName(std::move(name));
    if (group != nullptr) {
      EXPECT_TRUE(group->mutableMolecularMarkers().insert(marker).has_value());
    }
    if (fragmentMZs.size() > 0) {
      MarkerFragmentGroup* fragments = newFragmentGroup();
      marker->setMarkerFragmentGroup(fragments);
      addFragments(fragments, fragmentMZs);
    }
    return marker;
  }
  // The object of id as a new container reads it from the store.
  template <typename T> T* fetchedAgain(const ManagedObjectID& id) {
    const std::string uri = id.uriRepresentation();
    delegate_.reopenStore(tessivaneModel());
    std::optional<ManagedObjectID> reopened =
        delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri);
    EXPECT_TRUE(reopened.has_value());
    if (!reopened) return nullptr;
    Expected<ManagedObject*> object = context().existingObjectWithID(*reopened);
    EXPECT_TRUE(object.has_value());
    return object ? dynamic_cast<T*>(*object) : nullptr;
  }
};

}  // namespace tessivane::testing
