// A stand-in program for the key-state test: as soon as its application
// object exists, before any key event can have reached it, it prints which
// modifiers the program's key state reports as held, as
// "shift=0 ctrl=1 alt=0".
#include <QApplication>

#include <cstdio>

#include "platform/key_state.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    InstallPointerStateTracker();
    std::printf("shift=%d ctrl=%d alt=%d\n", GetAsyncKeyState(VirtualKey::Shift) != 0,
        GetAsyncKeyState(VirtualKey::Control) != 0, GetAsyncKeyState(VirtualKey::Alt) != 0);
    return 0;
}
