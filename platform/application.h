#pragma once
class QApplication;

// Sets what the process environment must hold before the QApplication is
// built: the program scales its own sizes (Qt's high-DPI scaling off), the web
// engine shares GL contexts, and when it draws without the GPU it draws
// through the software scene graph and no OpenGL driver is loaded; when
// running as root, the web engine's sandbox is switched off (it refuses to
// start otherwise), and without the sandbox it starts no zygote.
void PrepareApplicationEnvironment();

// Settings that need the application object: the DPI scale from the screen,
// the pointer-state tracker, and the font substitutions for the Chinese face
// names the program's texts and settings use.
void ConfigureApplication(QApplication& application);
