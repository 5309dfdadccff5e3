// PaneSheetStoreTest - the identification store with the standard residue library, plus the
// containers the panes' sheets work on: a protein group with its peptides, a search group with its
// joined peptides, and a marker group whose markers have fragment groups.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/Uuid.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/IdentificationStoreTest.h"

namespace tessivane::testing {

// Builds small object graphs in the store for the sheet tests and reads them back in sorted form,
// so that expectations don't depend on the order the store returns. The builders insert through
// the inherited fixture and hand out plain pointers. They call no save themselves, so a test that
// wants to read from the store saves first, and after a reset of the context it has to fetch the
// objects again. The readers take whatever the sheets left behind and turn it into plain values.
class PaneSheetStoreTest : public IdentificationStoreTest {
protected:
  // All sequences hang on a single protein, which is inserted even for an empty list. A sequence
  // given twice makes two peptides.
  ProteinGroup* proteinGroupWith(std::initializer_list<const char*> sequences) {
    auto* group = insert<ProteinGroup>("ProteinGroup");
    auto* protein = insert<Protein>("Protein");
    protein->setProteinGroup(group);
    for (const char* sequence : sequences) {
      auto* peptide = insert<Peptide>("Peptide");
      peptide->setSequence(std::string(sequence));
      // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so only
      // compiles in void functions.
      EXPECT_TRUE(protein->mutablePeptides().insert(peptide).has_value());
    }
    return group;
  }

  // Here each peptide is tied to its owner from its own side, with no insert into a collection of
  // the owner.
  DatabaseSearchJoin* searchGroupWith(std::initializer_list<const char*> sequences) {
    auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
    for (const char* sequence : sequences) {
      auto* peptide = insert<PeptideIDJoined>("PeptideIDJoined");
      peptide->setSequence(std::string(sequence));
      peptide->setDatabaseSearchJoin(join);
    }
    return join;
  }

  DatabaseSearchResult* searchResultWith(std::initializer_list<const char*> sequences) {
    DatabaseSearchResult* owner = result("Search");
    for (const char* sequence : sequences) peptide(owner, nullptr, std::string(sequence));
    return owner;
  }

  // A marker of group at mz; with fragments, a fragment group holding them.
  MolecularMarker* marker(MolecularMarkerGroup& group, double mz, std::vector<double> fragments, bool withFragmentGroup = true) {
    auto* made = insert<MolecularMarker>("MolecularMarker");
    made->setMzValue(mz);
    made->setMolecularMarkerGroup(&group);
    // Returning here leaves the marker with no fragment group at all, which differs from an empty
    // fragments list: that one still attaches a group, only an empty one.
    if (!withFragmentGroup) return made;
    auto* fragmentGroup = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
    MarkerFragmentSet set;
    // Each fragment is built with the object ID of its group, so the group has to be inserted
    // before this loop.
    for (double value : fragments)
      set.push_back(std::make_shared<MarkerFragment>(value, &context(), Uuid::random(), fragmentGroup->objectID()));
    if (!set.empty()) fragmentGroup->addMarkerFragments(set);
    made->setMarkerFragmentGroup(fragmentGroup);
    return made;
  }

  MolecularMarkerGroup* markerGroup() {
    auto* group = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    group->setName("MarkerGroup");
    return group;
  }

  static std::vector<double> fragmentMZs(const MolecularMarker& marker) {
    std::vector<double> values;
    // A marker without a fragment group gives an empty list, just like one whose group is empty.
    if (const MarkerFragmentGroup* group = marker.markerFragmentGroup())
      for (const auto& fragment : group->fragmentList()) values.push_back(fragment->mzValue());
    std::ranges::sort(values);
    return values;
  }

  // Takes any range of pointers to objects with an optional sequence, so it serves a group's
  // peptides as well as a vector of fetched ones. A missing sequence counts as "" and sorts to the
  // front.
  template <typename Peptides>
  static std::vector<std::string> sequencesOf(const Peptides& peptides) {
    std::vector<std::string> sequences;
    for (const auto* peptide : peptides) sequences.push_back(peptide->sequence().value_or(""));
    std::ranges::sort(sequences);
    return sequences;
  }
};

}  // namespace tessivane::testing
