// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and end of the program.
#include "Program.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

#include <memory>

#include "Main.h"
#include "PaintBox.h"
#include "PrepareGame.h"
#include "Session.h"
#include "WinFormUnit.h"

namespace {
std::unique_ptr<TSession> ProgramSession;
}

void SetUpApplication() {
  QFont font = QApplication::font();
  font.setPixelSize(11);
  QApplication::setFont(font);
  LoadQtTranslations();
}

bool LoadQtTranslations() {
  // The program speaks Russian whatever the system's language, so Qt's own
  // texts are Russian too.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

void BeepWithSystem() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (QThread::currentThread() == app->thread()) {
    QApplication::beep();
  } else {
    QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
  }
}

void ShowVictoryDialog() {
  // The winning shot is on the board before the dialog covers the game; the
  // shot's own repaint comes only once the dialog has closed.
  if (FormPrepareGame != nullptr) FormPrepareGame->PaintBox2->repaint();
  if (FormWin != nullptr) FormWin->exec();
}

TSession& GameSession() {
  if (!ProgramSession) ProgramSession = std::make_unique<TSession>();
  return *ProgramSession;
}

void InstallHooks() {
  GameSession().SetHooks({&BeepWithSystem, &ShowVictoryDialog, &WakeGameWindow});
}

void CreateForms() {
  TSession& session = GameSession();
  FormMain = new TFormMain(session);
  FormPrepareGame = new TFormPrepareGame(session);
  FormWin = new TFormWin();
  QObject::connect(FormPrepareGame, &TFormPrepareGame::Left, FormMain, &QWidget::show);
}

void DestroyForms() {
  delete FormMain;  // FormDestroy: CloseConnections, FreeBoardBitmap
  FormMain = nullptr;
  if (ProgramSession) ProgramSession->SetHooks({});
  delete FormWin;
  FormWin = nullptr;
  delete FormPrepareGame;  // also stops the wakes reaching it
  ProgramSession.reset();
}
