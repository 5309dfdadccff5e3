// The program tessivane started on a real X server over a store that the test filled itself: a
// data collection with two chromatograms, a spectrum made for display (with its data file), a
// spectrum view of it and an info text. The viewer lists the collection; after the test's own
// context deleted the collection and saved, a second start lists it no more, and the display
// spectrum's data file is gone from the library.
//
// Pictures: collection-entity-viewer.png (listed) and collection-entity-viewer-after.png (gone).
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/TessivaneModel.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/gui/GuiTestSupport.h"

namespace tessivane {
namespace {
// A namespace of its own: the unity build joins this file with the other picture tests.
namespace collection_picture {

namespace fs = std::filesystem;

constexpr int startLimitMs = 120'000;  // a failure deadline for slow sanitizer runs
constexpr std::string_view collectionName = "Liver Collection";
constexpr std::string_view spectrumPath = "MassSpectrometry Data/Spectra/display.specData/derived/summed";

// The part of the screen that is not the black root window.
QRect paintedArea(const QImage& screen) {
  QRect area;
  for (int y = 0; y < screen.height(); y += 2)
    for (int x = 0; x < screen.width(); x += 2)
      if ((screen.pixel(x, y) & 0xFFFFFF) != 0) area |= QRect(x, y, 2, 2);
  return area;
}

std::size_t distinctColours(const QImage& screen, const QRect& area) {
  std::set<QRgb> colours;
  for (int y = area.top(); y <= area.bottom(); y += 3)
    for (int x = area.left(); x <= area.right(); x += 3) colours.insert(screen.pixel(x, y));
  return colours.size();
}

class CollectionEntityPicture : public ::testing::Test {
protected:
  CollectionEntityPicture() { ::setenv("TESSIVANE_HOME", home.path().c_str(), 1); }

  // The store as this issue's code fills it, written and closed again.
  void fillStore() {
    testing::TestProcessDelegate delegate;
    delegate.openStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    DataCollection& collection = *context.insertNewObject<DataCollection>(DataCollection::entityName).value();
    collection.setName(std::string(collectionName));
    collection.setInfoText(infoTextWithHeading("Liver runs of March"));
    for (const char* name : {"liver 1", "liver 2"}) {
      Chromatogram& run = *context.insertNewObject<Chromatogram>(Chromatogram::entityName).value();
      run.setChromatogramName(std::string(name));
      ASSERT_TRUE(collection.addObjectToDataCollection(&run));
    }
    SpectrumSingle& summed = *context.insertNewObject<SpectrumSingle>(SpectrumSingle::entityName).value();
    summed.setSpectrumName(std::string("summed"));
    summed.setIsPermanent(false);
    const std::vector<double> x = {400.0, 400.1, 400.2};
    const std::vector<double> y = {10.0, 30.0, 10.0};
    ASSERT_TRUE(summed.importPointsWithXValuesYValuesToRelativeFilePath(x, y, spectrumPath).has_value());
    SpectrumView& view = *context.insertNewObject<SpectrumView>(SpectrumView::entityName).value();
    view.setDataCollection(&collection);
    view.setSpectrum(&summed);
    ASSERT_TRUE(context.save().has_value());
    spectrumFile = delegate.dataLibrary()->URLForRelativePath(spectrumPath).value();
  }

  // The test's own context deletes the collection and saves.
  void deleteCollection() {
    testing::TestProcessDelegate delegate;
    delegate.reopenStore(tessivaneModel());
    ManagedObjectContext& context = delegate.managedObjectContext();
    Expected<ObjectList> collections =
        context.executeFetchRequest(FetchRequest{.entityName = std::string(DataCollection::entityName)});
    ASSERT_TRUE(collections.has_value());
    ASSERT_EQ(collections->size(), 1u);
    ASSERT_TRUE(context.deleteObject(collections->front()).has_value());
    ASSERT_TRUE(context.save().has_value());
    Expected<std::size_t> spectra =
        context.countForFetchRequest(FetchRequest{.entityName = std::string(SpectrumSingle::entityName)});
    ASSERT_TRUE(spectra.has_value());
    EXPECT_EQ(*spectra, 0u) << "the display spectrum went with the collection";
  }

  void startAndPicture(const char* pictureName) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const char* program = std::getenv("TESSIVANE_APPLICATION");
    ASSERT_NE(program, nullptr) << "TESSIVANE_APPLICATION names the program under test";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A user past the introduction: these pictures are of the viewer.
    if (!std::filesystem::exists(home.path() / "defaults.json"))
      std::ofstream(home.path() / "defaults.json") << R"({"showIntroductoryWindow": false})";
    environment.insert(QStringLiteral("TESSIVANE_HOME"), QString::fromStdString(home.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (const char* suppressions = std::getenv("TESSIVANE_LSAN_SUPPRESSIONS"))
      environment.insert(QStringLiteral("LSAN_OPTIONS"),
                         QStringLiteral("suppressions=%1").arg(QString::fromUtf8(suppressions)));
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(application.waitForStarted(startLimitMs));
    QImage screen;
    const bool painted = QTest::qWaitFor(
        [&] {
          screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
          const QRect window = paintedArea(screen);
          return window.width() >= 200 && window.height() >= 200 && distinctColours(screen, window) > 4;
        },
        startLimitMs);
    QTest::qWait(500);  // the viewer fills its lists from the main queue after it is first painted
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const fs::path picture = testing::saveScreenshot(screen, pictureName);
    EXPECT_TRUE(painted) << "no window was painted; see " << picture;
    application.terminate();  // SIGTERM: the program ends in order
    ASSERT_TRUE(application.waitForFinished(startLimitMs));
    EXPECT_EQ(application.exitCode(), 0);
  }

  testing::TemporaryFolder home{"tessivane-collection"};
  fs::path spectrumFile;
};

TEST_F(CollectionEntityPicture, TheViewerListsTheCollectionUntilItIsDeleted) {
  fillStore();
  ASSERT_TRUE(fs::exists(spectrumFile));
  startAndPicture("collection-entity-viewer");
  deleteCollection();
  EXPECT_FALSE(fs::exists(spectrumFile)) << "the display spectrum's file went after the deleting save";
  startAndPicture("collection-entity-viewer-after");
}

}  // namespace collection_picture
}  // namespace
}  // namespace tessivane
