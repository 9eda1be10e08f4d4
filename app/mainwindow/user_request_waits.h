#pragma once
// What a wait for an editor page owes a request of the user's to go
// elsewhere (a close, an end request, the tray's exit, a press or a key for
// another note or a command). The request counts from the moment it is
// given, whenever that is in the wait, until it is answered; the window asks
// whether one stands (rg_ZhuChuangKouLei::WaitForUserRequestMs). A page
// call's wait gives way to it once the page could have worked a while since
// the wait's first look; the open of a note gives what the user typed for it a
// longer while (OpenLeave). A page whose call gave way is not waited for
// again until it answers (WebEditorPages::CutWaitsForUser), so that one
// request is waited for once.
#include "app/mainwindow/open_leave.h"
#include "platform/process_stat.h"

#include <cstdint>

class UserRequestWaits {
public:
    // What held back the page whose process is pid (0 for none) until now:
    // how long its main thread and the window's own waited for a processor,
    // its stopped time, its processor time. Looks come a few times a second while a page keeps
    // the window waiting, later on a loaded machine; a count takes nothing
    // from before its first look, as it counts from what that look found.
    KeptTimes KeptNow(qint64 pid);

    // A page call's wait (waitNumber: BrowserBox::LiveWaitNumber) looks at
    // the page: the first look of each wait begins its count.
    void CallWaitLooks(int64_t waitNumber, qint64 pid);
    // Whether the call under way gives way to a request that stands: once
    // the page could have worked busyAfterMs since the wait's first look, or
    // limitMs of the time it was not stopped have passed since then.
    bool CallGivesWay(qint64 pid, qint64 busyAfterMs, qint64 limitMs);

    // The rule of the open under way.
    OpenLeave& Open() { return openLeave_; }

private:
    StoppedTime pageStopped_; // the page's process (or the program), at KeptNow's looks
    KeptTimes keptAtCallWait_; // at the first look of the page call's wait under way
    qint64 callWaitLookedAt_ = 0; // the time of that look
    int64_t keptWaitNumber_ = 0; // that wait's
    OpenLeave openLeave_;
};
