// ProteinsImportOperation - imports protein tables into new protein groups: each importable file
// becomes a ProteinGroup named after it, each line with a protein name a Protein, and each line's
// sequence a Peptide of the current protein.
//
// Made on the main thread, where the starter analyses the chosen files (analyzeFilesForImport) and
// lets the user edit the descriptions; then given the descriptions and a progress window and run
// once on an operation queue (TextImportOperation). Read the counters, importedProteinGroupIDs()
// and errors() once it has finished.
//
// A table without a protein name column makes one protein per line, named "Imported Protein_1",
// "Imported Protein_2" and so on; with one, a line with an empty name gives its peptide to the
// protein of the line before (and is passed over while there is none).
//
// Errors (domain "Tessivane_Error"):
//   60 "Could not find the first line with protein values."           no data line within 10 lines
//   61 "Error when saving the library file when importing proteins."  the file's save failed
//   62 "Error when saving the library file when importing proteins."  the save after the file failed
// The file's group is deleted after 60 and 61; its counts are then not added.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "textimport/ErrorCodes.h"
#include "textimport/TextImportOperation.h"

namespace tessivane {

class ProteinGroup;

class ProteinsImportOperation : public TextImportOperation {
public:
  static constexpr std::int64_t firstLineNotFoundCode = TextImportErrorCodes::code("proteinFirstLineNotFound");
  static constexpr std::int64_t fileNotSavedCode = TextImportErrorCodes::code("proteinFileNotSaved");
  static constexpr std::int64_t libraryNotSavedCode = TextImportErrorCodes::code("proteinLibraryNotSaved");
  static constexpr std::string_view missingStoreMessage = "Fatal Error. The protein files can not be imported.";

  explicit ProteinsImportOperation(ProcessServices services);

  // The descriptions of the files that could be analysed, in the order of urls.
  static std::vector<TextFileDescription> analyzeFilesForImport(const std::vector<std::filesystem::path>& urls);
  // nullopt when the file is not reachable or is no regular file.
  static std::optional<TextFileDescription> analyzeProteinsFile(const std::filesystem::path& url);

  // Reads the file of description into group, on the group's context queue; true when the group is
  // to stay. False at once without a group.
  bool importProteinsIntoProteinGroup(const TextFileDescription& description, ProteinGroup* group);

  std::int64_t numberOfImportedProteins() const { return numberOfImportedProteins_; }
  std::int64_t numberOfPeptides() const { return numberOfPeptides_; }
  const std::set<ManagedObjectID>& importedProteinGroupIDs() const { return importedGroupIDs(); }

protected:
  [[nodiscard]] Expected<ManagedObject*> makeGroup(ManagedObjectContext& context, const std::string& name) override;
  bool importFileIntoGroup(const TextFileDescription& description, ManagedObject& group) override;
  Error fileStepSaveError(const Error& reason) const override;

private:
  std::int64_t numberOfImportedProteins_ = 0;
  std::int64_t numberOfPeptides_ = 0;
};

}  // namespace tessivane
