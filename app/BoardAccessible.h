// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The boards through Qt's accessibility interface: a board is a table of
// ten rows (1..10) and ten columns (А..К); its children are the 100 cells,
// in reading order (row by row, each row from А to К); the focused child is
// the cell under the cursor while the board has the focus.
#pragma once

#include <QAccessibleWidget>
#include <QPointer>

#include <array>

class TBoardBox;

// Makes the boards' accessible interfaces; installed once, before any board
// is asked for its interface (AdoptBoardAccessibility installs it too).
QAccessibleInterface* BoardAccessibleFactory(const QString& className, QObject* object);
void InstallBoardAccessibility();
// Gives a board just made its table of cells: an interface made while the
// widget was still being built (a screen reader asks as soon as a widget
// exists) is the plain widget's, so it goes, and the next question gets the
// board's. The window that makes a board calls it.
void AdoptBoardAccessibility(TBoardBox* board);

// The interface of cell (x, y) of a board; its index among the board's
// children is BoardCellIndex(x, y).
QAccessibleInterface* BoardCellInterface(TBoardBox* board, int x, int y);

class TBoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TBoardAccessible(TBoardBox* board);
  ~TBoardAccessible() override;

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int columnCount() const override;
  int rowCount() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int row) const override;
  int selectedCellCount() const override { return 0; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  TBoardBox* Board() const;
  // The cells' interfaces, made when first asked for and owned by Qt's
  // accessibility cache; released with the board's interface.
  mutable std::array<QAccessible::Id, 100> Cells_{};
};
