// HostileInputMemoryBenchmark - the memory that hostile input costs before it is refused, beside the
// bound that refuses it:
//  - a zlib bomb of about 1.4 MB (1.4 GB of zeros) as the m/z array of one spectrum of an mzML file,
//    imported as a run; the spectrum declares 40 million values (the array may then inflate to the
//    bound of 256 MiB) or 1,000 (8,000 bytes);
//  - a keyed archive of 16 MiB whose every byte stands for a decoded value (gigabytes once decoded),
//    and one of 4 MiB that stays below the decoded bound of 512 MiB and decodes.
// Reported: the peak anonymous resident memory (RssAnon, sampled every 5 ms) and the resident
// high-water mark (VmHWM) above what the process held before, the bound, whether the input was
// refused, and the machine's load.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundations/DataLibrary.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Base64.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/MzMLDataArray.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

using bench::BenchProcessDelegate;

// This is 1,468,006,400 bytes, more than five times the 256 MiB that one array may inflate to, so
// the bomb passes the bound whatever the spectrum declares.
constexpr std::size_t bombZeroBytes = std::size_t{1400} << 20;

// The delegate is installed on the first call and kept by reference, so both cases of the bomb
// benchmark import into the same store.
BenchProcessDelegate& store() {
  static BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-hostile-memory-bench");
  return delegate;
}

// bytes zero bytes in one zlib stream, deflated a piece at a time.
Data deflatedZeros(std::size_t bytes) {
  // Value initialisation leaves the allocator fields null, which deflateInit reads and takes as a
  // request for zlib's own allocators.
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) bench::failBenchSetup("zlib did not start");
  // This one block of 1 MiB is fed again on each pass, so the full input is never held in memory.
  const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
  Data out;
  std::vector<std::uint8_t> piece(std::size_t{1} << 16);
  // The loop has no condition of its own and ends at the break below. For 1,400 MiB it makes 1,400
  // passes; for zero bytes it makes one, which still writes a complete empty stream.
  for (std::size_t left = bytes; ;) {
    const std::size_t take = std::min(left, zeros.size());
    left -= take;
    // Without ZLIB_CONST, next_in is a pointer to non-const, but deflate only reads through it.
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(take);
    // left is already reduced by this piece, so the last piece itself carries Z_FINISH and no
    // extra empty pass is needed.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    // A completely filled output piece means that deflate may hold more, so it is called again
    // until it leaves room. Only then has it taken all of the input, and next_in may be set anew.
    do {
      stream.next_out = piece.data();
      stream.avail_out = static_cast<uInt>(piece.size());
      status = deflate(&stream, flush);
      out.insert(out.end(), piece.data(), piece.data() + (piece.size() - stream.avail_out));
    } while (stream.avail_out == 0);
    if (flush == Z_FINISH && status == Z_STREAM_END) break;
  }
  deflateEnd(&stream);
  return out;
}

// The values must be 64-bit, since the element always says so. zlib only selects the compression
// term (MS:1000574 or MS:1000576); the caller must have compressed the data to match.
std::string binaryArray(std::string_view base64, std::string_view kind, bool zlib) {
  return fmt::format(
      "<binaryDataArray encodedLength=\"{}\">\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000523\" name=\"64-bit float\" value=\"\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:100057{}\" name=\"{}\" value=\"\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000514\" name=\"{}\" value=\"\"/>\n"
      "<binary>{}</binary>\n</binaryDataArray>\n",
      base64.size(), zlib ? 4 : 6, zlib ? "zlib compression" : "no compression", kind, base64);
}

// declared is written as it stands and is not checked against the arrays, which lets the bomb's
// spectrum claim any length. arrays must hold exactly two elements, as the list's count is fixed
// at 2.
std::string spectrumElement(int index, double minutes, std::int64_t declared, std::string_view arrays) {
  return fmt::format(
      "<spectrum index=\"{0}\" id=\"scan={1}\" defaultArrayLength=\"{2}\">\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" value=\"1\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000128\" name=\"profile spectrum\" value=\"\"/>\n"
      "<scanList count=\"1\"><scan>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000016\" name=\"scan start time\" value=\"{3}\" unitCvRef=\"UO\" "
      "unitName=\"minute\"/>\n</scan></scanList>\n"
      "<binaryDataArrayList count=\"2\">\n{4}</binaryDataArrayList>\n</spectrum>\n",
      index, index + 1, declared, minutes, arrays);
}

// A run of ordinary profile spectra with the bomb as the m/z array of one in the middle, which
// declares declared values.
std::filesystem::path bombRun(const std::filesystem::path& folder, const std::string& bombBase64,
                              std::int64_t declared) {
  std::vector<double> mz;
  std::vector<double> intensity;
  for (int i = 0; i < 200; ++i) {
    mz.push_back(400.0 + 0.01 * i);
    // Every twentieth intensity is zero: point 19 has 1019, point 20 has 0 and point 21 has 1021.
    intensity.push_back(i % 20 == 0 ? 0.0 : 1000.0 + i);
  }
  // Encodes the doubles' bytes as they lie in memory, 1,600 bytes for 200 values. mzML expects
  // little-endian values, so this relies on a little-endian machine.
  const auto base64Of = [](const std::vector<double>& values) {
    return encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 8));
  };
  const std::string ordinary = binaryArray(base64Of(mz), "m/z array", false) +
                               binaryArray(base64Of(intensity), "intensity array", false);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\">\n<run id=\"bomb\">\n"
      "<spectrumList count=\"21\">\n";
  // The number of passes must match the spectrumList count written above. Index 10 is the bomb,
  // with ten ordinary spectra on either side.
  for (int i = 0; i < 21; ++i) {
    const std::string arrays = i == 10 ? binaryArray(bombBase64, "m/z array", true) +
                                             binaryArray(base64Of(intensity), "intensity array", false)
                                       : ordinary;
    // Ordinary spectra declare their true 200 values. The bomb's spectrum declares declared,
    // though its intensity array still has 200.
    text += spectrumElement(i, 0.1 * (i + 1), i == 10 ? declared : static_cast<std::int64_t>(mz.size()), arrays);
  }
  text += "</spectrumList>\n</run>\n</mzML>\n";
  const std::filesystem::path file = folder / fmt::format("bomb-{}.mzML", declared);
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // written out before its path is returned.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

void BM_MzMLZlibBomb(benchmark::State& state) {
  // Static, so that the slow deflation and encoding happen once and serve both cases.
  static const Data bomb = deflatedZeros(bombZeroBytes);
  static const std::string bombBase64 = encodeBase64(bomb);
  const std::int64_t declared = state.range(0);
  BenchProcessDelegate& delegate = store();
  const std::filesystem::path file = bombRun(bench::makeBenchFolder("tessivane-zlib-bomb"), bombBase64, declared);
  // Worked out here for the report only and not handed to the import. 40,000,000 values ask for
  // 320,000,000 bytes and are cut to the default maximum; 1,000 values give 8,000 bytes, above the
  // floor of 4,096.
  const double bound = static_cast<double>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(static_cast<std::uint64_t>(declared) * 8, 4096),
                              MzMLDataArray::defaultMaximumInflatedBytes));
  OperationQueue queue;
  // The operation gets a plain pointer to this context, so the context is declared outside the
  // loop and outlives each import.
  ManagedObjectContext service(ManagedObjectContext::ConcurrencyType::privateQueue);
  service.setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  for (auto _ : state) {
    Expected<std::string> folder = delegate.dataLibrary()->createDataFolderForChromatogramWithBaseName("bomb");
    if (!folder) bench::failBenchSetup(folder.error().message());
    auto operation = std::make_shared<MZMLImportOperation>();
    operation->setFileURL(file);
    operation->setRelativeDataFolderPath(*folder);
    operation->setDataStore(delegate.persistentStoreCoordinator());
    operation->setServiceContext(&service);
    // Read after the bomb and its base64 text are built, so that they belong to the baseline and
    // not to the import's cost. If the status cannot be read the baseline is 0, and the counter
    // then shows the whole peak.
    const double anonymousBefore = bench::statusMegabytes("RssAnon").value_or(0);
    bench::PeakResidentProbe resident;
    bench::PeakStatusSampler anonymous("RssAnon");
    // Only an import that could not be queued or waited for stops the benchmark. One that ran and
    // refused its input goes on to the counters.
    if (!queue.addOperation(operation) || !operation->waitUntilFinished())
      bench::failBenchSetup("the import did not run");
    state.counters["RssAnon added MiB"] = anonymous.peakMegabytes() - anonymousBefore;
    state.counters["VmHWM added MiB"] = resident.peakAddedMegabytes();
    state.counters["bound MiB"] = bound / double(1 << 20);
    // Any import without a chromatogram ID counts as refused, whatever the reason, so the errors
    // printed below are needed to tell why.
    state.counters["refused"] = operation->importedChroID() ? 0 : 1;
    state.counters["load"] = bench::machineLoad();
    for (const Error& error : operation->errors()) fmt::print(stderr, "import: {}\n", error.description());
  }
  state.counters["bomb KB"] = static_cast<double>(bomb.size()) / 1000.0;
}

// A CBOR array of count zero bytes: each byte one decoded value.
Data arrayOfZeros(std::size_t count) {
  // 0x9A opens an array whose count follows in four bytes, highest first, so count must be below
  // 2^32. For 1 << 22 the header is 9A 00 40 00 00.
  Data bytes{0x9A, static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
             static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
  // A 0x00 byte is a complete CBOR item, the integer 0, so the archive is count + 5 bytes long.
  bytes.resize(bytes.size() + count, 0x00);
  return bytes;
}

void BM_KeyedArchiveDecodingLarge(benchmark::State& state) {
  const Data archive = arrayOfZeros(static_cast<std::size_t>(state.range(0)));
  // Read only for the bound counter below; the decoding call is not given these limits.
  const DecodeLimits limits = KeyedUnarchiver::defaultLimits();
  for (auto _ : state) {
    const double anonymousBefore = bench::statusMegabytes("RssAnon").value_or(0);
    bench::PeakResidentProbe resident;
    bench::PeakStatusSampler anonymous("RssAnon");
    const auto start = std::chrono::steady_clock::now();
    // decoded lives until the end of the iteration, so the decoded values are still held when the
    // peaks are read.
    Expected<ArchiveValue> decoded = KeyedUnarchiver::unarchivedValue(archive, {"Sample"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["RssAnon added MiB"] = anonymous.peakMegabytes() - anonymousBefore;
    state.counters["VmHWM added MiB"] = resident.peakAddedMegabytes();
    state.counters["decode s"] = seconds;
    // Recognised by the wording of the error, so a change to that message would turn this counter
    // to 0. Any other failure also gives 0 and shows only in the line printed below.
    state.counters["refused by the bound"] =
        !decoded && decoded.error().message().find("would decode to more than") != std::string::npos ? 1 : 0;
    if (!decoded) fmt::print(stderr, "archive of {} bytes: {}\n", archive.size(), decoded.error().message());
  }
  state.counters["archive MiB"] = static_cast<double>(archive.size()) / double(1 << 20);
  state.counters["bound MiB"] = static_cast<double>(limits.maxDecodedBytes) / double(1 << 20);
  state.counters["load"] = bench::machineLoad();
}

// One iteration per case, since each pass overwrites the counters. Real time is used because the
// import runs through the operation queue and not in the benchmark's own loop.
BENCHMARK(BM_MzMLZlibBomb)->Arg(40'000'000)->Arg(1'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// With its header of 5 bytes the first archive has 16,777,205 bytes, 11 short of 16 MiB; without
// the 16 taken off it would exceed that size.
BENCHMARK(BM_KeyedArchiveDecodingLarge)
    ->Arg((1 << 24) - 16)
    ->Arg(1 << 22)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessivane
