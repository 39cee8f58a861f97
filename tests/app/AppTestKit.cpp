// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests' helpers.
#include "AppTestKit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "Cp1251.h"
#include "JoinDialog.h"
#include "Main.h"
#include "Memo.h"
#include "PaintBox.h"
#include "PrepareGame.h"
#include "Program.h"
#include "Session.h"
#include "Settings.h"
#include "TestNetwork.h"
#include "TextBlock.h"
#include "WinFormUnit.h"

namespace apptest {

// SetUp sets both counters back to zero, so a test checks its own count and not a running total.
std::atomic<int> Beeps{0};
std::atomic<int> VictoryShows{0};

TFlowStatus Status() { return GameSession().Status(); }

TSession& GameSession() { return Program().Session(); }

// The third argument runs the event loop for up to 5 ms per call. A test waits on the window
// thread, so without it timers and repaints would stand still and a condition that depends on them
// would never come true.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return testsupport::WaitUntil(condition, limit, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
}

void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    // The letter travels in the event's text and the key code stays unknown, so Cyrillic needs no
    // key mapping.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    // sendEvent delivers before it returns and does not take ownership, which is why events on the
    // stack will do.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

QStringList LogLines() {
  const QString text = FormPrepareGame->Memo1->Text();
  // Splitting an empty string would give one empty line, and a count of the lines would start at 1
  // instead of 0.
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

std::uint16_t FreePort() {
  testsupport::TRawPeer probe;
  return probe.Listen();  // closed again as the probe goes
}

QString HostAddressText(std::uint16_t port) {
  EXPECT_EQ(testsupport::CurrentTestNetwork(), testsupport::TTestNetwork::LoopbackOnly);
  return U("Ваш адрес для соперника: 127.0.0.1, порт ") + QString::number(port);
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const char* path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::pair<int, int>> OpponentShipCells() { return testsupport::LegalFleetCells(); }

TCells OpponentFleet() { return testsupport::LegalFleet(); }

TCells OwnCells() {
  // Held just for the copy; callers such as OwnShipCells then walk the snapshot without the lock.
  std::lock_guard<std::mutex> lock(GameSession().MapLock());
  TCells cells{};
  // The length is a count of cells, so this relies on a cell taking one byte.
  std::memcpy(cells.data(), GameSession().OwnMap().Cells, cells.size());
  return cells;
}

std::vector<std::pair<int, int>> OwnShipCells() {
  const TCells cells = OwnCells();
  std::vector<std::pair<int, int>> ships;
  // The index runs down y first: cell (3,4) is at (3-1)*10 + (4-1) = 23. The result is therefore
  // sorted by x, then y, and not ship by ship as in OpponentShipCells.
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y)
      if (cells[static_cast<std::size_t>((x - 1) * 10 + (y - 1))] == sbsYes) ships.emplace_back(x, y);
  return ships;
}

// ---- the peer -----------------------------------------------------------------

TPeer::TPeer() {
  // The peer waits on the same thread as the windows, so its waits have to keep the event loop
  // turning, or the game could not react to what the peer sent.
  WhileWaiting = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
}

bool TPeer::ConnectToGame() { return Connect(GameSession().ListeningPort()); }

// ---- the dialog script --------------------------------------------------------

namespace {
// Marks a dialog the script has answered (a new dialog may get the address
// of the previous one, so pointers do not tell them apart).
constexpr const char* kHandled = "apptestHandled";
}  // namespace

TDialogScript::TDialogScript() {
  Timer_.setInterval(10);
  // A modal dialog runs its own event loop inside the click that opened it, so the test's code
  // stands still until the dialog closes. The timer still fires in that loop, hence the steps must
  // be queued before the click.
  QObject::connect(&Timer_, &QTimer::timeout, [this] { Poll(); });
  Timer_.start();
}

TDialogScript::~TDialogScript() { Timer_.stop(); }

TDialogScript& TDialogScript::Then(TStep step) {
  Steps_.push_back(std::move(step));
  return *this;
}

void TDialogScript::Poll() {
  // The victory dialog is shown again in a later game.
  if (!FormWin->isVisible()) FormWin->setProperty(kHandled, QVariant());
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog == nullptr || !dialog->isVisible() || dialog->property(kHandled).isValid()) return;
  // Marked before the step runs, so a dialog still open at a later tick does not use up the step
  // meant for the next one.
  dialog->setProperty(kHandled, true);

  // Recorded before the step, so Text holds what the dialog offered and not what the step put in.
  TSeenDialog seen;
  seen.Title = dialog->windowTitle();
  if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
    seen.Kind = "input";
    seen.Label = input->labelText();
    seen.Text = input->textValue();
  } else if (auto* join = qobject_cast<TJoinDialog*>(dialog)) {
    seen.Kind = "input";
    seen.Label = join->LabelText();
    seen.Text = join->Address();
  } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    seen.Kind = "message";
    seen.Label = box->text();
  } else if (dialog == FormWin) {
    seen.Kind = "victory";
  } else {
    seen.Kind = "other";
  }
  Seen_.push_back(seen);

  if (Steps_.empty()) {
    ++Unexpected_;
    // ADD_FAILURE does not leave the function, so the dialog is still closed and the click that
    // opened it can return.
    ADD_FAILURE() << "unexpected dialog: " << seen.Title.toStdString() << " / " << seen.Label.toStdString();
    dialog->close();
    return;
  }
  // Taken off the queue before it runs, so Done() is already true while the last step is at work.
  TStep step = std::move(Steps_.front());
  Steps_.pop_front();
  step(dialog);
}

// Without a text the offered value is accepted as it stands.
TDialogScript::TStep TDialogScript::AcceptInput(std::optional<QString> text) {
  return [text](QWidget* dialog) {
    if (auto* join = qobject_cast<TJoinDialog*>(dialog)) {
      if (text) join->SetAddress(*text);
      join->accept();
      return;
    }
    auto* input = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    if (text) input->setTextValue(*text);
    input->accept();
  };
}

TDialogScript::TStep TDialogScript::RejectInput() {
  return [](QWidget* dialog) {
    // The cast to QDialog would let a message box through as well, so the assertion narrows it to
    // the two input dialogs.
    auto* input = qobject_cast<QDialog*>(dialog);
    ASSERT_TRUE(qobject_cast<QInputDialog*>(dialog) != nullptr || qobject_cast<TJoinDialog*>(dialog) != nullptr);
    input->reject();
  };
}

TDialogScript::TStep TDialogScript::AcceptMessage() {
  return [](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  };
}

TDialogScript::TStep TDialogScript::CloseVictory() {
  return [](QWidget* dialog) {
    ASSERT_EQ(dialog, FormWin);
    QTest::mouseClick(FormWin->BitBtn1, Qt::LeftButton);
  };
}

TDialogScript::TStep TDialogScript::Answer(const QString& button) {
  return [button](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == button) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
    // Closed before FAIL, because FAIL returns from the step at once.
    box->close();
    FAIL() << "no button " << button.toStdString();
  };
}

// ---- the fixture --------------------------------------------------------------

void AppTest::SetUp() {
  ASSERT_TRUE(Dir_.isValid());
  OldDir_ = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Dir_.path()));
  Beeps = 0;
  VictoryShows = 0;
  if (!FormMain->isVisible()) FormMain->show();
}

void AppTest::TearDown() {
  GameSession().CloseConnections();
  // A network thread may be waiting for the timer to take a line.
  EXPECT_FALSE(GameSession().NetworkThreadRunning());
  // The program goes once the test has ended: the next has one of its own.
  QCoreApplication::processEvents();
  // Comes after the events above, so files they touch still land in the temporary directory, and
  // before Dir_ is removed, or the next test would start in a deleted directory.
  QDir::setCurrent(OldDir_);
}

void AppTest::HostAndJoin(TPeer& peer, const char* name, const char* peerName) {
  // The line for the address stays empty when hosting. The file must be in place before the click
  // that starts the flow.
  WriteFile("ini.txt", W((std::string("//\r\n") + name + "\r\n\r\n" + std::to_string(FreePort()) + "\r\n").c_str()));
  {
    TDialogScript script;
    script.Then(TDialogScript::AcceptInput(U(name)));
    QTest::mouseClick(FormMain->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(script.Done());
  }
  ASSERT_TRUE(FormPrepareGame->isVisible());
  ASSERT_TRUE(peer.ConnectToGame());
  ASSERT_TRUE(peer.Greet(W(peerName)));
  // The greeting arrives through the event loop, so the count is awaited first: the address line,
  // the invitation and the peer's name.
  ASSERT_TRUE(WaitFor([&] { return LogLines().size() == 3; })) << LogLines().join('|').toStdString();
  EXPECT_EQ(LogLines(), QStringList({HostAddressText(GameSession().ListeningPort()),
                                     U("С вами готов сыграть игрок..."), U(peerName)}));
}

void AppTest::JoinAndAccept(TPeer& peer, const char* name) {
  // The peer listens first, because its port has to go into the settings file.
  const std::uint16_t port = peer.Listen();
  ASSERT_NE(port, 0);
  WriteFile("ini.txt", W((std::string("//\r\n") + name + "\r\n127.0.0.1\r\n" + std::to_string(port) + "\r\n").c_str()));
  {
    TDialogScript script;
    // The name dialog and then the address dialog, both accepted with the values they offer.
    script.Then(TDialogScript::AcceptInput()).Then(TDialogScript::AcceptInput());
    QTest::mouseClick(FormMain->BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(script.Done());
  }
  ASSERT_TRUE(FormPrepareGame->isVisible());
  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.ReadText(), "Vlm 1.0");
  EXPECT_EQ(peer.ReadText(), W(name));
}

void AppTest::StartGame(TPeer& peer, bool localStartFirst) {
  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);  // Generate
  ASSERT_TRUE(FormPrepareGame->BitBtn2->isEnabled());
  if (localStartFirst) {
    QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(peer.ReadText(), "MAP");
    // The block after the command is the own map; it is read to clear the stream and not checked.
    ASSERT_TRUE(peer.Read());
    ASSERT_TRUE(peer.SendMap(OpponentFleet()));
  } else {
    ASSERT_TRUE(peer.SendMap(OpponentFleet()));
    // Without this wait the click could come before the peer's offer was handled, and the test
    // would run the other order.
    ASSERT_TRUE(WaitFor([&] { return LogLines().contains(U("Оппонент предложил начать...")); }));
    QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(peer.ReadText(), "MAP");
    ASSERT_TRUE(peer.Read());
  }
  ASSERT_TRUE(WaitFor([&] { return Status().GameStarted; }));
  // The state can change before the window has widened, and clicks on the opponent's board need
  // the widened window.
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->width() == TFormPrepareGame::FullWidth; }));
}

void AppTest::ClickEnemy(int x, int y) {
  // Takes pixels in the board's own coordinates. ClickEnemyCell(3, 2) arrives here as (2*25+12,
  // 1*25+12) = (62, 37), near the middle of a 25-pixel cell.
  QTest::mouseClick(FormPrepareGame->PaintBox2, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

}  // namespace apptest
