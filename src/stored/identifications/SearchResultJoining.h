// SearchResultJoining - the joining of search results' identifications into a database search
// join, for one stretch of work on the join's context queue.
//
// Joined proteins and their joined peptides are looked up through identity indexes
// (IdentificationIdentity.h) built on first use and kept up to date with what this object adds, so
// that a result is joined without a scan of the join per identification; the answers are those of
// a walk over the joined objects in order. Nothing else may change the join's joined objects while
// the object is in use.
#pragma once

#include <optional>
#include <unordered_map>

#include "stored/identifications/IdentificationIdentity.h"

namespace tessivane {

class DatabaseSearchJoin;
class DatabaseSearchResult;
class PeptideID;
class PeptideIDJoined;
class ProteinID;
class ProteinIDJoined;

class SearchResultJoining {
public:
  explicit SearchResultJoining(DatabaseSearchJoin& join) : join_(join) {}

  // Joins result's identifications and makes it a member, then recounts; nothing for a member. The
  // identity tests apply when the join holds a joined protein before the result's turn.
  void joinResult(DatabaseSearchResult& result);
  // DatabaseSearchJoin::addProteinIDJoinedWithIdentityTest.
  ProteinIDJoined* addProtein(ProteinID* protein, bool identityTest);
  // DatabaseSearchJoin::addPeptideIDJoinedToProteinIDJoinedWithIdentityTest.
  PeptideIDJoined* addPeptide(PeptideID* peptide, ProteinIDJoined* joinedProtein, bool identityTest);

private:
  ProteinIdentityIndex& joinedProteins();
  PeptideIdentityIndex& joinedPeptidesOf(ProteinIDJoined& joinedProtein);
  ProteinIDJoined* insertJoinedProtein(ProteinID& protein);
  PeptideIDJoined* insertJoinedPeptide(PeptideID& peptide, ProteinIDJoined& joinedProtein);
  void copyIonVolumes(PeptideID& peptide, PeptideIDJoined& joinedPeptide);
  void loadIdentificationsOf(DatabaseSearchResult& result);

  DatabaseSearchJoin& join_;
  std::optional<ProteinIdentityIndex> joinedProteins_;
  std::unordered_map<ProteinIDJoined*, PeptideIdentityIndex> joinedPeptides_;
};

}  // namespace tessivane
