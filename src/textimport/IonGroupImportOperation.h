// IonGroupImportOperation - imports ion profile tables (a column of m/z values and one of retention
// times in minutes) into new ion groups: each importable file becomes an IonGroup named after it,
// holding one ChromatographicIon (charge state 0) per data line.
//
// Made on the main thread, where the starter analyses the chosen files (analyzeFilesForImport);
// then given the descriptions and a progress window and run once on an operation queue
// (TextImportOperation). Read the counters, importedIonGroupIDs() and errors() once it has finished.
//
// The data start at the first line whose m/z and time fields (blanks removed) have at least 2
// characters, at most 2 of them other than digits, and read as numbers; from there every line with
// both columns is an ion, except a line whose m/z or time does not read as a number. A file without
// data lines gives an empty group, which stays.
//
// Errors (domain "Tessivane_Error"), also written to the log:
//   58 "Failure to save the store after import of chromatographic ions."  the file's save failed;
//                                                                          the group is deleted
//   63 "Error after import of chromatographic ions."                      the save after the file failed
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "textimport/ErrorCodes.h"
#include "textimport/TextImportOperation.h"

namespace tessivane {

class IonGroup;

class IonGroupImportOperation : public TextImportOperation {
public:
  static constexpr std::int64_t fileNotSavedCode = TextImportErrorCodes::code("ionGroupFileNotSaved");
  static constexpr std::int64_t libraryNotSavedCode = TextImportErrorCodes::code("ionGroupLibraryNotSaved");
  static constexpr std::string_view missingStoreMessage = "Fatal Error. The ion group files can not be imported.";

  explicit IonGroupImportOperation(ProcessServices services);

  // One description per URL, in their order (an empty one for a file that is not reachable or is
  // no regular file).
  static std::vector<TextFileDescription> analyzeFilesForImport(const std::vector<std::filesystem::path>& urls);
  static TextFileDescription analyzeIonProfileFile(const std::filesystem::path& url);

  // Reads the file of description into group, on the group's context queue; true when the group is
  // to stay: the file could be read and was saved, whatever it held.
  bool importChromatographicIonsIntoIonGroup(const TextFileDescription& description, IonGroup* group);

  std::uint64_t numberOfImportedIons() const { return numberOfImportedIons_; }
  const std::set<ManagedObjectID>& importedIonGroupIDs() const { return importedGroupIDs(); }

protected:
  [[nodiscard]] Expected<ManagedObject*> makeGroup(ManagedObjectContext& context, const std::string& name) override;
  bool importFileIntoGroup(const TextFileDescription& description, ManagedObject& group) override;
  Error fileStepSaveError(const Error& reason) const override;

private:
  std::uint64_t numberOfImportedIons_ = 0;
};

}  // namespace tessivane
