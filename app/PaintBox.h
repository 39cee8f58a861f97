// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TPaintBox: a paint area. Its owner supplies what to paint and what a mouse
// button press means; the widget itself draws nothing.
#pragma once

#include <QWidget>

#include <functional>

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr);

  // Paints the area with a painter on it (the paint event).
  std::function<void(QPainter&)> OnPaint;
  // A mouse button went down: the button, the modifier keys and the position
  // in pixels relative to the area's top-left corner.
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;

 signals:
  // After every paint event, once the picture is on the area.
  void Painted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
