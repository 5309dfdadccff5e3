// IntroWindowController - the introductory window shown at start while "showIntroductoryWindow" is
// set: two sentences on what the program is for and where to begin, and a picture. The word "here"
// links to the project's web site when "tessivaneOnlineSite" holds a web address (http or https);
// otherwise the text is plain. A click on the link opens it in the browser. Closing the window
// (its button, its close box or Escape) tells the delegate, which lets the controller go.
//
// The picture "Tessivane-Intro" is drawn in code and stands 476 x 289 at (48, 63) from the lower
// left corner of the content, which does not change size. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QtCore/QRect>
#include <QtGui/QImage>

class QLabel;
class QObject;
class QTextBrowser;
class QUrl;
class QWidget;

namespace tessivane {

class UserDefaults;

class IntroWindowController {
public:
  static constexpr std::string_view nibName = "StartupIntro";
  static constexpr std::string_view imageName = "Tessivane-Intro";
  static constexpr std::string_view introduction =
      "Tessivane is a tool for investigating mass spectrometric data acquired in MS and tandem MS mode.";
  static constexpr std::string_view beginning = "Start by importing data sets in xml format - for instance from here.";
  static constexpr std::string_view linkWord = "here";
  // The picture's frame, from the lower left corner of the content.
  static constexpr QRect imageFrame{48, 63, 476, 289};
  static constexpr QSize contentSize{572, 470};

  struct Environment {
    const UserDefaults* defaults = nullptr;
    std::function<void(const QUrl& url)> openUrl{};
    // The window has closed (closeWindow:): the delegate lets the controller go, later.
    std::function<void()> windowDidClose{};
  };

  explicit IntroWindowController(Environment environment);
  ~IntroWindowController();
  IntroWindowController(const IntroWindowController&) = delete;
  IntroWindowController& operator=(const IntroWindowController&) = delete;

  QWidget* window() const { return window_.get(); }
  QTextBrowser* infoTextView() const { return infoTextView_; }
  QLabel* imageView() const { return imageView_; }

  // Closes the window and tells the delegate.
  void closeWindow();

  // The whole text, its two parts separated by two line breaks.
  static std::string introductionText();
  // The text as HTML with "here" (the first, in any case) linking to site, in the text colour and
  // the link colour of the palette.
  static QString introductionHtml(std::string_view site);
  // The picture, drawn in code.
  static QImage introImage();

private:
  class CloseWatcher;
  void windowDidLoad();

  Environment environment_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<CloseWatcher> closeWatcher_;
  QTextBrowser* infoTextView_ = nullptr;
  QLabel* imageView_ = nullptr;
  bool closed_ = false;
};

}  // namespace tessivane
