// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The board's paint area: the cell cursor, the keys and mouse moves handed
// to its owner, and what assistive technology is told.
#include "BoardBox.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

TBoardBox::TBoardBox(QWidget* parent) : TPaintBox(parent) {}

void TBoardBox::SetCursor(int x, int y) {
  x = std::clamp(x, 1, BoardSize);
  y = std::clamp(y, 1, BoardSize);
  if (x == CursorX_ && y == CursorY_) return;
  CursorX_ = x;
  CursorY_ = y;
  update();
  AnnounceCursor();
}

TBoardOverlay TBoardBox::CursorOverlay() const {
  TBoardOverlay overlay;
  if (ShowsCursor()) {
    overlay.CursorX = CursorX_;
    overlay.CursorY = CursorY_;
  }
  return overlay;
}

QString TBoardBox::CellText(int x, int y) const {
  if (!ReadCells || !OnBoard(x, y)) return QString();
  return ::CellText(x, y, ReadCells()[static_cast<std::size_t>(BoardCellIndex(x, y))]);
}

// As item views do: a Focus event naming the child that has the focus now.
void TBoardBox::AnnounceCursor() {
  if (!QAccessible::isActive() || !hasFocus()) return;
  QAccessibleEvent event(this, QAccessible::Focus);
  event.setChild(BoardCellIndex(CursorX_, CursorY_));
  QAccessible::updateAccessibility(&event);
}

void TBoardBox::AnnounceChanges() {
  if (!ReadCells) return;
  const TCellStates now = ReadCells();
  const bool first = !Known_;  // just shown: nothing to compare with
  Known_ = true;
  for (int y = 1; y <= BoardSize; ++y) {
    for (int x = 1; x <= BoardSize; ++x) {
      const auto i = static_cast<std::size_t>(BoardCellIndex(x, y));
      if (now[i] == Told_[i]) continue;
      Told_[i] = now[i];
      if (first) continue;
      if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(BoardCellIndex(x, y));
        QAccessible::updateAccessibility(&event);
      }
      emit CellChanged(x, y);
    }
  }
}

void TBoardBox::paintEvent(QPaintEvent* event) {
  TPaintBox::paintEvent(event);
  AnnounceChanges();
}

void TBoardBox::keyPressEvent(QKeyEvent* event) {
  if (OnKey && OnKey(event)) {
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      SetCursor(CursorX_ - 1, CursorY_);
      break;
    case Qt::Key_Right:
      SetCursor(CursorX_ + 1, CursorY_);
      break;
    case Qt::Key_Up:
      SetCursor(CursorX_, CursorY_ - 1);
      break;
    case Qt::Key_Down:
      SetCursor(CursorX_, CursorY_ + 1);
      break;
    case Qt::Key_Home:
      SetCursor(1, CursorY_);
      break;
    case Qt::Key_End:
      SetCursor(BoardSize, CursorY_);
      break;
    default:
      TPaintBox::keyPressEvent(event);  // not the board's: the window may want it
      return;
  }
  event->accept();
}

void TBoardBox::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) {
    const QPointF at = event->position();
    OnMouseMove(event->buttons(), static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  }
  event->accept();
}

void TBoardBox::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) {
    const QPointF at = event->position();
    OnMouseUp(event->button(), static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  }
  event->accept();
}

void TBoardBox::focusInEvent(QFocusEvent* event) {
  TPaintBox::focusInEvent(event);
  update();
  AnnounceCursor();
}

void TBoardBox::hideEvent(QHideEvent* event) {
  TPaintBox::hideEvent(event);
  Known_ = false;  // the next showing is a new game: its first look is not news
}

void TBoardBox::focusOutEvent(QFocusEvent* event) {
  TPaintBox::focusOutEvent(event);
  update();
  if (OnFocusOut) OnFocusOut();
}
