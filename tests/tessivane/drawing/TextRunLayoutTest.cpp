// Tests of drawing text layouts: where the kept image of a text is blitted, the picture is the one
// its glyphs give, pixel for pixel, over any background and at any fraction of a pixel; where it
// could differ, the glyphs are drawn. Whole pictures are compared here because the claim is equality
// of two ways of painting, not a look.
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "tessivane/drawing/TextImageCache.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/Appearance.h"

namespace tessivane {
namespace {

struct PlacedLayout {
  const TextRunLayout* layout;
  QPointF at;
};

// A background that varies in every channel, so that rounding differences of the blending show.
QImage noisyImage(QImage::Format format) {
  QImage image(160, 90, format);
  std::mt19937 random(3);
  std::uniform_int_distribution<int> channel(0, 255);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = format == QImage::Format_RGB32 ? 255 : channel(random);
      line[x] = qRgba(channel(random) * alpha / 255, channel(random) * alpha / 255, channel(random) * alpha / 255, alpha);
    }
  }
  return image;
}

// Paints the layouts as a container does, under the flip; a clip over the whole image keeps the
// painter on the glyphs without changing what it covers.
QImage painted(QImage image, const std::vector<PlacedLayout>& layouts, bool glyphsOnly, QPainter::RenderHints hints) {
  QPainter painter(&image);
  painter.setRenderHints(painter.renderHints(), false);
  painter.setRenderHints(hints, true);
  if (glyphsOnly) painter.setClipRect(image.rect());
  const QTransform flip(1.0, 0.0, 0.0, -1.0, 0.0, image.height());
  for (const PlacedLayout& placed : layouts) {
    painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, placed.at.x(), placed.at.y()) * flip);
    placed.layout->draw(painter, QPointF(0.0, 0.0));
  }
  return image;
}

AttributedText superscriptAndColours() {
  TextAttributes plain;
  plain.fontSize = 13.0;
  TextAttributes raised = plain;
  raised.fontSize = 9.0;
  raised.baselineOffset = 5.0;
  raised.color = TextColor{0.8, 0.1, 0.1, 0.7};
  TextAttributes bold = plain;
  bold.bold = true;
  bold.color = TextColor{0.1, 0.3, 0.9, 1.0};
  AttributedText text;
  text.append("x10", plain);
  text.append("-3", raised);
  text.append(" ions\nb", bold);
  return text;
}

TEST(TextRunLayout, TheKeptImagePaintsWhatTheGlyphsPaint) {
  const TextRunLayout number(QStringLiteral("1399.90"), TextAttributes{});
  const TextRunLayout runs(superscriptAndColours());
  // Whole and fractional positions, across the left, top and right edges (the device's origin is at
  // the top-left, view y = 90 at the top); the last two are painted over again.
  std::vector<PlacedLayout> layouts{
      {&number, {10.0, 80.0}}, {&number, {30.3, 70.0}}, {&number, {50.6, 60.5}}, {&runs, {20.25, 45.7}},
      {&runs, {81.55, 30.0}},  {&number, {0.0, 50.0}},  {&runs, {0.0, 65.0}},    {&number, {-12.4, 20.0}},
      {&number, {-0.7, 10.0}}, {&runs, {-0.4, 60.0}},   {&number, {60.3, 90.6}}, {&number, {30.0, 92.0}},
      {&runs, {70.0, 93.0}},   {&number, {140.2, 15.3}}};
  // Whole pixels left of the origin, so that glyph positions between pixels fall on either side of it.
  for (int k = 1; k < 40; ++k) {
    layouts.push_back({&number, {-1.0 * k, 2.0 * k}});
    layouts.push_back({&runs, {-1.0 * k, 2.0 * k + 1.0}});
  }
  layouts.push_back({&number, {10.0, 80.0}});
  layouts.push_back({&runs, {20.25, 45.7}});
  struct Case {
    QImage::Format format;
    bool noisy;
    QPainter::RenderHints hints;
  };
  // The last hints are those a container paints with.
  const QPainter::RenderHints container = QPainter::Antialiasing | QPainter::TextAntialiasing;
  for (const Case& c : {Case{QImage::Format_ARGB32_Premultiplied, false, QPainter::TextAntialiasing},
                        Case{QImage::Format_ARGB32_Premultiplied, true, QPainter::TextAntialiasing},
                        Case{QImage::Format_ARGB32_Premultiplied, true, {}},
                        Case{QImage::Format_RGB32, true, QPainter::TextAntialiasing},
                        Case{QImage::Format_ARGB32_Premultiplied, true, container},
                        Case{QImage::Format_ARGB32_Premultiplied, true, container | QPainter::SmoothPixmapTransform}}) {
    QImage background = c.noisy ? noisyImage(c.format) : QImage(160, 90, c.format);
    if (!c.noisy) background.fill(Qt::transparent);
    const QImage glyphs = painted(background, layouts, true, c.hints);
    // The first paint draws glyphs, the second makes the images, the third only blits them.
    for (int paint = 1; paint <= 3; ++paint)
      EXPECT_EQ(painted(background, layouts, false, c.hints), glyphs)
          << "paint " << paint << ", format " << c.format << ", noisy " << c.noisy << ", hints " << c.hints.toInt();
  }
}

TEST(TextRunLayout, TextWithoutAColourFollowsTheAppearanceThroughTheKeptImage) {
  const TextRunLayout label(QStringLiteral("m/z 445.12"), TextAttributes{});
  QImage background(120, 30, QImage::Format_ARGB32_Premultiplied);
  background.fill(Qt::gray);
  const std::vector<PlacedLayout> layouts{{&label, {5.0, 25.0}}};
  for (const bool dark : {false, true, false}) {
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = !dark});
    const QImage glyphs = painted(background, layouts, true, QPainter::TextAntialiasing);
    for (int paint = 1; paint <= 3; ++paint)
      EXPECT_EQ(painted(background, layouts, false, QPainter::TextAntialiasing), glyphs) << "dark " << dark << ", paint " << paint;
  }
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
}

TEST(TextRunLayout, OnlyPaintersThatBlendLikeGlyphsTakeTheKeptImage) {
  struct Case {
    const char* name;
    QImage::Format format;
    double pixelRatio;
    std::function<void(QPainter&)> setUp;
    bool expected;
  };
  const std::vector<Case> cases{
      {"plain", QImage::Format_ARGB32_Premultiplied, 1.0, [](QPainter&) {}, true},
      {"translated", QImage::Format_RGB32, 1.0, [](QPainter& p) { p.translate(3.5, -2.25); }, true},
      {"flipped twice", QImage::Format_ARGB32_Premultiplied, 1.0,
       [](QPainter& p) { p.setTransform(QTransform(1, 0, 0, -1, 0, 20) * QTransform(1, 0, 0, -1, 4, 30)); }, true},
      {"clipped", QImage::Format_ARGB32_Premultiplied, 1.0, [](QPainter& p) { p.setClipRect(0, 0, 5, 5); }, false},
      {"half opaque", QImage::Format_ARGB32_Premultiplied, 1.0, [](QPainter& p) { p.setOpacity(0.5); }, false},
      {"multiplying", QImage::Format_ARGB32_Premultiplied, 1.0,
       [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }, false},
      {"rotated", QImage::Format_ARGB32_Premultiplied, 1.0, [](QPainter& p) { p.rotate(90); }, false},
      {"scaled", QImage::Format_ARGB32_Premultiplied, 1.0, [](QPainter& p) { p.scale(2, 2); }, false},
      {"high density", QImage::Format_ARGB32_Premultiplied, 2.0, [](QPainter&) {}, false},
      {"straight alpha", QImage::Format_ARGB32, 1.0, [](QPainter&) {}, false},
      {"eight bits", QImage::Format_Grayscale8, 1.0, [](QPainter&) {}, false},
  };
  for (const Case& c : cases) {
    QImage image(20, 20, c.format);
    image.setDevicePixelRatio(c.pixelRatio);
    QPainter painter(&image);
    c.setUp(painter);
    EXPECT_EQ(TextImageCache::paintsLikeGlyphs(painter), c.expected) << c.name;
  }
}

// Drawings made anew (labels and axis texts of a graph drawn again) find the layout of their text
// made already, in the look and with the application font they ask for.
TEST(TextRunLayout, TheSameTextInTheSameLookSharesOneLayout) {
  TextAttributes small;
  small.fontSize = 10.0;
  TextAttributes bold = small;
  bold.bold = true;
  const QString text = QStringLiteral("shared 1 m/z");
  const std::shared_ptr<const TextRunLayout> first = TextRunLayout::shared(text, small);
  EXPECT_EQ(TextRunLayout::shared(text, small), first);
  EXPECT_NE(TextRunLayout::shared(text, bold), first);
  EXPECT_NE(TextRunLayout::shared(QStringLiteral("shared 2 m/z"), small), first);
  const AttributedText runs = superscriptAndColours();
  EXPECT_EQ(TextRunLayout::shared(runs), TextRunLayout::shared(superscriptAndColours()));
  EXPECT_EQ(TextRunLayout::shared(runs)->size(), TextRunLayout(runs).size());

  // Another application font measures anew.
  const QFont font = QGuiApplication::font();
  QFont larger = font;
  larger.setPointSizeF(font.pointSizeF() + 3.0);
  larger.setFamily(QStringLiteral("Serif"));
  QGuiApplication::setFont(larger);
  TextAttributes systemFont;
  systemFont.fontSize = 10.0;
  const std::shared_ptr<const TextRunLayout> underLarger = TextRunLayout::shared(text, systemFont);
  EXPECT_NE(underLarger, first);
  EXPECT_EQ(underLarger->size(), TextRunLayout(text, systemFont).size());
  QGuiApplication::setFont(font);
  EXPECT_NE(TextRunLayout::shared(text, small), underLarger);
}

TEST(TextRunLayout, EmptyTextDrawsNothing) {
  const TextRunLayout empty(QString(), TextAttributes{});
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const QImage before = image;
  EXPECT_EQ(painted(image, {{&empty, {2.0, 18.0}}}, false, QPainter::TextAntialiasing), before);
}

}  // namespace
}  // namespace tessivane
