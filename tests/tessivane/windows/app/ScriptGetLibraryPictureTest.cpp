// Two copies of the program tessivane started on a real X server, each over a store of its own
// holding one run in a data collection, beside each other in one socket folder, and the script
// client run against them as a user would from a terminal: each store's client ("get
// sortedChromatograms", "get sortedDataCollections") names that store's run and collection and the
// store that answered, and --home reaches the other store from either. The screen is kept as a
// picture beside what the clients printed (script-get-library.png).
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
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Value.h"
#include "platform/core/ValueCodec.h"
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

struct StoreOfARun {
  std::string_view runName;
  std::string_view collectionName;
  testing::TemporaryFolder home;
};

struct ClientRun {
  int exitCode = -1;
  QString output;

  // The store the reply names as the one that answered.
  std::string store() const {
    Expected<Value> reply = decodeJsonText(output.toStdString());
    const Value* store = reply ? reply->find("store") : nullptr;
    return store != nullptr && store->stringValue() != nullptr ? *store->stringValue() : std::string();
  }
};

class ScriptGetLibraryPicture : public ::testing::Test {
protected:
  void fillStore(const StoreOfARun& store) {
    ::setenv("TESSIVANE_HOME", store.home.path().c_str(), 1);
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(20, 0.0, 0.05);
    spec.ions = {testing::peptideIon(1200.0, 2, 0.5, 0.1, 5000.0)};
    Expected<testing::SyntheticRun> run = testing::buildSyntheticRun(context, *delegate.dataLibrary(), spec);
    ASSERT_TRUE(run.has_value()) << run.error().description();
    run->run->setChromatogramName(std::string(store.runName));
    DataCollection& collection = *context.insertNewObject<DataCollection>(DataCollection::entityName).value();
    collection.setName(std::string(store.collectionName));
    ASSERT_TRUE(collection.addObjectToDataCollection(run->run));
    ASSERT_TRUE(context.save().has_value());
  }

  QProcessEnvironment environment(const StoreOfARun& store) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A user past the introduction: these pictures are of the viewer.
    if (!std::filesystem::exists(store.home.path() / "defaults.json"))
      std::ofstream(store.home.path() / "defaults.json") << R"({"showIntroductoryWindow": false})";
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(store.home.path().string()));
    // A socket folder of the test's own, shared by both copies, so that no other running copy
    // answers the client.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS"))
      environment.insert(QStringLiteral("LSAN_OPTIONS"),
                         QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    return environment;
  }

  ClientRun runClient(const StoreOfARun& store, const QStringList& arguments) {
    const char* client = std::getenv("TESSIVANE_SCRIPT_CLIENT");
    EXPECT_NE(client, nullptr) << "TESSIVANE_SCRIPT_CLIENT names the script client";
    QProcess process;
    process.setProcessEnvironment(environment(store));
    process.start(QString::fromUtf8(client ? client : "tessivane-script"), arguments);
    if (!process.waitForFinished(stepLimitMs) || process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
  }

  // Starts the program on store and waits until its socket answers (exit code 2 until then).
  void start(QProcess& application, const StoreOfARun& store) {
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    application.setProcessEnvironment(environment(store));
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(application.waitForStarted(stepLimitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return runClient(store, {QStringLiteral("get"), QStringLiteral("sortedIonGroups")}).exitCode != 2;
        },
        stepLimitMs));
  }

  StoreOfARun serum{"Serum run 7", "Serum Collection", testing::TemporaryFolder{"tessivane-script-home"}};
  StoreOfARun plasma{"Plasma run 2", "Plasma Collection", testing::TemporaryFolder{"tessivane-script-home"}};
  testing::TemporaryFolder runtime{"tessivane-script-run"};
};

// The screen with the clients' output set in a panel to its right.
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

QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TEST_F(ScriptGetLibraryPicture, TwoCopiesOnTwoStoresEachAnswerTheirOwnScripts) {
  fillStore(serum);
  fillStore(plasma);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QProcess serumCopy, plasmaCopy;
  start(serumCopy, serum);
  start(plasmaCopy, plasma);
  ASSERT_FALSE(HasFatalFailure());

  QString transcript;
  for (const StoreOfARun* store : {&serum, &plasma}) {
    SCOPED_TRACE(std::string(store->runName));
    const StoreOfARun& other = store == &serum ? plasma : serum;
    const std::string storeFolder = std::filesystem::canonical(store->home.path()).string();
    const ClientRun runs = runClient(*store, {QStringLiteral("get"), QStringLiteral("sortedChromatograms")});
    EXPECT_EQ(runs.exitCode, 0) << runs.output.toStdString();
    EXPECT_TRUE(runs.output.contains(qText(store->runName))) << runs.output.toStdString();
    EXPECT_FALSE(runs.output.contains(qText(other.runName))) << runs.output.toStdString();
    EXPECT_EQ(runs.store(), storeFolder);

    const ClientRun collections = runClient(*store, {QStringLiteral("get"), QStringLiteral("sortedDataCollections")});
    EXPECT_EQ(collections.exitCode, 0) << collections.output.toStdString();
    EXPECT_TRUE(collections.output.contains(qText(store->collectionName))) << collections.output.toStdString();
    EXPECT_FALSE(collections.output.contains(qText(other.collectionName))) << collections.output.toStdString();

    // From the other store's terminal, --home names this store.
    const QString home = QString::fromStdString(store->home.path().string());
    const ClientRun reached = runClient(
        other, {QStringLiteral("--home"), home, QStringLiteral("get"), QStringLiteral("sortedChromatograms")});
    EXPECT_EQ(reached.exitCode, 0) << reached.output.toStdString();
    EXPECT_TRUE(reached.output.contains(qText(store->runName))) << reached.output.toStdString();
    EXPECT_EQ(reached.store(), storeFolder);

    transcript += QStringLiteral("$ TESSIVANE_HOME=%1 tessivane-script get sortedChromatograms\n%2\n")
                      .arg(QString::fromStdString(store->home.path().filename().string()), runs.output);
  }
  const ClientRun unknown = runClient(serum, {QStringLiteral("get"), QStringLiteral("sortedProteins")});
  EXPECT_EQ(unknown.exitCode, 1) << unknown.output.toStdString();

  QTest::qWait(1000);  // the viewers' lists fill from the main queue
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  testing::saveScreenshot(besideOutput(screen, transcript), "script-get-library");

  for (QProcess* copy : {&serumCopy, &plasmaCopy}) {
    copy->terminate();  // SIGTERM: the program ends in order, and its socket with it
    ASSERT_TRUE(copy->waitForFinished(stepLimitMs));
    EXPECT_EQ(copy->exitCode(), 0);
  }
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(runtime.path() / "tessivane"))
    EXPECT_FALSE(entry.is_socket() && entry.path().filename().string().starts_with("script-")) << entry.path();
}

}  // namespace script_picture
}  // namespace
}  // namespace tessivane
