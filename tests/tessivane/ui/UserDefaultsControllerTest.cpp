// Tests of the user defaults as observable keys: values from registered to edited, edits applied at
// once or kept until saved, reverting to the registered values, changes made elsewhere heard, and a
// check box bound through the controller.
#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>

#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/ui/UserDefaultsController.h"

namespace tessivane::testing {
namespace {

class UserDefaultsControllerTest : public ::testing::Test {
protected:
  UserDefaultsControllerTest() {
    defaults.registerDefaults({{"displayInfoMessages", Value(true)}, {"NumberOfXLabelDigits", Value("2")}});
    heard = controller.observe("NumberOfXLabelDigits", [this](const Change&) { ++changes; });
  }

  TemporaryFolder folder;
  UserDefaults defaults{folder.path() / "defaults.json"};
  UserDefaultsController controller{defaults};
  Subscription heard;
  int changes = 0;
};

TEST_F(UserDefaultsControllerTest, EditsApplyAtOnceOrWaitForSave) {
  EXPECT_EQ(controller.value("NumberOfXLabelDigits"), Value("2"));
  EXPECT_EQ(controller.initialValue("NumberOfXLabelDigits"), Value("2"));
  ASSERT_TRUE(controller.setValue("NumberOfXLabelDigits", Value(4)).has_value());
  EXPECT_EQ(defaults.objectForKey("NumberOfXLabelDigits"), Value(4));
  EXPECT_EQ(changes, 1);

  controller.setAppliesImmediately(false);
  ASSERT_TRUE(controller.setValue("NumberOfXLabelDigits", Value(6)).has_value());
  EXPECT_EQ(controller.value("NumberOfXLabelDigits"), Value(6));
  EXPECT_EQ(defaults.objectForKey("NumberOfXLabelDigits"), Value(4));
  EXPECT_TRUE(controller.hasUnsavedChanges());
  controller.revert();
  EXPECT_EQ(controller.value("NumberOfXLabelDigits"), Value(4));
  ASSERT_TRUE(controller.setValue("NumberOfXLabelDigits", Value(7)).has_value());
  ASSERT_TRUE(controller.save().has_value());
  EXPECT_FALSE(controller.hasUnsavedChanges());
  EXPECT_EQ(defaults.objectForKey("NumberOfXLabelDigits"), Value(7));
  EXPECT_EQ(changes, 4);  // set, set kept, revert, set kept: the save changes no value seen

  ASSERT_TRUE(controller.revertToInitialValues({"NumberOfXLabelDigits", "unknown"}).has_value());
  EXPECT_EQ(controller.value("NumberOfXLabelDigits"), Value("2"));
  EXPECT_EQ(changes, 5);
}

TEST_F(UserDefaultsControllerTest, ChangesMadeElsewhereAreHeardAndBoundControlsFollow) {
  ASSERT_TRUE(defaults.setObject("NumberOfXLabelDigits", Value(3)).has_value());
  EXPECT_EQ(changes, 1);
  QCheckBox box;
  Binding binding(box, controller.bindingKey("displayInfoMessages"));
  EXPECT_TRUE(box.isChecked());
  box.setChecked(false);
  EXPECT_EQ(defaults.objectForKey("displayInfoMessages"), Value(false));
  ASSERT_TRUE(defaults.setObject("displayInfoMessages", Value(true)).has_value());
  EXPECT_TRUE(box.isChecked());
  QCheckBox missing;
  Binding none(missing, controller.bindingKey("noSuchSetting"));
  EXPECT_FALSE(missing.isEnabled());
}

}  // namespace
}  // namespace tessivane::testing
