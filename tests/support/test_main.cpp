// The main of every test program: an application object on Qt's offscreen
// platform (unless the environment names one, as the web engine tests under
// Xvfb do) and GoogleTest.
#include "tests/support/test_program.h"

int main(int argc, char** argv)
{
    return RunTestProgram(argc, argv);
}
