#pragma once
// What the window's title tells of a failure beside the program's name: which
// case it is and its text. The case says how long the notice lasts, and
// whether another notice may take its place.
#include "platform/runtime_types.h"

class TitleNotice {
public:
    enum class Case {
        None,
        // A note did not open (its page was not ready, or the open was left
        // for a command): the next note to open puts it out of date.
        NoteNotOpened,
        // An open the user left for another note: that note opens, and the
        // title says the first one did not, until a save goes through.
        OpenLeftForAnotherNote,
        // A save failed (the page did not answer, or held another note).
        SaveFailed,
        // Why the open note is read-only.
        ReadOnly,
        // What was typed for a note went nowhere: keys given to a page that
        // holds no open note, or typed over the notice of a note that did
        // not open, or for a note whose open was given up, or dropped by a
        // question about a save; or an edit command (清空, 粘贴) the page
        // did not answer.
        TypingNotTaken,
        // The page's process ended under the open note, with what was typed
        // into it since the last save.
        PageCrashed,
    };

    Case Told() const { return case_; }
    bool Tells(Case what) const { return case_ == what; }
    bool TellsAnything() const { return case_ != Case::None; }
    const Text& TextTold() const { return text_; }

    // Whether the next note to open puts the notice out of date.
    bool GoesWhenANoteOpens() const { return GoesWhenANoteOpens(case_); }
    // What the user typed was lost: the notice lasts over the notes opened
    // next, whatever the user does, until the user has edited a note since
    // (a save wrote a change).
    bool TellsOfALostEdit() const { return case_ == Case::TypingNotTaken || case_ == Case::PageCrashed; }
    // Whether a save that went through takes the notice away; wroteChange:
    // it wrote the note's text. A notice of a lost edit stays over a save
    // that only found the note as it was.
    bool GoesWithSave(bool wroteChange) const { return wroteChange || !TellsOfALostEdit(); }
    // Whether a notice of the case, told only where nothing else is told,
    // takes this one's place: one that lasts beyond the next open takes the
    // place of one that does not.
    bool GivesWayTo(Case what) const
    {
        return case_ == Case::None || (GoesWhenANoteOpens(case_) && !GoesWhenANoteOpens(what));
    }

    void Tell(Case what, const Text& text)
    {
        case_ = what;
        text_ = text;
    }
    void Clear() { Tell(Case::None, Text()); }

private:
    static bool GoesWhenANoteOpens(Case what) { return what == Case::NoteNotOpened; }

    Case case_ = Case::None;
    Text text_;
};
