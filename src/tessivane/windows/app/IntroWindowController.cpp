// IntroWindowController - the introduction at start, with its link and picture.
#include "tessivane/windows/app/IntroWindowController.h"

#include <iterator>

#include <QtCore/QEvent>
#include <QtCore/QUrl>
#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include "platform/settings/UserDefaults.h"
#include "tessivane/application/OnlineSite.h"

namespace tessivane {
namespace {

// A string_view need not end in a zero byte, so the length is passed along.
QString introText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Measured from the top, unlike imageFrame: the text ends at 16 + 76 = 92, and the picture begins
// at 470 - 63 - 289 = 118.
constexpr int introTextTop = 16;
constexpr int introTextHeight = 76;

// A spectrum-like row of peaks, the same at every start.
QPainterPath introPeaksPath(const QRectF& area) {
  // Starts at the lower left corner and returns to the base line after each peak, so the path can
  // be filled as an area as well as drawn as a trace. The heights are fractions of the area's
  // height.
  QPainterPath path(QPointF(area.left(), area.bottom()));
  constexpr double heights[] = {0.18, 0.42, 0.25, 0.9, 0.35, 0.6, 0.22, 0.75, 0.3, 0.5, 0.15, 0.4};
  // One step more than there are peaks leaves a free step at either end: 12 peaks over a width of
  // 428 stand 428 / 13, about 32.9, apart. A peak's foot reaches 0.18 of a step to each side, so
  // flat base line remains between neighbours.
  const double step = area.width() / (std::size(heights) + 1);
  for (std::size_t index = 0; index < std::size(heights); ++index) {
    const double x = area.left() + step * static_cast<double>(index + 1);
    path.lineTo(x - step * 0.18, area.bottom());
    path.lineTo(x, area.bottom() - heights[index] * area.height());
    path.lineTo(x + step * 0.18, area.bottom());
  }
  path.lineTo(area.right(), area.bottom());
  return path;
}

}  // namespace

// Event filter that turns the window's close event and a plain Escape into closeWindow(). It keeps
// a reference to the controller, so it must not be called once the controller is gone.
class IntroWindowController::CloseWatcher final : public QObject {
public:
  explicit CloseWatcher(IntroWindowController& controller) : controller_(controller) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != controller_.window()) return QObject::eventFilter(watched, event);
    // When closeWindow() itself caused this event, closed_ is already set and the call returns at
    // once; when the close box did, this is where the delegate gets told.
    if (event->type() == QEvent::Close) controller_.closeWindow();
    // Escape that the text left alone closes the window, as its close button does.
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<const QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        controller_.closeWindow();
        // The key is used up here; the close event above is passed on instead, so that Qt goes on
        // to hide the window.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  IntroWindowController& controller_;
};

IntroWindowController::IntroWindowController(Environment environment) : environment_(std::move(environment)) {
  windowDidLoad();
}

IntroWindowController::~IntroWindowController() {
  // Members are destroyed in reverse order, the watcher before the window. Taking the filter off
  // first keeps events of the dying window away from the controller.
  if (window_) window_->removeEventFilter(closeWatcher_.get());
}

std::string IntroWindowController::introductionText() {
  return std::string(introduction) + "\n\n" + std::string(beginning);
}

QString IntroWindowController::introductionHtml(std::string_view site) {
  const QString text = introText(introductionText());
  // The word is searched in the unescaped text, so the position fits the three parts cut below:
  // the text up to "from ", the word itself, and the final full stop.
  const qsizetype at = text.indexOf(introText(linkWord), 0, Qt::CaseInsensitive);
  // Escaping comes before the line breaks are put in; the other way round the break's own brackets
  // would be escaped and shown as text.
  auto escaped = [](const QString& part) { return part.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); };
  QString html = QStringLiteral("<span>");
  if (at < 0) return html + escaped(text) + QStringLiteral("</span>");
  // The address is escaped too: a double quote in it would otherwise end the link's attribute
  // early.
  const QString url = QString::fromStdString(std::string(site)).toHtmlEscaped();
  // The link word's size counts bytes while mid() counts UTF-16 units. The two agree because the
  // word is plain ASCII; a word with other letters would need its converted length.
  html += escaped(text.left(at)) + QStringLiteral("<a href=\"") + url + QStringLiteral("\">") +
          escaped(text.mid(at, linkWord.size())) + QStringLiteral("</a>") + escaped(text.mid(at + linkWord.size()));
  return html + QStringLiteral("</span>");
}

QImage IntroWindowController::introImage() {
  QImage image(imageFrame.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(QPointF(0, 0), QSizeF(imageFrame.size()));
  QLinearGradient sky(bounds.topLeft(), bounds.bottomLeft());
  sky.setColorAt(0, QColor(24, 52, 96));
  sky.setColorAt(1, QColor(64, 120, 180));
  QPainterPath frame;
  frame.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.fillPath(frame, sky);
  // Leaves 428 x 151 of the 476 x 289 picture, from y 110 to 261. The highest peak, 0.9 x 151 or
  // about 136, ends near y 125, below the subtitle, whose box ends at 74 + 24 = 98.
  const QRectF peaksArea = bounds.adjusted(24, 110, -24, -28);
  painter.fillPath(introPeaksPath(peaksArea), QColor(255, 255, 255, 70));
  painter.setPen(QPen(QColor(250, 200, 90), 2.0));
  painter.drawPath(introPeaksPath(peaksArea));
  painter.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
  painter.drawLine(peaksArea.bottomLeft(), peaksArea.bottomRight());
  QFont title;
  title.setPixelSize(44);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(0, 20, bounds.width(), 60), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Tessivane"));
  QFont subtitle;
  subtitle.setPixelSize(14);
  painter.setFont(subtitle);
  painter.drawText(QRectF(0, 74, bounds.width(), 24), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("LC-MS proteomics"));
  return image;
}

void IntroWindowController::windowDidLoad() {
  // The window owns the text, picture and button created below as its children, so the raw
  // pointers kept in the members are valid as long as window_ is.
  window_ = std::make_unique<QWidget>(nullptr, Qt::Window);
  window_->setObjectName(introText(nibName));
  window_->setWindowTitle(QStringLiteral("Welcome to Tessivane"));
  window_->setFixedSize(contentSize);

  infoTextView_ = new QTextBrowser(window_.get());
  infoTextView_->setObjectName(QStringLiteral("infoTextView"));
  infoTextView_->setGeometry(imageFrame.x(), introTextTop, imageFrame.width(), introTextHeight);
  infoTextView_->setFrameShape(QFrame::NoFrame);
  // The browser would otherwise follow a clicked link itself; with this off it just emits
  // anchorClicked, and the handler below decides.
  infoTextView_->setOpenLinks(false);
  QPalette palette = infoTextView_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  infoTextView_->setPalette(palette);
  // Without defaults, or without an address in them, the same text is shown with no link.
  if (std::optional<std::string> site = environment_.defaults != nullptr ? OnlineSite::address(*environment_.defaults) : std::nullopt) {
    infoTextView_->setHtml(introductionHtml(*site));
  } else {
    infoTextView_->setPlainText(introText(introductionText()));
  }
  QObject::connect(infoTextView_, &QTextBrowser::anchorClicked, infoTextView_, [this](const QUrl& url) {
    // Only web addresses are opened, whatever the link says.
    if (OnlineSite::isWebAddress(url.toString().toStdString()) && environment_.openUrl) environment_.openUrl(url);
  });

  // The picture's frame is given from the lower left; widgets are placed from the upper left.
  imageView_ = new QLabel(window_.get());
  imageView_->setObjectName(introText(imageName));
  imageView_->setGeometry(imageFrame.x(), contentSize.height() - imageFrame.y() - imageFrame.height(), imageFrame.width(),
                          imageFrame.height());
  imageView_->setPixmap(QPixmap::fromImage(introImage()));

  auto* close = new QPushButton(QStringLiteral("Close"), window_.get());
  close->setObjectName(QStringLiteral("closeWindow"));
  close->setDefault(true);
  // The size must be settled before the move, which uses width and height: the right edge meets
  // the picture's at 48 + 476 = 524, and the centre lies at 470 - 31 = 439, in the strip below the
  // picture.
  close->adjustSize();
  close->move(imageFrame.x() + imageFrame.width() - close->width(),
              contentSize.height() - imageFrame.y() / 2 - close->height() / 2);
  QObject::connect(close, &QPushButton::clicked, window_.get(), [this] { closeWindow(); });

  closeWatcher_ = std::make_unique<CloseWatcher>(*this);
  window_->installEventFilter(closeWatcher_.get());
}

void IntroWindowController::closeWindow() {
  if (closed_) return;
  // Set before close(), because that sends a close event which the watcher leads back here. It is
  // not reset, so a controller reports its closing once.
  closed_ = true;
  window_->close();
  // Comes last, yet the watcher or the button's signal may still be running further up the stack,
  // which is why the delegate must let the controller go later and not within this call.
  if (environment_.windowDidClose) environment_.windowDidClose();
}

}  // namespace tessivane
