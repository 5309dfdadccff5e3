// The ruvXML reader on a generated document of about 100 MB: one sample holding nested readings
// (each with a dozen attributes, a text element and children of its own), read by XMLParser alone
// and by XMLImporter (the delegate stack, the generic entity readers, inserting the objects and the
// save into the store), in bytes/s.
//
// The importer's share beyond the parser, taken apart on the same objects without the document:
// BM_ImportObjectsInserted inserts, links and sets them in a context (no text to convert, no save),
// BM_ImportObjectsSaved times the context's save of them alone. What the importer takes beyond the
// parser and those two is the readers' own work: the delegate swaps and the texts converted.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Fatal.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentContainer.h"
#include "platform/xml/XMLParser.h"
#include "platform/xml/XMLParserHandler.h"
#include "support/BenchFolder.h"
#include "support/BenchProcessDelegate.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/XMLImporter.h"

namespace tessivane {
namespace {

constexpr std::uint64_t importBenchDocumentBytes = std::uint64_t{100} << 20;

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
  std::filesystem::path folder = bench::makeBenchFolder("tessivane-xml-import-bench");
  std::filesystem::path file = folder / "sample.ruvXML";
  std::shared_ptr<const ManagedObjectModel> model;
  std::uint64_t bytes = 0;
  int readingCount = 0;
  bench::BenchProcessDelegate delegate;  // holds no store: its services are lent to each store read into

  ImportBenchDocument() {
    Expected<std::shared_ptr<const ManagedObjectModel>> made = ManagedObjectModel::create("1.0", importBenchEntities());
    if (!made) fatalError(made.error().message());
    model = *made;
    ExchangeRegistry& registry = delegate.services().registry<ExchangeRegistry>();
    registry.registerEntity("Sample", {.ruvXMLReading = RuvXMLEntityReading{
                                           .childElements = {{"Reading", "Reading", linkChildToOne("sample")}}}});
    registry.registerEntity("Reading", {.ruvXMLReading = RuvXMLEntityReading{
                                            .childElements = {{"Peak", "Peak", linkChildToOne("reading")}}}});
    registry.registerEntity("Peak", {.ruvXMLReading = RuvXMLEntityReading{}});
    write();
  }

  void write() {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<ruvXML documentType=\"Tessivane XML\">\n"
           "    <Sample>\n        <name>benchmark sample</name>\n        <readings>\n";
    for (; static_cast<std::uint64_t>(out.tellp()) < importBenchDocumentBytes; ++readingCount) {
      const int i = readingCount;
      out << fmt::format(
          "            <Reading score=\"{}\" mass=\"{}\" mzValue=\"{}\" charge=\"{}\" rank=\"{}\" idNumber=\"{}\" "
          "accepted=\"{}\">\n                <label>reading {} &lt;of the benchmark&gt; &amp; co</label>\n"
          "                <peaks>\n",
          i * 1.7, 1000.0 + i / 3.0, 400.0 + i / 7.0, i % 5, i % 10, i * 1000003LL, i % 2 == 0 ? "true" : "false", i);
      for (int p = 0; p < 3; ++p)
        out << fmt::format("                    <Peak mz=\"{}\" intensity=\"{}\"></Peak>\n", 100.0 + p + i / 9.0, 1e4 * (p + 1));
      out << "                </peaks>\n            </Reading>\n";
    }
    out << "        </readings>\n    </Sample>\n</ruvXML>";
    if (!out) fatalError("the benchmark document could not be written");
    out.close();
    bytes = std::filesystem::file_size(file);
  }
};

ImportBenchDocument& importBenchDocument() {
  static ImportBenchDocument document;
  return document;
}

void BM_XMLParserAlone(benchmark::State& state) {
  ImportBenchDocument& document = importBenchDocument();
  XMLParserHandler ignoring;
  for (auto _ : state) {
    XMLParser parser(ignoring);
    if (Expected<void> parsed = parser.parseFile(document.file); !parsed) fatalError(parsed.error().message());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.bytes));
}
BENCHMARK(BM_XMLParserAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

std::int64_t minorPageFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The processor time of all the process's threads (helpers preparing memory included), in user
// space and in the system, which on a loaded machine tells more than the real time.
struct ProcessorTime {
  std::chrono::microseconds user{};
  std::chrono::microseconds system{};

  static ProcessorTime now() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto micros = [](const timeval& time) {
      return std::chrono::microseconds(std::int64_t{time.tv_sec} * 1000000 + time.tv_usec);
    };
    return {micros(usage.ru_utime), micros(usage.ru_stime)};
  }
  ProcessorTime operator-(const ProcessorTime& earlier) const { return {user - earlier.user, system - earlier.system}; }
  ProcessorTime& operator+=(const ProcessorTime& more) {
    user += more.user;
    system += more.system;
    return *this;
  }
};

// Each iteration reads into a fresh store, so the save inserts every object again. The counters
// split each read at the start of the save (the context's willSave notification): parse_ms is the
// parse with the readers and the inserts, save_ms the save of the context; page_faults counts the
// process's minor page faults per read, parse_page_faults those before the save; parse_user_ms and
// parse_system_ms are the processor time of the parse (ProcessorTime).
void BM_XMLImporter(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  ImportBenchDocument& document = importBenchDocument();
  int run = 0;
  Clock::duration parsing{};
  Clock::duration saving{};
  std::int64_t pageFaults = 0;
  std::int64_t parsePageFaults = 0;
  ProcessorTime parseProcessorTime;
  for (auto _ : state) {
    state.PauseTiming();
    auto container = std::make_unique<PersistentContainer>("ImportBench", document.model);
    container->setPersistentStoreDescription({.url = document.folder / fmt::format("import-{}.store", run++)});
    if (Expected<void> loaded = container->loadPersistentStores(); !loaded) fatalError(loaded.error().message());
    document.delegate.services().lendTo(*container->persistentStoreCoordinator());
    auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
    context->setPersistentStoreCoordinator(container->viewContext().sharedPersistentStoreCoordinator());
    XMLImporter importer(document.file, *context, {{"Sample", "Importing a Sample"}}, {});
    Clock::time_point saveStart;
    std::int64_t faultsAtSave = 0;
    ProcessorTime processorTimeAtSave;
    Subscription saveBegins = NotificationCenter::defaultCenter().addObserver(
        std::string(ManagedObjectContext::willSaveNotification), context.get(), [&](const Notification&) {
          saveStart = Clock::now();
          faultsAtSave = minorPageFaults();
          processorTimeAtSave = ProcessorTime::now();
        });
    state.ResumeTiming();
    const std::int64_t faultsBefore = minorPageFaults();
    const ProcessorTime processorTimeBefore = ProcessorTime::now();
    const Clock::time_point start = Clock::now();
    if (Expected<void> parsed = importer.parse(); !parsed) fatalError(parsed.error().description());
    const Clock::time_point end = Clock::now();
    pageFaults += minorPageFaults() - faultsBefore;
    parsePageFaults += faultsAtSave - faultsBefore;
    parseProcessorTime += processorTimeAtSave - processorTimeBefore;
    state.PauseTiming();
    parsing += saveStart - start;
    saving += end - saveStart;
    context.reset();
    container.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.bytes));
  auto perIteration = [&](Clock::duration total) {
    return benchmark::Counter(std::chrono::duration<double, std::milli>(total).count(), benchmark::Counter::kAvgIterations);
  };
  state.counters["parse_ms"] = perIteration(parsing);
  state.counters["parse_user_ms"] = perIteration(parseProcessorTime.user);
  state.counters["parse_system_ms"] = perIteration(parseProcessorTime.system);
  state.counters["save_ms"] = perIteration(saving);
  state.counters["page_faults"] = benchmark::Counter(static_cast<double>(pageFaults), benchmark::Counter::kAvgIterations);
  state.counters["parse_page_faults"] =
      benchmark::Counter(static_cast<double>(parsePageFaults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_XMLImporter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A fresh store and a context on it, as BM_XMLImporter reads into.
struct ImportBenchStore {
  std::unique_ptr<PersistentContainer> container;
  std::unique_ptr<ManagedObjectContext> context;

  ImportBenchStore(const ImportBenchDocument& document, int run) {
    container = std::make_unique<PersistentContainer>("ImportBench", document.model);
    container->setPersistentStoreDescription({.url = document.folder / fmt::format("objects-{}.store", run)});
    if (Expected<void> loaded = container->loadPersistentStores(); !loaded) fatalError(loaded.error().message());
    document.delegate.services().lendTo(*container->persistentStoreCoordinator());
    context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
    context->setPersistentStoreCoordinator(container->viewContext().sharedPersistentStoreCoordinator());
  }
  ~ImportBenchStore() {
    context.reset();
    container.reset();
  }
};

ManagedObject& insertImportBenchObject(ManagedObjectContext& context, std::string_view entityName) {
  Expected<ManagedObject*> object = context.insertNewObjectForEntityForName(entityName);
  if (!object) fatalError(object.error().message());
  return **object;
}

void setImportBenchValue(ManagedObject& object, std::string_view key, PropertyValue value) {
  if (Expected<void> set = object.setValueForKey(key, std::move(value)); !set) fatalError(set.error().message());
}

// The objects of the document with its values, made as the readers make them, on the context's queue.
void insertImportBenchObjects(const ImportBenchDocument& document, ManagedObjectContext& context) {
  ManagedObject& sample = insertImportBenchObject(context, "Sample");
  setImportBenchValue(sample, "name", std::string("benchmark sample"));
  for (int i = 0; i < document.readingCount; ++i) {
    ManagedObject& reading = insertImportBenchObject(context, "Reading");
    setImportBenchValue(reading, "sample", &sample);
    setImportBenchValue(reading, "score", i * 1.7);
    setImportBenchValue(reading, "mass", 1000.0 + i / 3.0);
    setImportBenchValue(reading, "mzValue", 400.0 + i / 7.0);
    setImportBenchValue(reading, "charge", static_cast<std::int16_t>(i % 5));
    setImportBenchValue(reading, "rank", static_cast<std::int32_t>(i % 10));
    setImportBenchValue(reading, "idNumber", std::int64_t{i} * 1000003);
    setImportBenchValue(reading, "accepted", i % 2 == 0);
    setImportBenchValue(reading, "label", fmt::format("reading {} <of the benchmark> & co", i));
    for (int p = 0; p < 3; ++p) {
      ManagedObject& peak = insertImportBenchObject(context, "Peak");
      setImportBenchValue(peak, "reading", &reading);
      setImportBenchValue(peak, "mz", 100.0 + p + i / 9.0);
      setImportBenchValue(peak, "intensity", 1e4 * (p + 1));
    }
  }
}

void runOnContextQueue(ManagedObjectContext& context, const std::function<void()>& block) {
  if (Expected<void> ran = context.performAndWait(block); !ran) fatalError(ran.error().message());
}

void BM_ImportObjectsInserted(benchmark::State& state) {
  ImportBenchDocument& document = importBenchDocument();
  int run = 0;
  std::int64_t pageFaults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<ImportBenchStore>(document, run++);
    state.ResumeTiming();
    const std::int64_t faultsBefore = minorPageFaults();
    runOnContextQueue(*store->context, [&] { insertImportBenchObjects(document, *store->context); });
    pageFaults += minorPageFaults() - faultsBefore;
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.bytes));
  state.counters["page_faults"] = benchmark::Counter(static_cast<double>(pageFaults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ImportObjectsInserted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ImportObjectsSaved(benchmark::State& state) {
  ImportBenchDocument& document = importBenchDocument();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<ImportBenchStore>(document, run++);
    runOnContextQueue(*store->context, [&] { insertImportBenchObjects(document, *store->context); });
    state.ResumeTiming();
    runOnContextQueue(*store->context, [&] {
      if (Expected<void> saved = store->context->save(); !saved) fatalError(saved.error().message());
    });
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.bytes));
}
BENCHMARK(BM_ImportObjectsSaved)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace tessivane
