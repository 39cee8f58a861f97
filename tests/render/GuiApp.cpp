// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One QGuiApplication for the whole test program: pixmaps and painters need it.
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class TGuiAppEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "render_tests";
    static char* argv[] = {name, nullptr};
    App = new QGuiApplication(argc, argv);
  }
  void TearDown() override {
    delete App;
    App = nullptr;
  }

 private:
  QGuiApplication* App = nullptr;
};

testing::Environment* const GuiApp = testing::AddGlobalTestEnvironment(new TGuiAppEnvironment);

}  // namespace
