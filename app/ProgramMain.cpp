// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Velmora: a sea battle for two over the local network. Program start.
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWindow>

#include <cerrno>  // program_invocation_name
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Main.h"
#include "Program.h"
#include "Settings.h"
#include "SignalLeave.h"

namespace {

const char* const XvfbHint =
    "Run it on a desktop, or under a virtual display:\n"
    "  xvfb-run -a -s \"-screen 0 1280x1024x24\" %s\n";

// While the application object is made: Qt ends the program with a fatal
// message when the display that DISPLAY names cannot be reached (a stale or
// remote one). Say so plainly and end with an error instead of aborting.
// A handler gets no context of its own: the program's path is the C
// library's copy of argv[0].
void StartUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    return;
  }
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "velmora: no window can be opened on the display (DISPLAY=%s).\n",
               display != nullptr ? display : "");
  std::fprintf(stderr, XvfbHint, program_invocation_name);
  std::fflush(stderr);
  std::_Exit(1);
}

bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// For the start-up benchmark only: with VELMORA_REPORT_SHOWN=1 the program
// prints one line once its main window has been exposed and painted.
class TShownReporter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      // Queued behind the expose, which paints and flushes the window.
      QTimer::singleShot(0, [] {
        std::printf("velmora: main window shown\n");
        std::fflush(stdout);
      });
    }
    return false;
  }
};

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

// The name of the desktop entry and of the icon (packaging/).
const char* const DesktopId = "io.github.velmora.Velmora";

}  // namespace

int main(int argc, char** argv) {
  const char* const ProgramPath = argc > 0 ? argv[0] : "velmora";
  // The usage needs no display; every other option is judged once Qt has
  // taken its own out of argv.
  if (ParseCommandLine(Arguments(argc, argv)).Help) {
    std::fputs(UsageText(ProgramPath).c_str(), stdout);
    return 0;
  }
  if (!HaveDisplay()) {
    std::fprintf(stderr, "velmora: no display (DISPLAY and WAYLAND_DISPLAY are empty).\n");
    std::fprintf(stderr, XvfbHint, ProgramPath);
    return 1;
  }

  const QtMessageHandler standardMessages = qInstallMessageHandler(&StartUpMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(standardMessages);
  const TCommandLine options = ParseCommandLine(Arguments(argc, argv));
  if (!options.Unknown.empty()) {
    std::fprintf(stderr, "velmora: unknown argument '%s'\n", options.Unknown.c_str());
    std::fputs(UsageText(ProgramPath).c_str(), stderr);
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("Velmora"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopId));
  // Found once the package has put the icon into the icon theme.
  QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(DesktopId)));
  // The main window ends the program when it closes; the game window, hidden
  // or refusing to close, never keeps it alive nor ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  SetUpApplication();
  int code = 0;
  int signal = 0;
  {
    TProgram program;
    // A start from the menu keeps its settings out of the working folder,
    // which is then usually the home folder.
    if (options.Menu) program.Main().SettingsFile = UserSettingsFile();
    program.LeaveOnSignals();

    TShownReporter reporter;
    const char* report = std::getenv("VELMORA_REPORT_SHOWN");
    if (report != nullptr && *report == '1') {
      program.Main().winId();  // the native window exists now, so it can be watched
      program.Main().windowHandle()->installEventFilter(&reporter);
    }
    program.Main().show();

    code = app.exec();
    signal = program.EndingSignal();
  }
  if (signal != 0) EndBySignal(signal);
  return code;
}
