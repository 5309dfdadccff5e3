// IdentificationStoreTest - a store of the system's model with the standard residue library
// (amino acids, modified residues such as Mox, termini such as Ace) installed on the process
// delegate, and helpers that insert search results, proteins and peptides.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane::testing {

// Gives a test an open store and a residue library before its body runs, then lets it build an
// object graph in the context. The helpers hand back raw pointers to the inserted objects, which
// further calls link and fill. Inserting comes first, setting attributes next and linking to an
// owner last; nothing is saved unless the test calls save().
class IdentificationStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    // The amino acids go in before standardModifiedAA() is called, because that call is made on
    // this library instance and not on the class.
    residues.setResidues(ResidueLibrary::standardAminoAcids());
    residues.setModifiedResidues(residues.standardModifiedAA());
    const StandardTermini termini = ResidueLibrary::listOfStandardTermini();
    residues.setNTerminalResidues(termini.nTerminus);
    residues.setCTerminalResidues(termini.cTerminus);
    delegate.setResidueLibrary(&residues);
  }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }

  template <typename T> T* insert(std::string_view entity) {
    Expected<T*> object = context().template insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value());
    return *object;
  }

  DatabaseSearchResult* result(std::optional<std::string> name = std::nullopt) {
    auto* inserted = insert<DatabaseSearchResult>("DatabaseSearchResult");
    // Without a name the attribute is not touched, whereas protein() and peptide() pass an absent
    // value on to the setter.
    if (name) inserted->setDatabaseSearchResultName(*name);
    return inserted;
  }

  ProteinID* protein(DatabaseSearchResult* owner, std::optional<std::string> accession,
                     std::optional<std::string> name = std::nullopt) {
    auto* inserted = insert<ProteinID>("ProteinID");
    inserted->setProteinAccession(std::move(accession));
    inserted->setProteinIDName(std::move(name));
    inserted->setDatabaseSearchResult(owner);
    return inserted;
  }

  // A peptide of owner under protein (when given), with sequence and charge.
  PeptideID* peptide(DatabaseSearchResult* owner, ProteinID* protein, std::optional<std::string> sequence,
                     std::optional<std::int32_t> charge = 2, std::optional<std::string> modification = std::nullopt) {
    auto* inserted = insert<PeptideID>("PeptideID");
    inserted->setSequence(std::move(sequence));
    inserted->setCharge(charge);
    inserted->setVariableModification(std::move(modification));
    inserted->setDatabaseSearchResult(owner);
    // A null protein leaves the peptide belonging to the search result alone, which several tests
    // use to look at a peptide by itself.
    if (protein != nullptr) {
      EXPECT_TRUE(protein->mutablePeptideID().insert(inserted).has_value());
    }
    return inserted;
  }

  void save() {
    Expected<void> saved = context().save();
    // A fatal failure here ends save() but not the test that called it.
    ASSERT_TRUE(saved.has_value()) << saved.error().description();
  }

  TestProcessDelegate delegate;
  TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  RecordingReportSink alerts;
  // Members are built in declaration order, so folder, defaults and alerts have to stay above the
  // library that takes them.
  ResidueLibrary residues{folder.path(), defaults, alerts};
};

}  // namespace tessivane::testing
