// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The splash picture and the victory picture, compiled into the program as
// Qt resources under :/pictures.
#pragma once

class QPixmap;

inline constexpr char SplashPicturePath[] = ":/pictures/splash.png";    // 500 x 286
inline constexpr char VictoryPicturePath[] = ":/pictures/victory.png";  // 255 x 203

QPixmap SplashPicture();
QPixmap VictoryPicture();
