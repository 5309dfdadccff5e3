// MolecularMarkerImportOperation - imports molecular marker tables into new marker groups: each
// importable file becomes a MolecularMarkerGroup named after it, each line with an m/z value above
// 0 a MolecularMarker, and the line's fragment m/z values above 0 the MarkerFragments of a new
// MarkerFragmentGroup of that marker (none when the line has no fragment).
//
// Made on the main thread, where the starter analyses the chosen files (analyzeFilesForImport) and
// lets the user edit the descriptions; then given the descriptions and a progress window and run
// once on an operation queue (TextImportOperation). Read the counters, importedMarkerGroupIDs()
// and errors() once it has finished. The group's marker and fragment counts are set before the
// file's save, so that they hold also when the run is cancelled afterwards.
//
// Errors (domain "Tessivane_Error"):
//   56 "Could not find the first line with molecular marker values."   no data line within 10 lines
//   57 "Error when saving the library file when importing molecular marker."
//                                          the file's save failed, or the save after the file
// The file's group is deleted after 56 and after a failed save of the file; its counts are then
// not added.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "textimport/ErrorCodes.h"
#include "textimport/TextImportOperation.h"

namespace tessivane {

class MolecularMarkerGroup;

class MolecularMarkerImportOperation : public TextImportOperation {
public:
  static constexpr std::int64_t firstLineNotFoundCode = TextImportErrorCodes::code("markerFirstLineNotFound");
  static constexpr std::int64_t notSavedCode = TextImportErrorCodes::code("markersNotSaved");
  static constexpr std::string_view missingStoreMessage = "Fatal Error. The molecular marker files can not be imported.";

  explicit MolecularMarkerImportOperation(ProcessServices services);

  // The descriptions of the files that could be analysed, in the order of urls.
  static std::vector<TextFileDescription> analyzeFilesForImport(const std::vector<std::filesystem::path>& urls);
  // nullopt when the file is not reachable or is no regular file.
  static std::optional<TextFileDescription> analyzeMolecularMarkerFile(const std::filesystem::path& url);

  // Reads the file of description into group, on the group's context queue; true when the group is
  // to stay.
  bool importMarkerIonsIntoMarkerGroup(const TextFileDescription& description, MolecularMarkerGroup* group);

  std::int64_t numberOfImportedMarkerIons() const { return numberOfImportedMarkerIons_; }
  std::int64_t numberOfFragmentIons() const { return numberOfFragmentIons_; }
  const std::set<ManagedObjectID>& importedMarkerGroupIDs() const { return importedGroupIDs(); }

protected:
  [[nodiscard]] Expected<ManagedObject*> makeGroup(ManagedObjectContext& context, const std::string& name) override;
  bool importFileIntoGroup(const TextFileDescription& description, ManagedObject& group) override;
  Error fileStepSaveError(const Error& reason) const override;

private:
  std::int64_t numberOfImportedMarkerIons_ = 0;
  std::int64_t numberOfFragmentIons_ = 0;
};

}  // namespace tessivane
