// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TBoardBox: the paint area of one board, for the keyboard and for screen
// readers as well as the mouse. A board that has the focus shows a cell
// cursor that the arrow keys move; every other key, the mouse's moves and
// releases, and what a cell holds are its owner's to say. To assistive
// technology the board is a table of 10 x 10 cells (TBoardAccessible) whose
// focused cell is the cursor's, named as players name cells ("Д5: ранен").
#pragma once

#include <QString>

#include <array>
#include <functional>

#include "BoardRender.h"
#include "PaintBox.h"
#include "UiText.h"

class QKeyEvent;

// A cell's place among a board's 100 cells: reading order, row by row, each
// row from А to К; (x, y) is at (y - 1) * 10 + (x - 1).
inline int BoardCellIndex(int x, int y) { return (y - 1) * BoardSize + (x - 1); }
using TCellStates = std::array<TCellState, BoardSize * BoardSize>;

class TBoardBox : public TPaintBox {
  Q_OBJECT

 public:
  explicit TBoardBox(QWidget* parent = nullptr);

  // A key pressed while the board has the focus; true when the owner took
  // it. The arrow keys the owner leaves move the cursor.
  std::function<bool(QKeyEvent*)> OnKey;
  // The mouse moved with a button held, or a button went up: position in
  // pixels relative to the board, as for OnMouseDown.
  std::function<void(Qt::MouseButtons, int x, int y)> OnMouseMove;
  std::function<void(Qt::MouseButton, int x, int y)> OnMouseUp;
  // The board lost the keyboard focus.
  std::function<void()> OnFocusOut;
  // What is known of every cell now, by BoardCellIndex.
  std::function<TCellStates()> ReadCells;

  // The cell cursor, 1..10 each way; shown only while the board has the focus.
  int CursorX() const { return CursorX_; }
  int CursorY() const { return CursorY_; }
  // Moves the cursor, kept on the board; a screen reader hears the new cell.
  void SetCursor(int x, int y);
  bool ShowsCursor() const { return hasFocus(); }
  // The cursor as the board's overlay (none while the board has no focus).
  TBoardOverlay CursorOverlay() const;

  // The text of cell (x, y) for assistive technology, "Д5: ранен" ("" without
  // an owner).
  QString CellText(int x, int y) const;
  // Announces every cell that changed since the board was last shown: a
  // shot's result, a ship put down. Runs after every paint.
  void AnnounceChanges();

 signals:
  // What a cell shows changed, and assistive technology has been told.
  void CellChanged(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void AnnounceCursor();

  int CursorX_ = 1;
  int CursorY_ = 1;
  // What the cells showed when the board was last painted; none while it
  // has not been painted since it was shown.
  TCellStates Told_{};
  bool Known_ = false;
};
