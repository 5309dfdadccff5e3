// tessivaneModel - the managed object model of every stored entity of the system.
#pragma once

#include <memory>
#include <string_view>

#include "platform/store/ManagedObjectModel.h"

namespace tessivane {

inline constexpr std::string_view tessivaneModelVersion = "5.0";

// The model, built once and shared; thread-safe. Registers the value transformers that the
// model's transformable attributes name before it answers, so a store opened with it can read
// and write every attribute, and its runs and spectra with the data library
// (StoredDataLibraryObjects).
std::shared_ptr<const ManagedObjectModel> tessivaneModel();

}  // namespace tessivane
