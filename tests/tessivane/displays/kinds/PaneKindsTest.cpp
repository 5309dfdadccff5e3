// Tests of the application's display kinds: every display folder's kinds reach the registry, every
// registered manager comes back from its archive as the same kind, and every display that marks
// its objects in a map answers clicks on those markers.
#include <typeinfo>

#include <gtest/gtest.h>

#include "foundations/FoundationsArchiveTypes.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/framework/DisplayPane.h"  // completes the pane type the manager header needs
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/displays/graph/Text_DisplayManager.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/displays/kinds/PaneKinds.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane::testing {
namespace {

TEST(PaneKinds, EveryDisplayFolderRegistersItsKinds) {
  PaneKindRegistry registry;
  registerPaneKinds(registry);
  // One kind of each display folder that has kinds.
  const std::string_view expected[] = {DisplayPane_DisplayManager::className, Spectrum_DisplayManager::className,
                                       MapView_DisplayManager::className,
                                       SpectrumGraph_DisplayManager::className, Text_DisplayManager::className,
                                       Data_DisplayManager::className, DatabaseSearchPeptide_DisplayManager::className,
                                       ProteinGroupPeptide_DisplayManager::className};
  for (std::string_view tag : expected) EXPECT_NE(registry.kind(tag), nullptr) << tag;

  const std::vector<std::string> once = registry.tags();
  registerPaneKinds(registry);
  EXPECT_EQ(registry.tags(), once);  // registering again adds nothing
}

TEST(PaneKinds, EveryRegisteredManagerRoundTripsThroughTheRegistry) {
  registerFoundationsArchiveTypes();  // as the application does at start: colours are archived
  PaneKindRegistry registry;
  registerPaneKinds(registry);
  const PaneEnvironment paneEnvironment{.paneKinds = &registry};
  ASSERT_FALSE(registry.tags().empty());
  for (const std::string& tag : registry.tags()) {
    SCOPED_TRACE(tag);
    const PaneKind* kind = registry.kind(tag);
    ASSERT_NE(kind, nullptr);
    ASSERT_TRUE(kind->makeEmpty);
    std::shared_ptr<DisplayPane_DisplayManager> made = kind->makeEmpty(paneEnvironment);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->archiveTag(), tag);

    const Data archive = registry.encode(*made);
    std::shared_ptr<DisplayPane_DisplayManager> decoded = registry.decode(paneEnvironment, archive);
    ASSERT_NE(decoded, nullptr);
    EXPECT_FALSE(decoded->couldNotBeRestored());
    const DisplayPane_DisplayManager& original = *made;
    const DisplayPane_DisplayManager& readBack = *decoded;
    EXPECT_EQ(typeid(readBack), typeid(original));
    EXPECT_EQ(registry.encode(*decoded), archive);
  }
}

TEST(PaneKinds, EveryDisplayThatMarksAMapAnswersClicksOnItsMarkers) {
  PaneKindRegistry registry;
  registerPaneKinds(registry);
  const PaneEnvironment paneEnvironment{.paneKinds = &registry};
  // The displays of the precursor, search, ion group and marker links to a map, and their kinds.
  const std::string_view marking[] = {"Precursor_DisplayManager",
                                      "DatabaseSearchPeptide_DisplayManager",
                                      "DatabaseSearch_DisplayManager",
                                      "DatabaseSearchJoinPeptide_DisplayManager",
                                      "DatabaseSearchJoin_DisplayManager",
                                      "ProteinGroupPeptide_DisplayManager",
                                      "ProteinGroup_DisplayManager",
                                      "IonGroup_DisplayManager",
                                      "NormGroup_DisplayManager",
                                      "MolecularMarker_DisplayManager"};
  for (std::string_view tag : marking) {
    SCOPED_TRACE(tag);
    const PaneKind* kind = registry.kind(tag);
    ASSERT_NE(kind, nullptr);
    std::shared_ptr<DisplayPane_DisplayManager> made = kind->makeEmpty(paneEnvironment);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<MapMarkerClickTarget*>(made.get()), nullptr);
  }
}

}  // namespace
}  // namespace tessivane::testing
