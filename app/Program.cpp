// Start-up and end of the program.
#include "Program.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

#include "GameState.h"
#include "Main.h"
#include "Net.h"
#include "PrepareGame.h"
#include "WinFormUnit.h"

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
  if (FormWin != nullptr) FormWin->exec();
}

void InstallHooks() {
  SetBeepHook(&BeepWithSystem);
  SetVictoryHook(&ShowVictoryDialog);
  SetWakeHook(&WakeGameWindow);
}

void CreateForms() {
  FormMain = new TFormMain();
  FormPrepareGame = new TFormPrepareGame();
  FormWin = new TFormWin();
}

void DestroyForms() {
  delete FormMain;  // FormDestroy: CloseConnections, FreeBoardBitmap
  FormMain = nullptr;
  ShutdownNetwork();
  SetBeepHook(nullptr);
  SetVictoryHook(nullptr);
  SetWakeHook(nullptr);
  delete FormWin;
  FormWin = nullptr;
  delete FormPrepareGame;  // also stops the wakes reaching it
}
