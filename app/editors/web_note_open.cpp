// A document into a page: the open of a note, and a text that replaces the
// page's document.
#include "app/editors/web_editor_pages.h"
#include "app/editors/web_page_scripts.h"

#include "core/texts/escaping.h"
#include "core/texts/html_filter.h"
#include "platform/files.h"
#include "platform/message_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace page_scripts;

bool WebEditorPages::LoadWebEditor(const Text& text, int32_t type, const Text& selection, bool opensNote)
{
    PageState& page = Page(type);
    // A text that opens no note replaces the document of the note the page
    // holds (if any), as an edit of it would.
    const int64_t token = opensNote ? ++lastNoteToken_ : page.noteToken;
    page.holdsNote = false;
    page.noteToken = 0;
    if (!WaitUntilReady(page))
        return false;
    if (giveUpReadyWait_) {
        LookWhenFree(page);
        return false;
    }
    // The open note's text goes in through DocumentAsOpened: while the page
    // holds it unchanged, its getter gives back that very string.
    ScriptStatus status;
    takingNote_ = &page;
    Call(page, SetterScript(page.object, page.setter, text, selection, opensNote, token), &status);
    takingNote_ = nullptr;
    // The setter gives no value; no answer at all means the page is gone or
    // hung, and may still hold the note that was open before.
    page.holdsNote = status == ScriptStatus::Answered || status == ScriptStatus::NoValue;
    if (page.holdsNote)
        page.noteToken = token;
    if (!page.holdsNote && page.ready) {
        MakeReadOnlyLater(page);
        // The wait was given up (a hung page has a look of its own).
        LookWhenFree(page);
    } else if (page.holdsNote && page.lockedAfterFailedLoad && SetReadOnly(type, false))
        page.lockedAfterFailedLoad = false;
    return page.holdsNote;
}

bool WebEditorPages::ReplaceWebEditorText(const Text& text, int32_t type, ScriptStatus* status)
{
    ScriptStatus ignored;
    ScriptStatus& outcome = status ? *status : ignored;
    PageState& page = Page(type);
    if (!page.ready || !page.holdsNote) {
        outcome = ScriptStatus::NoWebView;
        return false;
    }
    // 1 once the page replaced its document; a page without the function
    // (or one that threw) gives no value.
    const Text answer = Read(page,
        QStringLiteral("replaceDocument('") + EscapeForScriptString(text) + QStringLiteral("');"), 0,
        &outcome);
    return outcome == ScriptStatus::Answered && answer == QStringLiteral("1");
}
