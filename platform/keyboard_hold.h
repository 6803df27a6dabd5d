#pragma once

#include <QWindow>

// While a capture has the program's windows hidden, a window manager hands the keyboard focus
// to another program's window, and keys typed then (a second Return) would reach it. Holding
// the keyboard drops every key until window has the focus again; from then on its keys reach
// it as usual, even before the hold ends (on X11 any window of the program's with the focus
// gets its keys). Each platform's file defines these; the build picks the file.

// Takes the keyboard in two steps, so that the window system can answer while the program goes
// on (hides its windows): the hold is asked for at once, ahead of everything the program asks
// after it, and the answer is read later: false where the keyboard can't be held (another
// program holds it, a platform without a way), and the capture goes on without. Every ask
// takes one answer.
void ask_for_keyboard_hold(const QWindow *window);
bool keyboard_hold_answer();

// Gives the keyboard back; nothing when it isn't held.
void release_keyboard();
