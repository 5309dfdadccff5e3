// The residue library window and the sequence editor on a real X server, over the real residue
// library of a fresh data library folder: the Standard Amino Acids tab (residue-library-standard.png);
// a modified residue added with the window's button, saved as an "aaLibrary" file and read back by
// a library and window made anew, as at the next start; a sequence field in which "(M" is completed
// to "(Mox)" and coloured by a formatter of long codes, then "(" lists the codes
// (sequence-field-completion.png).
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/io/FileReference.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/XServerDriver.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/SequenceEntryFieldEditor.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/windows/panels/FragmentSeriesViewController.h"
#include "tessivane/windows/panels/ModResiduesViewController.h"
#include "tessivane/windows/panels/ResidueLibraryController.h"

namespace tessivane::testing {
namespace {

// Drives the residue library window and a sequence field with real mouse clicks and key strokes
// and checks the results in the data, on the disk and in the painted pixels. The first test saves
// an added residue, destroys library and window, and builds both again from the same folder and
// defaults, which is how it imitates a restart. The second gives the field editor the library's
// codes and a formatter that paints bracketed codes with this blue, then counts blue pixels. Both
// need windows that are exposed on screen before anything is clicked, typed or grabbed.
TextAttributes blueText() {
  TextAttributes attributes;
  attributes.color = TextColor{0.0, 0.0, 1.0, 1.0};
  return attributes;
}

// Loose limits let slightly blended glyph edges count. Pure blue (0, 0, 255) passes, white fails
// on red and green, and black fails on blue.
bool isBlue(QRgb pixel) { return qBlue(pixel) > 160 && qRed(pixel) < 110 && qGreen(pixel) < 110; }

// Libraries and windows are made inside the tests while the folder and the defaults belong to the
// fixture, so a test can drop the former and start again on what the latter kept.
class ResidueLibraryOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    // On another platform plugin, such as offscreen, the test would not reach an X server. A fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Value::Dictionary registered;
    for (std::string_view key : FragmentSeriesViewController::seriesKeys) registered.insert_or_assign(std::string(key), true);
    registered.insert_or_assign("AverageMass", false);
    registered.insert_or_assign("ChargeState", std::int64_t{1});
    registered.insert_or_assign("NegativePolarity", false);
    defaults.registerDefaults(registered);
  }

  // The library as the application opens it at start: the remembered file, else the standard one.
  std::unique_ptr<ResidueLibrary> startLibrary() {
    auto library = std::make_unique<ResidueLibrary>(folder.path() / "data", defaults, reports);
    std::optional<Value> stored = defaults.objectForKey(ResidueLibrary::userDefaultsKey);
    // A missing value is turned into an error, so "nothing stored" and "stored but unreadable"
    // take the same way to the default library.
    Expected<FileReference> reference = stored ? FileReference::fromValue(*stored) : Expected<FileReference>(unexpected(Error::io("none")));
    // The reference is resolved only if it could be read; otherwise its error is passed on and the
    // test below sees no file.
    Expected<std::filesystem::path> file = reference ? reference->resolve() : Expected<std::filesystem::path>(unexpected(reference.error()));
    if (file)
      library->openLibraryFileURLWithUserNotification(*file, {});
    else
      library->openDefaultLibrary({});
    return library;
  }

  std::unique_ptr<ResidueLibraryController> windowFor(ResidueLibrary& library) {
    // The controller keeps a pointer to the library, so the library has to outlive it. The save
    // chooser always answers with Lab.aaLibrary outside the library folder, which forces a copy
    // into that folder. The open chooser stays empty because the test that uses this window only
    // saves.
    return std::make_unique<ResidueLibraryController>(ResidueLibraryController::Environment{
        .library = &library,
        .defaults = &defaults,
        .defaultsController = &defaultsController,
        .chooseFileToOpen = {},
        .chooseFileToSave = [this](QWidget*, auto chosen) { chosen(folder.path() / "Lab.aaLibrary"); },
        .presentAlert = [this](const AlertRequest& alert, QWidget*) { alerts.push_back(alert.messageText); },
        .runModalAlert = [this](const AlertRequest& alert) { alerts.push_back(alert.messageText); },
        .reloadSequenceCodes = {},
        .currentDataCollection = {},
    });
  }

  static void showAndWait(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
    // A fatal assertion in a helper leaves only the helper; the calling test goes on with a window
    // that may not be exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, guiWaitLimitMs));
    QApplication::processEvents();
  }

  // Stays in place when a test replaces its library, so the saved files are still there for the
  // next one.
  TemporaryFolder folder{"tessivane-residue-library"};
  UserDefaults defaults{folder.path() / "defaults.json"};
  UserDefaultsController defaultsController{defaults};
  RecordingReportSink reports;
  std::vector<std::string> alerts;
};

TEST_F(ResidueLibraryOnScreen, AModifiedResidueAddedIsSavedAndReadBackAtTheNextStart) {
  std::unique_ptr<ResidueLibrary> library = startLibrary();
  std::unique_ptr<ResidueLibraryController> controller = windowFor(*library);
  QWidget* window = controller->window();
  // A fixed size keeps the screenshots comparable between runs.
  window->resize(720, 520);
  showAndWait(*window);
  EXPECT_EQ(controller->currentViewController(), controller->viewControllerWithTitle("Standard Amino Acids"));
  const QImage standard = window->grab().toImage();
  saveScreenshot(standard, "residue-library-standard");

  auto* tabs = window->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  QTabBar* bar = tabs->tabBar();
  // Clicks the middle of the second tab and does not set the index, so the way from the tab bar to
  // the current view controller is tested too.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  auto* modified = dynamic_cast<ModResiduesViewController*>(controller->currentViewController());
  ASSERT_NE(modified, nullptr) << "a click on the second tab shows the modified amino acids";
  QTest::mouseClick(modified->findChild<QPushButton*>(QStringLiteral("addResidue")), Qt::LeftButton);
  // Four residues in the default list and the new one, which therefore sits at index 4.
  ASSERT_EQ(library->modifiedResidues().size(), 5U);
  ArrayControllerModel& model = modified->modifiedResiduesController().residueModel();
  // setData returns true only when the model accepts the value, so a refused code stops the test
  // here.
  ASSERT_TRUE(model.setData(model.index(4, model.columnIndex("code")), QStringLiteral("Pyro"), Qt::EditRole));
  ASSERT_TRUE(model.setData(model.index(4, model.columnIndex("basedUpon")), QStringLiteral("E"), Qt::EditRole));
  saveScreenshot(window->grab().toImage(), "residue-library-modified");

  controller->saveLibrary();
  EXPECT_TRUE(alerts.empty());
  // The controller goes first because it points to the library. After both resets, the added
  // residue survives only in the saved file, which the defaults refer to.
  controller.reset();
  library.reset();

  // The first call found nothing stored and opened the default library; this one finds the saved
  // reference and takes the other branch.
  library = startLibrary();
  ASSERT_EQ(library->modifiedResidues().size(), 5U) << "the saved copy is the library of the next start";
  EXPECT_EQ(library->modifiedResidues()[4]->code(), std::string("Pyro"));
  // The reopened library's own file is the copy in the library folder, not the Lab.aaLibrary that
  // the chooser named.
  EXPECT_EQ(library->libraryFileURL(), std::optional(folder.path() / "data" / "ResidueLibraries" / "Lab.aaLibrary"));
  controller = windowFor(*library);
  showAndWait(*controller->window());
  EXPECT_EQ(controller->libraryFileName()->text(), QStringLiteral("Lab.aaLibrary"));
  auto& reopened = dynamic_cast<ModResiduesViewController&>(*controller->viewControllerWithTitle("Modified Amino Acids"));
  EXPECT_EQ(reopened.modifiedResiduesController().residueModel().rowCount(), 5);
}

TEST_F(ResidueLibraryOnScreen, ASequenceFieldCompletesAndColoursTheCodeTyped) {
  std::unique_ptr<ResidueLibrary> library = startLibrary();
  SequenceEntryFieldEditor editor;
  const ActiveCodes codes = library->activeCodes();
  // Supplies the codes to complete from. It is called before the field is attached and before any
  // key is typed.
  editor.setUpActiveCodeArray(codes.shortCodes, codes.longCodes);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Sequence"));
  auto* field = new QTextEdit(&window);
  // No wrapping, no scroll bars and a fixed height keep the text on one line from the left edge,
  // so a pixel's x tells which character it belongs to.
  field->setLineWrapMode(QTextEdit::NoWrap);
  field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setFixedHeight(30);
  QFont large = field->font();
  // Large glyphs give the pixel count below enough coloured pixels to find.
  large.setPixelSize(20);
  field->setFont(large);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(field);
  layout->addStretch();
  window.resize(360, 150);
  editor.attach(*field, SequenceEntryFieldEditor::Delegate{
                            .formattSequence = [](const std::string& text) {
                              AttributedText formatted;
                              std::size_t start = 0;
                              // Walks the text from bracket to bracket. "PEP(Mox)G" has open 3 and
                              // close 7: "PEP" goes in plain, "(Mox)" in blue, and start becomes
                              // 8. The next round finds no bracket, appends "G" and ends.
                              while (start < text.size()) {
                                const std::size_t open = text.find('(', start);
                                // Without an opening bracket there is nothing to close, so close
                                // takes the same npos and no second search is made.
                                const std::size_t close = open == std::string::npos ? open : text.find(')', open);
                                if (open == std::string::npos) {
                                  formatted.append(text.substr(start));
                                  break;
                                }
                                formatted.append(text.substr(start, open - start));
                                // An unclosed bracket colours the rest of the text: in "PEP(M"
                                // open is 3 and end is 5, so "(M" is blue while it is being typed.
                                const std::size_t end = close == std::string::npos ? text.size() : close + 1;
                                formatted.append(text.substr(open, end - open), blueText());
                                // end lies beyond open, and open is not before start, so each
                                // round moves forward and the loop ends.
                                start = end;
                              }
                              return formatted;
                            },
                            .completions = {},
                            .tookFocus = {},
                            .textChanged = {},
                        });
  showAndWait(window);
  field->setFocus();
  // Sends one key after another, as typing does. After "(M" only "Mox" is left among the codes, so
  // the editor fills in "ox)" by itself.
  QTest::keyClicks(field, QStringLiteral("PEP(M"));
  EXPECT_EQ(field->toPlainText(), QStringLiteral("PEP(Mox)"));
  // "PEP(Mox)" has 8 characters, so the cursor stands after the closing bracket and further typing
  // lands outside the code.
  EXPECT_EQ(field->textCursor().position(), 8);
  QApplication::processEvents();

  // Probes across the field: blue only right of "PEP".
  const QImage picture = field->viewport()->grab().toImage();
  // The width of "PEP" in the field's own font, with 3 pixels added because the text starts a
  // little in from the viewport's edge.
  const int pepRight = field->fontMetrics().horizontalAdvance(QStringLiteral("PEP")) + 3;
  int blueLeft = 0;
  int blueRight = 0;
  // Each blue pixel raises one of two counters, chosen by whether its x lies left of the end of
  // "PEP".
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (isBlue(picture.pixel(x, y))) ++(x < pepRight ? blueLeft : blueRight);
  EXPECT_EQ(blueLeft, 0) << "the one-letter codes stay plain";
  EXPECT_GT(blueRight, 10) << "the completed code is coloured";

  // A bracket alone fits every long code, so nothing can be completed and the list has to open
  // with all of them.
  QTest::keyClicks(field, QStringLiteral("G("));
  ASSERT_TRUE(editor.completionList()->isVisible()) << "several codes begin with (";
  EXPECT_EQ(editor.completionList()->count(), static_cast<int>(codes.longCodes.size()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.completionList(), guiWaitLimitMs));
  QApplication::processEvents();
  // The list is a window of its own, so the picture is taken from the screen over the area that
  // encloses both frames.
  const QRect frame = window.frameGeometry().united(editor.completionList()->frameGeometry());
  saveScreenshot(screenPart(frame), "sequence-field-completion");
  // Escape gives up the started code: the open bracket disappears as well, while the "G" before it
  // stays.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(field->toPlainText(), QStringLiteral("PEP(Mox)G"));
}

}  // namespace
}  // namespace tessivane::testing
