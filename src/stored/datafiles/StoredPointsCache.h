// StoredPointsCache - the bytes of data points files kept in memory for callers that read the same
// files again and again (the traces of many ions in one run), shared by every thread of the process
// within a byte budget, least recently used first out.
//
// A file is kept under the identity of its spectrum (store, object, path and the stored summary
// values that the writers set with every write) and answered only while no data points file has
// been written or removed in this process since it was read: every writer and remover calls
// filesChanged() after it touched a file, which retires all kept bytes at once (and the folders
// kept open). So a file rewritten under its old name, even with equal summary values, is never
// answered from memory. Files are read through RunSpectrumFiles (folders confined once, files by
// name), with its outcomes: a refused path or a missing file is no points and is not kept.
//
// Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/DerivedValueCache.h"

namespace tessivane {

class DataLibrary;
class RunSpectrumFiles;

class StoredPointsCache {
public:
  static constexpr std::size_t byteBudget = std::size_t{256} << 20;

  static StoredPointsCache& shared();

  // The bytes of the data points file at relativePath in library; null for no points. identity
  // names the spectrum and the stored values that go with its file (see above). library must
  // outlive the call.
  [[nodiscard]] Expected<std::shared_ptr<const Data>> read(const DataLibrary& library, std::string_view relativePath,
                                                           const std::string& identity);

  // Called after a data points file (or a folder of them) was written or removed.
  static void filesChanged() { shared().generation_.fetch_add(1, std::memory_order_acq_rel); }

  std::size_t keptFiles() const { return bytes_.size(); }

private:
  StoredPointsCache() = default;

  // The reader of library's files for generation, made anew when either moved.
  std::shared_ptr<const RunSpectrumFiles> filesOf(const DataLibrary& library, std::int64_t generation);

  std::atomic<std::int64_t> generation_{0};
  DerivedValueCache bytes_{byteBudget};
  std::mutex filesMutex_;
  std::shared_ptr<const RunSpectrumFiles> files_;
  const DataLibrary* filesLibrary_ = nullptr;
  std::int64_t filesGeneration_ = -1;
};

}  // namespace tessivane
