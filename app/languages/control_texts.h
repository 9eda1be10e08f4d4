#pragma once
// What the language pack reads and writes of each kind of control: a list
// of kinds, tested in order, each naming its texts by the kind words that end
// their keys ("按钮.标题"). A control kind that is built later joins the
// list with one line in ControlKinds.
#include "platform/runtime_types.h"

#include <QList>

#include <functional>

class QObject;

struct ControlText {
    Text Kind; // appended to the control's name in the key, e.g. "按钮.提示"
    std::function<Text(QObject*)> Get;
    std::function<void(QObject*, const Text&)> Set;
    bool ListItems = false; // only when the caller asks for list items
};

struct ControlKind {
    std::function<bool(QObject*)> Matches;
    // The first text is the caption, which names the control when the caller
    // gives no name.
    QList<ControlText> Texts;
};

// The kinds in the order they are tested: check box before button (a check
// box is also a button).
const QList<ControlKind>& ControlKinds();

// The kind of the control, or null for a control the packs leave alone.
const ControlKind* FindControlKind(QObject* control);
