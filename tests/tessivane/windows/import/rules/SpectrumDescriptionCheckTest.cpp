// Tests of the checks of spectrum description files in the MS data import window.
#include <gtest/gtest.h>

#include "tessivane/windows/import/rules/SpectrumDescriptionCheck.h"

namespace tessivane {
namespace {

// The first argument stands for the MS spectrum model, the second for the fragment spectrum model.
// The last field of the warning is true when one of them is present and false when both are
// missing; with both present there is no warning at all.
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
  // A null description leaves the key out of the row, which is a file that was not assigned. That
  // differs from "gone", where the key is present but the file is not.
  auto row = [](const char* ms, const char* msms, const char* description) {
    Value::Dictionary dictionary{{"isMSCentroided", ms}, {"isMSMSCentroided", msms}};
    if (description != nullptr) dictionary.emplace("spectrumModelFileURLData", description);
    return dictionary;
  };
  // Takes the place of the look at the disk: only a reference with the text "there" counts as an
  // existing file. It reads the string without a check, so it may only be asked about text values.
  auto exists = [](const Value& reference) { return *reference.stringValue() == "there"; };
  using Check = SpectrumDescriptionCheck;
  EXPECT_EQ(Check::firstRowLackingDescription({row("No", "No", nullptr), row("No", "No", "gone")}, exists),
            std::nullopt)
      << "profile data needs none";
  // Either kind of centroided spectra is enough to need a description. Both rows fail here, and
  // the index of the first one is returned, so the alert can name one file.
  EXPECT_EQ(Check::firstRowLackingDescription({row("Yes", "No", nullptr), row("No", "Yes", nullptr)}, exists), 0u);
  // The first row passes because its file exists, so the search goes on to the second, whose
  // reference alone does not count.
  EXPECT_EQ(Check::firstRowLackingDescription({row("Yes", "No", "there"), row("No", "Yes", "gone")}, exists), 1u)
      << "a description file deleted since it was assigned fails";
  EXPECT_EQ(Check::firstRowLackingDescription({row("Yes", "Yes", "there")}, exists), std::nullopt);
  EXPECT_EQ(Check::firstRowLackingDescription({{{"isMSCentroided", true}}}, exists), std::nullopt)
      << "only the text \"Yes\" means centroided";
}

// The alert's note leads to the description files that come with the program: its word "here"
// links to their folder when it was found.
TEST(SpectrumDescriptionCheck, AlertNamesTheFileAndLinksToTheShippedDescriptions) {
  // The quotation marks within the file name are kept as they are inside the quoted name of the
  // message. The second argument tells whether the folder of the shipped descriptions was found.
  const AlertRequest found = SpectrumDescriptionCheck::missingDescriptionAlert("run \"7\"", true);
  EXPECT_EQ(found.style, ReportStyle::critical);
  EXPECT_EQ(found.messageText,
            "The file \"run \"7\"\" contains centroided data but has no valid spectrum description file assigned.");
  EXPECT_EQ(found.informativeText,
            "Centroided data files can only be imported if a spectrum description file is assigned to them. You should "
            "generate one from uncentroided data.");
  EXPECT_EQ(found.buttons, std::vector<std::string>{"OK"});
  ASSERT_TRUE(found.accessoryText.has_value());
  EXPECT_EQ(found.accessoryText->string(),
            "Spectrum description files come with Tessivane: click here to choose one from their folder.");
  // The note consists of runs with their own attributes. Collecting the text of the linked ones
  // proves that the link covers the word "here" alone and not the words around it.
  std::vector<std::string> linkedTexts;
  for (const auto& run : found.accessoryText->runs()) {
    if (run.attributes.link.empty()) continue;
    EXPECT_EQ(run.attributes.link, SpectrumDescriptionCheck::shippedDescriptionsLink);
    linkedTexts.push_back(run.text);
  }
  EXPECT_EQ(linkedTexts, std::vector<std::string>{"here"});

  // Without the folder the note has another sentence and no run carries a link, so the user is not
  // offered a link that leads nowhere.
  const AlertRequest missing = SpectrumDescriptionCheck::missingDescriptionAlert("run", false);
  ASSERT_TRUE(missing.accessoryText.has_value());
  EXPECT_EQ(missing.accessoryText->string(),
            "Spectrum description files come with Tessivane, but their folder is not beside the program.");
  for (const auto& run : missing.accessoryText->runs()) EXPECT_TRUE(run.attributes.link.empty());
}

}  // namespace
}  // namespace tessivane
