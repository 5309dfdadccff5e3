// The program tessivane started on a real X server over a store holding one run in a data
// collection, and the script client run against it as a user would from a terminal: "get
// sortedChromatograms" and "get sortedDataCollections" succeed and name the run and the collection.
// The viewer is kept as a picture beside what the client printed (script-get-library.png).
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRun.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace script_picture {

constexpr int stepLimitMs = 120'000;  // a failure deadline for slow sanitizer runs
constexpr std::string_view runName = "Serum run 7";
constexpr std::string_view collectionName = "Serum Collection";

struct ClientRun {
  int exitCode = -1;
  QString output;
};

class ScriptGetLibraryPicture : public ::testing::Test {
protected:
  ScriptGetLibraryPicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  void fillStore() {
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(20, 0.0, 0.05);
    spec.ions = {testing::peptideIon(1200.0, 2, 0.5, 0.1, 5000.0)};
    Expected<testing::SyntheticRun> run = testing::buildSyntheticRun(context, *delegate.dataLibrary(), spec);
    ASSERT_TRUE(run.has_value()) << run.error().description();
    run->run->setChromatogramName(std::string(runName));
    DataCollection& collection = *context.insertNewObject<DataCollection>(DataCollection::entityName).value();
    collection.setName(std::string(collectionName));
    ASSERT_TRUE(collection.addObjectToDataCollection(run->run));
    ASSERT_TRUE(context.save().has_value());
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A user past the introduction: these pictures are of the viewer.
    if (!std::filesystem::exists(home.path() / "defaults.json"))
      std::ofstream(home.path() / "defaults.json") << R"({"showIntroductoryWindow": false})";
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    // A socket folder of the test's own, so that no other running copy answers the client.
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
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
  }

  testing::TemporaryFolder home{"tessivane-script-home"};
  testing::TemporaryFolder runtime{"tessivane-script-run"};
};

// The screen with the client's output set in a panel to its right.
QImage besideOutput(const QImage& screen, const QString& output) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  const int panelWidth = 560;
  QImage picture(screen.width() + panelWidth, screen.height(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawImage(0, 0, screen);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(screen.width() + 12, 12, panelWidth - 24, screen.height() - 24),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, output);
  return picture;
}

TEST_F(ScriptGetLibraryPicture, TheClientNamesTheRunAndTheCollection) {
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
  ClientRun runs;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        runs = runClient({QStringLiteral("get"), QStringLiteral("sortedChromatograms")});
        return runs.exitCode != 2;
      },
      stepLimitMs));
  EXPECT_EQ(runs.exitCode, 0) << runs.output.toStdString();
  EXPECT_TRUE(runs.output.contains(QString::fromUtf8(runName.data(), runName.size()))) << runs.output.toStdString();
  EXPECT_TRUE(runs.output.contains(QStringLiteral("\"sortedChromatograms\""))) << runs.output.toStdString();

  const ClientRun collections = runClient({QStringLiteral("get"), QStringLiteral("sortedDataCollections")});
  EXPECT_EQ(collections.exitCode, 0) << collections.output.toStdString();
  EXPECT_TRUE(collections.output.contains(QString::fromUtf8(collectionName.data(), collectionName.size())))
      << collections.output.toStdString();

  const ClientRun unknown = runClient({QStringLiteral("get"), QStringLiteral("sortedProteins")});
  EXPECT_EQ(unknown.exitCode, 1) << unknown.output.toStdString();

  QTest::qWait(1000);  // the viewer's lists fill from the main queue
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  testing::saveScreenshot(
      besideOutput(screen, QStringLiteral("$ tessivane-script get sortedChromatograms\n") + runs.output +
                               QStringLiteral("\n$ tessivane-script get sortedDataCollections\n") + collections.output),
      "script-get-library");

  application.terminate();  // SIGTERM: the program ends in order, and its socket with it
  ASSERT_TRUE(application.waitForFinished(stepLimitMs));
  EXPECT_EQ(application.exitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(runtime.path() / "tessivane" / "script.sock"));
}

}  // namespace script_picture
}  // namespace
}  // namespace tessivane
