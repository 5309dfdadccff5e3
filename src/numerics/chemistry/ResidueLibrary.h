// ResidueLibrary - the table of residue chemistry the application works with: the standard amino
// acids, the modified amino acids and the N- and C-terminal groups, each a list of residues.
//
// It opens and saves library files ("aaLibrary"), keeps a copy of every opened file in the folder
// "ResidueLibraries" of the data library and remembers it under the user defaults key
// "ResidueLibrary". It watches every residue it holds: any edit marks it changed, a code that is
// already in use is replaced by a free one (with a warning to the report sink), and one terminal
// group per end stays active. It parses sequences into residues and computes their masses.
//
// The library is edited on the main thread (its observer reports alerts): the lists, the residues
// in them, opening and saving. Every edit replaces an immutable snapshot of the lists
// (ResidueLibrarySnapshot), which snapshot() hands to any thread; the queries on codes, sequences
// and masses read the current snapshot, so they too may be called from any thread and each sees
// the library whole, as it stood before or after an edit. The four lists are observable under
// "_residues", "_modifiedResidues", "_nTerminalResidues" and "_cTerminalResidues" (setting,
// insertion and removal with indexes), besides "hasChanges" and "libraryFileURL". Not copyable or
// movable: the residues' observers refer to it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/chemistry/ActiveCodes.h"
#include "numerics/chemistry/MassValue.h"
#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/ParsedSequence.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "numerics/chemistry/SequenceMass.h"
#include "numerics/chemistry/StandardResidues.h"
#include "platform/core/Value.h"
#include "platform/observe/Observable.h"

namespace tessivane {

class ReportSink;
class UserDefaults;

class ResidueLibrary : public Observable {
public:
  // Shows a message to the user; may be empty.
  using UserNotification = std::function<void(const std::string& message)>;
  using DescriptorTable = ResidueLibrarySnapshot::DescriptorTable;

  static constexpr std::string_view residuesKey = "_residues";
  static constexpr std::string_view modifiedResiduesKey = "_modifiedResidues";
  static constexpr std::string_view nTerminalResiduesKey = "_nTerminalResidues";
  static constexpr std::string_view cTerminalResiduesKey = "_cTerminalResidues";
  static constexpr std::string_view hasChangesKey = "hasChanges";
  static constexpr std::string_view libraryFileURLKey = "libraryFileURL";

  static constexpr std::string_view userDefaultsKey = "ResidueLibrary";
  static constexpr std::string_view folderName = "ResidueLibraries";
  static constexpr std::string_view fileExtension = "aaLibrary";
  static constexpr std::string_view defaultLibraryFileName = "ResidueLibrary.aaLibrary";

  static constexpr std::string_view notALibraryMessage =
      "Could not open the file. It does not appear to contain a residue library. The standard residue library will "
      "be opened instead.";
  static constexpr std::string_view copyFailureMessage =
      "Failure to copy the selected residue library file into the reach of the application.";

  // Four empty lists, no changes. dataLibraryFolder is the library folder of the data library;
  // alerts receives the warnings about codes in use.
  ResidueLibrary(std::filesystem::path dataLibraryFolder, UserDefaults& defaults, ReportSink& alerts);
  ~ResidueLibrary() override;
  ResidueLibrary(const ResidueLibrary&) = delete;
  ResidueLibrary& operator=(const ResidueLibrary&) = delete;

  // Reads a library file. A file that is no residue library is reported through notification and
  // the standard library is opened instead. Otherwise the lists are replaced, the file is copied
  // into the library folder (unless it lies there already) and that copy becomes the library in
  // use. The copy is written under a temporary name and renamed, so a file of the same name in the
  // folder stays whole when copying fails.
  void openLibraryFileURLWithUserNotification(const std::filesystem::path& url, const UserNotification& notification);
  // Opens the standard tables and writes them as "ResidueLibrary.aaLibrary" into the library folder.
  void openDefaultLibrary(const UserNotification& notification);
  // Writes the library atomically; on success it has no changes. libraryFileURL is not changed.
  [[nodiscard]] Expected<void> saveToURL(const std::filesystem::path& url);
  Value::Dictionary encodedLibrary() const;
  // True when contents has the three keys of a library file.
  static bool testInputData(const Value::Dictionary* contents);
  // Bases each modified residue upon the first of residues whose code is that of its current base;
  // without one it loses its base (and its masses read 0).
  static void relateModifiedResiduesToBasicResidues(const ModifiedResidues& modifiedResidues,
                                                    const Residues& residues);
  // The user's folder of libraries, created when missing; nothing (and a log line) when it cannot be.
  std::optional<std::filesystem::path> residueLibraryFolder() const;

  // The library as it stands now; callable from any thread. Never null.
  std::shared_ptr<const ResidueLibrarySnapshot> snapshot() const;

  // The lists themselves, with the residues the library watches. Requires: the main thread.
  const Residues& residues() const { return residues_; }
  void setResidues(Residues residues);
  void insertObjectInResiduesAtIndex(std::shared_ptr<Residue> residue, std::size_t index);
  void removeObjectFromResiduesAtIndex(std::size_t index);
  const ModifiedResidues& modifiedResidues() const { return modifiedResidues_; }
  void setModifiedResidues(ModifiedResidues residues);
  void insertObjectInModifiedResiduesAtIndex(std::shared_ptr<ModifiedResidue> residue, std::size_t index);
  void removeObjectFromModifiedResiduesAtIndex(std::size_t index);
  const ModifiedResidues& nTerminalResidues() const { return nTerminalResidues_; }
  void setNTerminalResidues(ModifiedResidues residues);
  void insertObjectInNTerminalResiduesAtIndex(std::shared_ptr<ModifiedResidue> residue, std::size_t index);
  void removeObjectFromNTerminalResiduesAtIndex(std::size_t index);
  const ModifiedResidues& cTerminalResidues() const { return cTerminalResidues_; }
  void setCTerminalResidues(ModifiedResidues residues);
  void insertObjectInCTerminalResiduesAtIndex(std::shared_ptr<ModifiedResidue> residue, std::size_t index);
  void removeObjectFromCTerminalResiduesAtIndex(std::size_t index);

  const std::optional<std::filesystem::path>& libraryFileURL() const { return libraryFileURL_; }
  void setLibraryFileURL(std::optional<std::filesystem::path> url);
  bool hasChanges() const { return hasChanges_; }
  void setHasChanges(bool hasChanges);

  // code when no other residue of the library uses it, else the first free of code0, code1, ...
  std::string confirmUniquenessOfCodeOfResidue(std::string_view code, const Residue& residue) const;
  // Deactivates every other active group of the terminal's end; nothing for a residue of no end.
  void confirmUniquenessOfActiveTerminalResidue(const Residue* terminal);

  static Residues standardAminoAcids();
  // Based upon the library's current residues.
  ModifiedResidues standardModifiedAA() const;
  static StandardTermini listOfStandardTermini();

  // The queries below read the current snapshot (callable from any thread); the residues they
  // answer are the snapshot's copies, never to be edited.
  // Codes of the active residues and modified residues, then of every terminal group.
  ActiveCodes activeCodes() const;
  // The residues, the modified residues, then the terminal groups whose code is not empty.
  Residues allResiduesWithCodes() const;
  ModifiedResidues nTerminalResiduesWithCodes() const;
  ModifiedResidues cTerminalResiduesWithCodes() const;
  DescriptorTable nTerminalDescriptors() const;
  DescriptorTable cTerminalDescriptors() const;
  DescriptorTable modifiedResiduesDescriptors() const;
  // The masses, read as 32-bit floats, of the first active group of the end; 0 and 0 for none.
  MassValue activeNTerminalMass() const;
  MassValue activeCTerminalMass() const;

  // Recognises active residues and modified residues, and terminal groups whether active or not.
  ParsedSequence residuesFromSequence(std::string_view sequence) const;
  static std::string sequenceFromResidues(const Residues& residues);
  // The residues' masses plus water (18.010565 monoisotopic, 18.015 average).
  SequenceMass monoIsotopicMassFromSequence(std::string_view sequence) const;
  SequenceMass averageMassFromSequence(std::string_view sequence) const;

private:
  struct Watch;
  enum class ListKind { plain, terminal };

  template <typename T>
  void replaceList(std::vector<std::shared_ptr<T>>& list, std::string_view key, ListKind kind,
                   std::vector<std::shared_ptr<T>> replacement);
  template <typename T>
  void insertIntoList(std::vector<std::shared_ptr<T>>& list, std::string_view key, ListKind kind,
                      std::shared_ptr<T> residue, std::size_t index);
  template <typename T>
  void removeFromList(std::vector<std::shared_ptr<T>>& list, std::string_view key, std::size_t index);

  void elementsEnteredAndLeft(ListKind kind, const Residues& entered, const Residues& left);
  void watch(const std::shared_ptr<Residue>& residue, ListKind kind);
  void unwatch(const Residue& residue);
  void codeChanged(Residue& residue);
  void activeChanged(const Residue& residue);

  void loadLists(const Value::Dictionary& contents);
  void installLibraryFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& fileName,
                          const std::filesystem::path* source, const UserNotification& notification);
  // Makes the snapshot of the lists as they are now; called after every edit.
  void refreshSnapshot();

  std::filesystem::path dataLibraryFolder_;
  UserDefaults& defaults_;
  ReportSink& alerts_;
  Residues residues_;
  ModifiedResidues modifiedResidues_;
  ModifiedResidues nTerminalResidues_;
  ModifiedResidues cTerminalResidues_;
  std::optional<std::filesystem::path> libraryFileURL_;
  bool hasChanges_ = false;
  mutable std::mutex snapshotMutex_;
  std::shared_ptr<const ResidueLibrarySnapshot> snapshot_ = std::make_shared<const ResidueLibrarySnapshot>();
  // Declared last: the residues' observers end before the lists are released.
  std::vector<Watch> watches_;
};

}  // namespace tessivane
