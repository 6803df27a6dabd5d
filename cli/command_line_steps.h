#pragma once

// The moments of a command-line capture, for the benchmark (bench/quendrix_bench.cpp). With
// QUENDRIX_STEP_TIMES set to the steady clock's nanoseconds at the moment the process was
// started, the program notes each step and, at its end, says on standard error how long each
// took. Without it nothing is noted or said.
namespace command_line_steps {

enum class Step {
    Main,        // main() entered: the program and its libraries are loaded
    Connected,   // the display reached (the windowless grabber made)
    Prepared,    // the names, the destination
    GrabStarted, //
    Grabbed,     //
    Encoding,    // the PNG begins (the temporary file is open)
    Encoded,     // the PNG is written and closed
    Done,        // the name claimed, the path printed: the process ends
};

// Notes that step is reached now.
void note(Step step);

// Notes the steps of the save from the saving's own step names (save_steps.h).
void follow_the_save();

// Prints the steps' durations in ms, where they were asked for.
void report();

} // namespace command_line_steps
