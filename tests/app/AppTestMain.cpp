// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests' program: the real windows on Qt's offscreen platform,
// with the beep and the victory dialog counted through the session's hooks.
// Every test has a program of its own, made before it starts and gone once
// it has ended, so nothing one test leaves behind reaches the next.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "AppTestKit.h"
#include "PrepareGame.h"
#include "Session.h"
#include "Program.h"
#include "TestNetwork.h"

namespace {

TProgram* TheProgram = nullptr;

void CountBeep() { ++apptest::Beeps; }

QtMessageHandler StandardMessages = nullptr;

// The offscreen platform says so for every fixed-size window; nothing to see.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
  if (StandardMessages != nullptr) StandardMessages(type, context, message);
}

void CountVictory() {
  ++apptest::VictoryShows;
  TheProgram->ShowVictoryDialog();
}

class TProgramPerTest final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    Program_ = std::make_unique<TProgram>();
    TheProgram = Program_.get();
    TSessionHooks hooks = Program_->Hooks();
    hooks.Beep = &CountBeep;
    hooks.Victory = &CountVictory;
    Program_->Session().SetHooks(hooks);
    // Silent: the sound test gives the window sounds of its own.
    Program_->PrepareGame().SetSounds(nullptr);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    Program_.reset();
    TheProgram = nullptr;
    QCoreApplication::processEvents();  // what the windows' going posted
  }

 private:
  std::unique_ptr<TProgram> Program_;
};

}  // namespace

TProgram& apptest::Program() { return *TheProgram; }

int main(int argc, char** argv) {
  // Also when CTest lists the tests, which it does without the test's environment.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  if (!testsupport::EnterTestNetwork(argv[0])) return 2;
  // What the program keeps in the XDG folders (the sound switch, the name
  // against the computer, the results) goes to a folder of this run.
  QTemporaryDir xdg;
  if (!xdg.isValid()) return 2;
  setenv("XDG_CONFIG_HOME", qPrintable(xdg.path() + QStringLiteral("/config")), 1);
  setenv("XDG_DATA_HOME", qPrintable(xdg.path() + QStringLiteral("/data")), 1);
  StandardMessages = qInstallMessageHandler(&QuietMessages);
  QApplication app(argc, argv);
  SetUpApplication();
  ::testing::UnitTest::GetInstance()->listeners().Append(new TProgramPerTest);
  return RUN_ALL_TESTS();
}
