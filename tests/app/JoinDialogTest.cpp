// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The join flow's address dialog with its list of the games on the LAN: what
// it offers, typing, choosing a listed game, the list kept up to date, and
// (in the veth test network, JoinDialogVeth) the program's own host listed
// and a game joined from the list.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Announcement.h"
#include "AppTestKit.h"
#include "Cp1251.h"
#include "JoinDialog.h"
#include "Main.h"
#include "PrepareGame.h"
#include "Program.h"
#include "Session.h"
#include "TestNetwork.h"

namespace {

using namespace apptest;

// Every test runs in its own network namespace: the game's port is free.
constexpr std::uint16_t kPort = 38517;

// The join flow test compares these two texts with what the program itself puts in the dialog, so
// they must match it letter for letter. OpenDialog only passes them through.
const QString kCaption = U("Ввод адреса:");
const QString kPrompt = U("Введите, пожалуйста,IP компъютера оппонента:");

// Sends one datagram over loopback from `from` (any address of 127/8) to the
// game's port, as a host there would.
bool SendFrom(const char* from, const std::vector<std::uint8_t>& datagram) {
  // A new socket for each datagram lets each call bind its own source address. A failure at any
  // step comes back as false, which the tests assert on.
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  // The source port stays zero, so the system picks a free one and the bind does not compete for
  // the game's port, where the dialog listens.
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from, &source.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The bind must succeed before the send is tried. Without it the datagram would leave from the
  // default loopback address, and the list would show the wrong host. A short send counts as a
  // failure too.
  const bool sent = bind(s, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                    sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                           sizeof to) == static_cast<ssize_t>(datagram.size());
  close(s);
  return sent;
}

bool Announce(const char* from, const char* nameUtf8) {
  return SendFrom(from, EncodeAnnouncement(kPort, Utf8ToCp1251(nameUtf8)));
}

// Labels are taken from the top row down, so comparing the result checks the order of the games as
// well as their text.
QStringList Listed(const TJoinDialog& dialog) {
  QStringList labels;
  for (int i = 0; i < dialog.ListBox1->count(); ++i) labels << dialog.ListBox1->item(i)->text();
  return labels;
}

void ClickEntry(TJoinDialog& dialog, int row, bool twice = false) {
  QListWidgetItem* item = dialog.ListBox1->item(row);
  // A failed assertion here returns from this helper only. The calling test goes on, so its own
  // checks after the click still run.
  ASSERT_NE(item, nullptr);
  QWidget* viewport = dialog.ListBox1->viewport();
  // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to the
  // list widget around it.
  const QPoint centre = dialog.ListBox1->visualItemRect(item).center();
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
  if (twice) {
    // The second press of a double click arrives as the double-click event.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre);
  }
}

// The dialog is shown without a modal loop, so the test keeps control and lets events run through
// WaitFor. It has no parent, so the returned pointer owns it. The broadcast address it starts with
// differs from every address the tests announce from, which makes an unwanted change visible.
std::unique_ptr<TJoinDialog> OpenDialog(TGameFinder::TOptions options = {}) {
  auto dialog = std::make_unique<TJoinDialog>(nullptr, kCaption, kPrompt, U("255.255.255.255"), kPort,
                                              std::move(options));
  dialog->show();
  return dialog;
}

using JoinDialogTest = AppTest;

TEST_F(JoinDialogTest, TheJoinFlowOffersTheAddressAndTakesWhatIsTyped) {
  TPeer peer;
  const std::uint16_t port = peer.Listen();
  ASSERT_NE(port, 0);
  WriteFile("ini.txt", W(("//\r\nКоля\r\n10.1.1.1\r\n" + std::to_string(port) + "\r\n").c_str()));

  TDialogScript script;
  script
      .Then([](QWidget* widget) {
        auto* dialog = qobject_cast<TJoinDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), kCaption);
        EXPECT_EQ(dialog->Label1->text(), kPrompt);
        EXPECT_EQ(dialog->Edit1->text(), "10.1.1.1");
        EXPECT_EQ(dialog->Edit1->selectedText(), "10.1.1.1") << "typing replaces the address offered";
        EXPECT_EQ(dialog->ListBox1->count(), 0) << "nothing announces in this network";
        EXPECT_TRUE(dialog->Finder().Listening());
        QPushButton* ok = dialog->Buttons->button(QDialogButtonBox::Ok);
        QPushButton* cancel = dialog->Buttons->button(QDialogButtonBox::Cancel);
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        const QString russian = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm");
        // The button labels are checked only where Qt's Russian translation is installed;
        // elsewhere this part is passed over.
        if (QFileInfo::exists(russian)) {
          EXPECT_EQ(ok->text(), "OK");
          EXPECT_EQ(cancel->text(), U("Отмена"));
        }
        TypeText(dialog->Edit1, "127.0.0.1");
        EXPECT_EQ(dialog->Edit1->text(), "127.0.0.1");
        QTest::mouseClick(ok, Qt::LeftButton);
      })
      .Then(TDialogScript::AcceptInput());
  QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
  ASSERT_TRUE(script.Done());
  ASSERT_EQ(script.Seen().size(), 2u);
  EXPECT_EQ(script.Seen()[0].Kind, "input");

  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.ReadText(), "Vlm 1.0");
  EXPECT_EQ(peer.ReadText(), W("Коля"));
  EXPECT_EQ(GameSession().PeerAddress(), "127.0.0.1");
  ASSERT_TRUE(FormPrepareGame->isVisible());
}

TEST_F(JoinDialogTest, ListsTheGamesHeardAndChoosingOneFillsTheAddress) {
  auto dialog = OpenDialog();
  // The higher address is announced first, so the expected order below cannot come from the order
  // of arrival.
  ASSERT_TRUE(Announce("127.0.0.3", "<b>Петя</b> & Co"));
  ASSERT_TRUE(Announce("127.0.0.2", "Вася"));
  ASSERT_TRUE(SendFrom("127.0.0.4", {'V', 'L', 'M', 'R'}));  // no announcement: ignored
  // Received counts the malformed datagram too: two games and one ignored make 3. Waiting for it
  // here keeps the check of Ignored from running too early.
  ASSERT_TRUE(WaitFor([&] { return dialog->Finder().Received() == 3; }));
  ASSERT_TRUE(WaitFor([&] { return dialog->ListBox1->count() == 2; }));
  // Ordered by address; the name exactly as sent, never markup.
  EXPECT_EQ(Listed(*dialog), QStringList({U("Вася — 127.0.0.2"), U("<b>Петя</b> & Co — 127.0.0.3")}));
  EXPECT_EQ(dialog->Finder().Ignored(), 1u);
  EXPECT_EQ(dialog->Address(), "255.255.255.255") << "a game heard never fills the address by itself";

  // A click chooses.
  ClickEntry(*dialog, 1);
  EXPECT_EQ(dialog->Address(), "127.0.0.3");

  // Typing still works, and a refresh of the list leaves the typed address alone.
  dialog->Edit1->selectAll();
  TypeText(dialog->Edit1, "10.0.0.9");
  EXPECT_EQ(dialog->Address(), "10.0.0.9");
  ASSERT_TRUE(Announce("127.0.0.5", "Третий"));
  ASSERT_TRUE(WaitFor([&] { return dialog->ListBox1->count() == 3; }));
  EXPECT_EQ(dialog->Address(), "10.0.0.9");

  // The same game again, after typing; the keyboard; a double click is OK.
  ClickEntry(*dialog, 1);
  EXPECT_EQ(dialog->Address(), "127.0.0.3");
  QTest::keyClick(dialog->ListBox1, Qt::Key_Down);
  EXPECT_EQ(dialog->Address(), "127.0.0.5");
  EXPECT_TRUE(dialog->isVisible());
  ClickEntry(*dialog, 0, true);
  EXPECT_EQ(dialog->Address(), "127.0.0.2");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(JoinDialogTest, AGameNotHeardForTheExpiryLeavesTheList) {
  // The finder's clock reads this shared value, so the test moves time by changing it and need not
  // sleep through the expiry.
  auto now = std::make_shared<TGameFinder::TClock::time_point>(TGameFinder::TClock::now());
  TGameFinder::TOptions options;
  options.Expiry = std::chrono::seconds(4);
  options.Now = [now] { return *now; };
  auto dialog = OpenDialog(options);

  ASSERT_TRUE(Announce("127.0.0.2", "Вася"));
  ASSERT_TRUE(Announce("127.0.0.3", "Петя"));
  ASSERT_TRUE(WaitFor([&] { return dialog->ListBox1->count() == 2; }));
  ClickEntry(*dialog, 1);
  ASSERT_EQ(dialog->Address(), "127.0.0.3");

  // Вася keeps announcing, Петя goes quiet.
  *now += std::chrono::seconds(3);
  ASSERT_TRUE(Announce("127.0.0.2", "Вася"));
  // The renewed announcement must be received before the refresh and before the clock moves again,
  // or Вася would still count from the start and expire along with Петя.
  ASSERT_TRUE(WaitFor([&] { return dialog->Finder().Received() == 3; }));
  dialog->Timer1Timer();
  EXPECT_EQ(Listed(*dialog), QStringList({U("Вася — 127.0.0.2"), U("Петя — 127.0.0.3")}));
  EXPECT_EQ(dialog->ListBox1->currentRow(), 1) << "the chosen game stays chosen while listed";

  *now += std::chrono::milliseconds(1500);
  // At 4.5 s Петя has been silent for 4.5 s, over the expiry of 4 s, while Вася was heard 1.5 s
  // ago and stays.
  dialog->Timer1Timer();
  EXPECT_EQ(Listed(*dialog), QStringList({U("Вася — 127.0.0.2")}));
  EXPECT_EQ(dialog->ListBox1->currentRow(), -1);
  EXPECT_EQ(dialog->Address(), "127.0.0.3") << "the address chosen stays in the field";

  *now += std::chrono::seconds(5);
  dialog->Timer1Timer();
  EXPECT_EQ(dialog->ListBox1->count(), 0);
}

// ---- in the veth test network: real announcements --------------------------

class JoinDialogVeth : public AppTest {
 protected:
  void SetUp() override {
    // A failure here returns before the base fixture is set up, and the test body is then not run,
    // so nothing is hosted or announced in the wrong network.
    ASSERT_EQ(testsupport::CurrentTestNetwork(), testsupport::TTestNetwork::VethPair)
        << "run through tools/netns-run.sh --veth";
    AppTest::SetUp();
  }
};

TEST_F(JoinDialogVeth, TheProgramsHostIsListedUntilAJoinerComes) {
  WriteFile("ini.txt", W("//\r\nПетя\r\n\r\n38517\r\n"));
  {
    TDialogScript script;
    script.Then(TDialogScript::AcceptInput());
    QTest::mouseClick(FormMain->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(script.Done());
  }
  ASSERT_TRUE(FormPrepareGame->isVisible());
  // Both addresses of the namespace's LAN, in the system's order.
  ASSERT_EQ(LogLines().size(), 1);
  const QString line = LogLines()[0];
  EXPECT_TRUE(line == U("Ваш адрес для соперника: 10.77.0.1, 10.77.0.2, порт 38517") ||
              line == U("Ваш адрес для соперника: 10.77.0.2, 10.77.0.1, порт 38517"))
      << line.toStdString();
  EXPECT_TRUE(GameSession().Announcing());

  // Short expiry: the host announces once a second.
  TGameFinder::TOptions options;
  // This is longer than the one second between announcements, so a live host stays listed, yet
  // short enough for the list to empty soon after the host goes quiet.
  options.Expiry = std::chrono::milliseconds(1500);
  auto dialog = OpenDialog(options);
  // One host fills two rows, because it is heard from each of its two addresses.
  ASSERT_TRUE(WaitFor([&] { return dialog->ListBox1->count() == 2; }));
  EXPECT_EQ(Listed(*dialog), QStringList({U("Петя — 10.77.0.1"), U("Петя — 10.77.0.2")}));

  TPeer peer;
  ASSERT_TRUE(peer.ConnectToGame());
  ASSERT_TRUE(peer.Greet(W("Гость")));
  ASSERT_TRUE(WaitFor([&] { return LogLines().size() == 3; }));
  EXPECT_FALSE(GameSession().Announcing());
  // The test does not call Timer1Timer here: the dialog has to drop both rows by itself, in real
  // time, after the announcements stop.
  EXPECT_TRUE(WaitFor([&] { return dialog->ListBox1->count() == 0; }));
}

TEST_F(JoinDialogVeth, AGameChosenFromTheListIsJoined) {
  // This second session plays the host inside the same process, while the program's own
  // GameSession is the joiner. Port and name are set before the start because they are what it
  // announces.
  TSession host;
  host.SetPort(kPort);
  host.SetPlayerName(W("Капитан"));
  ASSERT_TRUE(host.StartServer());
  WriteFile("ini.txt", W("//\r\nКоля\r\n255.255.255.255\r\n38517\r\n"));

  TDialogScript script;
  script
      .Then([](QWidget* widget) {
        auto* dialog = qobject_cast<TJoinDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitFor([&] { return dialog->ListBox1->count() == 2; }));
        ASSERT_EQ(dialog->ListBox1->item(0)->text(), U("Капитан — 10.77.0.1"));
        ClickEntry(*dialog, 0);
        EXPECT_EQ(dialog->Address(), "10.77.0.1");
        QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
      })
      .Then(TDialogScript::AcceptInput());
  QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
  ASSERT_TRUE(script.Done());
  ASSERT_TRUE(FormPrepareGame->isVisible());
  EXPECT_EQ(GameSession().PeerAddress(), "10.77.0.1");
  // The chosen address has replaced the broadcast address in the file, while the name and the port
  // are written back unchanged.
  EXPECT_EQ(ReadFile("ini.txt"), W("//Configures (gamer name;ip;port)\r\nКоля\r\n10.77.0.1\r\n38517\r\n"));

  // The host greets the joiner by name and its game is no longer on offer.
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitFor([&] {
    host.TakeChatLine([&](const std::string& line) { lines.push_back(line); });
    return lines.size() == 2;
  }));
  EXPECT_EQ(lines[1], W("Коля"));
  EXPECT_FALSE(host.Announcing());
  host.CloseConnections();
}

}  // namespace
