// The preferences window: its four tabs and tagged controls over the registered defaults, the help
// tool tips that follow "displayInfoMessages", edits written at once with their actions, values it
// cannot show read as the registered ones, the revert of a tab (saved, sending no action), closing
// with a field still being edited, the dialogs re-armed, the tables of the current collection's panes
// reloaded by manager class, and the fixed appearance.
#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "foundations/Color.h"
#include "foundations/FoundationsArchiveTypes.h"
#include "platform/core/ResultIntent.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "support/gui/TestPaneEnvironment.h"
#include "tessivane/application/PreferenceSettings.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/windows/app/ColorWell.h"
#include "tessivane/windows/app/PreferenceWindowController.h"
#include "tessivane/windows/app/RadioCells.h"

namespace tessivane {
namespace {

// A pane whose view holds tables by name, each counting its reloads.
class TablesPane_DisplayManager : public DisplayPane_DisplayManager {
public:
  // Moves the names in, so the manager owns them; makeView() later turns each into one table.
  explicit TablesPane_DisplayManager(std::vector<QString> tables) : tables_(std::move(tables)) {}
  // Ownership is split. Qt's parent chain deletes each model with its table and each table with
  // the pane, while the spies belong to the manager, so counts are read through the manager and
  // not through the view.
  DisplayPane* makeView() override {
    auto* pane = new DisplayPane();
    auto* layout = new QVBoxLayout(pane);
    for (const QString& name : tables_) {
      auto* table = new QTableView(pane);
      table->setObjectName(name);
      // Two rows are reported whatever happens, so the content of the model does not change
      // between reloads and a test measures only how often the model is told to refresh.
      auto* model = new ArrayControllerModel([] { return std::size_t{2}; }, table);
      model->setColumns({ColumnDescriptor{.identifier = "name", .title = "Name"}});
      table->setModel(model);
      layout->addWidget(table);
      // A reload is recognised by the model's dataChanged signal. The spy is attached after the
      // model is set up, so filling the columns is not counted. emplace keeps an existing entry,
      // so the counts belong to the first view a manager makes.
      reloads_.emplace(name, std::make_unique<QSignalSpy>(model, &QAbstractItemModel::dataChanged));
    }
    return pane;
  }
  // The count is cumulative over the whole test, as no spy is ever cleared. The view must have
  // been built first: at() throws std::out_of_range for a table that makeView() has not created.
  qsizetype reloads(const QString& table) const { return reloads_.at(table)->count(); }

private:
  std::vector<QString> tables_;
  std::map<QString, std::unique_ptr<QSignalSpy>> reloads_;
};

class SearchResultPane_DisplayManager final : public TablesPane_DisplayManager {
public:
  SearchResultPane_DisplayManager() : TablesPane_DisplayManager({"proteinIDTable", "peptideIDTable"}) {}
};
// Has a table of the same name as the search result pane but is a separate class. Code that chose
// tables by name alone would reload this one too, and the test of the tables would notice.
class SearchGroupPane_DisplayManager final : public TablesPane_DisplayManager {
public:
  SearchGroupPane_DisplayManager() : TablesPane_DisplayManager({"proteinIDTable"}) {}
};
class ProteinGroupPane_DisplayManager final : public TablesPane_DisplayManager {
public:
  ProteinGroupPane_DisplayManager() : TablesPane_DisplayManager({"proteinTable", "peptideTable"}) {}
};

// Ties a class name, as the production code looks it up, to a C++ type of this test. The lambda
// captures nothing, as T is part of its own type, and it accepts classes derived from T as well.
template <typename T>
void registerIsA(PaneKindRegistry& registry, std::string_view className) {
  registry.registerKindTest(std::string(className), [](const DisplayPane_DisplayManager& manager) {
    // The pointer form of dynamic_cast gives null for another type instead of throwing, so the
    // result is a plain yes or no.
    return dynamic_cast<const T*>(&manager) != nullptr;
  });
}

// The standard defaults, the default notification center and the shared appearance outlive a
// single test, so the fixture sets them up before each test and puts back what it touched
// afterwards.
class PreferenceWindowControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    registerFoundationsArchiveTypes();
    // Must come before any make(): the controls show these values wherever the test has stored
    // nothing itself.
    defaults().registerDefaults(RegisteredDefaults::dictionary());
    // One pane type goes under two class names here, and the protein group pane does the same
    // below. Such a pane answers to both names, which is why a reload that walks both classes
    // reaches it twice.
    registerIsA<SearchResultPane_DisplayManager>(kinds, CurrentCollectionPanes::databaseSearchClass);
    registerIsA<SearchResultPane_DisplayManager>(kinds, CurrentCollectionPanes::databaseSearchPeptideClass);
    registerIsA<SearchGroupPane_DisplayManager>(kinds, CurrentCollectionPanes::databaseSearchJoinClass);
    registerIsA<ProteinGroupPane_DisplayManager>(kinds, CurrentCollectionPanes::proteinGroupClass);
    registerIsA<ProteinGroupPane_DisplayManager>(kinds, CurrentCollectionPanes::proteinGroupPeptideClass);
    // Counts the action sent by an edit of the label digits. The tests use it to tell an edit,
    // which sends one notice, from showing or reverting a value, which sends none.
    precisionChanges = NotificationCenter::defaultCenter().addObserver(
        "massPrecisionChanged", nullptr, [this](const Notification&) { ++precisionNotices; });
  }
  void TearDown() override {
    // The controller goes first, so no window is still attached to the defaults while their keys
    // are taken away.
    controller.reset();
    for (const char* tab : {"Spectrum", "Quantification", "Normalisation", "Miscellaneous"})
      for (const std::string& key : PreferenceSettings::keysOfTab(tab)) {
        ignoreResult(defaults().removeObjectForKey(key), "a key the test did not set");
        // The suffix is tried on every key of the tab, also on those that are no colours. Removing
        // a key that was not stored does no harm here, so the result is ignored.
        ignoreResult(defaults().removeObjectForKey(key + "-DarkMode"), "a key the test did not set");
      }
    for (const char* key : {"showIntroductoryWindow", "dataCollectionDeleteWarningSuppression"})
      ignoreResult(defaults().removeObjectForKey(key), "a key the test did not set");
    // Runs after the removals, because it reads the defaults again. Done earlier, it would carry a
    // dark look chosen by one test into the next.
    Appearance::shared().applyDefaults(defaults());
  }
  static UserDefaults& defaults() { return UserDefaults::standard(); }

  // Call it after storing whatever the window should show at its opening. It may be called again
  // within a test: the new controller is constructed before the assignment destroys the old one,
  // and widget pointers taken from the old window are invalid from then on.
  PreferenceWindowController& make() {
    controller = std::make_unique<PreferenceWindowController>(PreferenceWindowController::Environment{
        .defaults = &defaults(),
        .defaultsController = &defaultsController,
        .notifications = &NotificationCenter::defaultCenter(),
        .panes = CurrentCollectionPanes([this] { return panes; }, &kinds),
        .recalculation = {},
        .applyAppearance = [this] {
          // Counts the call and also applies the setting for real, so a test can check both how
          // often the look was switched and what came out.
          ++appearanceChanges;
          Appearance::shared().applyDefaults(defaults());
        },
        .chooseColor = [this](const QColor&, QWidget*) { return pickedColor; },
        .windowWillClose = [this] { ++closings; },
    });
    return *controller;
  }
  QWidget* tagged(int tag) const { return findByTag(controller->preferenceWindow(), tag); }
  // Gives null both when no control has the tag and when the control is of another type, so a test
  // that uses it also pins the kind of widget behind a tag.
  template <typename T>
  T* tagged(int tag) const {
    return dynamic_cast<T*>(tagged(tag));
  }
  // An unknown label leaves the current tab as it is. QTabWidget signals a change only when the
  // index differs, so selecting the tab that is already current triggers nothing.
  void selectTab(std::string_view label) {
    QTabWidget* tabs = controller->centralTabView();
    for (int index = 0; index < tabs->count(); ++index)
      if (tabs->tabText(index).toStdString() == label) tabs->setCurrentIndex(index);
  }
  // Every tool tip of the tagged controls and their cells.
  QStringList allToolTips() const {
    QStringList tips;
    for (int tag = 1; tag <= 21; ++tag) {
      QWidget* control = tagged(tag);
      // Tag 6 is not in use, so a gap in the range is expected and skipped.
      if (control == nullptr) continue;
      if (!control->toolTip().isEmpty()) tips << control->toolTip();
      // Radio groups carry their tips on the single buttons and not on the group, so looking at
      // the tagged widget alone would miss them.
      for (const QRadioButton* cell : control->findChildren<QRadioButton*>())
        if (!cell->toolTip().isEmpty()) tips << cell->toolTip();
    }
    return tips;
  }

  // This and the registry below are handed to the controller by address. They are declared before
  // it, so they are destroyed after it even without the reset in TearDown.
  UserDefaultsController defaultsController{UserDefaults::standard()};
  PaneKindRegistry kinds;
  // Stands for the panes of the current collection. The controller gets a lambda that copies this
  // vector at each call, so a test can change or empty it after make().
  std::vector<std::shared_ptr<DisplayPane_DisplayManager>> panes;
  std::unique_ptr<PreferenceWindowController> controller;
  // The answer of the colour chooser, read while a well is being clicked, so it must be set before
  // the click. Left empty, it gives no colour.
  std::optional<QColor> pickedColor;
  Subscription precisionChanges;
  int precisionNotices = 0;
  int appearanceChanges = 0;
  int closings = 0;

  // What the test's panes get.
  PaneEnvironment paneEnvironment = testPaneEnvironment(nullptr);
};

TEST_F(PreferenceWindowControllerTest, FourTabsOfTaggedControlsShowingTheRegisteredValues) {
  make();
  QWidget* window = controller->preferenceWindow();
  // Equal minimum and maximum sizes leave the user nothing to resize.
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a fixed size";
  QStringList labels;
  for (int index = 0; index < controller->centralTabView()->count(); ++index)
    labels << controller->centralTabView()->tabText(index);
  EXPECT_EQ(labels, (QStringList{"Spectrum", "Quantification", "Normalisation", "Miscellaneous"}));
  // Compares two truth values, so it fails both when a control is missing and when one turns up
  // under tag 6.
  for (int tag = 1; tag <= 21; ++tag) EXPECT_EQ(tagged(tag) != nullptr, tag != 6) << "tag " << tag;

  EXPECT_EQ(tagged<QSpinBox>(1)->value(), 2) << "\"2\" as registered";
  EXPECT_EQ(tagged<QSpinBox>(2)->value(), 0);
  EXPECT_TRUE(tagged<QCheckBox>(3)->isChecked());
  EXPECT_EQ(tagged<QDoubleSpinBox>(4)->value(), 2.0);
  EXPECT_TRUE(tagged<QCheckBox>(5)->isChecked()) << "\"YES\" as registered";
  EXPECT_TRUE(tagged<RadioCells>(8)->cellWithTag(0)->isChecked()) << "peak matching";
  EXPECT_TRUE(tagged<RadioCells>(14)->cellWithTag(1)->isChecked()) << "the normalised peptide sum";
  EXPECT_TRUE(tagged<RadioCells>(17)->cellWithTag(0)->isChecked()) << "the first isotope only";
  EXPECT_EQ(tagged<QDoubleSpinBox>(12)->value(), 10.0);
  EXPECT_TRUE(tagged<QCheckBox>(21)->isChecked()) << "1 as registered";
  EXPECT_FALSE(tagged<QCheckBox>(20)->isChecked());
  // Colour wells are looked up by object name, which is also the key they edit, and not by tag.
  EXPECT_EQ(controller->preferenceWindow()->findChild<ColorWell*>("ColorOfSpectrum")->color(),
            NamedColors::color(NamedColor::systemBlue, false));
}

TEST_F(PreferenceWindowControllerTest, ToolTipsFollowTheSettingAndEachTabChange) {
  make();
  EXPECT_EQ(tagged(5)->toolTip(), "Displays cursor directed help infos like this one.");
  EXPECT_EQ(tagged(4)->toolTip(), tagged(11)->toolTip());
  EXPECT_TRUE(tagged(4)->toolTip().contains("centroiding.\nThis setting")) << "two lines";
  EXPECT_EQ(tagged<RadioCells>(8)->cellWithTag(1)->toolTip(),
            "Integration should be used when the electrospray ion source was unsteady.");
  EXPECT_TRUE(tagged<RadioCells>(14)->cellWithTag(0)->toolTip().contains("a logical choice"));
  EXPECT_TRUE(tagged(8)->toolTip().isEmpty()) << "on the cells only";
  // Catches a misspelt "choice" in any tip; the correct word does not contain these letters in a
  // row.
  EXPECT_FALSE(allToolTips().join("").contains("joice"));

  selectTab("Miscellaneous");
  // The box starts checked, so one click switches the messages off. The tips have to vanish at
  // once and over all tagged controls, not just those of the selected tab.
  tagged<QCheckBox>(5)->click();
  EXPECT_FALSE(defaults().boolForKey("displayInfoMessages"));
  EXPECT_TRUE(allToolTips().isEmpty()) << allToolTips().join(" | ").toStdString();
  selectTab("Spectrum");
  EXPECT_TRUE(allToolTips().isEmpty());
  // Writes past the checkbox, so the window gets no click to react to; the next tab change is what
  // brings the tips back.
  ASSERT_TRUE(defaults().setObject("displayInfoMessages", true).has_value());  // as another window might
  selectTab("Quantification");
  EXPECT_FALSE(tagged(1)->toolTip().isEmpty()) << "applied again on the tab change";
}

TEST_F(PreferenceWindowControllerTest, EditsAreWrittenAtOnceAndSendTheirActions) {
  make();
  // The value must differ from the registered 2, since a spin box reports only real changes. Going
  // from 2 to 4 in one step gives exactly one notice.
  tagged<QSpinBox>(1)->setValue(4);
  EXPECT_EQ(defaults().integerForKey("NumberOfXLabelDigits"), 4);
  EXPECT_EQ(precisionNotices, 1);
  tagged<RadioCells>(17)->cellWithTag(1)->click();
  EXPECT_TRUE(defaults().boolForKey("multipleIsotopePeptideQuantification"));
  // The cell tags do not map to the stored flag in the same way everywhere: cell 1 of control 17
  // stores true, while cell 1 of control 8 stores false, because there cell 0 is the one for peak
  // matching.
  tagged<RadioCells>(8)->cellWithTag(1)->click();
  EXPECT_FALSE(defaults().boolForKey("quantifyByPeakMatching")) << "integration";

  pickedColor = QColor(255, 0, 0);
  controller->preferenceWindow()->findChild<ColorWell*>("ColorOfOverlay")->click();
  Expected<Color> stored = Color::fromArchivedData(*defaults().dataForKey("ColorOfOverlay"));
  ASSERT_TRUE(stored.has_value());
  // Components run from 0 to 1, so the picked red of 255 comes back as 1.0.
  EXPECT_EQ(stored->components()->red, 1.0);
  EXPECT_EQ(defaults().dataForKey("ColorOfOverlay-DarkMode"),
            std::optional<Data>(*RegisteredDefaults::dictionary().at("ColorOfOverlay-DarkMode").dataValue()))
      << "the dark twin is not the window's";
}

TEST_F(PreferenceWindowControllerTest, ValuesItCannotShowReadAsTheRegisteredOnesAndNothingElseChanges) {
  struct Case {
    const char* key;
    Value stored;
  };
  // Each entry fails in its own way: numbers below and above what the field accepts, text where a
  // flag or a number is expected, text in place of an archived colour, and raw data in place of a
  // flag.
  const Case cases[] = {{"NumberOfXLabelDigits", Value(-1)},      {"NumberOfYLabelDigits", Value(99)},
                        {"modelSpectrum", Value("abc")},          {"normCurveTimeResolution", Value("ten")},
                        {"ColorOfSpectrum", Value("dark blue")},  {"quantifyByPeakMatching", Value(Data{7})}};
  // Stored before make(), since the test is about what the window reads when it opens.
  for (const Case& c : cases) ASSERT_TRUE(defaults().setObject(c.key, c.stored).has_value()) << c.key;
  ASSERT_TRUE(defaults().setObject("LabelFontSize", 12).has_value());
  make();
  EXPECT_EQ(tagged<QSpinBox>(1)->value(), 2);
  EXPECT_EQ(tagged<QSpinBox>(2)->value(), 0);
  EXPECT_TRUE(tagged<QCheckBox>(3)->isChecked());
  EXPECT_EQ(tagged<QDoubleSpinBox>(12)->value(), 10.0);
  EXPECT_TRUE(tagged<RadioCells>(8)->cellWithTag(0)->isChecked());
  EXPECT_EQ(controller->preferenceWindow()->findChild<ColorWell*>("ColorOfSpectrum")->color(),
            NamedColors::color(NamedColor::systemBlue, false));
  EXPECT_EQ(defaults().integerForKey("LabelFontSize"), 12) << "another setting is kept";
  for (const Case& c : cases) EXPECT_EQ(defaults().objectForKey(c.key), c.stored) << c.key << ": not rewritten by showing it";
  // Filling the fields changes their values from code, and this must not count as an edit: -1 is
  // shown as 2 without a notice being sent.
  EXPECT_EQ(precisionNotices, 0);
}

TEST_F(PreferenceWindowControllerTest, RevertPutsTheTabsKeysBackSavesThemAndSendsNoAction) {
  make();
  tagged<QSpinBox>(1)->setValue(5);
  ASSERT_TRUE(defaults().setObject("ManualYLabeling", true).has_value());
  // Green differs from the red stored for the plain key, so the later check can tell an untouched
  // twin from one that was overwritten or reset.
  const Data green = Color::sRGB(0, 1, 0).archivedData();
  ASSERT_TRUE(defaults().setObject("ColorOfSpectrum", Color::sRGB(1, 0, 0).archivedData()).has_value());
  ASSERT_TRUE(defaults().setObject("ColorOfSpectrum-DarkMode", green).has_value());
  ASSERT_TRUE(defaults().setObject("fixDisplayMode", true).has_value());  // another tab's
  // The edit to 5 above has already sent a notice; clearing the count leaves only what the revert
  // itself sends.
  precisionNotices = 0;

  controller->revertToDefault();
  EXPECT_EQ(precisionNotices, 0) << "no action of the tab";
  EXPECT_EQ(tagged<QSpinBox>(1)->value(), 2);
  EXPECT_EQ(defaults().integerForKey("NumberOfXLabelDigits"), 2);
  EXPECT_FALSE(defaults().boolForKey("ManualYLabeling"));
  EXPECT_EQ(defaults().dataForKey("ColorOfSpectrum"), *RegisteredDefaults::dictionary().at("ColorOfSpectrum").dataValue());
  EXPECT_EQ(defaults().dataForKey("ColorOfSpectrum-DarkMode"), green) << "dark twins are left alone";
  EXPECT_TRUE(defaults().boolForKey("fixDisplayMode"));

  // Cancel is the real test of the saving: had the revert stayed a pending edit, cancelling could
  // return the field to 5.
  controller->cancelSettings();
  EXPECT_EQ(defaults().integerForKey("NumberOfXLabelDigits"), 2) << "saved: Cancel does not bring the old value back";
  EXPECT_EQ(closings, 1);

  // A tab whose label is none of the four resets nothing.
  make();
  selectTab("Miscellaneous");
  // The revert finds its keys by the text of the tab. With the label changed no list of keys
  // matches, so fixDisplayMode, still true from above, has to survive.
  controller->centralTabView()->setTabText(controller->centralTabView()->currentIndex(), "Other");
  controller->revertToDefault();
  EXPECT_TRUE(defaults().boolForKey("fixDisplayMode"));
}

TEST_F(PreferenceWindowControllerTest, ClosingCommitsTheFieldBeingEditedAndReArmingShowsTheDialogsAgain) {
  make();
  QWidget* window = controller->preferenceWindow();
  window->show();
  selectTab("Miscellaneous");
  auto* width = tagged<QDoubleSpinBox>(7);
  // Keyboard focus goes only to a widget of the active window, so the window is shown and
  // activated before the field gets the focus.
  QApplication::setActiveWindow(window);
  width->setFocus();
  // Selects the old text so that the typed digits replace it instead of being inserted into it.
  width->selectAll();
  QTest::keyClicks(width, "12");
  // Were each keystroke written, 1 and then 12 would already have been stored here.
  EXPECT_EQ(defaults().doubleForKey("widthOfChromatogram"), 0.0) << "not committed yet";
  // click() from code does not move the focus, so the field is still being edited when the window
  // closes, and the closing itself has to commit the 12.
  window->findChild<QPushButton*>("applySettings")->click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(defaults().doubleForKey("widthOfChromatogram"), 12.0);
  EXPECT_EQ(closings, 1);

  // The two flags have opposite senses: false hides the introductory window, true suppresses the
  // delete warning. Both are set to the silent state, so the button has to change each of them.
  ASSERT_TRUE(defaults().setObject("showIntroductoryWindow", false).has_value());
  ASSERT_TRUE(defaults().setObject("dataCollectionDeleteWarningSuppression", true).has_value());
  // The window is already closed but still exists, so its controls keep working.
  tagged<QPushButton>(10)->click();
  EXPECT_TRUE(defaults().boolForKey("showIntroductoryWindow"));
  EXPECT_FALSE(defaults().boolForKey("dataCollectionDeleteWarningSuppression"));
}

TEST_F(PreferenceWindowControllerTest, TablesOfTheCurrentCollectionsPanesReloadByManagerClass) {
  auto result = makeManager<SearchResultPane_DisplayManager>(paneEnvironment);
  auto group = makeManager<SearchGroupPane_DisplayManager>(paneEnvironment);
  auto proteins = makeManager<ProteinGroupPane_DisplayManager>(paneEnvironment);
  panes = {result, group, proteins};
  // Builds the views up front, so that the tables and their spies exist before anything asks for a
  // reload.
  for (const auto& pane : panes) pane->view();
  make();

  selectTab("Normalisation");
  tagged<QCheckBox>(9)->click();
  EXPECT_FALSE(defaults().boolForKey("displayNormalizedProteinQuantities"));
  EXPECT_EQ(result->reloads("proteinIDTable"), 1);
  EXPECT_EQ(proteins->reloads("proteinTable"), 1);
  EXPECT_EQ(group->reloads("proteinIDTable"), 0) << "a search group is no search result";

  selectTab("Quantification");
  controller->changeReferenceQuantityDisplayStatus();
  // The reload goes by class and not by pane. This pane is registered under both the search and
  // the peptide class, so its table is refreshed once for each.
  EXPECT_EQ(result->reloads("peptideIDTable"), 2) << "a search result pane is of both classes";
  EXPECT_EQ(proteins->reloads("peptideTable"), 2) << "so is a protein group pane";

  // A second object over the same panes and registry is enough, as the counts sit in the managers.
  CurrentCollectionPanes([this] { return panes; }, &kinds).reloadProteinTablesOfQuantities();
  EXPECT_EQ(group->reloads("proteinIDTable"), 1) << "after a recalculation, search groups too";

  // Only the list is emptied. The local pointers keep the managers alive, so their counts can
  // still be read after the click.
  panes.clear();  // no current collection
  tagged<QCheckBox>(9)->click();
  EXPECT_EQ(result->reloads("proteinIDTable"), 2);
}

TEST_F(PreferenceWindowControllerTest, TheFixedAppearanceSwitchesAtOnce) {
  make();
  QWidget* window = controller->preferenceWindow();
  selectTab("Miscellaneous");
  auto* look = window->findChild<RadioCells*>("fixLightMode");
  // Choosing dark applies the appearance even though it is not fixed yet; together with the click
  // on the checkbox below, this makes the two changes counted.
  look->cellWithTag(1)->click();
  EXPECT_FALSE(defaults().boolForKey("fixLightMode"));
  tagged<QCheckBox>(20)->click();
  EXPECT_EQ(appearanceChanges, 2);
  EXPECT_TRUE(Appearance::shared().isDark());
  EXPECT_TRUE(Appearance::isDarkMode(*window)) << "the window's own colours";
  tagged<QCheckBox>(20)->click();
  // Compares with the look currently chosen instead of a fixed value, so the test holds on a light
  // and on a dark system.
  EXPECT_EQ(Appearance::shared().isDark(), Appearance::shared().choice().isDark()) << "the system's again";
  EXPECT_FALSE(defaults().boolForKey("fixDisplayMode"));
}

}  // namespace
}  // namespace tessivane
