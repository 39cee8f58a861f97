// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A board and its cells as accessible objects.
#include "BoardAccessible.h"

#include <QAccessible>
#include <QWidget>
#include <QWindow>

#include "BoardBox.h"
#include "BoardRender.h"
#include "UiText.h"

namespace {

// One cell: no widget of its own, so its interface is registered with Qt's
// accessibility cache by the board's interface, which releases it again.
class TBoardCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TBoardCellAccessible(TBoardBox* board, int x, int y) : Board_(board), X_(x), Y_(y) {}

  // Board_ is a QPointer, which turns null when the board is destroyed. A cell interface that
  // outlives its board then reports itself invalid, and the methods that read the board return
  // empty values.
  bool isValid() const override { return !Board_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return Board_ ? Board_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return Board_ ? QAccessible::queryAccessibleInterface(Board_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text type) const override {
    if (!Board_ || type != QAccessible::Name) return QString();
    return Board_->CellText(X_, Y_);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!Board_) return QRect();
    // Accessibility rectangles are in screen coordinates, so the cell's corner is mapped from the
    // board's own pixels.
    const QPoint topLeft = Board_->mapToGlobal(QPoint(CellToPixel(X_), CellToPixel(Y_)));
    return QRect(topLeft, QSize(CellPixels, CellPixels));
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!Board_) return state;
    state.focusable = true;
    state.invisible = !Board_->isVisible();
    state.focused = Board_->ShowsCursor() && Board_->CursorX() == X_ && Board_->CursorY() == Y_;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // With two base classes the cast has to pick the table-cell one: a plain this turned into
    // void* would be read as the wrong base.
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Board cells count from 1 and Qt's tables from 0: cell (5, 3) is column 4, row 2.
  int columnIndex() const override { return X_ - 1; }
  int rowIndex() const override { return Y_ - 1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  QPointer<TBoardBox> Board_;
  int X_;
  int Y_;
};

constexpr int CellCount = BoardSize * BoardSize;

}  // namespace

QAccessibleInterface* BoardAccessibleFactory(const QString&, QObject* object) {
  // Null for other objects lets Qt go on to its remaining factories.
  if (auto* board = qobject_cast<TBoardBox*>(object)) return new TBoardAccessible(board);
  return nullptr;
}

void InstallBoardAccessibility() { QAccessible::installFactory(&BoardAccessibleFactory); }

void AdoptBoardAccessibility(TBoardBox* board) {
  InstallBoardAccessibility();
  // The factory has to be installed before this, or the next query would build the plain interface
  // again. Deleting by id also takes the old one out of Qt's cache, which would otherwise keep
  // returning it. An interface that is already a TBoardAccessible stays.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(board);
      made != nullptr && dynamic_cast<TBoardAccessible*>(made) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

QAccessibleInterface* BoardCellInterface(TBoardBox* board, int x, int y) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(board);
  // Checked before the index is computed, because an off-board cell can give a valid index: (11,
  // 1) gives 10, which is cell (1, 2).
  if (iface == nullptr || !OnBoard(x, y)) return nullptr;
  return iface->child(BoardCellIndex(x, y));
}

TBoardAccessible::TBoardAccessible(TBoardBox* board) : QAccessibleWidget(board, QAccessible::Table) {}

TBoardAccessible::~TBoardAccessible() {
  // An id of 0 marks a cell that was not asked for. The others belong to Qt's cache, so they are
  // released through it by id.
  for (const QAccessible::Id id : Cells_)
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
}

// The cast holds because the constructor takes nothing but a TBoardBox.
TBoardBox* TBoardAccessible::Board() const { return static_cast<TBoardBox*>(widget()); }

void* TBoardAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

// Makes a cell on first request: index 42 becomes x = 42 % 10 + 1 = 3 and y = 42 / 10 + 1 = 5. The
// id is a reference into Cells_, so storing it makes later calls find the same interface.
QAccessibleInterface* TBoardAccessible::child(int index) const {
  if (index < 0 || index >= CellCount) return nullptr;
  QAccessible::Id& id = Cells_[static_cast<std::size_t>(index)];
  if (id == 0) {
    id = QAccessible::registerAccessibleInterface(
        new TBoardCellAccessible(Board(), index % BoardSize + 1, index / BoardSize + 1));
  }
  return QAccessible::accessibleInterface(id);
}

int TBoardAccessible::childCount() const { return CellCount; }

int TBoardAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
  // Cells are matched by cache id; one that child() has not made yet still has id 0 and cannot
  // match.
  for (std::size_t i = 0; i < Cells_.size(); ++i)
    if (Cells_[i] == id && id != 0) return static_cast<int>(i);
  return -1;
}

QAccessibleInterface* TBoardAccessible::childAt(int x, int y) const {
  const QPoint local = Board()->mapFromGlobal(QPoint(x, y));
  // The widget's rectangle rules out negative positions; the BoardPixels limits rule out any part
  // of the widget beyond the cells.
  if (!Board()->rect().contains(local) || local.x() >= BoardPixels || local.y() >= BoardPixels) return nullptr;
  return child(BoardCellIndex(PixelToCell(local.x()), PixelToCell(local.y())));
}

QAccessibleInterface* TBoardAccessible::focusChild() const {
  if (!Board()->ShowsCursor()) return nullptr;
  return child(BoardCellIndex(Board()->CursorX(), Board()->CursorY()));
}

QAccessibleInterface* TBoardAccessible::cellAt(int row, int column) const {
  // The column needs its own check: row 0, column 10 would give index 10, the first cell of the
  // next row.
  if (row < 0 || row >= BoardSize || column < 0 || column >= BoardSize) return nullptr;
  return child(row * BoardSize + column);
}

int TBoardAccessible::columnCount() const { return BoardSize; }

int TBoardAccessible::rowCount() const { return BoardSize; }

QString TBoardAccessible::columnDescription(int column) const { return ColumnName(column + 1); }

QString TBoardAccessible::rowDescription(int row) const { return QString::number(row + 1); }
