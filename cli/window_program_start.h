#pragma once

// The console twin's part in a windowed command line: quendrix.exe, which lies beside it, with
// the same arguments, not waited for. Gives the exit status: 0 started, 1 not (saying why on
// standard error).
int start_window_program();
