#pragma once
// The window of a drawn dialog: a top-level form (owned by another window
// when one is given) that gives its design size, creates its controls once,
// hears of close requests and reports once when its window is gone. The
// object may outlive its window; DestroyWindow hides it and releases it
// later on the user-interface thread.
#include "platform/object_protocol.h"

#include <QWidget>

#include <functional>

// Gives control the font of a FontSpecText ("微软雅黑, 15, 0, 0, 0, 0, 0").
void SetControlFontSpec(QWidget& control, const Text& fontSpec);

class DialogForm : public QWidget, public PlatformObject {
    PLATFORM_CLASS(DialogForm, PlatformObject)
public:
    DialogForm();
    ~DialogForm() override;

    // The size the form is designed at, in device pixels.
    virtual int32_t GetDesignWidth() { return width(); }
    virtual int32_t GetDesignHeight() { return height(); }

    // Creates the window at its design size, owned by owner's window when
    // owner is given, with the window flags given; creates the controls
    // (CreateControls, which binds their events) and then runs OnCreated.
    // The window is not shown.
    void CreateForm(QWidget* owner, Qt::WindowFlags flags);
    bool IsWindowDestroyed() const { return windowDestroyed_; }

    // Hides the window, runs OnDestroyed and reports the dialog's result
    // (once), then releases the object through the event loop unless
    // ReleasesItself is false (an object its caller owns).
    void DestroyWindow();
    bool ReleasesItself = true;

    // The answer the dialog hands to whoever waits for it; read when the
    // window is destroyed.
    virtual int32_t DialogResult() const { return 0; }

    // Told once, with DialogResult, when the window is destroyed; with
    // NoDialogResult when the object dies with its window still open (its
    // owner was deleted).
    static constexpr int32_t NoDialogResult = INT32_MIN;
    std::function<void(int32_t)> Finished;

protected:
    // Lets a form whose object stays be created again after DestroyWindow.
    void ForgetDestroyedWindow() { windowDestroyed_ = false; }

    virtual void CreateControls() { }
    virtual void OnCreated() { }
    // A close request from the title bar's close box; false keeps it open.
    virtual bool OnClosing() { return true; }
    virtual void OnDestroyed() { }

    void closeEvent(QCloseEvent* event) override;

private:
    bool windowDestroyed_ = false;
    bool controlsCreated_ = false;
};
