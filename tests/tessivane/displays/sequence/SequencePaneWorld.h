// SequencePaneWorld - what the sequence pane tests share: the spectrum pane tests' store and
// defaults, the standard residue library lent to the store's program, a stored sequence and its
// pane.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/RecordingReportSink.h"
#include "stored/Sequence.h"
#include "support/TemporaryFolder.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/sequence/SequenceLinkWiring.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"

namespace tessivane::testing {

// Gives a test a residue library of the standard amino acids, their modifications and the terminal
// groups, lent to the delegate for the length of the test. SetUp fills the library before it lends
// it, and only after the base world is up; the sequence link wiring goes into the process-wide
// LinkWiring. A test then makes a stored sequence and hands it to sequencePane, whose manager
// keeps a pointer to it. residueLibrary returns the very library the delegate was given.
class SequencePaneWorld : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    residues_.setResidues(ResidueLibrary::standardAminoAcids());
    residues_.setModifiedResidues(residues_.standardModifiedAA());
    const StandardTermini termini = ResidueLibrary::listOfStandardTermini();
    residues_.setNTerminalResidues(termini.nTerminus);
    residues_.setCTerminalResidues(termini.cTerminus);
    delegate.setResidueLibrary(&residues_);
    registerSequenceLinkWiring(LinkWiring::shared());
  }
  void TearDown() override {
    // The delegate was given a raw pointer to residues_, so it is cleared before the base world
    // comes down and before the member itself is destroyed.
    delegate.setResidueLibrary(nullptr);
    SpectrumDisplayWorld::TearDown();
  }

  Sequence& storedSequence(const std::string& name, std::optional<std::string> value) {
    Expected<Sequence*> made = context().insertNewObject<Sequence>("Sequence");
    EXPECT_TRUE(made.has_value());
    (*made)->setSequenceName(name);
    (*made)->setValue(std::move(value));
    return **made;
  }

  // A shown pane of sequence, width by height points.
  std::shared_ptr<Sequence_DisplayManager> sequencePane(Sequence& sequence, int width = 700, int height = 260) {
    auto manager = makeManager<Sequence_DisplayManager>(paneEnvironment, &sequence);
    manager->view()->resize(width, height);
    return manager;
  }

  ResidueLibrary& residueLibrary() { return residues_; }

private:
  // Declared before residues_, because members are built in declaration order and residues_ takes
  // this folder's path and alerts_ in its initialiser.
  TemporaryFolder folder_;
  RecordingReportSink alerts_;
  ResidueLibrary residues_{folder_.path() / "data", UserDefaults::standard(), alerts_};
};

}  // namespace tessivane::testing
