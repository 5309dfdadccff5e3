// The streamed Mascot XML export of search results built in the store: the head, the separators
// and the tail around empty results, hits by score and queries by query number over several
// chunks with their progress, and the failures: a target that cannot be removed or created, and a
// write that fails. The read-back through the Mascot import lies with the import's tests.
#include "exchange/DatabaseSearchResultMascotXMLExport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <mutex>
#include <regex>

#include "foundations/ErrorDomains.h"
#include "platform/ops/MainQueue.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "support/ExportDestination.h"
#include "support/TemporaryFolder.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

// Runs the Mascot XML export on results built in a store and checks the file text, the callback
// values and what is left on disk. A test fills a result, saves it and passes it to a helper that
// starts the export, runs the main queue until completion is reported and returns the collected
// values as one record. The written text is compared whole, or searched with regular expressions
// whose captures show the order of hits and queries. Failure tests prepare the destination or the
// process limits first.
struct MascotExportOutcome {
  int calls = 0;
  bool success = false;
  std::optional<Error> error;
  std::int64_t hits = 0;
  std::int64_t peptides = 0;
  std::vector<ProgressUpdaterValues> progress;
};

class DatabaseSearchResultMascotXMLExportTest : public testing::RunStoreTest {
protected:
  template <typename T> T* inserted(std::string_view entity) {
    Expected<T*> object = context().insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value());
    return *object;
  }

  // Without a uri the result stores none, which the export writes as an empty URI element.
  DatabaseSearchResult* searchResult(std::optional<std::string> uri = std::nullopt) {
    auto* result = inserted<DatabaseSearchResult>(DatabaseSearchResult::entityName);
    result->setDatabaseSearchResultName("result");
    result->setResultURLString(std::move(uri));
    return result;
  }

  // proteins proteins of descending score, each with perProtein peptides; query numbers count down.
  DatabaseSearchResult* filledResult(int proteins, int perProtein) {
    // The ampersand and angle brackets are there to be escaped; a plain address would not show
    // whether the export escapes text.
    DatabaseSearchResult* result = searchResult("http://example.org/search?id=1&x=<2>");
    // Counting down makes insertion order the reverse of query order. With 45 proteins of 2
    // peptides, P0 gets 90 and 89 and P44 gets 2 and 1, so a file in insertion order would fail
    // the order checks.
    int query = proteins * perProtein;
    for (int p = 0; p < proteins; ++p) {
      auto* protein = inserted<ProteinID>(ProteinID::entityName);
      protein->setProteinAccession("P" + std::to_string(p));
      // Scores fall by one per protein, so P0 has 1000 and P44 has 956. No two are equal, which
      // leaves one possible order by score.
      protein->setScore(1000.0 - p);
      protein->setDatabaseSearchResult(result);
      for (int k = 0; k < perProtein; ++k) {
        auto* peptide = inserted<PeptideID>(PeptideID::entityName);
        peptide->setQueryNumber(query--);
        peptide->setSequence("PEPTIDEK");
        peptide->setCharge(2);
        peptide->setMzValue(500.0);
        // Each peptide is linked twice, to the result here and to its protein below. The test
        // without query numbers fetches the peptides through the result, so this link is needed
        // even where the protein already leads to them.
        peptide->setDatabaseSearchResult(result);
        EXPECT_TRUE(protein->mutablePeptideID().insert(peptide).has_value());
      }
    }
    return result;
  }

  MascotExportOutcome exportResult(DatabaseSearchResult& result, const std::filesystem::path& file,
                                   MascotXMLExportOptions options = {}) {
    // The callbacks may run on another thread than the waiting test, so every access to the
    // outcome takes this mutex.
    struct Shared {
      std::mutex mutex;
      MascotExportOutcome outcome;
    };
    // Both callbacks hold the state by shared pointer. If the wait below times out and this method
    // returns, a late callback still writes to living memory instead of a dead stack frame.
    auto shared = std::make_shared<Shared>();
    saveAsMascotXMLToFileWithProgressUpdaterAndCompletionBlock(
        delegate_.services(), result, file,
        [shared](const ProgressUpdaterValues& values) {
          std::lock_guard lock(shared->mutex);
          shared->outcome.progress.push_back(values);
        },
        [shared](bool success, std::optional<Error> error, std::int64_t hits, std::int64_t peptides) {
          std::lock_guard lock(shared->mutex);
          // Completions are counted rather than flagged, so a second one shows as 2 and fails the
          // tests that expect exactly 1.
          ++shared->outcome.calls;
          shared->outcome.success = success;
          shared->outcome.error = std::move(error);
          shared->outcome.hits = hits;
          shared->outcome.peptides = peptides;
        },
        options);
    // The predicate takes the lock itself, so the caller must not hold it while the queue runs:
    // the mutex is not recursive and the callbacks need it too. If five minutes pass without
    // completion, the outcome comes back with 0 calls and success false.
    const auto completed = [&] {
      std::lock_guard lock(shared->mutex);
      return shared->outcome.calls > 0;
    };
    (void)MainQueue::shared().runUntil(completed, std::chrono::minutes(5));
    (void)MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(20));  // anything after it
    // The copy is made under the lock, which is released only after the return value has been
    // built, so a late callback cannot change it halfway.
    std::lock_guard lock(shared->mutex);
    return shared->outcome;
  }

  // Binary mode keeps line ends and tabs as written, which the exact comparisons rely on. A file
  // that cannot be opened reads as an empty string.
  static std::string text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Only joins the path and creates nothing, so a name inside a folder that does not exist stays
  // impossible to create.
  std::filesystem::path target(std::string_view name) const { return folder_.path() / name; }

  testing::TemporaryFolder folder_{"mascot-xml-export"};
};

// Returns the first capture of each match in file order. The pattern therefore needs a group
// around the wanted value; without one every entry would be empty.
std::vector<std::string> mascotAttributeValues(const std::string& text, const std::string& pattern) {
  std::vector<std::string> values;
  // The expression must be a named object that outlives the loop, because the iterator keeps a
  // pointer to it and does not copy it.
  const std::regex expression(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) values.push_back((*it)[1]);
  return values;
}

TEST_F(DatabaseSearchResultMascotXMLExportTest, AnEmptyResultIsTheHeadTheSeparatorsAndTheTail) {
  DatabaseSearchResult* result = searchResult();
  save();
  const std::filesystem::path file = target("empty.xml");
  // The destination already has content, so this also covers replacement: any remnant of the old
  // text would break the exact comparison below.
  std::ofstream(file) << "an older, longer file";
  const MascotExportOutcome outcome = exportResult(*result, file);
  // The count is asserted first because a run that never completed has no error, and the message
  // of the next assertion dereferences it on failure.
  ASSERT_EQ(outcome.calls, 1);
  ASSERT_TRUE(outcome.success) << outcome.error->description();
  EXPECT_EQ(outcome.hits, 0);
  EXPECT_EQ(outcome.peptides, 0);
  // An activity still counted after completion would mean the export did not end what it began.
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
  const std::string written = text(file);
  EXPECT_EQ(written,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<mascot_search_results xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns=\"http://www.matrixscience.com/xmlns/schema/mascot_search_results_2\" "
            "xsi:schemaLocation=\"http://www.matrixscience.com/xmlns/schema/mascot_search_results_2 "
            "http://www.matrixscience.com/xmlns/schema/mascot_search_results_2/mascot_search_results_2.xsd\" "
            "majorVersion=\"2\" minorVersion=\"0\">\n"
            "\t<header>\n\t\t<URI></URI>\n\t\t<FORMAT>Mascot generic</FORMAT>\n\t\t<SEARCH>MIS</SEARCH>\n"
            "\t\t<NumQueries>0</NumQueries>\n\t</header>\n"
            "\t<hits>\n\t</hits>\n\t<queries>\n\t</queries>\t\n</mascot_search_results>");
}

TEST_F(DatabaseSearchResultMascotXMLExportTest, HitsByScoreAndQueriesByNumberOverSeveralChunks) {
  DatabaseSearchResult* result = filledResult(45, 2);
  save();
  const std::filesystem::path file = target("filled.xml");
  // Chunks of 20 split the 45 hits into 20, 20 and 5 and the 90 queries into four full chunks and
  // one of 10, so both lists cross chunk borders and end on a partial chunk.
  const MascotExportOutcome outcome = exportResult(*result, file, {.chunkSize = 20});
  ASSERT_TRUE(outcome.success) << outcome.error->description();
  EXPECT_EQ(outcome.hits, 45);
  EXPECT_EQ(outcome.peptides, 90);
  const std::string written = text(file);
  EXPECT_NE(written.find("<URI>http://example.org/search?id=1&amp;x=&lt;2&gt;</URI>"), std::string::npos);
  EXPECT_NE(written.find("<NumQueries>90</NumQueries>"), std::string::npos);

  // The leading line break and two tabs are part of the pattern, so a hit joined to the previous
  // one at a chunk border would not match and the count would fall short.
  std::vector<std::string> hitNumbers = mascotAttributeValues(written, "\n\t\t<hit number=\"(\\d+)\">");
  ASSERT_EQ(hitNumbers.size(), 45u);
  std::vector<std::string> accessions = mascotAttributeValues(written, "<protein accession=\"(P\\d+)\"");
  for (int hit = 1; hit <= 45; ++hit) {
    EXPECT_EQ(hitNumbers[hit - 1], std::to_string(hit));
    // Hit 1 must be P44 with score 956 and hit 45 must be P0 with score 1000, the reverse of
    // insertion.
    EXPECT_EQ(accessions[hit - 1], "P" + std::to_string(45 - hit)) << "lowest score first";
  }
  std::vector<std::string> queries = mascotAttributeValues(written, "\n\t\t<query number=\"(\\d+)\">");
  ASSERT_EQ(queries.size(), 90u);
  for (int query = 1; query <= 90; ++query) EXPECT_EQ(queries[query - 1], std::to_string(query));
  // Checks the seam between the two lists, where a stray or missing separator after the last hit
  // would show.
  EXPECT_NE(written.find("</hit>\n\t</hits>\n\t<queries>\n\t\t<query number=\"1\">"), std::string::npos);
  EXPECT_TRUE(written.ends_with("</query>\n\t</queries>\t\n</mascot_search_results>"));
  EXPECT_EQ(written.find("/>"), std::string::npos) << "no empty-element tags";

  // Proteins: hit numbers 30 (one report); queries: the 30th of each chunk of 20 never comes, the
  // chunk counts restart. With chunks of 200 the 90 queries report at 30, 60 and 90.
  std::vector<std::string> infos;
  for (const ProgressUpdaterValues& values : outcome.progress)
    if (values.info) infos.push_back(*values.info);
  // The info text arrives with its %li placeholder unfilled, so it is compared literally.
  EXPECT_EQ(infos, (std::vector<std::string>{"%li Protein Identifications exported"}));
  const MascotExportOutcome whole = exportResult(*result, target("whole.xml"));
  infos.clear();
  std::vector<std::string> messages;
  for (const ProgressUpdaterValues& values : whole.progress) {
    if (values.info) infos.push_back(*values.info);
    // An update with a message must also carry a maximum, which is dereferenced here. The
    // conversion prints six decimals, hence 45.000000 for 45 hits.
    if (values.message) messages.push_back(*values.message + " " + std::to_string(*values.maximumIndicatorValue));
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Writing hits data 45.000000", "Writing queries data 90.000000"}));
  EXPECT_EQ(infos, (std::vector<std::string>{"%li Protein Identifications exported", "%li query data sets exported",
                                             "%li query data sets exported", "%li query data sets exported"}));
  EXPECT_EQ(text(target("whole.xml")), written) << "the same file whatever the chunk size";
}

// Peptides stored without a query number (mzIdentML imports) would all become query 0 for a
// reader; they are numbered after the highest stored number, in the hits as in the queries.
TEST_F(DatabaseSearchResultMascotXMLExportTest, PeptidesWithoutQueryNumbersGetNumbersOfTheirOwn) {
  DatabaseSearchResult* result = filledResult(2, 2);
  std::vector<PeptideID*> peptides = result->peptideID();
  // The sort puts number n at index n - 1, whatever order the relation returned. It must come
  // before the numbers are cleared, since it compares them.
  std::sort(peptides.begin(), peptides.end(),
            [](const PeptideID* a, const PeptideID* b) { return a->queryNumber() < b->queryNumber(); });
  peptides[0]->setQueryNumber(std::nullopt);  // was 1
  peptides[2]->setQueryNumber(std::nullopt);  // was 3
  save();
  const MascotExportOutcome outcome = exportResult(*result, target("numbered.xml"));
  ASSERT_TRUE(outcome.success) << outcome.error->description();
  const std::string written = text(target("numbered.xml"));
  std::vector<std::string> queries = mascotAttributeValues(written, "<query number=\"(\\d+)\">");
  // Numbers 2 and 4 stay. The highest stored is 4, so the two cleared peptides become 5 and 6, and
  // the gaps at 1 and 3 are not filled.
  EXPECT_EQ(queries, (std::vector<std::string>{"2", "4", "5", "6"}));
  std::vector<std::string> matches = mascotAttributeValues(written, "<peptide query=\"(\\d+)\"");
  // Hits follow the protein score, not the query number, so the references are sorted before
  // comparing. Sorting them as text works because each number has one digit.
  std::sort(matches.begin(), matches.end());
  EXPECT_EQ(matches, queries);
}

TEST_F(DatabaseSearchResultMascotXMLExportTest, TargetsThatCannotBeReplacedOrCreatedFail) {
  DatabaseSearchResult* result = filledResult(1, 1);
  save();
  // A directory takes the place of the output file, which gives the first case a destination that
  // cannot be replaced.
  std::filesystem::create_directories(target("a folder"));
  const struct {
    std::filesystem::path file;
    std::int64_t code;
    std::string message;
  } cases[] = {
      {target("a folder"), MascotXMLExportErrors::fileNotRemovedCode,
       "The xml file could not be written because the file \"a folder\" exists already and could not be removed."},
      {target("missing/out.xml"), MascotXMLExportErrors::fileNotCreatedCode,
       "The xml file could not be written because the output file \"out.xml\" could not be created.\rReason: "},
  };
  for (const auto& [file, code, message] : cases) {
    const MascotExportOutcome outcome = exportResult(*result, file);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_TRUE(outcome.error->is(std::string(tessivaneErrorDomain), code)) << outcome.error->description();
    // Only the start is compared, because the text after "Reason: " in the second case is left
    // open by the expected message.
    EXPECT_TRUE(outcome.error->description().starts_with(message)) << outcome.error->description();
    EXPECT_EQ(outcome.hits, 0);
  }
  int calls = 0;
  // The export is called directly because an empty path brings no completion; the helper would
  // wait out its full five minutes.
  saveAsMascotXMLToFileWithProgressUpdaterAndCompletionBlock(delegate_.services(), *result, "", {}, [&](bool, auto, auto, auto) { ++calls; });
  EXPECT_EQ(calls, 0) << "no file, no completion";
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
}

// A file size limit makes the writes fail part way (EFBIG, with SIGXFSZ ignored): the partial file
// goes, the file it would have replaced stays.
TEST_F(DatabaseSearchResultMascotXMLExportTest, AFailedWriteKeepsTheFileItWouldReplaceAndReportsIt) {
  DatabaseSearchResult* result = filledResult(100, 3);
  save();
  rlimit former{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &former), 0);
  // The signal is ignored before the limit is lowered, since its default action ends the process
  // and with it the whole test run.
  const auto formerHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit changes. An unprivileged process may not raise a lowered hard limit again,
  // so the copy keeps the former one and the restore below can succeed.
  rlimit limited = former;
  // The export of 100 proteins and 300 peptides has to exceed these 20000 bytes, so a smaller
  // result would need a smaller limit.
  limited.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::filesystem::path file = target("limited.xml");
  std::ofstream(file) << "old";
  const MascotExportOutcome outcome = exportResult(*result, file, {.chunkSize = 10});
  // The limit applies to every file the process writes, so it is lifted before any expectation can
  // end the test early. The signal handler follows, once no write can hit the limit.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &former), 0);
  std::signal(SIGXFSZ, formerHandler);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_TRUE(outcome.error->is(std::string(tessivaneErrorDomain), MascotXMLExportErrors::fileNotCreatedCode));
  // Hits already written before the failure are not reported; a failed export counts none.
  EXPECT_EQ(outcome.hits, 0);
  EXPECT_EQ(testing::destinationText(file), "old");
  // Looks beside the destination, where a partial file left behind would be found.
  EXPECT_EQ(testing::temporaryFilesIn(file.parent_path()), 0u);
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
}

// A link planted at the destination is replaced by the export's file, never written through.
TEST_F(DatabaseSearchResultMascotXMLExportTest, ALinkAtTheDestinationIsReplacedNotFollowed) {
  DatabaseSearchResult* result = filledResult(1, 1);
  save();
  const std::filesystem::path file = target("linked.xml");
  const std::filesystem::path victim = testing::plantLinkAt(file);
  EXPECT_TRUE(exportResult(*result, file).success);
  EXPECT_EQ(testing::destinationText(victim), "victim");
  // This asks about the path itself and does not follow a link, so it tells a replaced link from
  // one that still points to the victim.
  EXPECT_FALSE(std::filesystem::is_symlink(file));
}

}  // namespace
}  // namespace tessivane
