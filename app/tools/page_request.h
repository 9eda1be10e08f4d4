#pragma once
// What an editor page's message asks of the program, read strictly: the page
// shows documents that may hold anything, so a message is a request only when
// it is a JSON object with a known action (and, for media, a known kind).
#include "platform/runtime_types.h"

#include <QJsonObject>

struct PageRequest {
    enum Kind { Unknown, LocalImage, LocalMedia, LocalFileForLink };
    Kind What = Unknown;
    Text Title; // of the file dialog
    Text Filter;
    Text FolderKind; // the folder below filedata\ the copy goes to
    Text ReplyAction;
    Text FailureText;
    QJsonObject Message; // every member, sent back in the reply
};

// The characters of an unknown message that a message box shows: a page may
// send megabytes, and the box lays out all it is given.
constexpr qsizetype MaxShownPageMessage = 300;

PageRequest ReadPageRequest(const Text& message);
// The message as the box of unknown requests shows it: its first
// MaxShownPageMessage characters, and "…" when there was more.
Text ShownPageMessage(const Text& message);
// The compact JSON reply: the request's own members, "action" set to the
// reply action and "path" to the copy's path below editor\ with "/".
Text PageReplyText(const PageRequest& request, const Text& relativePath);
