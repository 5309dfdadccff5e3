// ResidueLibrary - the table of residue chemistry the application works with.
#include "numerics/chemistry/ResidueLibrary.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "numerics/LogCategory.h"
#include "numerics/chemistry/ResidueLibraryFile.h"
#include "numerics/chemistry/ResidueSequence.h"
#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/core/ReportSink.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/FileReference.h"
#include "platform/settings/UserDefaults.h"

namespace tessivane {

namespace file = residue_library_file;

// Keeps four lists of residues, watches the listed residues, and publishes the lists to readers as
// a constant snapshot. List changes go through replaceList, insertIntoList and removeFromList,
// which announce the change, update the watches and rebuild the snapshot; an edit of a watched
// residue rebuilds it too and marks the library changed. The watches also keep codes unique and
// switch off the other groups of a terminus when one becomes active. Opening a file loads the
// lists first and then installs a copy in the library folder. Code, mass and sequence queries read
// the snapshot, not the lists.
struct ResidueLibrary::Watch {
  // An address for unwatch to compare, not an owner.
  const Residue* residue;
  std::vector<Subscription> subscriptions;
};

namespace {

void tellUser(const ResidueLibrary::UserNotification& notification, std::string_view message) {
  if (notification) notification(std::string(message));
}

// A residue without a code matches nothing, so it neither occupies a code nor serves as a base.
bool hasCode(const Residue& residue, std::string_view code) {
  std::optional<std::string> residueCode = residue.code();
  return residueCode && *residueCode == code;
}

template <typename T>
Residues asResidues(const std::vector<std::shared_ptr<T>>& list) {
  return Residues(list.begin(), list.end());
}

Value::Dictionary standardLibraryContents() {
  const Residues residues = standardAminoAcids();
  const StandardTermini termini = standardTermini();
  return Value::Dictionary{
      {std::string(file::standardAminoAcidsKey), file::archivedResidues(residues)},
      {std::string(file::modifiedAminoAcidsKey), file::archivedResidues(standardModifiedAminoAcids(residues))},
      {std::string(file::terminiKey),
       Value::Dictionary{{std::string(file::nTerminusKey), file::archivedResidues(termini.nTerminus)},
                         {std::string(file::cTerminusKey), file::archivedResidues(termini.cTerminus)}}}};
}

[[noreturn]] void fatalErrorForList(std::string_view key, std::string_view change, std::size_t index,
                                   std::size_t size) {
  fatalError(fmt::format("{} of a residue at index {} of \"{}\" ({} residues), or of no residue", change, index, key, size));
}

bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
  // This form gives false instead of throwing when the files cannot be compared, for instance
  // because the destination does not exist yet; the caller then writes the file.
  std::error_code error;
  return std::filesystem::equivalent(first, second, error);
}

}  // namespace

ResidueLibrary::ResidueLibrary(std::filesystem::path dataLibraryFolder, UserDefaults& defaults, ReportSink& alerts)
    : dataLibraryFolder_(std::move(dataLibraryFolder)), defaults_(defaults), alerts_(alerts) {}

ResidueLibrary::~ResidueLibrary() = default;

// Opening and saving

void ResidueLibrary::openLibraryFileURLWithUserNotification(const std::filesystem::path& url,
                                                             const UserNotification& notification) {
  // The bytes are kept as read, since installLibraryFile copies them unaltered rather than
  // encoding the lists again. A failure up to the check below leaves the lists untouched until the
  // default library replaces them.
  Expected<Data> bytes = file::readBytes(url);
  std::optional<Value::Dictionary> contents = bytes ? file::decodeContents(*bytes) : std::nullopt;
  // A library with a list that cannot be read would be installed as one without those residues.
  if (!contents || !testInputData(&*contents) || !file::entriesAreReadable(*contents)) {
    tellUser(notification, notALibraryMessage);
    openDefaultLibrary(notification);
    return;
  }
  // Loading comes before installing because filling the lists sets the change mark, which
  // installLibraryFile clears at its end.
  loadLists(*contents);
  installLibraryFile(*bytes, url.filename(), &url, notification);
}

// The standard tables are built in code, so the default library always passes the library test.
void ResidueLibrary::openDefaultLibrary(const UserNotification& notification) {
  const Value::Dictionary contents = standardLibraryContents();
  loadLists(contents);
  // With no source path there is no same-file test, so a file of the default name already in the
  // folder is overwritten with the built-in tables.
  installLibraryFile(file::encodeContents(contents), std::filesystem::path(defaultLibraryFileName), nullptr,
                     notification);
}

void ResidueLibrary::loadLists(const Value::Dictionary& contents) {
  auto entry = [&](std::string_view key) -> const Value* {
    auto found = contents.find(key);
    return found != contents.end() ? &found->second : nullptr;
  };
  // The basic residues go in first, because the modified ones are then tied to the objects in
  // residues_.
  setResidues(file::unarchivedResidues(entry(file::standardAminoAcidsKey)));
  const Value* modified = entry(file::modifiedAminoAcidsKey);
  setModifiedResidues(file::unarchivedModifiedResidues(modified));
  if (modified != nullptr && modified->dataValue() != nullptr && !modified->dataValue()->empty())
    relateModifiedResiduesToBasicResidues(modifiedResidues_, residues_);
  const Value* termini = entry(file::terminiKey);
  setNTerminalResidues(file::unarchivedModifiedResidues(termini != nullptr ? termini->find(file::nTerminusKey) : nullptr));
  setCTerminalResidues(file::unarchivedModifiedResidues(termini != nullptr ? termini->find(file::cTerminusKey) : nullptr));
}

void ResidueLibrary::installLibraryFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& fileName,
                                        const std::filesystem::path* source, const UserNotification& notification) {
  // The lists are loaded by now. A failure here or while writing tells the user and returns, with
  // the lists kept and the library file URL still as it was.
  std::optional<std::filesystem::path> folder = residueLibraryFolder();
  if (!folder) {
    tellUser(notification, copyFailureMessage);
    return;
  }
  const std::filesystem::path destination = *folder / fileName;
  // A file opened from the library folder itself is source and destination at once and needs no
  // copy.
  if (source == nullptr || !isSameFile(destination, *source)) {
    if (Expected<void> written = writeFileAtomically(destination, bytes); !written) {
      logError(numericsLogCategory, written.error().description());
      tellUser(notification, copyFailureMessage);
      return;
    }
  }
  // Records the installed file in the user defaults. A failure to make or store the reference does
  // not stop the installation; the URL and the change mark are still set below.
  if (Expected<FileReference> reference = FileReference::toFile(destination)) {
    if (Expected<void> stored = defaults_.setObject(userDefaultsKey, reference->toValue()); !stored)
      logWarning(numericsLogCategory, stored.error().description());
  }
  setLibraryFileURL(destination);
  setHasChanges(false);
}

Expected<void> ResidueLibrary::saveToURL(const std::filesystem::path& url) {
  Expected<void> written = writeFileAtomically(url, file::encodeContents(encodedLibrary()));
  // After a failed write the change mark stays as it was. Saving does not point the library file
  // URL at the new file either.
  if (written) setHasChanges(false);
  return written;
}

Value::Dictionary ResidueLibrary::encodedLibrary() const {
  return Value::Dictionary{
      {std::string(file::standardAminoAcidsKey), file::archivedResidues(residues_)},
      {std::string(file::modifiedAminoAcidsKey), file::archivedResidues(modifiedResidues_)},
      {std::string(file::terminiKey),
       Value::Dictionary{{std::string(file::nTerminusKey), file::archivedResidues(nTerminalResidues_)},
                         {std::string(file::cTerminusKey), file::archivedResidues(cTerminalResidues_)}}}};
}

// Tests that the three top-level keys are present, not that their values can be read;
// entriesAreReadable is asked for that separately.
bool ResidueLibrary::testInputData(const Value::Dictionary* contents) {
  return contents != nullptr && contents->contains(file::standardAminoAcidsKey) &&
         contents->contains(file::modifiedAminoAcidsKey) && contents->contains(file::terminiKey);
}

// Ties each modified residue to the listed object for its base, found by code, so that both share
// one object. A modified residue based on a separate object with the code "K" is moved to the
// first listed residue whose code is "K". If no residue has that code, or the base has none, the
// base is cleared. A base that is already the listed object is left alone.
void ResidueLibrary::relateModifiedResiduesToBasicResidues(const ModifiedResidues& modifiedResidues,
                                                           const Residues& residues) {
  for (const std::shared_ptr<ModifiedResidue>& modified : modifiedResidues) {
    std::shared_ptr<Residue> base = modified->basedUpon();
    std::optional<std::string> baseCode = base ? base->code() : std::nullopt;
    auto match = std::ranges::find_if(residues, [&](const auto& residue) { return baseCode && hasCode(*residue, *baseCode); });
    if (match == residues.end())
      modified->setBasedUpon(nullptr);
    else if (*match != base)
      modified->setBasedUpon(*match);
  }
}

std::optional<std::filesystem::path> ResidueLibrary::residueLibraryFolder() const {
  const std::filesystem::path folder = dataLibraryFolder_ / folderName;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // An existing folder is no error for create_directories; the second test catches a path that
  // exists but is not a folder.
  if (error || !std::filesystem::is_directory(folder)) {
    const std::string reason = error ? error.message() : "a file of that name is in the way";
    logError(numericsLogCategory,
             fmt::format("Failure to create the default location for residue libraries. Reason: {}", reason));
    return std::nullopt;
  }
  return folder;
}

// The lists and their observation

template <typename T>
void ResidueLibrary::replaceList(std::vector<std::shared_ptr<T>>& list, std::string_view key, ListKind kind,
                                 std::vector<std::shared_ptr<T>> replacement) {
  willChangeValueForKey(key);
  // The old list stays alive until the watches are updated, because unwatch finds residues by
  // address.
  std::vector<std::shared_ptr<T>> old = std::exchange(list, std::move(replacement));
  didChangeValueForKey(key);
  // Runs once the new list is in place, since settling the active terminal groups searches the
  // member list for the entered group.
  elementsEnteredAndLeft(kind, asResidues(list), asResidues(old));
  // Comes last so that the snapshot shows the final list and the active flags as settled above.
  refreshSnapshot();
}

template <typename T>
void ResidueLibrary::insertIntoList(std::vector<std::shared_ptr<T>>& list, std::string_view key, ListKind kind,
                                    std::shared_ptr<T> residue, std::size_t index) {
  // An index equal to the size is valid and appends: with 3 residues, 0 to 3 are accepted here,
  // whereas removal accepts 0 to 2.
  if (!residue || index > list.size()) fatalErrorForList(key, "insertion", index, list.size());
  const std::size_t indexes[] = {index};
  willChangeValueForKey(key, ChangeKind::insertion, indexes);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), residue);
  didChangeValueForKey(key, ChangeKind::insertion, indexes);
  elementsEnteredAndLeft(kind, {residue}, {});
  refreshSnapshot();
}

template <typename T>
void ResidueLibrary::removeFromList(std::vector<std::shared_ptr<T>>& list, std::string_view key, std::size_t index) {
  if (index >= list.size()) fatalErrorForList(key, "removal", index, list.size());
  const std::size_t indexes[] = {index};
  willChangeValueForKey(key, ChangeKind::removal, indexes);
  std::shared_ptr<T> removed = list[index];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  didChangeValueForKey(key, ChangeKind::removal, indexes);
  // The kind matters just for residues that enter, so plain serves the terminal lists too.
  elementsEnteredAndLeft(ListKind::plain, {}, {removed});
  refreshSnapshot();
}

void ResidueLibrary::setResidues(Residues residues) {
  replaceList(residues_, residuesKey, ListKind::plain, std::move(residues));
}
void ResidueLibrary::insertObjectInResiduesAtIndex(std::shared_ptr<Residue> residue, std::size_t index) {
  insertIntoList(residues_, residuesKey, ListKind::plain, std::move(residue), index);
}
void ResidueLibrary::removeObjectFromResiduesAtIndex(std::size_t index) {
  removeFromList(residues_, residuesKey, index);
}
void ResidueLibrary::setModifiedResidues(ModifiedResidues residues) {
  replaceList(modifiedResidues_, modifiedResiduesKey, ListKind::plain, std::move(residues));
}
void ResidueLibrary::insertObjectInModifiedResiduesAtIndex(std::shared_ptr<ModifiedResidue> residue,
                                                           std::size_t index) {
  insertIntoList(modifiedResidues_, modifiedResiduesKey, ListKind::plain, std::move(residue), index);
}
void ResidueLibrary::removeObjectFromModifiedResiduesAtIndex(std::size_t index) {
  removeFromList(modifiedResidues_, modifiedResiduesKey, index);
}
void ResidueLibrary::setNTerminalResidues(ModifiedResidues residues) {
  replaceList(nTerminalResidues_, nTerminalResiduesKey, ListKind::terminal, std::move(residues));
}
void ResidueLibrary::insertObjectInNTerminalResiduesAtIndex(std::shared_ptr<ModifiedResidue> residue,
                                                            std::size_t index) {
  insertIntoList(nTerminalResidues_, nTerminalResiduesKey, ListKind::terminal, std::move(residue), index);
}
void ResidueLibrary::removeObjectFromNTerminalResiduesAtIndex(std::size_t index) {
  removeFromList(nTerminalResidues_, nTerminalResiduesKey, index);
}
void ResidueLibrary::setCTerminalResidues(ModifiedResidues residues) {
  replaceList(cTerminalResidues_, cTerminalResiduesKey, ListKind::terminal, std::move(residues));
}
void ResidueLibrary::insertObjectInCTerminalResiduesAtIndex(std::shared_ptr<ModifiedResidue> residue,
                                                            std::size_t index) {
  insertIntoList(cTerminalResidues_, cTerminalResiduesKey, ListKind::terminal, std::move(residue), index);
}
void ResidueLibrary::removeObjectFromCTerminalResiduesAtIndex(std::size_t index) {
  removeFromList(cTerminalResidues_, cTerminalResiduesKey, index);
}

void ResidueLibrary::setLibraryFileURL(std::optional<std::filesystem::path> url) {
  willChangeValueForKey(libraryFileURLKey);
  libraryFileURL_ = std::move(url);
  didChangeValueForKey(libraryFileURLKey);
}

void ResidueLibrary::setHasChanges(bool hasChanges) {
  willChangeValueForKey(hasChangesKey);
  hasChanges_ = hasChanges;
  didChangeValueForKey(hasChangesKey);
}

void ResidueLibrary::elementsEnteredAndLeft(ListKind kind, const Residues& entered, const Residues& left) {
  // New watches are added before old ones are removed. For a residue that is in both the old and
  // the new list, unwatch finds the first matching entry, which is the older one, so the fresh
  // watch stays.
  for (const std::shared_ptr<Residue>& residue : entered) watch(residue, kind);
  for (const std::shared_ptr<Residue>& residue : left) unwatch(*residue);
  // Replacing an empty list by an empty one does not mark the library changed.
  if (entered.empty() && left.empty()) return;
  setHasChanges(true);
  if (kind != ListKind::terminal) return;
  // If several entering groups are active, the first in list order wins. With A and B both active,
  // handling A switches B off, so B fails the active() test when its turn comes.
  for (const std::shared_ptr<Residue>& group : entered) {
    if (group->active()) confirmUniquenessOfActiveTerminalResidue(group.get());
  }
}

void ResidueLibrary::watch(const std::shared_ptr<Residue>& residue, ListKind kind) {
  Watch entry{residue.get(), {}};
  // The callbacks hold the residue weakly, so a subscription does not keep it alive.
  std::weak_ptr<Residue> weakResidue = residue;
  // hasChanged depends on the five values, so this one subscription hears a change of each; the
  // snapshot holds copies and has to be rebuilt to show it.
  entry.subscriptions.push_back(
      residue->observe(std::string(Residue::hasChangedKey), [this](const Change&) {
        refreshSnapshot();
        setHasChanges(true);
      }));
  entry.subscriptions.push_back(residue->observe(std::string(Residue::codeKey), [this, weakResidue](const Change& change) {
    std::shared_ptr<Residue> changed = weakResidue.lock();
    if (changed && change.kind == ChangeKind::setting) codeChanged(*changed);
  }));
  if (kind == ListKind::terminal) {
    entry.subscriptions.push_back(residue->observe(std::string(Residue::activeKey), [this, weakResidue](const Change&) {
      if (std::shared_ptr<Residue> changed = weakResidue.lock()) activeChanged(*changed);
    }));
  }
  watches_.push_back(std::move(entry));
}

// Erasing the entry destroys its subscriptions. One entry goes per call, to match the one that
// watch adds, and a residue without an entry is ignored.
void ResidueLibrary::unwatch(const Residue& residue) {
  auto entry = std::ranges::find(watches_, &residue, &Watch::residue);
  if (entry != watches_.end()) watches_.erase(entry);
}

// Gives the residue a free code if another one already has the code just set, then warns the user.
// An empty or missing code skips the test, so several residues may go without.
void ResidueLibrary::codeChanged(Residue& residue) {
  const std::string code = residue.code().value_or(std::string());
  if (!code.empty()) {
    const std::string unique = confirmUniquenessOfCodeOfResidue(code, residue);
    if (unique != code) {
      // Setting the code calls this method again through the watch. The inner call finds the new
      // code free and does not rename again, so the nesting stops there and the warning is given
      // once.
      residue.setCode(unique);
      alerts_.report(Report{
          .style = ReportStyle::warning,
          .messageText = fmt::format("The code \"{}\" can not be used.", code),
          .informativeText = fmt::format(
              "Codes must be unique and \"{}\" is already in use. The code \"{}\" is used instead.", code, unique),
          .error = std::nullopt});
    }
  }
  setHasChanges(true);
}

void ResidueLibrary::activeChanged(const Residue& residue) {
  // Switching off the other groups comes back here through their watches; they are inactive by
  // then, so no further search starts.
  if (residue.active()) confirmUniquenessOfActiveTerminalResidue(&residue);
  setHasChanges(true);
}

// Codes and terminal groups

// Counting goes on past 99 until a code is free, so that no two residues share a code.
std::string ResidueLibrary::confirmUniquenessOfCodeOfResidue(std::string_view code, const Residue& residue) const {
  // Codes are compared across all four lists, so a terminal group cannot share one with an amino
  // acid either. The residue itself is taken out by address; otherwise its own code would look
  // taken.
  Residues others = residues_;
  others.insert(others.end(), modifiedResidues_.begin(), modifiedResidues_.end());
  others.insert(others.end(), nTerminalResidues_.begin(), nTerminalResidues_.end());
  others.insert(others.end(), cTerminalResidues_.begin(), cTerminalResidues_.end());
  std::erase_if(others, [&](const auto& other) { return other.get() == &residue; });
  auto isTaken = [&](std::string_view candidate) {
    return std::ranges::any_of(others, [&](const auto& other) { return hasCode(*other, candidate); });
  };
  if (!isTaken(code)) return std::string(code);
  // The number is appended to the wanted code, starting at 0: if "K" is taken, "K0" is tried, then
  // "K1". The lists are finite, so a free candidate is reached.
  for (std::size_t counter = 0;; ++counter) {
    std::string candidate = fmt::format("{}{}", code, counter);
    if (!isTaken(candidate)) return candidate;
  }
}

// Deactivates the other groups at the same terminus as this one. A null pointer, or a group in
// neither terminal list, changes nothing.
void ResidueLibrary::confirmUniquenessOfActiveTerminalResidue(const Residue* terminal) {
  if (terminal == nullptr) return;
  auto contains = [&](const ModifiedResidues& groups) {
    return std::ranges::any_of(groups, [&](const auto& group) { return group.get() == terminal; });
  };
  const ModifiedResidues* end = contains(nTerminalResidues_)   ? &nTerminalResidues_
                                : contains(cTerminalResidues_) ? &cTerminalResidues_
                                                               : nullptr;
  if (end == nullptr) return;
  const ModifiedResidues groups = *end;  // deactivating may reach observers that edit the list
  for (const std::shared_ptr<ModifiedResidue>& group : groups) {
    // The active() test matters because setActive announces even an unchanged value, which would
    // rebuild the snapshot for nothing.
    if (group.get() != terminal && group->active()) group->setActive(false);
  }
}

// Standard tables

Residues ResidueLibrary::standardAminoAcids() { return tessivane::standardAminoAcids(); }
// Builds on the library's current residues, whereas the default library starts from a fresh
// standard table.
ModifiedResidues ResidueLibrary::standardModifiedAA() const { return standardModifiedAminoAcids(residues_); }
StandardTermini ResidueLibrary::listOfStandardTermini() { return standardTermini(); }

// Queries

std::shared_ptr<const ResidueLibrarySnapshot> ResidueLibrary::snapshot() const {
  // The lock guards the pointer, not the snapshot. The returned pointer keeps a reader's snapshot
  // alive even after a newer one replaces it.
  std::lock_guard lock(snapshotMutex_);
  return snapshot_;
}

void ResidueLibrary::refreshSnapshot() {
  // Built before taking the lock, so readers wait just for the pointer to be swapped. The lists
  // are read here without a lock, so this has to run on the thread that edits them.
  auto fresh = std::make_shared<const ResidueLibrarySnapshot>(residues_, modifiedResidues_, nTerminalResidues_,
                                                              cTerminalResidues_);
  std::lock_guard lock(snapshotMutex_);
  snapshot_ = std::move(fresh);
}

// Each query takes the snapshot current at that moment, so two calls in a row may see different
// contents. A caller that needs matching answers takes snapshot() once and asks it directly.
ActiveCodes ResidueLibrary::activeCodes() const { return snapshot()->activeCodes(); }
Residues ResidueLibrary::allResiduesWithCodes() const { return snapshot()->allResiduesWithCodes(); }
ModifiedResidues ResidueLibrary::nTerminalResiduesWithCodes() const { return snapshot()->nTerminalResiduesWithCodes(); }
ModifiedResidues ResidueLibrary::cTerminalResiduesWithCodes() const { return snapshot()->cTerminalResiduesWithCodes(); }
ResidueLibrary::DescriptorTable ResidueLibrary::nTerminalDescriptors() const { return snapshot()->nTerminalDescriptors(); }
ResidueLibrary::DescriptorTable ResidueLibrary::cTerminalDescriptors() const { return snapshot()->cTerminalDescriptors(); }
ResidueLibrary::DescriptorTable ResidueLibrary::modifiedResiduesDescriptors() const {
  return snapshot()->modifiedResiduesDescriptors();
}
MassValue ResidueLibrary::activeNTerminalMass() const { return snapshot()->activeNTerminalMass(); }
MassValue ResidueLibrary::activeCTerminalMass() const { return snapshot()->activeCTerminalMass(); }

// Sequences

ParsedSequence ResidueLibrary::residuesFromSequence(std::string_view sequence) const {
  // The temporary pointer keeps the snapshot alive until parsing ends, even if an edit publishes a
  // new one meanwhile.
  return snapshot()->residuesFromSequence(sequence);
}

std::string ResidueLibrary::sequenceFromResidues(const Residues& residues) {
  return tessivane::sequenceFromResidues(residues);
}

SequenceMass ResidueLibrary::monoIsotopicMassFromSequence(std::string_view sequence) const {
  return snapshot()->monoIsotopicMassFromSequence(sequence);
}

SequenceMass ResidueLibrary::averageMassFromSequence(std::string_view sequence) const {
  return snapshot()->averageMassFromSequence(sequence);
}

}  // namespace tessivane
