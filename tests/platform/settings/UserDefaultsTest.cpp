// UserDefaults: the registration domain under the user's values, the typed conversions, the
// file, its damage, and change notification.
#include "platform/settings/UserDefaults.h"

#include <fstream>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// GoogleTest builds a new fixture for each test, so no test sees another's folder or defaults
// file.
class UserDefaultsTest : public ::testing::Test {
protected:
  // Must stay declared before file, whose initializer calls folder.path(); members are initialized
  // in declaration order.
  testing::TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "defaults.json";

  void writeFile(std::string_view text) { std::ofstream(file) << text.substr(0, 40); }
};

// The stored type and the type asked for differ on purpose: text is parsed as a number or a
// boolean, the integer 3 is read as "3", and true is read as 1.
TEST_F(UserDefaultsTest, TypedGettersConvertLikeThePlatform) {
  UserDefaults defaults(file);
  defaults.registerDefaults({{"centroidedPeakIntensityThresholdForMS", "2.0"},
                             {"quantifyByPeakMatching", "YES"},
                             {"NumberOfXLabelDigits", "2"},
                             {"NegativePolarity", "NO"},
                             {"mzPeakWideningFactor", 1.0},
                             {"ChargeState", 3},
                             {"AverageMass", true}});
  EXPECT_EQ(defaults.floatForKey("centroidedPeakIntensityThresholdForMS"), 2.0f);
  EXPECT_TRUE(defaults.boolForKey("quantifyByPeakMatching"));
  EXPECT_EQ(defaults.integerForKey("NumberOfXLabelDigits"), 2);
  EXPECT_FALSE(defaults.boolForKey("NegativePolarity"));
  EXPECT_EQ(defaults.doubleForKey("mzPeakWideningFactor"), 1.0);
  EXPECT_EQ(defaults.stringForKey("ChargeState"), "3");
  EXPECT_EQ(defaults.integerForKey("AverageMass"), 1);
  // A missing key gives 0 from the integer getter but nullopt from the string getter, so only the
  // latter tells absent from present.
  EXPECT_EQ(defaults.integerForKey("absent"), 0);
  EXPECT_EQ(defaults.stringForKey("absent"), std::nullopt);
  // Data is not converted from other types: the key exists, but its number is not answered as
  // bytes.
  EXPECT_EQ(defaults.dataForKey("ChargeState"), std::nullopt);
}

TEST_F(UserDefaultsTest, UserValuesOverlayRegisteredOnesAndPersist) {
  {
    // This instance goes out of scope before the file is read again, so what reread finds can only
    // have come from disk.
    UserDefaults defaults(file);
    defaults.registerDefaults({{"LabelFontSize", 10}, {"ResidueLibrary", "standard"}});
    // Loading succeeds although nothing has written the file yet; a missing file is no error.
    ASSERT_TRUE(defaults.load());
    // There is no separate save step: setObject itself writes the file, which is why its result is
    // checked.
    ASSERT_TRUE(defaults.setObject("LabelFontSize", 12));
    ASSERT_TRUE(defaults.setObject("colour", Data{1, 2, 3}));
    EXPECT_EQ(defaults.integerForKey("LabelFontSize"), 12);
    // The user's 12 hides the registered 10 without replacing it.
    EXPECT_EQ(defaults.registeredDefaults().at("LabelFontSize"), Value(10));
    EXPECT_EQ(defaults.dictionaryRepresentation(),
              (Value::Dictionary{{"LabelFontSize", 12}, {"ResidueLibrary", "standard"}, {"colour", Data{1, 2, 3}}}));
  }
  // Registers no defaults, so removing the user's value further down leaves nothing to fall back
  // on and the lookup gives nullopt.
  UserDefaults reread(file);
  ASSERT_TRUE(reread.load());
  EXPECT_EQ(reread.integerForKey("LabelFontSize"), 12);
  EXPECT_EQ(reread.dataForKey("colour"), (Data{1, 2, 3}));
  ASSERT_TRUE(reread.removeObjectForKey("LabelFontSize"));
  EXPECT_EQ(reread.objectForKey("LabelFontSize"), std::nullopt);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"defaults.json"}) << "no temporary file is left behind";
}

TEST_F(UserDefaultsTest, ADamagedFileIsAnErrorAndLeavesTheRegisteredValues) {
  const std::string damaged[] = {"{\"LabelFontSize\": 12", "[1, 2]", "{\"a\": {\"$data\": \"!!\"}}",
                                 std::string(100'000, '[')};
  for (const std::string& text : damaged) {
    writeFile(text);
    UserDefaults defaults(file);
    // Registered before load, so the last check can show that a failed load leaves these values in
    // place.
    defaults.registerDefaults({{"LabelFontSize", 10}});
    Expected<void> loaded = defaults.load();
    ASSERT_FALSE(loaded) << text.substr(0, 40);
    // The message must name the file, so that whoever reads the error knows which one is damaged.
    EXPECT_THAT(loaded.error().message(), HasSubstr(file.string())) << text.substr(0, 40);
    EXPECT_EQ(defaults.integerForKey("LabelFontSize"), 10) << text.substr(0, 40);
  }
}

TEST_F(UserDefaultsTest, AFailedWriteChangesNothing) {
  // A regular file stands where the parent folder should be, so the defaults file cannot be
  // created beneath it and the write has to fail.
  std::ofstream(folder.path() / "not-a-folder") << "x";
  UserDefaults defaults(folder.path() / "not-a-folder" / "defaults.json");
  defaults.registerDefaults({{"LabelFontSize", 10}});
  int changes = 0;
  Subscription subscription = defaults.observe("LabelFontSize", [&](std::string_view) { ++changes; });
  EXPECT_FALSE(defaults.setObject("LabelFontSize", 12));
  // The new value must not stay in memory when the file could not be written: the getter still
  // gives the registered 10, and the observer is not called.
  EXPECT_EQ(defaults.integerForKey("LabelFontSize"), 10);
  EXPECT_EQ(changes, 0);
}

TEST_F(UserDefaultsTest, ObserversHearChangesOfTheirKey) {
  UserDefaults defaults(file);
  std::vector<std::string> heard;
  Subscription one = defaults.observe("ChargeState", [&](std::string_view key) { heard.push_back("one:" + std::string(key)); });
  Subscription all = defaults.observe("", [&](std::string_view key) { heard.push_back("all:" + std::string(key)); });
  ASSERT_TRUE(defaults.setObject("ChargeState", 2));
  ASSERT_TRUE(defaults.setObject("ChargeState", 2));  // unchanged: no notification
  ASSERT_TRUE(defaults.setObject("AverageMass", true));
  // Three calls, three entries: the first set reaches both observers, the repeated one neither,
  // and AverageMass only the second observer.
  EXPECT_EQ(heard, (std::vector<std::string>{"one:ChargeState", "all:ChargeState", "all:AverageMass"}));
}

}  // namespace
}  // namespace tessivane
