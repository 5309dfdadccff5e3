// Helpers of the stored-entity tests: stores made with the system's model, comparing property values.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/store/PersistentContainer.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {
class SpectrumSingle;
}

namespace tessivane::testing {

// A container with the system's model on the store file path, loaded; fails the test (and answers
// nullptr) when the store cannot be opened.
std::unique_ptr<PersistentContainer> openStoredModelContainer(const std::filesystem::path& path);

// Equal values of the same kind; objects compare by object ID, archived bytes by their bytes.
bool samePropertyValue(const PropertyValue& a, const PropertyValue& b);

// "nil", "7", "\"text\"", "object Chromatogram p3", ... for failure messages.
std::string describePropertyValue(const PropertyValue& value);

// Overwrites the spectrum's data points file with bytes that do not decode, as a damaged disk
// would, and retires the files kept in memory (StoredPointsCache); the test fails when the
// spectrum has no file.
void damageDataFile(const SpectrumSingle& spectrum);

}  // namespace tessivane::testing
