// BenchRunImport - a run imported into a benchmark's store.
#include "support/BenchRunImport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "foundations/protocols/MassDataFileDictionary.h"
#include "rawforge/MZDataImportOperation.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/MZXMLImportOperation.h"
#include "rawforge/MassDataFileAnalysis.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane::bench {

// Runs the import on a local queue with a local context, so it must not return before the
// operation has finished. The operation writes through the delegate's own coordinator, which is
// why the returned ID is of use with the delegate's store.
ManagedObjectID importBenchRun(BenchProcessDelegate& delegate, const std::filesystem::path& file) {
  OperationQueue queue;
  ManagedObjectContext service(ManagedObjectContext::ConcurrencyType::privateQueue);
  service.setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  service.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  Expected<std::string> folder = delegate.dataLibrary()->createDataFolderForChromatogramWithBaseName("bench");
  if (!folder) failBenchSetup(folder.error().message());
  // The type and the centroided flags the file analysis proposes, as the user's choice would set
  // them, and for centroided spectra the shipped description the import window proposes with them.
  const MassDataFileAnalysisResult analysis = MassDataFileAnalysis::analyze(file, {});
  // Stays null when the analysis proposes none of the three types, which ends the benchmark below
  // before any setter is called.
  std::shared_ptr<SlicedFormatImportOperation> operation;
  if (analysis.typeOfData == MassDataFileDictionary::mzXML) operation = std::make_shared<MZXMLImportOperation>();
  if (analysis.typeOfData == MassDataFileDictionary::mzData) operation = std::make_shared<MZDataImportOperation>();
  if (analysis.typeOfData == MassDataFileDictionary::mzML) operation = std::make_shared<MZMLImportOperation>();
  if (!operation) failBenchSetup(file.string() + " is no mzML, mzXML or mzData file");
  SlicedFormatImportOperation::Sizes sizes;
  sizes.numberOfSlices = 8;
  operation->setSizes(sizes);
  operation->setFileURL(file);
  const CentroidFlags centroided = analysis.centroided;
  operation->setIsMSCentroided(centroided.msCentroided);
  operation->setIsMSMSCentroided(centroided.msmsCentroided);
  // The two flags are handled apart: a file with profile MS spectra and centroided MS/MS spectra
  // gets only the fragment model.
  if (centroided.msCentroided)
    operation->setSpectrumModel(std::make_shared<SpectrumModel>(SpectrumModel::centroidedSpectrumModel()));
  if (centroided.msmsCentroided)
    operation->setFragmentSpectrumModel(std::make_shared<SpectrumModel>(SpectrumModel::centroidedSpectrumModel()));
  operation->setRelativeDataFolderPath(*folder);
  operation->setDataStore(delegate.persistentStoreCoordinator());
  operation->setServiceContext(&service);
  // Everything is set before this call, since the operation may start on another thread as soon as
  // it is queued.
  if (!queue.addOperation(operation)) failBenchSetup("the import did not start");
  // Runs the main queue while waiting instead of blocking: the delegate's setup bound that queue
  // to its calling thread, so work sent there during the import needs this thread to carry it out.
  // After an hour without an end the benchmark is aborted.
  if (!MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(1)))
    failBenchSetup("the import did not end");
  // What went wrong on the way (a first map not made, say) is said, though the run was imported.
  for (const Error& error : operation->errors())
    std::fprintf(stderr, "the bench import reported: %s\n", error.description().c_str());
  // Being finished does not mean success, so the ID decides whether there is a run to answer.
  if (!operation->importedChroID()) failBenchSetup("nothing was imported");
  return *operation->importedChroID();
}

std::optional<std::filesystem::path> benchMzMLInput() {
  const char* path = std::getenv("TESSIVANE_BENCH_MZML");
  // An unset variable, a missing path and a folder all answer nullopt, so a caller can skip its
  // case.
  if (path == nullptr || !std::filesystem::is_regular_file(path)) return std::nullopt;
  return std::filesystem::path(path);
}

const ManagedObjectID& importedBenchRunOnce(BenchProcessDelegate& delegate, const std::filesystem::path& file) {
  // The arguments count only in the first call; a later call with another file still gets the
  // first run. The reference stays valid until the process exits.
  static const ManagedObjectID run = importBenchRun(delegate, file);
  return run;
}

}  // namespace tessivane::bench
