#pragma once

// The steps of saving a capture have names, so that a test can end the program between any two
// of them and look at what such a kill leaves behind. The program itself never watches them.
using SaveStepObserver = void (*)(const char *step);

// Installs the observer that save_step() tells (nullptr: none, the default).
void set_save_step_observer(SaveStepObserver observer);

// Tells the observer, if there is one, that step is about to be taken.
void save_step(const char *step);
