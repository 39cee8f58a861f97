// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The paint area: hands painting and mouse presses to its owner.
#include "PaintBox.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::paintEvent(QPaintEvent*) {
  {
    QPainter painter(this);
    if (OnPaint) OnPaint(painter);
  }
  emit Painted();
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) {
    // Whole pixels, cut towards the top-left as the pixel grid lies.
    const QPointF at = event->position();
    OnMouseDown(event->button(), event->modifiers(), static_cast<int>(std::floor(at.x())),
                static_cast<int>(std::floor(at.y())));
  }
  event->accept();
}

// The second press of a double click is a press like any other.
void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
