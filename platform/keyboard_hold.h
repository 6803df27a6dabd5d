#pragma once

// While a capture has the program's windows hidden, a window manager hands the keyboard focus
// to another program's window, and keys typed then (a second Return) would reach it. Holding
// the keyboard keeps every key for this program, which drops them; once a window of the
// program has the focus again its keys reach it as usual. Each platform's file defines these;
// the build picks the file.

// Takes the keyboard; false where it can't (another program holds it, a platform without a
// way), and the capture goes on without.
bool hold_keyboard();

// Gives the keyboard back; nothing when it isn't held.
void release_keyboard();
