// QuantityColumnCells - descriptors of quantity columns.
#include "tessivane/displays/common/QuantityColumnCells.h"

#include <QtGui/QGuiApplication>

#include "stored/groups/IonVolume.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// The green of normalised quantities, the same in both appearances.
constexpr double normalisedGreen[] = {0.0, 0.6706, 0.21569};

QString menuTitle(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QColor quantityColour(QuantityColour colour) {
  switch (colour) {
    case QuantityColour::systemRed:
      return NamedColors::color(NamedColor::systemRed);
    case QuantityColour::systemBlue:
      return NamedColors::color(NamedColor::systemBlue);
    case QuantityColour::standardText:
      return NamedColors::color(NamedColor::textColor);
    case QuantityColour::normalisedGreen:
      return QColor::fromRgbF(static_cast<float>(normalisedGreen[0]), static_cast<float>(normalisedGreen[1]),
                              static_cast<float>(normalisedGreen[2]));
  }
  return {};
}

ColumnDescriptor makeQuantityColumnDescriptor(QuantityColumnSource source) {
  auto shared = std::make_shared<QuantityColumnSource>(std::move(source));
  ColumnDescriptor column{
      .identifier = shared->identifier,
      .title = shared->title,
      .toolTip = [title = shared->title] { return title; },
      .value =
          [shared](std::size_t row) {
            const std::shared_ptr<IonVolume> volume = shared->volumeAt(row);
            const std::optional<double> value = volume ? std::optional<double>(volume->normalizedValue()) : std::nullopt;
            return QString::fromStdString(quantityCellText(*shared->formatter, value));
          },
      .objectValue =
          [shared](std::size_t row) {
            const std::shared_ptr<IonVolume> volume = shared->volumeAt(row);
            return volume ? CellValue::ofNumber(volume->normalizedValue()) : CellValue::nil();
          },
      .cellKind = [](std::size_t) { return CellKind::button; },
      .action =
          [shared](std::size_t row) {
            // Any modifier held with the click asks for the other mode of quantification.
            if (shared->click) shared->click(row, QGuiApplication::keyboardModifiers() != Qt::NoModifier);
          },
      .sortKey = shared->identifier,
      .sortsDescendingFirst = true,
      .foreground =
          [shared](std::size_t row) {
            const std::shared_ptr<IonVolume> volume = shared->volumeAt(row);
            return quantityColour(quantityCellStyle(quantityCellFactsOf(volume.get()), shared->plain).colour);
          },
      .menu =
          [shared](std::size_t row) {
            std::vector<CellMenuItem> items;
            for (const QuantityMenuEntry& entry : quantityMenuEntries) {
              CellMenuItem item{.title = menuTitle(entry.title),
                                .alternateModifiers = entry.withOption ? Qt::AltModifier : Qt::NoModifier,
                                .enabled = !shared->validate || shared->validate(entry.selector),
                                .selector = std::string(entry.selector)};
              item.action = [shared, row, entry] {
                if (shared->menuChoice) shared->menuChoice(row, entry.selector, entry.withOption);
              };
              items.push_back(std::move(item));
            }
            return items;
          },
  };
  return column;
}

}  // namespace tessivane
