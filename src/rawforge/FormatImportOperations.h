// FormatImportOperations - the import operation of each XML format, by its type of data ("mzML",
// "mzXML", "mzData"). The program registers the operations it has at start in the registry of its
// services (ProcessServices::registry); the import dispatch makes one per file. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tessivane {

class FormatImportOperation;

class FormatImportOperations {
public:
  using Factory = std::function<std::shared_ptr<FormatImportOperation>()>;

  // A second registration of a type replaces the first.
  void registerOperation(std::string typeOfData, Factory factory);
  // A new operation for the type; null when none is registered.
  std::shared_ptr<FormatImportOperation> make(std::string_view typeOfData) const;

private:
  mutable std::mutex mutex_;
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace tessivane
