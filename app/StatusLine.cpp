// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The status line and the windows' roles for screen readers.
#include "StatusLine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>

#include <algorithm>

namespace {

class TStatusLineAccessible : public QAccessibleWidget {
 public:
  explicit TStatusLineAccessible(TStatusLine* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description) return static_cast<const TStatusLine*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

// A top-level window of ours: a window (a frame to AT-SPI), named by its title.
class TWindowAccessible : public QAccessibleWidget {
 public:
  explicit TWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

QAccessibleInterface* WindowAccessibleFactory(const QString&, QObject* object) {
  if (auto* line = qobject_cast<TStatusLine*>(object)) return new TStatusLineAccessible(line);
  auto* widget = qobject_cast<QWidget*>(object);
  // Only our own plain windows: Qt's dialogs and main windows have their roles.
  if (widget != nullptr && widget->isWindow() && widget->metaObject()->superClass() == &QWidget::staticMetaObject &&
      widget->objectName().startsWith(QLatin1String("Form")))
    return new TWindowAccessible(widget);
  return nullptr;
}

}  // namespace

TStatusLine::TStatusLine(QWidget* parent) : QLabel(parent), Flusher_(new QTimer(this)) {
  InstallWindowAccessibility();
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  // Never empty: a label without a name of its own would tell each change of
  // its text as a change of its name, besides the change said here.
  setAccessibleName(QStringLiteral(" "));
  Flusher_->setSingleShot(true);
  connect(Flusher_, &QTimer::timeout, this, &TStatusLine::Flush);
}

void TStatusLine::Show(const QString& status, const QString& news) {
  if (status == text()) return;
  setText(status);
  Pending_.append({status, news, true});
  Schedule();
}

void TStatusLine::Say(const QString& text) {
  Pending_.append({text, QString(), false});
  Schedule();
}

void TStatusLine::Schedule() {
  if (Flusher_->isActive()) return;
  // Once this pass of the event loop is over, and not sooner than the gap.
  const qint64 since = SinceSpoken_.isValid() ? SinceSpoken_.elapsed() : MinimumGapMs;
  Flusher_->start(static_cast<int>(std::max<qint64>(0, MinimumGapMs - since)));
}

// The name change is the event screen readers speak.
void TStatusLine::Flush() {
  if (Pending_.isEmpty()) return;
  // Every chat line; of each status but the newest, what happened; the
  // newest status whole.
  qsizetype newest = -1;
  for (qsizetype i = 0; i < Pending_.size(); ++i)
    if (Pending_[i].Status) newest = i;
  QStringList said;
  for (qsizetype i = 0; i < Pending_.size(); ++i) {
    const TItem& item = Pending_[i];
    const QString& part = !item.Status || i == newest ? item.Text : item.News;
    if (!part.isEmpty()) said << part;
  }
  Pending_.clear();
  Spoken_ = said.join(QLatin1Char(' '));
  setAccessibleName(Spoken_);
  SinceSpoken_.start();
}

void InstallWindowAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&WindowAccessibleFactory);
    return true;
  }();
  (void)installed;
}
