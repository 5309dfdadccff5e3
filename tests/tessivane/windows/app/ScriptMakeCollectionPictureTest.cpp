// The program tessivane started on a real X server over a store holding one run, driven by the
// script client as a user would from a terminal: it makes a data collection, adds the run to it by
// a name reference, adds a pane for the run and hides that pane again. The library window lists
// the new collection, which shows its member's pane (script-make-collection.png) and then the
// added pane (script-add-view.png), each beside what the client printed. A delete by an index
// past the end of its list exits 1 and deletes nothing.
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/ValueCodec.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/XServerDriver.h"
#include "support/stored/SyntheticRun.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace script_make_picture {

constexpr int stepLimitMs = 120'000;  // a failure deadline for slow sanitizer runs
constexpr std::string_view runName = "Serum run 7";
constexpr std::string_view firstCollectionName = "Serum Collection";
constexpr std::string_view scriptCollectionName = "Script Collection";

struct ClientRun {
  int exitCode = -1;
  QString output;
  Value result;
};

class ScriptMakeCollectionPicture : public ::testing::Test {
protected:
  ScriptMakeCollectionPicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  // One run, and a collection of the user's, so that the program makes none at start.
  void fillStore() {
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(40, 0.0, 0.05);
    spec.ions = {testing::SyntheticIon{.mz = 401.2, .charge = 2, .isotopeIntensities = {1.0, 0.7}, .apexTime = 1.0,
                                       .timeSigma = 0.3, .height = 20000.0}};
    Expected<testing::SyntheticRun> run = testing::buildSyntheticRun(context, *delegate.dataLibrary(), spec);
    ASSERT_TRUE(run.has_value()) << run.error().description();
    run->run->setChromatogramName(std::string(runName));
    DataCollection& collection = *context.insertNewObject<DataCollection>(DataCollection::entityName).value();
    collection.setName(std::string(firstCollectionName));
    ASSERT_TRUE(context.save().has_value());
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!std::filesystem::exists(home.path() / "defaults.json"))
      std::ofstream(home.path() / "defaults.json") << R"({"showIntroductoryWindow": false})";
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS"))
      environment.insert(QStringLiteral("LSAN_OPTIONS"),
                         QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    return environment;
  }

  ClientRun runClient(const QStringList& arguments) {
    const char* client = std::getenv("TESSIVANE_SCRIPT_CLIENT");
    EXPECT_NE(client, nullptr) << "TESSIVANE_SCRIPT_CLIENT names the script client";
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QString::fromUtf8(client ? client : "tessivane-script"), arguments);
    if (!process.waitForFinished(stepLimitMs) || process.exitStatus() != QProcess::NormalExit) return {};
    ClientRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), Value()};
    Expected<Value> printed = decodeJsonText(run.output.toStdString());
    if (printed && printed->find("result") != nullptr) run.result = *printed->find("result");
    transcript += QStringLiteral("$ tessivane-script ") + arguments.join(QLatin1Char(' ')) + QLatin1Char('\n') +
                  run.output + QLatin1Char('\n');
    return run;
  }

  // The viewer with the client's transcript set in a panel to its right.
  void saveBesideTranscript(const QImage& viewer, std::string_view name) const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    const int panelWidth = 620;
    QImage picture(viewer.width() + panelWidth, std::max(viewer.height(), 700), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, viewer);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(viewer.width() + 12, 12, panelWidth - 24, picture.height() - 24),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, transcript);
    testing::saveScreenshot(picture, name);
  }

  testing::TemporaryFolder home{"tessivane-script-make-home"};
  testing::TemporaryFolder runtime{"tessivane-script-make-run"};
  QString transcript;
};

QString json(const Value& value) { return QString::fromStdString(encodeJsonText(value)); }

TEST_F(ScriptMakeCollectionPicture, TheClientMakesACollectionAddsTheRunAndAPaneAndHidesIt) {
  fillStore();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const char* program = std::getenv("TESSIVANE_APPLICATION");
  ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
  QProcess application;
  application.setProcessEnvironment(environment());
  application.setProcessChannelMode(QProcess::ForwardedChannels);
  application.start(QString::fromUtf8(program), {});
  ASSERT_TRUE(application.waitForStarted(stepLimitMs));

  // The socket is served once the store is loaded; until then the client cannot reach it (exit 2).
  ASSERT_TRUE(QTest::qWaitFor([&] { return runClient({QStringLiteral("get"), QStringLiteral("sortedChromatograms")}).exitCode != 2; },
                              stepLimitMs));
  transcript.clear();
  const QString viewer = testing::waitForWindow(QStringLiteral("^Tessivane$"));
  ASSERT_FALSE(viewer.isEmpty()) << "the viewer opens";

  const ClientRun made = runClient({QStringLiteral("make"), QStringLiteral("DataCollection"),
                                    QStringLiteral("name=") + QString::fromUtf8(scriptCollectionName.data())});
  ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
  ASSERT_NE(made.result.find("uri"), nullptr) << made.output.toStdString();
  const Value collection = Value::Dictionary{{"uri", *made.result.find("uri")}};
  const Value runByName = Value::Dictionary{{"key", "sortedChromatograms"}, {"name", std::string(runName)}};

  const ClientRun added = runClient({QStringLiteral("call"), QStringLiteral("addInObjects:"), QStringLiteral("--to"),
                                     json(collection), QStringLiteral("objects=") + json(Value::Array{runByName})});
  ASSERT_EQ(added.exitCode, 0) << added.output.toStdString();
  EXPECT_TRUE(added.output.contains(QStringLiteral("sortedChromatograms"))) << added.output.toStdString();

  // The new collection is listed after the user's; selected, the viewer shows its pane.
  QTest::qWait(1000);
  const QRect frame = testing::geometryOf(viewer);
  ASSERT_FALSE(frame.isEmpty());
  // The source list's rows, 26 points high: LIBRARY, the five entries, COLLECTIONS and the two
  // collections.
  const QImage listed = testing::screenPart(frame);
  const std::vector<std::pair<int, int>> rows = testing::evenlySpacedBands(testing::textBands(listed, 4, 120), 9, 26);
  if (rows.size() != 9u) testing::saveScreenshot(listed, "script-make-collection-list");
  ASSERT_EQ(rows.size(), 9u) << "the source list's rows; see script-make-collection-list.png";
  ASSERT_TRUE(testing::clickAt(frame.topLeft() + QPoint(40, testing::middleOf(rows.back()))));
  QTest::qWait(1500);
  saveBesideTranscript(testing::screenPart(frame), "script-make-collection");

  const ClientRun view = runClient({QStringLiteral("call"), QStringLiteral("addView:"), QStringLiteral("--to"),
                                    json(collection), QStringLiteral("of=") + json(Value::Dictionary{{"uri", *added.result.arrayValue()->at(0).find("uri")}})});
  ASSERT_EQ(view.exitCode, 0) << view.output.toStdString();
  const Value::Array* panes = view.result.arrayValue();
  ASSERT_TRUE(panes != nullptr && panes->size() == 1u) << view.output.toStdString();
  EXPECT_EQ(*panes->at(0).find("position"), Value(Value::Array{std::int64_t{1}, std::int64_t{0}}));
  QTest::qWait(1500);
  saveBesideTranscript(testing::screenPart(frame), "script-add-view");

  const ClientRun hidden =
      runClient({QStringLiteral("call"), QStringLiteral("hide:"), QStringLiteral("--to"), json(panes->at(0))});
  EXPECT_EQ(hidden.exitCode, 0) << hidden.output.toStdString();
  const ClientRun hiddenList = runClient({QStringLiteral("call"), QStringLiteral("elements"), QStringLiteral("--to"),
                                          json(collection), QStringLiteral("key=sortedHiddenViews")});
  ASSERT_NE(hiddenList.result.arrayValue(), nullptr) << hiddenList.output.toStdString();
  EXPECT_EQ(hiddenList.result.arrayValue()->size(), 1u);

  // A delete past the end of its list is a script error and deletes nothing.
  ASSERT_EQ(runClient({QStringLiteral("make"), QStringLiteral("IonGroup"), QStringLiteral("ionGroupName=Script ions")}).exitCode, 0);
  const ClientRun pastTheEnd = runClient({QStringLiteral("delete"), QStringLiteral("sortedIonGroups"), QStringLiteral("3")});
  EXPECT_EQ(pastTheEnd.exitCode, 1) << pastTheEnd.output.toStdString();
  const ClientRun groups = runClient({QStringLiteral("get"), QStringLiteral("sortedIonGroups")});
  EXPECT_TRUE(groups.output.contains(QStringLiteral("Script ions"))) << groups.output.toStdString();

  application.terminate();  // SIGTERM: the program ends in order
  ASSERT_TRUE(application.waitForFinished(stepLimitMs));
  EXPECT_EQ(application.exitCode(), 0);
}

}  // namespace script_make_picture
}  // namespace
}  // namespace tessivane
