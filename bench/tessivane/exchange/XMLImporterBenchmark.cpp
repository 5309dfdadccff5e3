// The ruvXML reader on a generated document of about 100 MB: one sample holding nested readings
// (each with a dozen attributes, a text element and children of its own), read by XMLParser alone
// and by XMLImporter (the delegate stack, the generic entity readers, inserting the objects and the
// save into the store), in bytes/s.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Fatal.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentContainer.h"
#include "platform/xml/XMLParser.h"
#include "platform/xml/XMLParserHandler.h"
#include "support/BenchFolder.h"
#include "tessivane/exchange/ExchangeRegistry.h"
#include "tessivane/exchange/XMLImporter.h"

namespace tessivane {
namespace {

// 100 << 20 is 104,857,600 bytes. It is a lower bound: write() tests the length before each
// reading, so the file ends past it by part of the last reading and the closing tags.
constexpr std::uint64_t importBenchDocumentBytes = std::uint64_t{100} << 20;

// Each relationship is declared from both sides, and the two name each other as inverse. The
// attribute names must stay equal to the XML names that write() puts out, so a rename here needs
// the same rename there.
std::vector<EntityDescription> importBenchEntities() {
  EntityDescription sample("Sample");
  sample.addAttribute("name", AttributeType::string)
      .addRelationship("readings", "Reading", {.inverse = "sample", .toMany = true});
  EntityDescription reading("Reading");
  reading.addAttribute("label", AttributeType::string)
      .addAttribute("score", AttributeType::doubleNumber)
      .addAttribute("mass", AttributeType::doubleNumber)
      .addAttribute("mzValue", AttributeType::doubleNumber)
      .addAttribute("charge", AttributeType::integer16)
      .addAttribute("rank", AttributeType::integer32)
      .addAttribute("idNumber", AttributeType::integer64)
      .addAttribute("accepted", AttributeType::boolean)
      .addRelationship("sample", "Sample", {.inverse = "readings"})
      .addRelationship("peaks", "Peak", {.inverse = "reading", .toMany = true});
  EntityDescription peak("Peak");
  peak.addAttribute("mz", AttributeType::doubleNumber)
      .addAttribute("intensity", AttributeType::doubleNumber)
      .addRelationship("reading", "Reading", {.inverse = "peaks"});
  std::vector<EntityDescription> entities;
  entities.push_back(std::move(sample));
  entities.push_back(std::move(reading));
  entities.push_back(std::move(peak));
  return entities;
}

// The document, written once, and the model and reading registrations.
struct ImportBenchDocument {
  // Members are initialised in the order of their declaration, so the folder has to stand before
  // the file path built from it.
  std::filesystem::path folder = bench::makeBenchFolder("tessivane-xml-import-bench");
  std::filesystem::path file = folder / "sample.ruvXML";
  std::shared_ptr<const ManagedObjectModel> model;
  std::uint64_t bytes = 0;

  // Setup failures end the process through fatalError, so a benchmark does not go on to time a
  // half-built document.
  ImportBenchDocument() {
    Expected<std::shared_ptr<const ManagedObjectModel>> made = ManagedObjectModel::create("1.0", importBenchEntities());
    if (!made) fatalError(made.error().message());
    model = *made;
    ExchangeRegistry& registry = ExchangeRegistry::shared();
    // The string given to linkChildToOne is the to-one relationship on the child's side: a Reading
    // is tied to its Sample through "sample", a Peak to its Reading through "reading".
    registry.registerEntity("Sample", {.ruvXMLReading = RuvXMLEntityReading{
                                           .childElements = {{"Reading", "Reading", linkChildToOne("sample")}}}});
    registry.registerEntity("Reading", {.ruvXMLReading = RuvXMLEntityReading{
                                            .childElements = {{"Peak", "Peak", linkChildToOne("reading")}}}});
    // A Peak has attributes but no child elements, so its reading stays empty; it is the leaf of
    // the tree.
    registry.registerEntity("Peak", {.ruvXMLReading = RuvXMLEntityReading{}});
    write();
  }

  void write() {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<ruvXML documentType=\"Tessivane XML\">\n"
           "    <Sample>\n        <name>benchmark sample</name>\n        <readings>\n";
    // On a failed stream tellp() gives -1, which the cast turns into the largest 64-bit value. The
    // loop then ends instead of running on, and the check of the stream after it reports the
    // failure.
    for (int i = 0; static_cast<std::uint64_t>(out.tellp()) < importBenchDocumentBytes; ++i) {
      // For i = 7 this gives charge 2, rank 7, idNumber 7000021 and accepted false. The LL keeps
      // the product in 64 bits, since from i = 2148 it no longer fits into 32. The escaped
      // characters in the label give the parser entities to resolve.
      out << fmt::format(
          "            <Reading score=\"{}\" mass=\"{}\" mzValue=\"{}\" charge=\"{}\" rank=\"{}\" idNumber=\"{}\" "
          "accepted=\"{}\">\n                <label>reading {} &lt;of the benchmark&gt; &amp; co</label>\n"
          "                <peaks>\n",
          i * 1.7, 1000.0 + i / 3.0, 400.0 + i / 7.0, i % 5, i % 10, i * 1000003LL, i % 2 == 0 ? "true" : "false", i);
      // Three peaks per reading; for i = 9 they have the mz values 101, 102 and 103 with
      // intensities 10000, 20000 and 30000.
      for (int p = 0; p < 3; ++p)
        out << fmt::format("                    <Peak mz=\"{}\" intensity=\"{}\"></Peak>\n", 100.0 + p + i / 9.0, 1e4 * (p + 1));
      out << "                </peaks>\n            </Reading>\n";
    }
    out << "        </readings>\n    </Sample>\n</ruvXML>";
    if (!out) fatalError("the benchmark document could not be written");
    // Closing flushes what is still buffered; a size taken before that could fall short, and with
    // it the reported bytes/s.
    out.close();
    bytes = std::filesystem::file_size(file);
  }
};

// The static is built on the first call, which the benchmarks make ahead of their timed loops.
// Later calls get the same file, model and size.
ImportBenchDocument& importBenchDocument() {
  static ImportBenchDocument document;
  return document;
}

void BM_XMLParserAlone(benchmark::State& state) {
  ImportBenchDocument& document = importBenchDocument();
  // A plain handler with nothing overridden, so no importing work is mixed into the parser's time.
  XMLParserHandler ignoring;
  for (auto _ : state) {
    XMLParser parser(ignoring);
    if (Expected<void> parsed = parser.parseFile(document.file); !parsed) fatalError(parsed.error().message());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.bytes));
}
BENCHMARK(BM_XMLParserAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration reads into a fresh store, so the save inserts every object again.
void BM_XMLImporter(benchmark::State& state) {
  ImportBenchDocument& document = importBenchDocument();
  int run = 0;
  for (auto _ : state) {
    // Creating the container, the store, the context and the importer stays off the clock; parse()
    // is what is timed.
    state.PauseTiming();
    auto container = std::make_unique<PersistentContainer>("ImportBench", document.model);
    // The counter gives each pass of the loop its own file, import-0.store and then
    // import-1.store.
    container->setPersistentStoreDescription({.url = document.folder / fmt::format("import-{}.store", run++)});
    if (Expected<void> loaded = container->loadPersistentStores(); !loaded) fatalError(loaded.error().message());
    auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
    // The new context shares the coordinator of the container's view context, so its save goes to
    // the store just loaded.
    context->setPersistentStoreCoordinator(container->viewContext().sharedPersistentStoreCoordinator());
    XMLImporter importer(document.file, *context, {{"Sample", "Importing a Sample"}}, {});
    state.ResumeTiming();
    if (Expected<void> parsed = importer.parse(); !parsed) fatalError(parsed.error().description());
    state.PauseTiming();
    // The context goes before the container whose coordinator it uses, and both are torn down with
    // the clock stopped.
    context.reset();
    container.reset();
    // The clock has to run again before the loop comes round, because the next pass starts by
    // pausing it and the library stops it itself at the end.
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.bytes));
}
// Two fixed passes keep the library from choosing a count of its own for so long a run.
BENCHMARK(BM_XMLImporter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace tessivane
