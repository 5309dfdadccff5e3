// What the tests of the marker entities in the exchange formats share: the application's store with
// a second store to read documents into, the two readers, makers of marker objects, and canonical
// dumps that compare what was written with what was read back.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
class MarkerFragmentGroup;
class MarkerSet;
class MolecularMarker;
class MolecularMarkerGroup;
}  // namespace tessivane

namespace tessivane::testing {

class MarkerExchangeTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  ManagedObjectContext& context() { return delegate_.managedObjectContext(); }
  const ProcessServices& services() const { return delegate_.services(); }
  ManagedObjectContext& secondContext() { return second_->viewContext(); }
  std::filesystem::path path(std::string_view name) const { return folder_.path() / name; }
  // Writes text to a file of the folder and answers its path.
  std::filesystem::path writeDocument(std::string_view text, std::string_view name = "document.ruvTxt");

  // Reads a document into the second store; answers the objects of entityName that it made.
  Expected<ObjectList> readRuvTxt(const std::filesystem::path& document, std::string_view entityName);
  Expected<ObjectList> readRuvXML(const std::filesystem::path& document, std::string_view entityName);
  // The one object a read made, of class T; nullptr (and a failed test) for an error or another count.
  template <typename T>
  T* onlyReadObject(const Expected<ObjectList>& objects) {
    EXPECT_TRUE(objects.has_value()) << (objects ? "" : objects.error().message());
    if (!objects || objects->size() != 1) {
      ADD_FAILURE() << "expected one object, read " << (objects ? objects->size() : 0);
      return nullptr;
    }
    return dynamic_cast<T*>(objects->front());
  }
  // The name the last ruvXML import gave its object.
  const std::optional<std::string>& importedName() const { return importedName_; }

  MarkerFragmentGroup& makeFragmentGroup(std::optional<std::string> name, std::initializer_list<double> mzValues);
  MolecularMarkerGroup& makeMarkerGroup(std::string name);
  MarkerSet& makeMarkerSet(MolecularMarkerGroup& group, std::string name, std::optional<std::string> info);
  // A marker of group with values made from its name; fragments: none for no fragment group.
  MolecularMarker& makeMarker(MolecularMarkerGroup& group, std::string name,
                              std::optional<std::initializer_list<double>> fragments);

  // The objects of entityName in the second store not answered before.
  Expected<ObjectList> newObjects(std::string_view entityName);

private:
  TestProcessDelegate delegate_;
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> second_;
  std::set<std::string> seenObjects_;
  std::optional<std::string> importedName_;
};

// The group's name, what holds it and its fragments' m/z values in ascending order; not its
// membership in the library, the fragments' ids or their correlation times.
std::string canonicalFragmentGroupDump(const MarkerFragmentGroup& group);
// The group's name, then for each marker set (by name) its values and the dumps of its markers, then
// the markers in no set; each marker with its values and its fragment group. Not the group's
// membership in the library nor its stored counts.
std::string canonicalMarkerGroupDump(MolecularMarkerGroup& group);

}  // namespace tessivane::testing
