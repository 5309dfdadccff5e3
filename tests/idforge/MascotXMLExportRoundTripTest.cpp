// Search results imported from real Mascot XML files and from an mzIdentML file leave through the Mascot XML
// export and come back through our Mascot import with the same proteins, peptide matches, query
// numbers, charges, m/z and fragment ions, to the precision the export writes (m/z with 6
// decimals, intensities with one significant digit; the import reads numbers as 32-bit floats).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "foundations/DataLibrary.h"
#include "idforge/MZIdentImportOperation.h"
#include "idforge/MascotImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/io/FileReference.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/LoopbackImportManager.h"
#include "exchange/DatabaseSearchResultMascotXMLExport.h"

namespace tessivane {
namespace {

// A number as the export writes it and the import reads it back.
float mascotReadBack(const char* format, double value) {
  char text[64];
  // With "%.0e" an intensity of 522 becomes "5e+02" and reads back as 500. With "%.6f" an m/z of
  // 789.83 becomes "789.830000" and changes only by the step to float.
  std::snprintf(text, sizeof text, format, value);
  return static_cast<float>(std::strtod(text, nullptr));
}

// One peptide match in the precision of the import. The m/z and ions are floats so that both sides
// of the comparison have been narrowed in the same way.
struct RoundTripPeptide {
  std::int32_t query = 0;
  std::string sequence;
  std::int32_t charge = 0;
  float mz = 0;
  std::vector<std::pair<float, float>> ions;
  // Compares the members in the order they are declared. The multiset needs the ordering, and the
  // equality that comes with a defaulted operator covers EXPECT_EQ.
  auto operator<=>(const RoundTripPeptide&) const = default;
  // GoogleTest prints values through this operator, so a failed comparison shows readable peptides
  // instead of bytes.
  friend std::ostream& operator<<(std::ostream& out, const RoundTripPeptide& peptide) {
    out << "{query " << peptide.query << " " << peptide.sequence << " z " << peptide.charge << " mz " << peptide.mz << " ions";
    for (const auto& [mz, intensity] : peptide.ions) out << " " << mz << ":" << intensity;
    return out << "}";
  }
};

struct RoundTripProtein {
  std::string accession;
  std::string description;
  // Holds whole points only: content() cuts off the fraction on both sides, so 33.85 counts as 33.
  std::int64_t score = 0;
  // A multiset, so the same query and sequence listed twice under a protein must come back twice.
  std::multiset<std::pair<std::int32_t, std::string>> matches;  // (query, sequence)
  auto operator<=>(const RoundTripProtein&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const RoundTripProtein& protein) {
    out << "{" << protein.accession << " \"" << protein.description << "\" score " << protein.score << " matches";
    for (const auto& [query, sequence] : protein.matches) out << " " << query << ":" << sequence;
    return out << "}";
  }
};

// Neither collection depends on the order in which the store returns its objects, yet duplicates
// still count.
struct RoundTripResult {
  std::multiset<RoundTripProtein> proteins;
  std::multiset<RoundTripPeptide> peptides;
};

class MascotXMLExportRoundTripTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    // The empty deleter leaves the data library with the delegate, which has to live longer than
    // store_.
    store_->settle(ServiceStore::Open{delegate_.persistentStoreCoordinator(),
                                      std::shared_ptr<DataLibrary>(delegate_.dataLibrary(), [](DataLibrary*) {})});
  }

  static SearchResultImportFile analysed(const std::filesystem::path& path) {
    Value reference = FileReference::toFile(path)->toValue();
    std::optional<Value::Dictionary> dictionary = SearchResultFileAnalysis::analyzeSearchResultFile(path, reference, {});
    EXPECT_TRUE(dictionary.has_value()) << path;
    // The empty dictionary only keeps the function going after a failed analysis, which the line
    // above has reported.
    return SearchResultImportFile::fromDictionary(dictionary.value_or(Value::Dictionary{}));
  }

  // Serves both import operations, which offer the same calls for their state, errors and result
  // IDs. Anything but exactly one imported result gives nullopt, and the tests stop on that.
  template <typename Import> std::optional<ManagedObjectID> imported(std::shared_ptr<Import> operation) {
    EXPECT_TRUE(queue_.addOperation(operation).has_value());
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5),
                                             std::chrono::milliseconds(5)));
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
    const std::vector<ManagedObjectID> ids = operation->importedDatabaseSearchResultIDs();
    if (ids.size() != 1) return std::nullopt;
    return ids.front();
  }

  std::optional<ManagedObjectID> importedMascot(const std::filesystem::path& file) {
    MascotImportOperation::Settings settings;
    settings.storeWait = std::chrono::milliseconds(200);
    return imported(std::make_shared<MascotImportOperation>(std::vector{analysed(file)}, store_, manager_, queue_, settings));
  }

  std::optional<ManagedObjectID> importedMZIdent(const std::filesystem::path& file) {
    MZIdentImportOperation::Settings settings;
    settings.storeWait = std::chrono::milliseconds(200);
    return imported(std::make_shared<MZIdentImportOperation>(std::vector{analysed(file)}, store_, manager_, settings));
  }

  // Callers keep the ID and not the pointer, because content() resets the context and the objects
  // fetched before must not be used afterwards.
  DatabaseSearchResult* result(const ManagedObjectID& id) {
    Expected<ManagedObject*> found = delegate_.managedObjectContext().existingObjectWithID(id);
    EXPECT_TRUE(found.has_value());
    return found ? dynamic_cast<DatabaseSearchResult*>(*found) : nullptr;
  }

  // The defaults stand for an export whose completion block has not come within the time limit: no
  // success and no counts.
  struct Exported {
    bool success = false;
    std::optional<Error> error;
    std::int64_t hits = 0;
    std::int64_t peptides = 0;
  };

  Exported exported(DatabaseSearchResult& searchResult, const std::filesystem::path& file) {
    // Kept on the heap and shared with the block, which may still run after this function has
    // given up waiting. The mutex allows the block to come from another thread.
    auto shared = std::make_shared<std::pair<std::mutex, std::optional<Exported>>>();
    saveAsMascotXMLToFileWithProgressUpdaterAndCompletionBlock(
        delegate_.services(), searchResult, file, {}, [shared](bool success, std::optional<Error> error, std::int64_t hits, std::int64_t peptides) {
          std::lock_guard lock(shared->first);
          shared->second = Exported{success, std::move(error), hits, peptides};
        });
    // The condition takes the lock for each check and releases it again, so the block can store
    // its outcome in between.
    EXPECT_TRUE(MainQueue::shared().runUntil(
        [&] {
          std::lock_guard lock(shared->first);
          return shared->second.has_value();
        },
        std::chrono::minutes(5)));
    std::lock_guard lock(shared->first);
    return shared->second.value_or(Exported{});
  }

  // What the result holds, as the exported file can say it: the original through the export's
  // formats, the re-imported one as read.
  RoundTripResult content(const ManagedObjectID& id, bool throughExportFormats) {
    // Drops what the context holds in memory, so the values below are read from the store.
    // Pointers from an earlier result() call end here.
    delegate_.managedObjectContext().reset();
    DatabaseSearchResult* searchResult = result(id);
    RoundTripResult content;
    if (searchResult == nullptr) return content;
    // The original gives its sequence without modified residues and the re-imported result gives
    // its own as it stands. The comparison thus expects plain sequences in the exported file.
    const auto sequenceOf = [&](const PeptideID& peptide) {
      return throughExportFormats ? peptide.sequenceWithoutModifiedAA() : peptide.sequence().value_or("");
    };
    for (ProteinID* protein : searchResult->proteinID()) {
      RoundTripProtein read{protein->proteinAccession().value_or(""), protein->proteinDescription().value_or(""),
                            static_cast<std::int64_t>(protein->score().value_or(0)), {}};
      // A peptide shared by two proteins is entered under both, while the peptide list below has
      // it once. Together they check the links as well as the matches.
      for (PeptideID* peptide : protein->peptideID()) read.matches.emplace(peptide->queryNumber().value_or(0), sequenceOf(*peptide));
      content.proteins.insert(std::move(read));
    }
    for (PeptideID* peptide : searchResult->peptideID()) {
      // The export writes the m/z the identification holds: the Mascot import's own, or the
      // measured one that the mzIdentML import sets.
      const double own = peptide->mzValue().value_or(0);
      // On the original side an m/z of 0 counts as absent, so with own 0 and measured 500.25 the
      // value is 500.25. The re-imported side gets no such substitute, so a lost m/z stays 0 and
      // is noticed.
      const double mz = own != 0 || !throughExportFormats ? own : peptide->mzMeasured().value_or(0);
      RoundTripPeptide read{peptide->queryNumber().value_or(0), sequenceOf(*peptide), peptide->charge().value_or(0),
                            throughExportFormats ? mascotReadBack("%.6f", mz) : static_cast<float>(mz), {}};
      const std::optional<Data> ions = peptide->ionData();
      for (const FragmentIonPeak& ion : ions ? fragmentIonsFromIonData(*ions) : std::vector<FragmentIonPeak>{}) {
        // The intensity is rounded to a whole number before it is cut to one digit. The order
        // matters for small values: 0.4 becomes 0, while formatting it directly would give
        // "4e-01". The re-imported ions have been through this already and are only narrowed.
        if (throughExportFormats)
          read.ions.emplace_back(mascotReadBack("%.6f", ion.mz), mascotReadBack("%.0e", std::round(ion.intensity)));
        else
          read.ions.emplace_back(static_cast<float>(ion.mz), static_cast<float>(ion.intensity));
      }
      content.peptides.insert(std::move(read));
    }
    return content;
  }

  // storedQueryNumbers false: the original has none, and the export numbers its queries; each
  // must come back as a query of its own, whatever its number.
  static RoundTripResult withoutQueryNumbers(const RoundTripResult& result) {
    RoundTripResult stripped;
    // Works on copies, because elements of a multiset are constant and a changed query number
    // could alter their place in the order.
    for (RoundTripProtein protein : result.proteins) {
      std::multiset<std::pair<std::int32_t, std::string>> matches;
      for (const auto& [query, sequence] : protein.matches) matches.emplace(0, sequence);
      protein.matches = std::move(matches);
      stripped.proteins.insert(std::move(protein));
    }
    for (RoundTripPeptide peptide : result.peptides) {
      peptide.query = 0;
      stripped.peptides.insert(std::move(peptide));
    }
    return stripped;
  }

  // Exports the result, imports the file as a new result and compares the two. The original stays
  // in the same store, so each side is picked by its own ID.
  void expectRoundTrip(const ManagedObjectID& original, std::string_view name, bool storedQueryNumbers = true) {
    DatabaseSearchResult* searchResult = result(original);
    ASSERT_NE(searchResult, nullptr);
    const std::filesystem::path file = folder_.path() / (std::string(name) + "-export.xml");
    const Exported outcome = exported(*searchResult, file);
    ASSERT_TRUE(outcome.success) << outcome.error->description();
    RoundTripResult expected = content(original, true);
    // The counts that the export reports must agree with what the store holds, independently of
    // the file's content.
    EXPECT_EQ(outcome.hits, static_cast<std::int64_t>(expected.proteins.size()));
    EXPECT_EQ(outcome.peptides, static_cast<std::int64_t>(expected.peptides.size()));
    std::optional<ManagedObjectID> again = importedMascot(file);
    ASSERT_TRUE(again.has_value()) << name;
    RoundTripResult read = content(*again, false);
    if (!storedQueryNumbers) {
      // The set drops repeated numbers, so it is as large as the peptide list only if each number
      // is unique. This has to come before the numbers are stripped, which sets them all to 0.
      std::set<std::int32_t> numbers;
      for (const RoundTripPeptide& peptide : read.peptides) numbers.insert(peptide.query);
      EXPECT_EQ(numbers.size(), read.peptides.size()) << "one query each";
      expected = withoutQueryNumbers(expected);
      read = withoutQueryNumbers(read);
    }
    // Two empty results would be equal, so this keeps the comparison below from passing without
    // any data.
    EXPECT_FALSE(expected.peptides.empty()) << name;
    // An m/z missing on both sides would read as 0 and compare equal. This check makes such a pair
    // fail.
    for (const RoundTripPeptide& peptide : read.peptides) EXPECT_GT(peptide.mz, 0.0f) << name << " " << peptide;
    EXPECT_EQ(read.proteins, expected.proteins) << name;
    EXPECT_EQ(read.peptides, expected.peptides) << name;
  }

  // Stands first so that it is destroyed last, after the store object that borrows its data
  // library.
  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_{"mascot-export-round-trip"};
  std::shared_ptr<ServiceStore> store_ = std::make_shared<ServiceStore>();
  std::shared_ptr<testing::LoopbackImportManager> manager_ = std::make_shared<testing::LoopbackImportManager>();
  OperationQueue queue_;
};

TEST_F(MascotXMLExportRoundTripTest, MascotFilesComeBackAsTheyWereImported) {
  // The import's file analysis takes neither MascotXMLFile_test_2 nor IDFileConverter_1_input1.
  for (std::string_view name : {"MascotXMLFile_test_1", "MascotXMLFile_test_no_header", "MascotXMLFile_test_query_zero"}) {
    std::optional<ManagedObjectID> original = importedMascot(testing::fixturePath("mascot/" + std::string(name) + ".mascotXML"));
    // This ASSERT ends the whole test, while one inside expectRoundTrip only leaves that function
    // and the loop goes on with the next file.
    ASSERT_TRUE(original.has_value()) << name;
    expectRoundTrip(*original, name);
  }
}

TEST_F(MascotXMLExportRoundTripTest, AnMZIdentMLResultComesBackThroughMascotXML) {
  std::optional<ManagedObjectID> original = importedMZIdent(testing::testDataPath("mzid/mascot_like_1_1.mzid"));
  ASSERT_TRUE(original.has_value());
  // Only the first import reads mzIdentML; the way back is the Mascot import. Passing false
  // compares without query numbers but still asks for a distinct one on each peptide that comes
  // back.
  expectRoundTrip(*original, "mascot_like_1_1", false);
}

}  // namespace
}  // namespace tessivane
