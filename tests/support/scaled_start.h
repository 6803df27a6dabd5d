#pragma once

#include <QByteArray>

// For test programs that run once per way a desktop announces a scale factor (Xft.dpi or Qt's
// scaling variables; quendrix_add_scaling_test in tests/CMakeLists.txt).

// Call first in main, before the application object: notes what this run announces, then takes
// the program's own start-up step, which clears Qt's scaling variables.
void start_scaled_run();

// What start_scaled_run found announced; empty when nothing was, and the run proves nothing.
QByteArray announced_scaling();
