// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The splash picture and the victory picture, loaded from the resources.
#include "Pictures.h"

#include <QPixmap>
#include <QString>

QPixmap SplashPicture() { return QPixmap(QString::fromLatin1(SplashPicturePath)); }

QPixmap VictoryPicture() { return QPixmap(QString::fromLatin1(VictoryPicturePath)); }
