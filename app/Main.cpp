// The main window: start of a game as host or as joiner.
#include "Main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <exception>

#include "BoardRender.h"
#include "FormTools.h"
#include "JoinDialog.h"
#include "LocalAddresses.h"
#include "Memo.h"
#include "PaintBox.h"
#include "Pictures.h"
#include "PrepareGame.h"
#include "Session.h"
#include "Settings.h"
#include "UiText.h"

TFormMain* FormMain = nullptr;

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QIcon& icon, const QString& text,
                    int left, int width) {
  auto* button = new QPushButton(icon, text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(true);  // Enter on a focused button presses it
  button->setGeometry(left, 296, width, 30);
  return button;
}

// The name dialog: the text entered, or false when cancelled.
bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, std::string& value) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, ToUi(value), &ok);
  if (!ok) return false;
  value = FieldToCp1251(text);
  return true;
}

// Reads the settings file for a host or join action. False when the file
// could not be read; the error has been shown and the action ends.
bool LoadSettingsOrReport(QWidget* parent, std::string& name, std::string& address, std::uint32_t& port,
                          bool& loaded) {
  try {
    loaded = LoadSettings(name, address, port);
    return true;
  } catch (const std::exception& error) {
    ShowErrorReport(parent, QString::fromUtf8(error.what()));
    return false;
  }
}

// Writes the settings file at the end of a host or join action. An error is
// shown; the action still finishes, so that the turn is always set.
void SaveSettingsOrReport(QWidget* parent, const std::string& name, const std::string& address,
                          std::uint32_t port) {
  try {
    SaveSettings(name, address, port);
  } catch (const std::exception& error) {
    ShowErrorReport(parent, QString::fromUtf8(error.what()));
  }
}

}  // namespace

TFormMain::TFormMain(TSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Session_(session) {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Velmora"));
  setFixedSize(499, 338);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 505, 288);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(SplashPicture());

  BitBtn1 = Button(this, "BitBtn1", QIcon(), QStringLiteral("Предложить поиграть"), 16, 133);
  BitBtn2 = Button(this, "BitBtn2", StockIcon(QStyle::SP_DialogIgnoreButton, QStyle::SP_ArrowForward),
                   QStringLiteral("Войти в игру"), 192, 128);
  BitBtn3 = Button(this, "BitBtn3", StockIcon(QStyle::SP_DialogCloseButton, QStyle::SP_DialogCloseButton),
                   QStringLiteral("Выйти"), 352, 133);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);

  connect(BitBtn1, &QPushButton::clicked, this, &TFormMain::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFormMain::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);

  FormCreate();
}

TFormMain::~TFormMain() { FormDestroy(); }

void TFormMain::FormCreate() { CreateBoardBitmap(); }

void TFormMain::FormDestroy() {
  Session_.CloseConnections();
  FreeBoardBitmap();
}

void TFormMain::setVisible(bool visible) {
  const bool opening = visible && !isVisible();
  if (opening) CentreOnScreen(this);
  QWidget::setVisible(visible);
  if (opening) BitBtn1->setFocus();
}

// Closing the main window ends the program, also while the game window is
// hidden (a hidden window does not keep the program alive, nor should it).
void TFormMain::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::exit(0);
}

// The name dialog of both flows; on OK, PlayerName takes whatever was typed.
bool TFormMain::AskPlayerName() {
  return InputQuery(this, QStringLiteral("Имя игрока"), QStringLiteral("Введите, пожалуйста, своё имя:"),
                    Session_.State.PlayerName);
}

void TFormMain::BitBtn1Click() {
  TGameState& state = Session_.State;
  std::string address;
  state.PlayerName.clear();
  bool loaded = false;
  if (!LoadSettingsOrReport(this, state.PlayerName, address, state.Port, loaded)) return;
  if (!loaded) {
    state.PlayerName = "Mr.Unknown";
    state.Port = DefaultPort;
  }
  if (!AskPlayerName()) return;
  if (!Session_.StartServer()) {
    Session_.CloseConnections();  // a half-made set-up leaves no socket behind
    ShowMessage(this, CannotHostMessage());
    return;
  }
  hide();
  FormPrepareGame->show();
  // Where the opponent finds this game: the window's own line, never sent,
  // written after the window has cleared its log and before any line of the
  // network thread can be taken.
  FormPrepareGame->Memo1->AppendLine(QString::fromStdString(HostAddressLine(Session_.ListeningPort())));
  SaveSettingsOrReport(FormPrepareGame, state.PlayerName, address, state.Port);
  state.MyTurn = true;  // the host fires first
}

void TFormMain::BitBtn2Click() {
  TGameState& state = Session_.State;
  std::string address;
  state.PlayerName.clear();
  bool loaded = false;
  if (!LoadSettingsOrReport(this, state.PlayerName, address, state.Port, loaded)) return;
  if (!loaded) {
    state.PlayerName = "Mr.Unknown";
    address = "255.255.255.255";
    state.Port = DefaultPort;
  }
  // The address dialog also lists the games announced on the LAN.
  if (!JoinAddressQuery(this, QStringLiteral("Ввод адреса:"),
                        QStringLiteral("Введите, пожалуйста,IP компъютера оппонента:"),
                        static_cast<std::uint16_t>(state.Port & 0xFFFFu), address)) {
    return;
  }
  state.PeerAddress = address;
  if (!AskPlayerName()) return;
  if (!Session_.ConnectToServer()) {
    Session_.CloseConnections();  // no socket, and no thread on a half-made connection, stays behind
    ShowMessage(this, CannotJoinMessage());
    return;
  }
  hide();
  FormPrepareGame->show();
  FormPrepareGame->PaintBox2->setCursor(Qt::WaitCursor);  // the joiner waits for the host's shot
  SaveSettingsOrReport(FormPrepareGame, state.PlayerName, address, state.Port);
  state.MyTurn = false;
}
