// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game window and its handlers.
#include "PrepareGame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cmath>
#include <mutex>

#include "BoardAccessible.h"
#include "FleetEdit.h"
#include "FormTools.h"
#include "Memo.h"
#include "Preferences.h"
#include "Session.h"
#include "Sounds.h"
#include "Texts.h"
#include "UiText.h"

TFormPrepareGame* FormPrepareGame = nullptr;

namespace {

QFrame* RaisedPanel(QWidget* parent, const char* name, int left, int top) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setGeometry(left, top, 266, 266);
  return panel;
}

TBoardBox* Board(QFrame* panel, const char* name, const QString& accessibleName, const QString& help) {
  auto* box = new TBoardBox(panel);
  AdoptBoardAccessibility(box);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(8, 8, BoardPixels, BoardPixels);
  box->setAccessibleName(accessibleName);
  box->setAccessibleDescription(help);
  return box;
}

// Alt and the caption's letter presses the button, the caption staying as it
// is; so does Alt and the Latin key where that letter sits on a Russian
// keyboard, for a player whose keyboard is switched to Latin.
void GiveShortcut(QPushButton* button, char16_t letter, Qt::Key latin) {
  button->setShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(letter))));
  auto* other = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, latin)), button);
  QObject::connect(other, &QShortcut::activated, button, [button] {
    if (button->isEnabled() && button->isVisible()) button->animateClick();
  });
}

// The own board's cell under a mouse position, also beyond the board's
// edges, so that a ship dragged past an edge shows where it would hang.
int DragCell(int pixel) { return static_cast<int>(std::floor(pixel / static_cast<double>(CellPixels))) + 1; }

bool IsEnterKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

// R turns a ship; on a Russian keyboard that key gives К.
bool IsTurnKey(const QKeyEvent* event) {
  return (event->key() == Qt::Key_R || event->key() == 0x041A) &&
         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The cursor step of an arrow key, or none.
QPoint ArrowStep(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      return {-1, 0};
    case Qt::Key_Right:
      return {1, 0};
    case Qt::Key_Up:
      return {0, -1};
    case Qt::Key_Down:
      return {0, 1};
    default:
      return {0, 0};
  }
}

// A name and counts under a board: two lines of rich text (the sunk ships
// struck out), and the same said plainly for screen readers.
QLabel* InfoLabel(QWidget* parent, const char* name, int left) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::RichText);
  label->setGeometry(left, 326, 266, 34);
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QIcon& icon, const QString& text,
                    int left, int top, int width, int height) {
  auto* button = new QPushButton(icon, text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, top, width, height);
  // Enter on a focused button presses it, as in a dialog.
  button->setAutoDefault(true);
  return button;
}

TMemo* Memo(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* memo = new TMemo(parent);
  memo->setObjectName(QString::fromLatin1(name));
  memo->setGeometry(left, top, width, height);
  return memo;
}

// A field's background never comes without its text colour: a theme's text
// colour is made for the theme's background, and may vanish on another.
void SetFieldColours(TMemo* memo, const QColor& background, const QColor& text) {
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, text);
  memo->setPalette(palette);
}

}  // namespace

TFormPrepareGame::TFormPrepareGame(TSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      Session_(session),
      WakeUp_(new THandOff([this] { Timer1Timer(); }, this)) {
  setObjectName(QStringLiteral("FormPrepareGame"));
  setWindowTitle(QStringLiteral("Новая игра"));
  setFixedSize(FullWidth, ClientHeight);

  BitBtn1 = Button(this, "BitBtn1", StockIcon(QStyle::SP_DialogCancelButton, QStyle::SP_DialogCancelButton),
                   CancelText(), 440, 288, 123, 30);
  Panel1 = RaisedPanel(this, "Panel1", 8, 8);
  PaintBox1 = Board(Panel1, "PaintBox1", OwnBoardName(), OwnBoardHelp());
  PaintBox1->setFocusPolicy(Qt::TabFocus);
  BitBtn2 = Button(this, "BitBtn2", StockIcon(QStyle::SP_DialogOkButton, QStyle::SP_DialogOkButton),
                   QStringLiteral("Начать"), 224, 288, 144, 30);
  BitBtn2->setEnabled(false);
  BitBtn3 = Button(this, "BitBtn3", StockIcon(QStyle::SP_DialogRetryButton, QStyle::SP_BrowserReload),
                   QStringLiteral("Сгенерировать"), 16, 288, 136, 30);
  Memo2 = Memo(this, "Memo2", 280, 222, 256, 50);
  Memo2->setPlainText(QStringLiteral("Привет!"));
  Memo2->SetMaxLength(255);
  Memo2->setAccessibleName(QStringLiteral("Сообщение в чат"));
  // The Yes glyph is a check mark; the style's Yes icon is a plain green
  // disc, its Apply icon the check mark.
  BitBtn4 = Button(this, "BitBtn4", StockIcon(QStyle::SP_DialogApplyButton, QStyle::SP_DialogYesButton),
                   QString(), 539, 222, 29, 48);
  BitBtn4->setDefault(true);
  BitBtn4->setAccessibleName(SendButtonName());
  Memo1 = Memo(this, "Memo1", 280, 24, 288, 192);
  Memo1->setReadOnly(true);
  Memo1->setMaximumBlockCount(ChatLogLines);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setFocusPolicy(Qt::StrongFocus);
  Memo1->setAccessibleName(QStringLiteral("Игровой чат"));
  Panel2 = RaisedPanel(this, "Panel2", 576, 8);
  PaintBox2 = Board(Panel2, "PaintBox2", EnemyBoardName(), EnemyBoardHelp());
  PaintBox2->setCursor(Qt::CrossCursor);
  PaintBox2->setFocusPolicy(Qt::NoFocus);  // until it comes into view
  // In the free place under the opponent's board, in the row of the other
  // buttons, centred under the board; seen only on the wide window.
  BitBtn5 = Button(this, "BitBtn5", StockIcon(QStyle::SP_BrowserReload, QStyle::SP_DialogRetryButton),
                   AgainText(), 641, 288, 136, 30);
  BitBtn5->hide();
  ColourChatFields();

  Label1 = new QLabel(QStringLiteral("Игровой чат:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Sized to its text, as a label is, and never narrower than its place.
  Label1->setGeometry(280, 8, std::max(68, Label1->sizeHint().width()), 14);

  OwnInfo = InfoLabel(this, "OwnInfo", 8);
  EnemyInfo = InfoLabel(this, "EnemyInfo", 576);
  StatusLine = new TStatusLine(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  StatusLine->setGeometry(8, 362, NarrowWidth - 16, 32);
  SoundBox = new QCheckBox(QStringLiteral("&Звук"), this);
  SoundBox->setObjectName(QStringLiteral("SoundBox"));
  // Outside the round of Tab, which keeps its stops; Alt+З (or Alt+P, the
  // Latin key in its place) switches it from anywhere in the window.
  SoundBox->setFocusPolicy(Qt::ClickFocus);
  {
    auto* latin = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_P)), SoundBox);
    QObject::connect(latin, &QShortcut::activated, SoundBox, &QCheckBox::toggle);
  }
  SoundBox->setGeometry(280, 330, 120, 20);
  // How this game is played, for as long as it lasts: fair, or the
  // original protocol, in which the opponent's program sees the fleet.
  FairMark = new QLabel(this);
  FairMark->setObjectName(QStringLiteral("FairMark"));
  FairMark->setGeometry(400, 333, NarrowWidth - 6 - 400, 28);  // its first line beside «Звук»
  FairMark->setWordWrap(true);
  FairMark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SoundBox->setChecked(prefs::SoundOn());
  connect(SoundBox, &QCheckBox::toggled, this, [this](bool on) {
    if (Sounds_ != nullptr)
      Sounds_->SetEnabled(on);
    else
      prefs::SetSoundOn(on);
  });

  setTabOrder(BitBtn1, PaintBox1);
  setTabOrder(PaintBox1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
  setTabOrder(BitBtn3, Memo2);
  setTabOrder(Memo2, BitBtn4);
  setTabOrder(BitBtn4, Memo1);
  setTabOrder(Memo1, PaintBox2);
  setTabOrder(PaintBox2, BitBtn5);
  GiveShortcut(BitBtn1, u'О', Qt::Key_J);  // Отмена
  GiveShortcut(BitBtn2, u'Н', Qt::Key_Y);  // Начать
  GiveShortcut(BitBtn3, u'С', Qt::Key_C);  // Сгенерировать
  GiveShortcut(BitBtn4, u'П', Qt::Key_G);  // Послать
  GiveShortcut(BitBtn5, u'Е', Qt::Key_T);  // Ещё раз

  ImageList1 = LoadGlyphs();

  connect(BitBtn1, &QPushButton::clicked, this, &TFormPrepareGame::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFormPrepareGame::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TFormPrepareGame::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TFormPrepareGame::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TFormPrepareGame::BitBtn5Click);
  PaintBox1->OnPaint = [this](QPainter& canvas) { PaintBox1Paint(canvas); };
  PaintBox2->OnPaint = [this](QPainter& canvas) { PaintBox2Paint(canvas); };
  PaintBox2->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // The keyboard's cursor goes where the mouse fired, on a board it is shown on.
    if (PaintBox2->hasFocus()) PaintBox2->SetCursor(PixelToCell(x), PixelToCell(y));
    PaintBox2MouseDown(button, shift, x, y);
  };
  PaintBox2->OnKey = [this](QKeyEvent* event) { return PaintBox2KeyDown(event); };
  PaintBox2->ReadCells = [this] { return EnemyCellStates(); };
  PaintBox1->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    PaintBox1MouseDown(button, shift, x, y);
  };
  PaintBox1->OnMouseMove = [this](Qt::MouseButtons buttons, int x, int y) { PaintBox1MouseMove(buttons, x, y); };
  PaintBox1->OnMouseUp = [this](Qt::MouseButton button, int x, int y) { PaintBox1MouseUp(button, x, y); };
  PaintBox1->OnKey = [this](QKeyEvent* event) { return PaintBox1KeyDown(event); };
  PaintBox1->OnFocusOut = [this] {
    if (Hold_ == THold::Keys) PutShipBack();  // a ship picked up by the keys goes back
  };
  PaintBox1->ReadCells = [this] { return OwnCellStates(); };

  // Nothing runs while nothing happens: whatever the network thread changes
  // wakes the window (Wake), shown or hidden, so its lines are taken; the
  // window's own events start this one tick.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TFormPrepareGame::Timer1Timer);
  WaitClock_ = new QTimer(this);
  WaitClock_->setInterval(1000);
  WaitClock_->setSingleShot(true);
  connect(WaitClock_, &QTimer::timeout, this, &TFormPrepareGame::Timer1Timer);

  // The session's events, from either of its threads, wait in the inbox
  // for this thread's next step, which the post runs; a run still queued
  // when the window goes is dropped with it. The session's network thread
  // ends before the window goes.
  Session_.SetEventListener([this](const TGameEvent& event) {
    {
      std::lock_guard<std::mutex> lock(InboxLock_);
      Inbox_.push_back(event);
    }
    Wake();
  });
}

TFormPrepareGame::~TFormPrepareGame() {
  Session_.SetEventListener(nullptr);
  // The boards outlive this body (they go with QWidget's destructor, which
  // may still move the focus or ask for a board's cells): nothing of theirs
  // may call back into this window's members, gone by then.
  for (TBoardBox* board : {PaintBox1, PaintBox2}) {
    board->OnPaint = nullptr;
    board->OnMouseDown = nullptr;
    board->OnMouseMove = nullptr;
    board->OnMouseUp = nullptr;
    board->OnKey = nullptr;
    board->OnFocusOut = nullptr;
    board->ReadCells = nullptr;
  }
}

void TFormPrepareGame::SetSounds(TSounds* sounds) {
  Sounds_ = sounds;
  if (Sounds_ != nullptr) SoundBox->setChecked(Sounds_->Enabled());
}

void TFormPrepareGame::PlaySound(TSound sound) {
  if (Sounds_ != nullptr) Sounds_->Play(sound);
}

namespace {

TSound ResultSound(TShotKind shot) {
  return shot == TShotKind::Miss ? TSound::Splash : shot == TShotKind::Hit ? TSound::Hit : TSound::Sunk;
}

}  // namespace

void TFormPrepareGame::OnGameEvent(const TGameEvent& event) {
  switch (event.Kind) {
    case TEventKind::JoinerNamed:
      PlaySound(TSound::Joined);
      break;
    case TEventKind::OwnShot:
    case TEventKind::OpponentShot:
      PlaySound(ResultSound(event.Shot));
      break;
    case TEventKind::GameOver:
      PlaySound(event.End == TGameEnd::Won ? TSound::Victory : TSound::Defeat);
      if (ComputerLevel_ >= 0) prefs::RecordResult(ComputerLevel_, event.End == TGameEnd::Won, Report_.Player().Shots);
      break;
    default:
      break;
  }
  Report_.On(event);
  // What the board shows follows what the events told.
  switch (event.Kind) {
    case TEventKind::OwnShot:
      // The board shows what the words say: a fair game's shot is resolved
      // by the opponent's answer after the click, a sunk ship opens the
      // water around it.
      EnemyBoardStale_ = true;
      // A fair game's winning shot: its dialog comes once this step is through.
      if (event.Answered && event.End == TGameEnd::Won) VictoryDue_ = true;
      break;
    case TEventKind::FleetRevealed:
      FleetRevealed_ = false;  // drawn again, with the opponent's ships
      break;
    case TEventKind::OpponentCheated:
      PlaySound(TSound::Victory);
      FleetRevealed_ = false;
      break;
    case TEventKind::OpponentShot:
      OwnBoardStale_ = true;
      break;
    default:
      break;  // the chat log tells the rest; the offer button asks the session
  }
}

void TFormPrepareGame::ShowTurnCursor(bool shotOnItsWay) {
  // While a broken connection is waited for, nobody fires.
  const bool mayAim = Report_.OwnTurn() && !shotOnItsWay && !Session_.Suspended();
  PaintBox2->setCursor(mayAim ? Qt::CrossCursor : Qt::WaitCursor);
}

void TFormPrepareGame::ShowReport() {
  const auto side = [](const QString& name, const TGameReport::TSide& shots, const QString& fleetTitle,
                       const std::array<int, 5>& sunk, int hitAfloat) {
    QString text = QStringLiteral("<b>%1</b>: выстрелов %2, попаданий %3<br>%4: %5")
                       .arg(name.toHtmlEscaped())
                       .arg(shots.Shots)
                       .arg(shots.Hits)
                       .arg(fleetTitle, QString::fromStdString(TGameReport::FleetRichText(sunk)));
    if (hitAfloat > 0) text += QStringLiteral(", подбито %1").arg(hitAfloat);
    return text;
  };
  const QString ownName = ToUi(Session_.PlayerName());
  const QString enemyName =
      Report_.OpponentName().empty() ? QStringLiteral("Противник") : QString::fromStdString(Report_.OpponentName());
  const TGameReport::TSide& own = Report_.Player();
  const TGameReport::TSide& enemy = Report_.Opponent();
  OwnInfo->setText(side(ownName, own, QStringLiteral("ваш флот"), enemy.SunkBySize, Report_.OwnShipsHit()));
  EnemyInfo->setText(side(enemyName, enemy, QStringLiteral("флот"), own.SunkBySize, 0));
  // Renamed only when the counts change: each rename is an event on the
  // accessibility bus.
  const auto rename = [](QLabel* label, const QString& name) {
    if (label->accessibleName() != name) label->setAccessibleName(name);
  };
  rename(OwnInfo, QStringLiteral("%1: выстрелов %2, попаданий %3; ваш флот %4")
                      .arg(ownName)
                      .arg(own.Shots)
                      .arg(own.Hits)
                      .arg(QString::fromStdString(TGameReport::FleetPlainText(enemy.SunkBySize))));
  rename(EnemyInfo, QStringLiteral("%1: выстрелов %2, попаданий %3; флот противника %4")
                        .arg(enemyName)
                        .arg(enemy.Shots)
                        .arg(enemy.Hits)
                        .arg(QString::fromStdString(TGameReport::FleetPlainText(own.SunkBySize))));
  StatusLine->Show(QString::fromStdString(Report_.Status()), QString::fromStdString(Report_.Headline()));
  ShowPlayMode();
}

void TFormPrepareGame::ShowPlayMode() {
  QString mark, about;
  if (Session_.Connected() && !Session_.AwaitsJoiner()) {
    switch (Session_.PlayMode()) {
      case TPlayMode::Fair:
        mark = QStringLiteral("Честная игра");
        about = QStringLiteral("Честная игра: флоты не пересылаются, каждый выстрел оценивает его защитник, "
                               "в конце флоты открываются и проверяются.");
        break;
      case TPlayMode::Undecided:
        mark = QStringLiteral("Честная игра?…");
        about = QStringLiteral("Выясняем, может ли программа соперника играть честно.");
        break;
      case TPlayMode::Plain:
        mark = QStringLiteral("Обычная игра: соперник видит ваш флот");
        about = QStringLiteral("Обычная игра: флоты пересылаются целиком, и программа соперника видит ваш флот.");
        break;
    }
  }
  if (FairMark->text() != mark) FairMark->setText(mark);
  if (FairMark->accessibleName() != about) {
    FairMark->setAccessibleName(about);
    FairMark->setToolTip(about);
  }
}

void TFormPrepareGame::Wake() { WakeUp_->Post(); }

void TFormPrepareGame::TakeEvents() {
  std::deque<TGameEvent> events;
  {
    std::lock_guard<std::mutex> lock(InboxLock_);
    events.swap(Inbox_);
  }
  for (const TGameEvent& event : events) OnGameEvent(event);
}

void TFormPrepareGame::setVisible(bool visible) {
  const bool opening = visible && !isVisible();
  if (opening) {
    FormShow();
    CentreOnScreen(this);
  }
  QWidget::setVisible(visible);
  if (opening) BitBtn1->setFocus();
}

void TFormPrepareGame::SetClientWidth(int width) {
  setFixedSize(width, ClientHeight);
  StatusLine->setGeometry(8, 362, width - 16, 32);
}

QPoint TFormPrepareGame::PlaceOnScreen(const QRect& frame, const QRect& area) {
  QPoint place = frame.topLeft();
  if (frame.right() > area.right()) place.setX(std::max(area.left(), frame.left() - (frame.right() - area.right())));
  return place;
}

void TFormPrepareGame::Widen() {
  // The frame as it will be, worked out from the frame as it is: under a
  // window manager the new frame is known only once the manager has answered.
  const QRect before = frameGeometry();
  SetClientWidth(FullWidth);
  PaintBox2->setFocusPolicy(Qt::TabFocus);  // in view now: the last stop of Tab
  const QScreen* area = screen();
  if (area == nullptr) return;
  const QRect after(before.topLeft(), QSize(before.width() + FullWidth - NarrowWidth, before.height()));
  const QPoint place = PlaceOnScreen(after, area->availableGeometry());
  if (place != before.topLeft()) move(place);
}

// The log takes the colours of a tooltip, as the theme pairs them; the input
// is white whatever the theme, so its text is black.
void TFormPrepareGame::ColourChatFields() {
  SetFieldColours(Memo1, palette().color(QPalette::ToolTipBase), palette().color(QPalette::ToolTipText));
  SetFieldColours(Memo2, QColor(Qt::white), QColor(Qt::black));
}

bool TFormPrepareGame::GameOver() const {
  const TGameEnd end = Session_.GameEnd();
  return end == TGameEnd::Won || end == TGameEnd::Lost;
}

bool TFormPrepareGame::GameInProgress() const { return Session_.Connected() && !GameOver(); }

bool TFormPrepareGame::ConfirmLeaving() {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(ProgramTitle), QStringLiteral("Покинуть игру?"),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setTextFormat(Qt::PlainText);
  // Russian whatever translations are installed.
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
  // The key that opened the question by mistake (Enter, Space) lands on Нет.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  box.exec();
  return box.clickedButton() == box.button(QMessageBox::Yes);
}

void TFormPrepareGame::AppendLog(const QString& text) { Memo1->AppendLine(text); }

void TFormPrepareGame::AppendLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) AppendLog(ChatLineToUi(line));
}

// ---- handlers ---------------------------------------------------------------

void TFormPrepareGame::BitBtn1Click() {
  // Cancel has the focus when the window opens, so a stray key would end a
  // game; with nothing at stake it leaves at once.
  if (GameInProgress() && !ConfirmLeaving()) return;
  Session_.Leave();
  hide();
  emit Left();
}

void TFormPrepareGame::BitBtn2Click() {
  PutShipBack();  // the fleet goes out as it stands
  TGameMap fleet;
  {
    std::lock_guard<std::mutex> lock(Session_.MapLock());
    fleet = Session_.OwnMap();
  }
  const TActionOutcome outcome = Session_.PressStart();
  AppendLines(outcome.Lines);
  if (!outcome.Sent) return;  // Start stays enabled, so it can be pressed again
  LastFleet_ = fleet;
  Report_.StartSent();
  ShowReport();
  Timer1->start();  // the game may have started here: the own board's redraw
  BitBtn3->setEnabled(false);
  BitBtn2->setEnabled(false);
}

void TFormPrepareGame::BitBtn3Click() {
  PutShipBack();
  if (!Session_.Generate()) {  // the fleet went out already: it stays
    Session_.Beep();
    return;
  }
  PaintBox1->repaint();
  BitBtn2->setEnabled(true);
  Report_.FleetShown();
  ShowReport();
}

void TFormPrepareGame::BitBtn4Click() {
  const TActionOutcome outcome = Session_.SendChat(ChatInputToCp1251(Memo2->Text()));
  AppendLines(outcome.Lines);
  if (outcome.Sent) Memo2->clear();
  // The next letters go where they are meant to, also after a click.
  Memo2->setFocus();
}

void TFormPrepareGame::BitBtn5Click() {
  const TActionOutcome outcome = Session_.OfferAgain();
  AppendLines(outcome.Lines);
  BitBtn5->setVisible(Session_.MayOfferAgain());
  // When the opponent had offered, the round has begun with this press: its
  // event is here already (an action's events come before it returns), and
  // the round is shown at once.
  TakeEvents();
  if (Report_.RoundPending()) ShowNewRound();
}

void TFormPrepareGame::ShowNewRound() {
  Report_.RoundShown();
  OwnBoardStale_ = false;
  // The focus was perhaps on what goes out of view now: it goes to Generate.
  const bool refocus = BitBtn5->hasFocus() || PaintBox2->hasFocus();
  BitBtn5->hide();
  BitBtn3->setEnabled(true);
  BitBtn2->setEnabled(false);
  SetClientWidth(NarrowWidth);
  FleetRevealed_ = false;
  PutShipBack();
  PaintBox1->SetCursor(1, 1);
  PaintBox2->SetCursor(1, 1);
  PaintBox2->setFocusPolicy(Qt::NoFocus);  // beyond the narrow window's edge
  ShowTurnCursor();
  // The fleet of the last round stands again, as it was placed: Start sends
  // it, Generate makes a new one.
  if (LastFleet_) PlaceFleet(*LastFleet_);
  ShowReport();
  PaintBox1->repaint();
  PaintBox2->update();
  if (refocus) BitBtn3->setFocus();
}

void TFormPrepareGame::FormCloseQuery(bool& CanClose) {
  // Cancel is the only way back to the main window.
  CanClose = false;
}

void TFormPrepareGame::FormShow() {
  Session_.BeginGame();
  BitBtn3->setEnabled(true);
  BitBtn2->setEnabled(false);
  Memo1->clear();
  SetClientWidth(NarrowWidth);
  FleetRevealed_ = false;
  PutShipBack();
  PaintBox1->SetCursor(1, 1);
  PaintBox2->SetCursor(1, 1);
  PaintBox2->setFocusPolicy(Qt::NoFocus);  // beyond the narrow window's edge
  OwnBoardStale_ = false;
  EnemyBoardStale_ = false;
  BitBtn5->hide();
  LastFleet_.reset();
  // A host waits for its joiner, a joiner is connected already; the turn is
  // as the set-up gave it: the host fires first.
  Report_.BeginGame(Session_.AwaitsJoiner(), Session_.Status().MyTurn);
  ShowTurnCursor();
  ShowReport();
  PaintBox2->update();
  Timer1->start();
}

void TFormPrepareGame::PaintBox1Paint(QPainter& canvas) {
  TBoardOverlay overlay = Editor_.Overlay();
  const TBoardOverlay cursor = PaintBox1->CursorOverlay();
  overlay.CursorX = cursor.CursorX;
  overlay.CursorY = cursor.CursorY;
  DrawOwnMap(canvas, ImageList1, Session_.OwnMap(), Session_.MapLock(), overlay);
}

void TFormPrepareGame::PaintBox2Paint(QPainter& canvas) {
  if (!Session_.OpponentReady()) return;
  const TBoardOverlay cursor = PaintBox2->CursorOverlay();
  if (GameOver()) {
    DrawRevealedEnemyMap(canvas, ImageList1, Session_.EnemyMap(), Session_.MapLock(), cursor);
  } else {
    DrawEnemyMap(canvas, ImageList1, Session_.EnemyMap(), Session_.MapLock(), cursor);
  }
}

void TFormPrepareGame::PaintBox2MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
  // Shows the victory dialog on the last ship cell, and returns when it closes.
  const TShotOutcome outcome = Session_.TakeShot(PixelToCell(X), PixelToCell(Y));
  if (outcome == TShotOutcome::NotSent) AppendLog(ChatLineToUi(Texts::SendFailed()));  // the session beeped
  if (outcome == TShotOutcome::NotYourTurn) {  // the session beeped
    Report_.ShotOutOfTurn();
    ShowTurnCursor();
  }
  if (!ShotWentOut(outcome)) return;
  PlaySound(TSound::Shot);
  // Busy while the shot is on its way; its events, or the tick, put the
  // turn's cursor back. A fair game's shot changes the board only with its
  // answer, whose event draws it.
  ShowTurnCursor(true);
  if (outcome != TShotOutcome::Awaiting) PaintBox2->repaint();
  Timer1->start();
}

// ---- the own fleet by hand --------------------------------------------------

bool TFormPrepareGame::LiftShip(int x, int y, THold by) {
  if (!Session_.FleetEditable()) return false;
  TGameMap fleet;
  {
    std::lock_guard<std::mutex> lock(Session_.MapLock());
    fleet = Session_.OwnMap();
  }
  if (!Editor_.Lift(fleet, x, y)) return false;
  Hold_ = by;
  PaintBox1->update();
  return true;
}

void TFormPrepareGame::PutShipBack() {
  if (Hold_ == THold::None) return;
  Editor_.Release();
  Hold_ = THold::None;
  PaintBox1->unsetCursor();
  PaintBox1->update();
}

// False, with the ship still held, where it may not stand.
bool TFormPrepareGame::PutShipDown() {
  const std::optional<TGameMap> landed = Editor_.Landed();
  if (!landed || (Editor_.Moved() && !PlaceFleet(*landed))) return false;
  Editor_.Release();
  Hold_ = THold::None;
  PaintBox1->unsetCursor();
  PaintBox1->update();
  return true;
}

bool TFormPrepareGame::PlaceFleet(const TGameMap& fleet) {
  if (!Session_.PlaceFleet(fleet)) return false;
  BitBtn2->setEnabled(true);  // a legal fleet is shown: Start sends it as it is
  Report_.FleetShown();
  ShowReport();
  return true;
}

TFormPrepareGame::TEdit TFormPrepareGame::TurnShipAt(int x, int y) {
  if (!Session_.FleetEditable()) return TEdit::Nothing;
  TGameMap fleet;
  {
    std::lock_guard<std::mutex> lock(Session_.MapLock());
    fleet = Session_.OwnMap();
  }
  const std::optional<TShip> ship = ShipAt(fleet, x, y);
  if (!ship) return TEdit::Nothing;
  const std::optional<TGameMap> turned = TurnShip(fleet, *ship, x, y);
  if (!turned || !PlaceFleet(*turned)) {
    TellRefused(TurnedShip(*ship, x, y));
    return TEdit::Refused;
  }
  PaintBox1->update();
  return TEdit::Done;
}

void TFormPrepareGame::TellRefused(const TShip& ship) {
  Report_.PlacementRefused(ship.OnBoard() ? TGameReport::TRefusal::Touching : TGameReport::TRefusal::OffBoard);
  ShowReport();
}

void TFormPrepareGame::MoveHeldShip(int x, int y) {
  if (x == Editor_.HeldX() && y == Editor_.HeldY()) return;
  Editor_.MoveTo(x, y);
  PaintBox1->update();
}

void TFormPrepareGame::PaintBox1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int X, int Y) {
  const int x = DragCell(X), y = DragCell(Y);
  if (button == Qt::RightButton) {
    if (Hold_ != THold::None) {  // a ship on its way turns in the hand
      Editor_.Turn();
      PaintBox1->update();
    } else if (TurnShipAt(x, y) == TEdit::Refused) {
      Session_.Beep();
    }
    return;
  }
  if (button != Qt::LeftButton) return;
  PutShipBack();  // one held by the keys goes back first
  if (LiftShip(x, y, THold::Mouse)) PaintBox1->setCursor(Qt::ClosedHandCursor);
}

void TFormPrepareGame::PaintBox1MouseMove(Qt::MouseButtons, int X, int Y) {
  if (Hold_ == THold::Mouse) MoveHeldShip(DragCell(X), DragCell(Y));
}

// Let go where it may not stand, the ship goes back to where it was.
void TFormPrepareGame::PaintBox1MouseUp(Qt::MouseButton button, int X, int Y) {
  if (Hold_ != THold::Mouse || button != Qt::LeftButton) return;
  MoveHeldShip(DragCell(X), DragCell(Y));
  if (PutShipDown()) return;
  TellRefused(Editor_.Landing());
  Session_.Beep();
  PutShipBack();
}

bool TFormPrepareGame::PaintBox1KeyDown(QKeyEvent* event) {
  const int cx = PaintBox1->CursorX(), cy = PaintBox1->CursorY();
  if (Hold_ == THold::Mouse) {
    // The mouse has the ship: R turns it in the hand, Escape puts it back,
    // and no other edit may slip in before it lands.
    if (IsTurnKey(event)) {
      Editor_.Turn();
      PaintBox1->update();
      return true;
    }
    if (event->key() == Qt::Key_Escape) {
      PutShipBack();
      return true;
    }
    return IsEnterKey(event) || !ArrowStep(event).isNull();
  }
  if (Hold_ == THold::Keys) {
    // The ship moves with the cursor, which stays on the board; the ship
    // may hang over an edge, shown refused.
    const QPoint step = ArrowStep(event);
    if (!step.isNull()) {
      PaintBox1->SetCursor(cx + step.x(), cy + step.y());
      MoveHeldShip(PaintBox1->CursorX(), PaintBox1->CursorY());
      PaintBox1->AnnounceChanges();
      return true;
    }
    if (IsTurnKey(event)) {
      Editor_.Turn();
      PaintBox1->update();
      return true;
    }
    if (event->key() == Qt::Key_Escape) {
      PutShipBack();
      return true;
    }
    if (IsEnterKey(event)) {
      if (!PutShipDown()) {  // still held: move it on, or Escape
        TellRefused(Editor_.Landing());
        Session_.Beep();
      }
      return true;
    }
    return false;
  }
  if (IsEnterKey(event)) {
    // Taken in any case: a stray Enter here never sends the chat line.
    if (!LiftShip(cx, cy, THold::Keys)) Session_.Beep();
    return true;
  }
  if (IsTurnKey(event)) {
    if (TurnShipAt(cx, cy) != TEdit::Done) Session_.Beep();
    return true;
  }
  return false;
}

bool TFormPrepareGame::PaintBox2KeyDown(QKeyEvent* event) {
  if (!IsEnterKey(event)) return false;
  // The very path of a click in the middle of the cursor's cell.
  const int half = CellPixels / 2;
  PaintBox2MouseDown(Qt::NoButton, event->modifiers(), CellToPixel(PaintBox2->CursorX()) + half,
                     CellToPixel(PaintBox2->CursorY()) + half);
  return true;
}

namespace {

TCellState ShotCell(const TGameMap& map, int x, int y) {
  return IsShipSunk(map, x, y) ? TCellState::Sunk : TCellState::Hit;
}

// On the opponent's board a fair game knows only what the answers said: a
// hit ship's unknown cells read as water there. A sunk ship has every cell
// around it opened, so a hit is sunk only then.
TCellState EnemyShotCell(const TGameMap& map, int x, int y) {
  for (int i = x - 1; i <= x + 1; ++i)
    for (int j = y - 1; j <= y + 1; ++j)
      if (OnBoard(i, j) && !map.Opened[i][j]) return TCellState::Hit;
  return ShotCell(map, x, y);
}

}  // namespace

TCellStates TFormPrepareGame::OwnCellStates() const {
  TCellStates states{};
  {
    std::lock_guard<std::mutex> lock(Session_.MapLock());
    const TGameMap& map = Session_.OwnMap();
    for (int x = 1; x <= BoardSize; ++x) {
      for (int y = 1; y <= BoardSize; ++y) {
        TCellState& state = states[static_cast<std::size_t>(BoardCellIndex(x, y))];
        switch (map.Cell(x, y)) {
          case sbsYes:
            state = TCellState::Ship;
            break;
          case sbsDead:
            state = ShotCell(map, x, y);
            break;
          default:
            state = map.Opened[x][y] ? TCellState::Miss : TCellState::Water;
        }
      }
    }
  }
  // A ship on its way: where it would land, and whether it may.
  if (Hold_ != THold::None) {
    const TShip& landing = Editor_.Landing();
    const TCellState here = Editor_.Landed() ? TCellState::LandingHere : TCellState::RefusedHere;
    for (int k = 0; k < landing.Length; ++k) {
      const int x = landing.CellX(k), y = landing.CellY(k);
      if (OnBoard(x, y)) states[static_cast<std::size_t>(BoardCellIndex(x, y))] = here;
    }
  }
  return states;
}

TCellStates TFormPrepareGame::EnemyCellStates() const {
  TCellStates states{};
  states.fill(TCellState::Unknown);
  if (!Session_.OpponentReady()) return states;  // nothing of it is shown
  const bool revealed = GameOver();  // takes MapLock itself
  std::lock_guard<std::mutex> lock(Session_.MapLock());
  const TGameMap& map = Session_.EnemyMap();
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      TCellState& state = states[static_cast<std::size_t>(BoardCellIndex(x, y))];
      if (map.Cell(x, y) == sbsDead)
        state = EnemyShotCell(map, x, y);
      else if (map.Opened[x][y])
        state = TCellState::Miss;
      else if (revealed && map.Cell(x, y) == sbsYes)
        state = TCellState::Ship;  // shown at the end of the game
    }
  }
  return states;
}

// ---- the timer -----------------------------------------------------------------

void TFormPrepareGame::Timer1Timer() {
  // What the session told since the last step, in its order.
  TakeEvents();
  // A new round first: the opponent's fleet of that round may be here
  // already, and widens the window again below.
  if (Report_.RoundPending() && isVisible()) ShowNewRound();
  if (width() == NarrowWidth && Session_.OpponentReady()) Widen();
  // A line that came is also said, wherever the focus is.
  if (Session_.TakeChatLine([this](const std::string& line) {
        AppendLog(ChatLineToUi(line));
        StatusLine->Say(ChatLineToUi(line));
      }))
    Session_.Beep();
  if (OwnBoardStale_) {
    OwnBoardStale_ = false;
    PaintBox1->repaint();
  }
  if (EnemyBoardStale_) {
    EnemyBoardStale_ = false;
    PaintBox2->repaint();
  }
  // The loser's end comes from the network: the opponent's fleet is shown
  // here (in a fair game, once it has been revealed).
  if (!FleetRevealed_ && Report_.Ended()) {
    FleetRevealed_ = true;
    PaintBox2->repaint();
  }
  if (VictoryDue_) {
    VictoryDue_ = false;
    ShowReport();
    Session_.ShowVictory();  // modal; the steps queued meanwhile run after it
  }
  // A broken connection that the game waits for: the time left.
  Report_.Tick();
  if (Report_.WaitingForConnection() && !WaitClock_->isActive()) WaitClock_->start();
  ShowTurnCursor();
  ShowReport();
  const bool offer = Session_.MayOfferAgain();
  if (BitBtn5->isVisible() != offer && isVisible()) BitBtn5->setVisible(offer);
}

// ---- window events ----------------------------------------------------------

// A theme changed while the program runs: the chat fields take its colours
// (once they exist; the constructor colours them itself).
void TFormPrepareGame::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && Memo1 != nullptr && Memo2 != nullptr) ColourChatFields();
}

void TFormPrepareGame::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) {
    event->accept();
  } else {
    event->ignore();
  }
}

// The default button: Enter that no control took sends the chat line. The
// buttons take Enter themselves, and so do both chat fields, which keep it
// for new lines (the log, read-only, swallows it).
void TFormPrepareGame::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && qobject_cast<TMemo*>(focusWidget()) == nullptr && BitBtn4->isEnabled()) {
    BitBtn4->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
