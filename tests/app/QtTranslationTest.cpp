// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's standard dialogs speak Russian like the rest of the program: their
// buttons come from the system's Qt translations, loaded at start-up.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

#include "AppTestKit.h"

namespace {

using apptest::U;

TEST(QtTranslationTest, StandardButtonsAreRussian) {
  const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm");
  if (!QFileInfo::exists(file)) GTEST_SKIP() << "no " << file.toStdString() << " (qt6-translations-l10n)";

  // The message boxes of the program (ShowMessage, ShowErrorReport), and the
  // buttons of a question (with their keys). Qt's Russian keeps "OK" as it is.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), U("текст"),
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), U("Отмена"));
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), U("&Да"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), U("&Нет"));

  // The name and address dialogs (InputQuery); it lays out its buttons when shown.
  QInputDialog input;
  input.setLabelText(U("Введите, пожалуйста, своё имя:"));
  input.show();
  const auto* buttons = input.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), U("Отмена"));
  input.hide();
}

}  // namespace
