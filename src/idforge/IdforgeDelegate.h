// IdforgeDelegate - the process delegate of the search result import service: the service's store,
// queue and report sink (ServiceDelegate), and the residue library with which the Mascot readers
// write modification codes into sequences.
//
// The library is made on the main thread when the application's defaults arrive: the user's library
// file that the defaults name, when it is still the file chosen, else the standard library. What it
// remembers of the file goes to defaults of its own, never to the user's defaults file (the service
// never loads that file and would overwrite it). Accessors are called from any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "service/ServiceDelegate.h"

namespace tessivane {

class ResidueLibrary;
class UserDefaults;

class IdforgeDelegate final : public ServiceDelegate {
public:
  IdforgeDelegate();
  ~IdforgeDelegate() override;

  // Null until the defaults have arrived.
  ResidueLibrary* residueLibrary() override;

  // Opens the residue library that applicationDefaults name. Requires: the main thread.
  void openResidueLibrary(const UserDefaults& applicationDefaults);

private:
  std::filesystem::path scratchFolder_;
  std::unique_ptr<UserDefaults> libraryDefaults_;
  mutable std::mutex libraryMutex_;
  std::unique_ptr<ResidueLibrary> residueLibrary_;
};

}  // namespace tessivane
