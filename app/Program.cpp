// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and end of the program.
#include "Program.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

#include "Main.h"
#include "PaintBox.h"
#include "PrepareGame.h"
#include "SignalLeave.h"
#include "Sounds.h"
#include "StatusLine.h"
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

TProgram::TProgram() : Sounds_(std::make_unique<TSounds>()) {
  InstallWindowAccessibility();  // before any window is asked for its role
  FormMain_ = std::make_unique<TFormMain>(Session_, BoardBitmap_);  // FormCreate: the board bitmap
  FormMain = FormMain_.get();
  FormPrepareGame_ = std::make_unique<TFormPrepareGame>(Session_);
  FormPrepareGame = FormPrepareGame_.get();
  FormPrepareGame_->SetSounds(Sounds_.get());
  FormWin_ = std::make_unique<TFormWin>();
  FormWin = FormWin_.get();
  QObject::connect(FormPrepareGame, &TFormPrepareGame::Left, FormMain, &QWidget::show);
  Session_.SetHooks(Hooks());
}

TProgram::~TProgram() {
  SignalLeave_.reset();
  FormMain_.reset();  // FormDestroy: CloseConnections (the network thread ends), FreeBoardBitmap
  FormMain = nullptr;
  Session_.SetHooks({});
  FormWin_.reset();
  FormWin = nullptr;
  FormPrepareGame_.reset();
  FormPrepareGame = nullptr;
}

TSessionHooks TProgram::Hooks() {
  TFormPrepareGame* window = FormPrepareGame_.get();
  TSounds* sounds = Sounds_.get();
  return {[sounds] { sounds->Play(TSound::Beep); }, [this] { ShowVictoryDialog(); }, [window] { window->Wake(); }};
}

void TProgram::ShowVictoryDialog() {
  // The winning shot is on the board before the dialog covers the game; the
  // shot's own repaint comes only once the dialog has closed.
  FormPrepareGame_->PaintBox2->repaint();
  FormWin_->exec();
}

void TProgram::LeaveOnSignals() {
  SignalLeave_.reset();  // one at a time
  SignalLeave_ = std::make_unique<TSignalLeave>(Session_);
}

int TProgram::EndingSignal() const { return SignalLeave_ ? SignalLeave_->EndingSignal() : 0; }
