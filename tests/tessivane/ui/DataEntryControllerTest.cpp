// The number entry: what the user typed into the field as a number (never the number shown
// first), and how it answers as a sheet or a window.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

// Types text into the field of a DataEntryController and checks what dataAsNumber makes of it,
// then answers the controller as a sheet and as a window and collects the responses. typeInto
// selects the old text first, so the new keys replace it. It sends key events instead of calling
// setText because an entry must be typed: a number placed by setNumber is shown but not returned.
void typeInto(QLineEdit& field, const QString& text) {
  field.selectAll();
  QTest::keyClicks(&field, text);
}

TEST(DataEntryController, AnEntryIsWhatTheUserTypedAsAFiniteNumberNeverTheNumberShown) {
  auto* entry = new DataEntryController("NumberEntry");
  EXPECT_EQ(entry->objectName(), "NumberEntry");
  EXPECT_EQ(entry->dataAsNumber(), std::nullopt) << "none at load";
  entry->setNumber(30);
  EXPECT_EQ(entry->numberField()->text(), "30");
  EXPECT_EQ(entry->dataAsNumber(), std::nullopt) << "the caller's number is shown, not entered";
  struct Case {
    QString typed;
    std::optional<double> expected;
  };
  // Typing 30 counts although the field already showed 30. nan and inf name doubles but not finite
  // ones, and 12abc is refused whole, not read as 12.
  const Case cases[] = {
      {"12", 12.0}, {" 7 ", 7.0}, {"0", 0.0}, {"-5", -5.0}, {"1e12", 1e12}, {"30", 30.0}, {"abc", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"12abc", std::nullopt},
  };
  for (const Case& test : cases) {
    typeInto(*entry->numberField(), test.typed);
    EXPECT_EQ(entry->dataAsNumber(), test.expected) << test.typed.toStdString();
  }
  // Typing an empty string would send no keys, so the field is emptied with Delete.
  entry->numberField()->selectAll();
  QTest::keyClick(entry->numberField(), Qt::Key_Delete);
  EXPECT_EQ(entry->numberField()->text(), "");
  EXPECT_EQ(entry->dataAsNumber(), std::nullopt) << "an emptied field";
  delete entry;
}

TEST(DataEntryController, AsASheetOrAWindowItAnswersOkOrCancel) {
  QWidget window;
  window.show();
  std::vector<int> responses;
  auto* sheet = new DataEntryController("NumberEntry");
  sheet->beginSheetModalForWindow(&window, [&](int response) { responses.push_back(response); });
  ASSERT_EQ(SheetQueue::forWindow(&window).currentSheet(), sheet);
  sheet->numberField()->setFocus();
  typeInto(*sheet->numberField(), "12");
  sheet->ok();
  auto* second = new DataEntryController("NumberEntry");
  second->beginSheetModalForWindow(&window, [&](int response) { responses.push_back(response); });
  second->cancel();
  auto* alone = new DataEntryController("NumberEntry");
  std::optional<double> read;
  // The number is read inside the handler, so the test does not need the controller once ok has
  // returned.
  alone->setCompletionHandler([&](int response) {
    responses.push_back(response);
    read = alone->dataAsNumber();
  });
  alone->showWindow();
  typeInto(*alone->numberField(), "4");
  alone->ok();
  EXPECT_EQ(responses, (std::vector<int>{DataEntryController::okResponse, DataEntryController::cancelResponse,
                                         DataEntryController::okResponse}));
  EXPECT_EQ(read, 4.0);
}

}  // namespace
}  // namespace tessivane
