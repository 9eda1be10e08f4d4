#pragma once
// What every test program's main does: GoogleTest, the application object on
// the platform the environment names (Qt's offscreen one when it names none)
// and the tests. A main that first prepares something of its own (a display)
// calls it too.

// Runs the program's tests and gives the exit code.
int RunTestProgram(int argc, char** argv);
