// IdentificationExchangeTestSupport - a store whose search results and protein groups are written as
// exchange documents and read back into a second store, and a canonical dump of what both stores
// hold, to compare them whatever the order the documents list sibling objects in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/store/PersistentContainer.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "exchange/RuvTxtImporterProtocol.h"

namespace tessivane {
class DatabaseSearchResult;
class ManagedObject;
class ManagedObjectContext;
class PeptideID;
class ProteinGroup;
class ProteinID;
}  // namespace tessivane

namespace tessivane::testing {

// Which attributes a dump shows: all, or those that ruvTxt carries (no transformables, no empty
// texts: ruvTxt writes an empty text as it writes none).
enum class DumpedAttributes { all, ruvTxt };

// The object's attributes, one "name=text" per attribute with a value, sorted, then the dumps of
// the members of the relationships that exchange documents carry (search result: proteinID;
// protein identification: peptideID; protein group: proteins; protein: peptides; search group:
// proteinIDsJoined; joined protein identification: peptideIDsJoined), sorted, each indented by two
// more blanks. Binary data shows as Base64.
std::string canonicalDump(ManagedObject& object, DumpedAttributes attributes, int indent = 0);
// The dumps of every search result and protein group of the context, sorted, joined.
std::string canonicalStoreDump(ManagedObjectContext& context, DumpedAttributes attributes);

// 16-byte ion records of the pairs (m/z, intensity), in order, and extra trailing bytes.
Data ionRecords(const std::vector<std::pair<double, double>>& pairs, std::size_t extraBytes = 0);

// A ruvTxt importer a test steps through one reader at a time: the container stack can be looked at
// after each line.
class SteppingRuvTxtImporter final : public RuvTxtImporterProtocol {
public:
  // text: the document with "\r" line ends; the cursor starts on its second line.
  SteppingRuvTxtImporter(ManagedObjectContext& context, std::string text);

  // Makes the root object the first line names and runs its reader; the errors of the reader.
  [[nodiscard]] Expected<void> readFirstLine();
  // Runs the next reader; false when there is none.
  [[nodiscard]] Expected<bool> readNextLine();
  // The names of the stack's objects, bottom first: the entity name and, for objects that have one,
  // "=" and their name or accession.
  std::vector<std::string> stackNames();
  ManagedObject* root() const { return root_; }

  ManagedObjectContext* managedObjectContext() const override { return &context_; }
  std::span<const std::string_view> headerComponents() const override { return header_; }
  Stack<ManagedObject*>& containerStack() override { return stack_; }
  const std::optional<RuvTxtObjectReader>& nextReader() const override { return next_; }
  void setNextReader(std::optional<RuvTxtObjectReader> reader) override { next_ = reader; }
  std::optional<std::string_view> line(std::int64_t index) const override {
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return std::nullopt;
    return lines_[static_cast<std::size_t>(index)];
  }
  std::int64_t lineIndex() const override { return index_; }
  void setLineIndex(std::int64_t index) override { index_ = index; }
  const std::optional<RuvTxtCells>& lineComponents() const override { return cells_; }
  void setLineComponents(std::optional<RuvTxtCells> cells) override { cells_ = std::move(cells); }
  std::optional<std::size_t> indexOfHeaderComponent(std::string_view name,
                                                    std::optional<std::size_t> startingAt) const override;

private:
  ManagedObjectContext& context_;
  std::string text_;
  std::vector<std::string_view> lines_;
  std::vector<std::string_view> header_;
  Stack<ManagedObject*> stack_;
  std::optional<RuvTxtObjectReader> next_;
  std::int64_t index_ = 1;
  std::optional<RuvTxtCells> cells_;
  ManagedObject* root_ = nullptr;
};

// A main store with the exchange of every entity registered and a second store the documents are
// read into.
class IdentificationExchangeTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  ManagedObjectContext& context();
  ManagedObjectContext& secondContext() { return second_->viewContext(); }
  std::filesystem::path path(std::string_view name) const { return folder_.path() / name; }

  template <typename T> T* insert(std::string_view entityName);

  // Reads a document into the second store, or into the given context (a view context); the object
  // of its root element or line, in that context.
  Expected<ManagedObject*> readRuvXML(const std::filesystem::path& document, ManagedObjectContext* into = nullptr);
  Expected<ManagedObject*> readRuvTxt(const std::filesystem::path& document, ManagedObjectContext* into = nullptr);
  // Writes text to a file of the test's folder and answers its path.
  std::filesystem::path documentOf(std::string_view text, std::string_view name);
  static std::string fileText(const std::filesystem::path& file);
  // The objects of entityName in the second store.
  std::size_t secondCount(std::string_view entityName);

  TestProcessDelegate delegate_;
  TemporaryFolder folder_{"identification-exchange"};
  std::unique_ptr<PersistentContainer> second_;
};

}  // namespace tessivane::testing

namespace tessivane::testing {

template <typename T> T* IdentificationExchangeTest::insert(std::string_view entityName) {
  Expected<T*> object = context().template insertNewObject<T>(entityName);
  EXPECT_TRUE(object.has_value());
  return object ? *object : nullptr;
}

}  // namespace tessivane::testing
