// The readers of the system's entities that are the generic reader configured, and what becomes of a
// document's root: search results, protein groups, search groups linked to results by name, peptides
// popping their protein, fragment spectra named after their description, entities that cannot be
// read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/stored/StoredTestSupport.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtEntityReaders.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvTxtReaderRegistry.h"

namespace tessivane::testing {
namespace {

class RuvTxtEntityReadersTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = openStoredModelContainer(folder_.path() / "store.tessivane");
    ASSERT_NE(container_, nullptr);
    delegate_.services().lendTo(*container_->persistentStoreCoordinator());
    registerRuvTxtEntityReaders(delegate_.services());
  }

  ManagedObjectContext& context() { return container_->viewContext(); }

  Expected<void> read(std::string_view text) {
    const std::filesystem::path path = folder_.path() / "Sample.ruvTxt";
    std::ofstream(path, std::ios::binary) << text;
    importer_ = std::make_unique<RuvTxtImporter>(path, context());
    return importer_->readDocument();
  }

  template <typename T> T* insert(std::string_view entityName) {
    Expected<T*> object = context().insertNewObject<T>(entityName);
    EXPECT_TRUE(object.has_value());
    return object ? *object : nullptr;
  }

  std::size_t count(std::string_view entityName) {
    Expected<std::size_t> found = context().countForFetchRequest({.entityName = std::string(entityName)});
    return found ? *found : 0;
  }

  RuvTxtReaderRegistry& readerRegistry() { return delegate_.services().registry<RuvTxtReaderRegistry>(); }

  TemporaryFolder folder_;
  TestProcessDelegate delegate_;  // holds no store: the container's is lent its services
  std::unique_ptr<PersistentContainer> container_;
  std::unique_ptr<RuvTxtImporter> importer_;
};

TEST_F(RuvTxtEntityReadersTest, ASearchResultIsNamedAndNotListed) {
  ASSERT_TRUE(read("Object\tContainer\tContainer-Object Relationship\tdatabaseSearchResultName\r"
                   "DatabaseSearchResult\t\t\tRun 7\r\t\t\t\r")
                  .has_value());
  auto* result = dynamic_cast<DatabaseSearchResult*>(importer_->rootObject());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->databaseSearchResultName(), "Run 7");
  EXPECT_EQ(importer_->importedObjectName(), std::optional<std::string>("Run 7"));

  ASSERT_TRUE(read("Object\tContainer\tContainer-Object Relationship\r"
                   "DatabaseSearchResult\t\t\r\t\t\t\r")
                  .has_value());
  EXPECT_EQ(importer_->importedObjectName(), std::optional<std::string>(""));
}

// The walk of a protein group: group, a protein with two peptides, one without, one with one. The
// protein reader here is the one its exchange registers: linked, pushed, popping itself before a
// protein.
TEST_F(RuvTxtEntityReadersTest, AProteinGroupWalksItsProteinsAndPeptidesAndIsListed) {
  readerRegistry().registerReader(
      "Protein", std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
                     .containment = RuvTxtEntityReader::Containment::linkedAndPushed, .popsWhenNextObjectIs = {"Protein"}}));
  ASSERT_TRUE(read("Object\tContainer\tContainer-Object Relationship\tname\tname\tsequence\r"
                   "ProteinGroup\t\t\tGroup\r"
                   "Protein\tProteinGroup\tproteins\t\tP1\r"
                   "Peptide\tProtein\tpeptides\t\t\tAAK\r"
                   "Peptide\tProtein\tpeptides\t\t\tCCK\r"
                   "Protein\tProteinGroup\tproteins\t\tP2\r"
                   "Protein\tProteinGroup\tproteins\t\tP3\r"
                   "Peptide\tProtein\tpeptides\t\t\tDDK\r"
                   "\t\t\t\r")
                  .has_value());
  auto* group = dynamic_cast<ProteinGroup*>(importer_->rootObject());
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->objectStoreMember());
  EXPECT_EQ(importer_->importedObjectName(), std::optional<std::string>("Group"));
  std::map<std::string, std::size_t> peptidesByProtein;
  for (Protein* protein : group->proteins()) peptidesByProtein[protein->name().value_or("")] = protein->peptides().size();
  EXPECT_EQ(peptidesByProtein, (std::map<std::string, std::size_t>{{"P1", 2}, {"P2", 0}, {"P3", 1}}));
  EXPECT_EQ(count("Peptide"), 3u);
}

// A peptide pops the stack before a "Protein" line even when that line's object is then refused; one
// without container cell is not linked.
TEST_F(RuvTxtEntityReadersTest, APeptidePopsBeforeAProteinThatIsRefused) {
  readerRegistry().registerReader("Protein", nullptr);
  Expected<void> result = read("Object\tContainer\tContainer-Object Relationship\tname\r"
                               "ProteinGroup\t\t\tGroup\r"
                               "Peptide\t\t\r"
                               "Protein\tProteinGroup\tproteins\r");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(RuvTxtImporterError::underlyingError(result.error())->is("Tessivane_Error", 157));
  EXPECT_TRUE(importer_->containerStack().items.empty());
  EXPECT_EQ(count("Protein"), 0u);
}

// Cells under unknown names are skipped; the results named in the last column are linked, each once.
TEST_F(RuvTxtEntityReadersTest, ASearchGroupLinksTheSearchResultsItNames) {
  for (std::string name : {"A", "B", "C"}) insert<DatabaseSearchResult>("DatabaseSearchResult")->setDatabaseSearchResultName(name);
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(read("Object\tContainer\tContainer-Object Relationship\tname\tnoSuchAttribute\tDatabase Search Results\r"
                   "DatabaseSearchJoin\t\t\tJoined\tignored\tA;;A;C\r\t\t\t\r")
                  .has_value());
  auto* join = dynamic_cast<DatabaseSearchJoin*>(importer_->rootObject());
  ASSERT_NE(join, nullptr);
  std::vector<std::string> names;
  for (DatabaseSearchResult* result : join->databaseSearchResults()) names.push_back(result->databaseSearchResultName());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(join->objectStoreMember());
  EXPECT_EQ(importer_->importedObjectName(), std::optional<std::string>("Joined"));
}

TEST_F(RuvTxtEntityReadersTest, AChromatogramCannotBeReadAndIsGoneAfterwards) {
  Expected<void> result = read("Object\tContainer\tContainer-Object Relationship\r"
                               "Chromatogram\t\t\r");
  ASSERT_FALSE(result.has_value());
  const Error* reason = RuvTxtImporterError::underlyingError(result.error());
  ASSERT_NE(reason, nullptr);
  EXPECT_TRUE(reason->is("Tessivane_Error", 157));
  EXPECT_EQ(reason->message(),
            "Tried to read in an object called \"Chromatogram\" which can not be read in via the ruvTxt format.");
  EXPECT_EQ(importer_->rootObject(), nullptr);
  EXPECT_EQ(count("Chromatogram"), 0u);
}

// A fragment spectrum root is named after its description, which also becomes its name.
TEST_F(RuvTxtEntityReadersTest, AFragmentSpectrumIsNamedAfterItsDescription) {
  readerRegistry().registerReader("SpectrumSingle", std::make_shared<const RuvTxtEntityReader>());
  ASSERT_TRUE(read("Object\tContainer\tContainer-Object Relationship\r"
                   "FragmentSpectrum\t\t\r\t\t\t\r")
                  .has_value());
  auto* spectrum = dynamic_cast<FragmentSpectrum*>(importer_->rootObject());
  ASSERT_NE(spectrum, nullptr);
  const std::string expected = "Fragment Spectrum " + spectrum->shortObjectDescription();
  EXPECT_EQ(importer_->importedObjectName(), std::optional<std::string>(expected));
  EXPECT_EQ(spectrum->spectrumName(), std::optional<std::string>(expected));
}

}  // namespace
}  // namespace tessivane::testing
