// TFormMain, the main window: the splash picture and the buttons to offer a
// game (host), to join one and to leave the program. Hosting and joining read
// the settings file, ask for the name (and the address, in a dialog that
// lists the games on the LAN), open the connection and hand over to the game
// window.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class TSession;

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  explicit TFormMain(TSession& session, QWidget* parent = nullptr);
  ~TFormMain() override;

  QLabel* Image1;
  QPushButton* BitBtn1;  // "Предложить поиграть"
  QPushButton* BitBtn2;  // "Войти в игру"
  QPushButton* BitBtn3;  // "Выйти"

  void setVisible(bool visible) override;

  void FormCreate();
  void FormDestroy();

 public slots:
  void BitBtn1Click();  // host
  void BitBtn2Click();  // join

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool AskPlayerName();

  TSession& Session_;
};

// The program's main window, created first at start-up; closing it ends the program.
extern TFormMain* FormMain;
