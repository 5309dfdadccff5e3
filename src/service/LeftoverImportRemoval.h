// LeftoverImportRemoval - what every import of a service does first: what earlier imports left
// when they ended without completing goes (AbandonedImportRemoval), before anything new comes in.
// Complete imports whose reply was lost stay marked for the application to announce, and folders
// that no run names may belong to another program's import in progress and stay.
#pragma once

#include <string_view>

#include "service/ServiceStore.h"

namespace tessivane {

// What cannot be removed is logged under logCategory and stays for the next time.
void removeLeftoverImports(const ServiceStore::Open& store, std::string_view logCategory);

}  // namespace tessivane
