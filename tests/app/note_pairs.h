#pragma once
// The web notes of the sample tree that the window tests move between, and
// the steps of a crash of their page with a click during the reload: shared
// by the tests that drive the window by calls and those that drive it by
// real input.
#include "app/mainwindow/main_window.h"
#include "tests/app/window_input.h"
#include "tests/support/slow_page.h"

#include <QTimer>

#include <functional>

// Two notes of one web type, how the page's editor is driven (its object,
// getter and setter) and the element that takes typing.
struct NotePair {
    Text first;
    Text second;
    int32_t type;
    QString object;
    QString getter;
    QString setter;
    QString area;
};

inline const NotePair NotePairs[] = {
    { QStringLiteral("Calvenor\\MD"), QStringLiteral("Calvenor\\MD2"), 2,
        QStringLiteral("window.MarkdownEditor"), QStringLiteral("getMarkdown"), QStringLiteral("setMarkdown"),
        QStringLiteral(".cm-content") },
    { QStringLiteral("Calvenor\\网页"), QStringLiteral("Calvenor\\MD2\\子网页"), 1,
        QStringLiteral("window.HtmlEditor"), QStringLiteral("getHTML"), QStringLiteral("setHTML"),
        QStringLiteral(".jodit-wysiwyg") },
};

// A plain note to leave the web notes for.
inline const Text AwayNote = QStringLiteral("Calvenor\\文本");

// The texts the tests give the first and the second note of a pair.
inline const Text FirstNoteText = QStringLiteral("AAAA first note");
inline const Text SecondNoteText = QStringLiteral("BBBB second note");

// The moments of a reload after a crash at which the tests click: -1 the
// moment the reload is seen waiting for its new page, else milliseconds
// after the crash.
inline constexpr int ReloadClickMoments[] = { -1, 100, 200, 300, 500 };

// Ends the process of the open note's page as a crash would and calls click
// once at the moment (one of ReloadClickMoments); false when the page had
// no process or the moment never came.
inline bool ClickDuringReloadAfterCrash(
    rg_ZhuChuangKouLei& window, int32_t type, int delayMs, const std::function<void()>& click)
{
    BrowserBox& page = window.WebEditorBrowser(type);
    const qint64 killedProcess = page.RenderProcessId();
    if (!KillPageProcess(page))
        return false;
    bool clicked = false;
    const auto clickOnce = [&] {
        if (!clicked) {
            clicked = true;
            click();
        }
    };
    QTimer reloading;
    if (delayMs < 0) {
        // The page is loading again in a new process: the reload waits for it.
        QObject::connect(&reloading, &QTimer::timeout, [&] {
            const qint64 now = page.RenderProcessId();
            if (now > 0 && now != killedProcess && !window.WebEditors.IsPageReady(type))
                clickOnce();
        });
        reloading.start(2);
    } else {
        QTimer::singleShot(delayMs, &reloading, clickOnce);
    }
    return Eventually([&] { return clicked; });
}
