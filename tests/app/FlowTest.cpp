// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Hosting and joining from the main window: the dialogs and what they offer,
// the cancels, the failures, the settings written, the turn set.
#include <gtest/gtest.h>
#include <unistd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include "AppTestKit.h"
#include "ConnectingDialog.h"

#include <QLabel>
#include "Program.h"
#include "Main.h"
#include "Session.h"
#include "PaintBox.h"
#include "PrepareGame.h"
#include "Settings.h"

namespace {

using namespace apptest;

const QString kNameCaption = U("Имя игрока");
const QString kNamePrompt = U("Введите, пожалуйста, своё имя:");
const QString kAddressCaption = U("Ввод адреса:");
const QString kAddressPrompt = U("Введите, пожалуйста,IP компъютера оппонента:");

void ExpectDialog(const TSeenDialog& seen, const char* kind, const QString& title, const QString& label,
                  const QString& text = QString()) {
  EXPECT_EQ(seen.Kind, kind);
  EXPECT_EQ(seen.Title, title);
  EXPECT_EQ(seen.Label, label);
  EXPECT_EQ(seen.Text, text);
}

void ExpectStillInMainWindow() {
  EXPECT_TRUE(FormMain->isVisible());
  EXPECT_FALSE(FormPrepareGame->isVisible());
  EXPECT_FALSE(GameSession().Listening());
  EXPECT_FALSE(GameSession().GameSocketOpen());
  EXPECT_TRUE(Status().Disconnected);
}

using FlowTest = AppTest;

TEST_F(FlowTest, HostWithoutSettingsOffersTheDefaultNameAndCancels) {
  TDialogScript script;
  script.Then(TDialogScript::RejectInput());
  QTest::mouseClick(FormMain->BitBtn1, Qt::LeftButton);
  ASSERT_EQ(script.Seen().size(), 1u);
  ExpectDialog(script.Seen()[0], "input", kNameCaption, kNamePrompt, "Mr.Unknown");
  ExpectStillInMainWindow();
  EXPECT_FALSE(QFile::exists("ini.txt"));
  EXPECT_EQ(GameSession().Port(), DefaultPort);
}

TEST_F(FlowTest, JoinWithoutSettingsOffersTheDefaultsAndFailsToConnect) {
  {
    // Cancelling the address dialog skips the name dialog.
    TDialogScript script;
    script.Then(TDialogScript::RejectInput());
    QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(script.Seen().size(), 1u);
    ExpectDialog(script.Seen()[0], "input", kAddressCaption, kAddressPrompt, "255.255.255.255");
    ExpectStillInMainWindow();
  }
  {
    TDialogScript script;
    script.Then(TDialogScript::AcceptInput()).Then(TDialogScript::RejectInput());
    QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(script.Seen().size(), 2u);
    ExpectDialog(script.Seen()[1], "input", kNameCaption, kNamePrompt, "Mr.Unknown");
    ExpectStillInMainWindow();
  }
  {
    TDialogScript script;
    script.Then(TDialogScript::AcceptInput())
        .Then(TDialogScript::AcceptInput())
        .Then(TDialogScript::AcceptMessage());
    QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(script.Seen().size(), 3u);
    ExpectDialog(script.Seen()[2], "message", "Velmora", U("Не могу создать клиента!"));
    EXPECT_EQ(GameSession().PeerAddress(), "255.255.255.255");
    ExpectStillInMainWindow();
  }
  EXPECT_FALSE(QFile::exists("ini.txt"));
}

TEST_F(FlowTest, HostWritesTheSettingsAndGreetsTheJoiner) {
  const std::string port = std::to_string(FreePort());
  WriteFile("ini.txt", W("anything\r\n Вася \r\n10.0.0.7\r\n") + port + "\r\n");
  TDialogScript script;
  script.Then([](QWidget* dialog) {
    // What the player types reaches the game as Windows-1251.
    auto* input = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    auto* field = input->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    TypeText(field, U("Пётр"));
    input->accept();
  });
  QTest::mouseClick(FormMain->BitBtn1, Qt::LeftButton);
  ASSERT_EQ(script.Seen().size(), 1u);
  ExpectDialog(script.Seen()[0], "input", kNameCaption, kNamePrompt, U(" Вася "));

  EXPECT_FALSE(FormMain->isVisible());
  ASSERT_TRUE(FormPrepareGame->isVisible());
  EXPECT_EQ(FormPrepareGame->size(), QSize(574, TFormPrepareGame::ClientHeight));
  EXPECT_EQ(FormPrepareGame->PaintBox2->cursor().shape(), Qt::CrossCursor);
  EXPECT_TRUE(Status().MyTurn);
  EXPECT_EQ(GameSession().PlayerName(), W("Пётр"));
  // The address as read; the port as read.
  EXPECT_EQ(ReadFile("ini.txt"), W("//Configures (gamer name;ip;port)\r\nПётр\r\n10.0.0.7\r\n") + port + "\r\n");
  // While it waits, the host is told where the opponent finds it.
  const QString addressLine = HostAddressText(GameSession().ListeningPort());
  EXPECT_EQ(LogLines(), QStringList({addressLine}));

  TPeer peer;
  ASSERT_TRUE(peer.ConnectToGame());
  ASSERT_TRUE(peer.Greet(W("Игрок Ёж")));
  ASSERT_TRUE(WaitFor([&] { return LogLines().size() == 3; }));
  EXPECT_EQ(LogLines(), QStringList({addressLine, U("С вами готов сыграть игрок..."), U("Игрок Ёж")}));
  EXPECT_TRUE(WaitFor([&] { return Beeps.load() == 2; }));  // one per line taken from the network
  EXPECT_FALSE(GameSession().Announcing()) << "the game is no longer on offer";
}

TEST_F(FlowTest, JoinConnectsSendsTheNameAndSavesTheAddressEntered) {
  TPeer peer;
  const std::uint16_t port = peer.Listen();
  ASSERT_NE(port, 0);
  // LF line ends, as another editor may leave them.
  WriteFile("ini.txt", W(("//\nКоля\n10.1.1.1\n" + std::to_string(port) + "\n").c_str()));
  // The turn left over from an earlier game, hosted for a moment.
  ASSERT_TRUE(GameSession().StartServerLocal());
  GameSession().CloseConnections();
  ASSERT_TRUE(Status().MyTurn);

  TDialogScript script;
  script.Then(TDialogScript::AcceptInput(U("127.0.0.1"))).Then(TDialogScript::AcceptInput());
  QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
  ASSERT_EQ(script.Seen().size(), 2u);
  ExpectDialog(script.Seen()[0], "input", kAddressCaption, kAddressPrompt, "10.1.1.1");
  ExpectDialog(script.Seen()[1], "input", kNameCaption, kNamePrompt, U("Коля"));

  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.ReadText(), "Vlm 1.0");
  EXPECT_EQ(peer.ReadText(), W("Коля"));
  EXPECT_FALSE(FormMain->isVisible());
  ASSERT_TRUE(FormPrepareGame->isVisible());
  EXPECT_EQ(FormPrepareGame->PaintBox2->cursor().shape(), Qt::WaitCursor);
  EXPECT_FALSE(Status().MyTurn);
  EXPECT_EQ(GameSession().PeerAddress(), "127.0.0.1");
  EXPECT_EQ(ReadFile("ini.txt"),
            W(("//Configures (gamer name;ip;port)\r\nКоля\r\n127.0.0.1\r\n" + std::to_string(port) + "\r\n").c_str()));
  EXPECT_TRUE(LogLines().isEmpty());  // the joiner's log gets nothing from the handshake
}

TEST_F(FlowTest, SetUpFailuresShowTheirMessageAndWriteNothing) {
  // A port that another socket already listens on.
  TPeer busy;
  const std::uint16_t port = busy.Listen();
  const std::string settings = "//\r\nn\r\n127.0.0.1\r\n" + std::to_string(port) + "\r\n";
  WriteFile("ini.txt", settings);
  {
    TDialogScript script;
    script.Then(TDialogScript::AcceptInput()).Then(TDialogScript::AcceptMessage());
    QTest::mouseClick(FormMain->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(script.Seen().size(), 2u);
    ExpectDialog(script.Seen()[1], "message", "Velmora", U("Не могу создать сервер!"));
    ExpectStillInMainWindow();
  }
  // An address that is no address.
  {
    TDialogScript script;
    script.Then(TDialogScript::AcceptInput("localhost"))
        .Then(TDialogScript::AcceptInput())
        .Then(TDialogScript::AcceptMessage());
    QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(script.Seen().size(), 3u);
    ExpectDialog(script.Seen()[2], "message", "Velmora", U("Не могу создать клиента!"));
    ExpectStillInMainWindow();
  }
  EXPECT_EQ(ReadFile("ini.txt"), settings);
}

// Port 0 once its low 16 bits are taken would host where nobody is told, or
// join nowhere: refused before any dialog or socket, naming the file and its
// line, and the file stays as it was.
TEST_F(FlowTest, PortZeroIsRefusedBeforeAnyDialogOrSocket) {
  for (const char* port : {"0", "65536", "131072"}) {
    const std::string settings = std::string("//\r\nn\r\n127.0.0.1\r\n") + port + "\r\n";
    WriteFile("ini.txt", settings);
    for (QPushButton* button : {FormMain->BitBtn1, FormMain->BitBtn2}) {
      SCOPED_TRACE(std::string(port) + (button == FormMain->BitBtn1 ? " host" : " join"));
      TDialogScript script;
      script.Then(TDialogScript::AcceptMessage());
      QTest::mouseClick(button, Qt::LeftButton);
      ASSERT_EQ(script.Seen().size(), 1u);
      EXPECT_EQ(script.Seen()[0].Kind, "message");
      EXPECT_TRUE(script.Seen()[0].Label.contains(U("«ini.txt»"))) << script.Seen()[0].Label.toStdString();
      EXPECT_TRUE(script.Seen()[0].Label.contains(U("четвёртой строке")));
      EXPECT_FALSE(GameSession().Listening());
      EXPECT_FALSE(GameSession().GameSocketOpen());
      ExpectStillInMainWindow();
    }
    EXPECT_EQ(ReadFile("ini.txt"), settings);
  }
}

// Joining a host that does not answer (its accept queue is full): the
// program stays alive, shows where it connects to, and the player can give
// up; then nothing more happens and the main window is back.
TEST_F(FlowTest, AConnectThatGetsNoAnswerCanBeGivenUp) {
  TPeer host;
  const std::uint16_t port = host.Listen(0);
  std::vector<int> queued;
  bool full = false;
  for (int i = 0; i < 10 && !full; ++i) {  // the queue holds a few, depending on the system
    queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_in to = testsupport::Loopback(port);
    connect(queued.back(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    pollfd p{queued.back(), POLLOUT, 0};
    full = poll(&p, 1, 300) == 0;
  }
  ASSERT_TRUE(full);
  const std::string settings = "//\r\nn\r\n127.0.0.1\r\n" + std::to_string(port) + "\r\n";
  WriteFile("ini.txt", settings);
  TDialogScript script;
  script.Then(TDialogScript::AcceptInput()).Then(TDialogScript::AcceptInput()).Then([](QWidget* dialog) {
    auto* connecting = qobject_cast<TConnectingDialog*>(dialog);
    ASSERT_NE(connecting, nullptr);
    EXPECT_TRUE(connecting->Label1->text().contains(U("127.0.0.1")));
    EXPECT_TRUE(GameSession().ConnectPending());
    QTest::mouseClick(connecting->BitBtn1, Qt::LeftButton);
  });
  QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(script.Seen().size(), 3u) << "no message after giving up";
  EXPECT_FALSE(GameSession().ConnectPending());
  ExpectStillInMainWindow();
  EXPECT_EQ(ReadFile("ini.txt"), settings);
  for (const int s : queued) close(s);
}

TEST_F(FlowTest, UnreadableSettingsEndTheActionBeforeAnyDialog) {
  WriteFile("ini.txt", "//\r\nn\r\na\r\n-38517\r\n");
  for (QPushButton* button : {FormMain->BitBtn1, FormMain->BitBtn2}) {
    TDialogScript script;
    script.Then(TDialogScript::AcceptMessage());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].Kind, "message");
    EXPECT_TRUE(script.Seen()[0].Label.contains("ini.txt")) << script.Seen()[0].Label.toStdString();
    EXPECT_TRUE(script.Seen()[0].Label.contains("-38517")) << script.Seen()[0].Label.toStdString();
    EXPECT_EQ(GameSession().Port(), 0u);
    ExpectStillInMainWindow();
  }
}

// When the settings cannot be written after a successful set-up, the error
// is shown and the flow still sets the turn: otherwise the host could never
// fire, or a joiner would keep a turn from an earlier game.
TEST_F(FlowTest, UnwritableSettingsAreReportedAndTheTurnIsStillSet) {
  for (const bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "join");
    TPeer peer;
    const std::uint16_t port = host ? FreePort() : peer.Listen();
    WriteFile("ini.txt", "//\r\nn\r\n127.0.0.1\r\n" + std::to_string(port) + "\r\n");
    // Left over: nothing (fresh) before hosting, the host's turn before joining.
    if (!host) {
      ASSERT_TRUE(GameSession().StartServerLocal());
      GameSession().CloseConnections();
    }
    ASSERT_EQ(Status().MyTurn, !host);

    // Once the file has been read, a directory takes its place.
    const auto blockTheFile = [](QWidget* dialog) {
      ASSERT_TRUE(QFile::remove("ini.txt"));
      ASSERT_TRUE(QDir().mkdir("ini.txt"));
      TDialogScript::AcceptInput()(dialog);
    };
    TDialogScript script;
    if (!host) script.Then(TDialogScript::AcceptInput());
    script.Then(blockTheFile).Then([](QWidget* dialog) {
      EXPECT_TRUE(FormPrepareGame->isVisible()) << "the game window is already shown";
      TDialogScript::AcceptMessage()(dialog);
    });
    QTest::mouseClick(host ? FormMain->BitBtn1 : FormMain->BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(script.Done());
    const TSeenDialog& error = script.Seen().back();
    EXPECT_EQ(error.Kind, "message");
    EXPECT_TRUE(error.Label.contains("ini.txt")) << error.Label.toStdString();
    EXPECT_TRUE(FormPrepareGame->isVisible());
    EXPECT_EQ(Status().MyTurn, host);

    // Back to the main window for the other side: the host still waits for
    // a joiner and leaves at once; the joiner is connected and confirms.
    if (!host) script.Then(TDialogScript::Answer(U("Да")));
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_FALSE(FormPrepareGame->isVisible());
    ASSERT_TRUE(QDir().rmdir("ini.txt"));
    EXPECT_TRUE(WaitFor([&] { return !GameSession().NetworkThreadRunning(); }));
  }
}

}  // namespace
