// DataFileBatchDeletion - batch deletion that removes the data files of the derived spectra it deletes.
#include "stored/deletion/DataFileBatchDeletion.h"

#include <filesystem>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundations/BatchDeletion.h"
#include "foundations/BatchDeletionObserver.h"
#include "foundations/DataLibrary.h"
#include "foundations/ProcessServices.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumDataFileRemoval.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// The file of a derived spectrum, and whether the spectrum is permanent (its folder then stays).
struct DerivedSpectrumFile {
  // As stored, relative to the library; resolving it is left to the removal.
  std::string relativePath;
  bool isPermanent = false;
};

// Looks up the files of each slice's derived spectra, and removes those of the deleted ones.
class DerivedSpectrumFileRemoval final : public BatchDeletionObserver {
public:
  // Resolves the kept folder once for all slices. If it is absent, empty or cannot be resolved,
  // keptFolder_ stays unset and no file is held back on its account. Context and library are held
  // by reference and must outlive the observer.
  DerivedSpectrumFileRemoval(ManagedObjectContext& context, const DataLibrary& library,
                             const std::optional<std::string>& keptFolder)
      : context_(context), library_(library) {
    if (keptFolder && !keptFolder->empty())
      if (Expected<fs::path> folder = library.URLForRelativePath(*keptFolder)) keptFolder_ = folder->lexically_normal();
  }

  // Has to look the files up before the deletion, since afterwards the rows that hold the paths
  // are gone. It fetches straight on the context without a performAndWait of its own, so it relies
  // on being called where the context may be used.
  void sliceWillBeDeleted(std::span<const ManagedObjectID> ids) override {
    // Starts each slice afresh, so that nothing is carried over from a slice that was announced
    // but not reported as deleted.
    files_.clear();
    // Narrows the slice to spectra tied to no run through either relation; a spectrum that belongs
    // to a run or was fragmented from one gets no entry, and its file is left alone here.
    FetchRequest request{
        .entityName = std::string(SpectrumSingle::entityName),
        .predicate = Predicate::andPredicate(
            {Predicate::comparison(Expression::evaluatedObject(), PredicateOperator::in,
                                   Expression::constant(std::vector<ManagedObjectID>(ids.begin(), ids.end()))),
             Predicate::keyPath(SpectrumSingle::Keys::chromatogramNative, PredicateOperator::equalTo, nullptr),
             Predicate::keyPath(SpectrumSingle::Keys::precursorChromatogram, PredicateOperator::equalTo, nullptr)}),
        .resultType = FetchRequest::ResultType::dictionary,
        .propertiesToFetch = {PropertyToFetch::evaluatedObjectID(),
                              PropertyToFetch::property(std::string(SpectrumSingle::Keys::dataFileRelativePath)),
                              PropertyToFetch::property(std::string(SpectrumSingle::Keys::isPermanent))}};
    Expected<std::vector<FetchedDictionary>> rows = context_.executeFetchRequestForDictionaries(request);
    if (!rows) return;  // the files stay; they are not worth failing the deletion for
    for (const FetchedDictionary& row : *rows) {
      const ManagedObjectID* id = row.objectID("objectID");
      const std::string* path = textOf(row, SpectrumSingle::Keys::dataFileRelativePath);
      // Rows without a usable path have no file to remove, and files inside the kept folder are
      // not to be removed one by one here.
      if (id == nullptr || path == nullptr || path->empty() || goesWithKeptFolder(*path)) continue;
      // A missing flag counts as not permanent.
      const bool* permanent = flagOf(row, SpectrumSingle::Keys::isPermanent);
      files_.emplace(*id, DerivedSpectrumFile{*path, permanent != nullptr && *permanent});
    }
  }

  // Only IDs reported as deleted lose their files. If the lookup found files for a and b, and a
  // and c are reported deleted, a's file goes, b's stays and c is passed over for want of an
  // entry.
  void sliceWasDeleted(std::span<const ManagedObjectID> deleted) override {
    for (const ManagedObjectID& id : deleted)
      if (auto file = files_.find(id); file != files_.end())
        removeSpectrumDataFile(library_, file->second.relativePath, file->second.isPermanent);
    files_.clear();
  }

private:
  static const std::string* textOf(const FetchedDictionary& row, std::string_view key) {
    const FetchedValue* value = row.value(key);
    const PropertyValue* property = value != nullptr ? std::get_if<PropertyValue>(value) : nullptr;
    return property != nullptr ? std::get_if<std::string>(property) : nullptr;
  }
  static const bool* flagOf(const FetchedDictionary& row, std::string_view key) {
    const FetchedValue* value = row.value(key);
    const PropertyValue* property = value != nullptr ? std::get_if<PropertyValue>(value) : nullptr;
    return property != nullptr ? std::get_if<bool>(property) : nullptr;
  }
  // Compares by path components, without looking at the disk. A path that cannot be resolved
  // counts as outside the kept folder, so its file stays in the list for removal.
  bool goesWithKeptFolder(const std::string& relativePath) const {
    if (!keptFolder_) return false;
    Expected<fs::path> file = library_.URLForRelativePath(relativePath);
    if (!file) return false;
    // With /lib/run kept, /lib/run/x gives "x" and is inside, while /lib/run2/x gives "../run2/x"
    // and is outside, though a comparison of text prefixes would have matched it. An empty result
    // means that no relative path exists, and counts as outside.
    const fs::path inside = file->lexically_normal().lexically_relative(*keptFolder_);
    return !inside.empty() && *inside.begin() != "..";
  }

  ManagedObjectContext& context_;
  const DataLibrary& library_;
  std::optional<fs::path> keptFolder_;
  // Filled by sliceWillBeDeleted and emptied by sliceWasDeleted, so it holds the files of one
  // slice at a time.
  std::unordered_map<ManagedObjectID, DerivedSpectrumFile> files_;
};

// Asks the model rather than comparing names, so that a request for a subentity of the spectra
// counts too. Without a coordinator, or with an entity the model does not know, the answer is
// false.
bool isRequestForSpectra(const ManagedObjectContext& context, const FetchRequest& request) {
  const PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (coordinator == nullptr) return false;
  const ManagedObjectModel& model = coordinator->managedObjectModel();
  const EntityDescription* entity = model.entity(request.entityName);
  const EntityDescription* spectra = model.entity(SpectrumSingle::entityName);
  return entity != nullptr && spectra != nullptr && entity->isKindOfEntity(*spectra);
}

}  // namespace

BatchDeletionResult batchDeleteWithDataFiles(ManagedObjectContext& context, FetchRequest& request,
                                             const std::optional<std::string>& keptFolder) {
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  const DataLibrary* library = services ? services->dataLibrary() : nullptr;
  // Without a library there is no place to find files in, and other entities have no spectrum
  // files to look up; both get the plain batch deletion without an observer.
  if (library == nullptr || !isRequestForSpectra(context, request)) return batchDeleteWithFetch(context, request);
  // Lives on the stack for the length of the call below, which is given only a pointer to it.
  DerivedSpectrumFileRemoval removal(context, *library, keptFolder);
  return batchDeleteWithFetch(context, request, &removal);
}

}  // namespace tessivane
