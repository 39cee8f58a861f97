// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and end of the program: the program's one game session, the
// hooks through which it beeps, shows the victory dialog and wakes the game
// window, and the three windows, created in the order main window, game
// window, victory dialog.
#pragma once

class TSession;

// Application-wide settings the window layouts were made for: a font of
// 11 pixels (8 points at 96 dots per inch), so that every caption fits its
// control; and Qt's Russian texts of its standard dialogs. Needs the
// application object.
void SetUpApplication();

// Loads Qt's own Russian translation of its standard dialogs and buttons
// ("ОК", "Отмена") from the system's Qt translations. False when the file is
// not there: the buttons then keep their English texts.
bool LoadQtTranslations();

// The system's default beep, from any thread (a network thread's beep is
// handed to the user-interface thread).
void BeepWithSystem();

// Draws the opponent's board as the winning shot left it, then shows the
// victory dialog modally; returns when it is closed.
void ShowVictoryDialog();

// The session the windows play through; exists from CreateForms to DestroyForms.
TSession& GameSession();

// Gives the program's session the beep, victory and wake hooks of the
// running program.
void InstallHooks();

// Creates the session, then FormMain (which creates the board bitmap),
// FormPrepareGame and FormWin, in this order, and wires the game window's
// Cancel back to the main window. Needs the application object.
void CreateForms();

// The end: destroys FormMain (closing the connection and ending its thread,
// then freeing the board bitmap), the other two windows and the session.
void DestroyForms();
