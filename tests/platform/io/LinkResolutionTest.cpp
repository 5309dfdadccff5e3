// LinkResolution: where paths with symbolic links really lead, dangling links included, and
// whether they stay inside a folder.
#include "platform/io/LinkResolution.h"

#include <filesystem>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Under a canonical base: inside/ (with data/), outside/, and links in inside/:
//   toData -> data (relative)        toOutside -> <base>/outside (absolute)
//   later -> <base>/outside/new      (dangling: its target does not exist yet)
//   up -> ../outside/other           (dangling, relative)
//   toLater -> later                 loop -> loop
class LinkResolutionTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(inside / "data");
    fs::create_directories(outside);
    fs::create_symlink("data", inside / "toData");
    fs::create_symlink(outside, inside / "toOutside");
    fs::create_symlink(outside / "new", inside / "later");
    fs::create_symlink("../outside/other", inside / "up");
    fs::create_symlink("later", inside / "toLater");
    fs::create_symlink("loop", inside / "loop");
  }

  testing::TemporaryFolder folder;
  fs::path base = fs::canonical(folder.path());
  fs::path inside = base / "inside";
  fs::path outside = base / "outside";
};

TEST_F(LinkResolutionTest, EveryLinkOnTheWayLeadsToItsTarget) {
  struct Case {
    const char* what;
    fs::path path;
    std::optional<fs::path> location;  // none: an error
  };
  const Case cases[] = {
      {"no link", inside / "data", inside / "data"},
      {"names that do not exist yet", inside / "data" / "a" / "b", inside / "data" / "a" / "b"},
      {"dots", inside / "." / "data" / ".." / "data", inside / "data"},
      {"relative link", inside / "toData" / "x", inside / "data" / "x"},
      {"absolute link", inside / "toOutside" / "x", outside / "x"},
      {"dangling link", inside / "later", outside / "new"},
      {"below a dangling link", inside / "later" / "x", outside / "new" / "x"},
      {"dangling relative link", inside / "up", outside / "other"},
      {"link to a link", inside / "toLater", outside / "new"},
      {"parent of a link's target", inside / "toOutside" / "..", base},
      {"a loop", inside / "loop", std::nullopt},
  };
  for (const Case& c : cases) {
    Expected<fs::path> location = resolvedLocation(c.path);
    if (c.location) {
      ASSERT_TRUE(location.has_value()) << c.what << ": " << location.error().message();
      EXPECT_EQ(*location, *c.location) << c.what;
    } else {
      ASSERT_FALSE(location.has_value()) << c.what;
      EXPECT_THAT(location.error().message(), ::testing::HasSubstr("nest too deeply")) << c.what;
    }
  }
}

// Each case is asked of the whole path and of the relative path from the folder resolved once.
TEST_F(LinkResolutionTest, LeadsInsideOnlyWhereTheLinksStayInside) {
  struct Case {
    fs::path relative;
    bool inside;
    const char* what;
  };
  const Case cases[] = {
      {fs::path("toData") / "new", true, "a link to a folder inside"},
      {fs::path("not") / "yet", true, "names that do not exist yet"},
      {".", false, "the folder itself"},
      {"later", false, "a dangling link out"},
      {fs::path("toLater") / "x", false, "a link to a dangling link out"},
      {"up", false, "a relative dangling link out"},
      {"loop", false, "a loop"},
  };
  const fs::path resolved = resolvedLocation(inside).value();
  for (const Case& c : cases) {
    EXPECT_EQ(leadsInside(inside / c.relative, inside), c.inside) << c.what;
    EXPECT_EQ(leadsInsideResolvedFolder(c.relative, resolved), c.inside) << c.what << ", from the resolved folder";
  }
  fs::create_directory_symlink(inside, base / "link");
  EXPECT_TRUE(leadsInside(base / "link" / "data", base / "link")) << "a link above is resolved alike on both sides";
}

}  // namespace
}  // namespace tessivane
