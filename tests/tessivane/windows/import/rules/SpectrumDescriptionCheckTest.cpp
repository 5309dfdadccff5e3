// Tests of the checks of spectrum description files in the MS data import window.
#include <gtest/gtest.h>

#include "tessivane/windows/import/rules/SpectrumDescriptionCheck.h"

namespace tessivane {
namespace {

TEST(SpectrumDescriptionCheck, WarnsOfMissingModels) {
  EXPECT_EQ(SpectrumDescriptionCheck::warningForModels(true, true), std::nullopt);
  EXPECT_EQ(SpectrumDescriptionCheck::warningForModels(false, false),
            (SpectrumDescriptionCheck::Warning{"The file does not contain a spectrum model.", "", false}));
  EXPECT_EQ(SpectrumDescriptionCheck::warningForModels(true, false),
            (SpectrumDescriptionCheck::Warning{"The file does not contain a complete spectrum model.",
                                               "A fragment spectrum model is missing. The MS spectrum model is present.",
                                               true}));
  EXPECT_EQ(SpectrumDescriptionCheck::warningForModels(false, true),
            (SpectrumDescriptionCheck::Warning{"The file does not contain a complete spectrum model.",
                                               "A MS spectrum model is missing. The fragment spectrum model is present.",
                                               true}));
}

TEST(SpectrumDescriptionCheck, CentroidedRowsNeedADescriptionFileThatIsThere) {
  auto row = [](const char* ms, const char* msms, const char* description) {
    Value::Dictionary dictionary{{"isMSCentroided", ms}, {"isMSMSCentroided", msms}};
    if (description != nullptr) dictionary.emplace("spectrumModelFileURLData", description);
    return dictionary;
  };
  auto exists = [](const Value& reference) { return *reference.stringValue() == "there"; };
  using Check = SpectrumDescriptionCheck;
  EXPECT_EQ(Check::firstRowLackingDescription({row("No", "No", nullptr), row("No", "No", "gone")}, exists),
            std::nullopt)
      << "profile data needs none";
  EXPECT_EQ(Check::firstRowLackingDescription({row("Yes", "No", nullptr), row("No", "Yes", nullptr)}, exists), 0u);
  EXPECT_EQ(Check::firstRowLackingDescription({row("Yes", "No", "there"), row("No", "Yes", "gone")}, exists), 1u)
      << "a description file deleted since it was assigned fails";
  EXPECT_EQ(Check::firstRowLackingDescription({row("Yes", "Yes", "there")}, exists), std::nullopt);
  EXPECT_EQ(Check::firstRowLackingDescription({{{"isMSCentroided", true}}}, exists), std::nullopt)
      << "only the text \"Yes\" means centroided";
}

TEST(SpectrumDescriptionCheck, AlertNamesTheFileAndLinksOnlyToASite) {
  const AlertRequest withSite = SpectrumDescriptionCheck::missingDescriptionAlert("run \"7\"", "https://example.org/");
  EXPECT_EQ(withSite.style, ReportStyle::critical);
  EXPECT_EQ(withSite.messageText,
            "The file \"run \"7\"\" contains centroided data but has no valid spectrum description file assigned.");
  EXPECT_EQ(withSite.buttons, std::vector<std::string>{"OK"});
  ASSERT_TRUE(withSite.accessoryText.has_value());
  EXPECT_EQ(withSite.accessoryText->string(), "Some spectrum descriptions files can be downloaded from here.");
  bool linked = false;
  for (const auto& run : withSite.accessoryText->runs()) {
    if (!run.attributes.link.empty()) {
      EXPECT_EQ(run.attributes.link, "https://example.org/page6/page6.html");
      linked = true;
    }
  }
  EXPECT_TRUE(linked);
  const AlertRequest withoutSite = SpectrumDescriptionCheck::missingDescriptionAlert("run", std::nullopt);
  for (const auto& run : withoutSite.accessoryText->runs()) EXPECT_TRUE(run.attributes.link.empty());
}

}  // namespace
}  // namespace tessivane
