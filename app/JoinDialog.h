// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TJoinDialog, the join flow's address dialog: the caption, prompt and
// prefilled address field of a plain input dialog, and below them a live list
// of the games heard on the LAN. Choosing a game fills the field; OK takes
// the field's text, however it got there. The dialog only listens: it never
// connects and never sends anything.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameFinder.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

class TJoinDialog : public QDialog {
  Q_OBJECT

 public:
  // The list is refreshed this often while the dialog is shown.
  static constexpr int RefreshInterval = 200;  // ms
  // The data roles of a list entry: the address text, and the announced port.
  static constexpr int AddressRole = Qt::UserRole;
  static constexpr int PortRole = Qt::UserRole + 1;

  // Hosts announce on the game's `port`; `options` tune the finder (tests
  // give a short expiry or their own clock).
  TJoinDialog(QWidget* parent, const QString& caption, const QString& prompt, const QString& address,
              std::uint16_t port, TGameFinder::TOptions options = {});
  ~TJoinDialog() override;

  QLabel* Label1;         // the prompt
  QLineEdit* Edit1;       // the address, typed or chosen
  QLabel* Label2;         // the list's heading
  QListWidget* ListBox1;  // the games heard: "Имя — 192.168.1.23"
  QDialogButtonBox* Buttons;
  QTimer* Timer1;

  QString LabelText() const;
  QString Address() const;
  void SetAddress(const QString& address);

  // Reads what has been heard and brings the list up to date (the timer's step).
  void Timer1Timer();

  const TGameFinder& Finder() const { return *Finder_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // One listed game as shown.
  struct TEntry {
    QString Label;
    QString Address;
    std::uint16_t Port = 0;
    bool operator==(const TEntry&) const = default;
  };

  void Choose(QListWidgetItem* item);

  std::unique_ptr<TGameFinder> Finder_;
  std::vector<TEntry> Shown_;
};

// The join flow's address step: the dialog, modal, listening for games on
// `port`. On OK `address` takes the field's text (Windows-1251, up to its
// first line break) and the result is true; on Cancel nothing changes.
bool JoinAddressQuery(QWidget* parent, const QString& caption, const QString& prompt, std::uint16_t port,
                      std::string& address);
