#pragma once
// The scripts and the polling that the web editor pages' files share: what
// the program asks a page, and how it waits for the answer.
#include "app/editors/web_editor_pages.h"
#include "core/texts/escaping.h"

#include <QElapsedTimer>

namespace page_scripts {

// Where a page keeps the open note's text as it went in, to tell at a save
// whether the document has changed since: a text the page cannot hold as it
// is (unpaired surrogates) is compared as the page took it.
inline const Text DocumentAsOpened = QStringLiteral("window.noteAsOpened");

inline Text Flag(int32_t value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Where a page keeps the token of the note it holds (see NoteToken); set
// only once the setter went through.
inline const Text NoteTokenName = QStringLiteral("window.noteToken");

// The call that puts a document into a page: setter('text'[, selection]),
// through DocumentAsOpened when it opens a note, then the note's token (0
// for a text that is no note that opened). Built in one buffer: the text may
// be megabytes.
inline Text SetterScript(const Text& object, const Text& setter, const Text& text, const Text& selection,
    bool opensNote, int64_t token)
{
    const Text literal = EscapeForScriptString(text);
    Text script;
    script.reserve(
        object.size() + setter.size() + DocumentAsOpened.size() + literal.size() + selection.size() + 16);
    script += object;
    script += QLatin1Char('.');
    script += setter;
    script += QLatin1Char('(');
    if (opensNote) {
        script += DocumentAsOpened;
        script += QLatin1Char('=');
    }
    script += QLatin1Char('\'');
    script += literal;
    script += QLatin1Char('\'');
    if (!selection.isEmpty()) {
        script += QStringLiteral(", ");
        script += selection;
    }
    script += QStringLiteral(");");
    script += NoteTokenName + QLatin1Char('=') + QString::number(token) + QLatin1Char(';');
    return script;
}

// 1 once the page's editor object is there (its script has run) and ready.
inline Text ReadyPoll(const Text& object)
{
    return QStringLiteral("(typeof ") + object + QStringLiteral(" === 'object' && ") + object
        + QStringLiteral(".isReady()) ? 1 : 0");
}

// The key of the mark that follows the user's input into a page (see
// InputGiven): one no keyboard here has, which the pages swallow.
constexpr Qt::Key InputMarkKey = Qt::Key_F24;

// True in the page once it has counted the mark (or when it counts none:
// not one of the program's pages).
inline Text InputMarkCounted(int64_t mark)
{
    return QStringLiteral("(typeof window.inputMarks!=='number'||window.inputMarks>=") + QString::number(mark)
        + QStringLiteral(")");
}

// The script, answering null until the page has counted the mark (none: as it is).
inline Text MarkGuarded(const Text& script, int64_t mark)
{
    if (mark == 0)
        return script;
    Text guarded = script;
    if (guarded.endsWith(QLatin1Char(';')))
        guarded.chop(1);
    return QLatin1Char('(') + InputMarkCounted(mark) + QStringLiteral("?(") + guarded
        + QStringLiteral("):null)");
}

// The page's value, a string with each lone surrogate (a note's file may
// hold one) turned into one U+FFFD: the engine hands a string over as UTF-8,
// where such a unit would come out as three. A document without surrogates
// (nearly every one) is only scanned once, for a plain character class.
// Reads take the document as it is and ask for this only when what came
// over may hold such a unit (MayHoldLoneSurrogate): the page's scan of a
// document of megabytes takes milliseconds, the program's look far less.
inline Text WellFormedString(const Text& value)
{
    return QStringLiteral("((d)=>typeof d!=='string'||!/[\\uD800-\\uDFFF]/.test(d)?d:"
                          "d.replace(/[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])"
                          "|[\\uDC00-\\uDFFF](?<![\\uD800-\\uDBFF][\\uDC00-\\uDFFF])/g,'\\uFFFD'))(")
        + value + QLatin1Char(')');
}

// Whether a string the page handed over may have held a lone surrogate:
// three replacement characters in a row, as the engine gives for one.
inline bool MayHoldLoneSurrogate(const Text& text)
{
    const QChar replacement = QChar::ReplacementCharacter;
    for (qsizetype at = text.indexOf(replacement); at >= 0 && at + 2 < text.size();
         at = text.indexOf(replacement, at + 1)) {
        if (text[at + 1] == replacement && text[at + 2] == replacement)
            return true;
    }
    return false;
}

// The pause between two polls of a page that has not yet given the answer
// waited for. Our pages tell when the answer may have come (a counted input
// mark, the editor made: window.wakeProgram), which ends the pause at once;
// the polls themselves stay for a page that cannot tell. They come a few
// milliseconds apart at first, then longer and longer, up to a few polls a
// second, so that they are no work that keeps an idle page from being seen
// as idle.
class PollPace {
public:
    PollPace(BrowserBox& box, int firstDelayMs, int quickMs)
        : box_(box)
        , delayMs_(firstDelayMs)
        , quickMs_(quickMs)
        , wakesSeen_(box.PageWakes())
    {
        waited_.start();
    }
    // Waits until the next poll, the program's events flowing meanwhile.
    void WaitForNextPoll()
    {
        box_.WaitForPageWake(delayMs_, wakesSeen_);
        // A wake during the poll that follows counts for the next pause.
        wakesSeen_ = box_.PageWakes();
        if (waited_.elapsed() >= quickMs_)
            delayMs_ = qMin(delayMs_ * 2, 200);
    }

private:
    BrowserBox& box_;
    int delayMs_;
    int quickMs_;
    int64_t wakesSeen_;
    QElapsedTimer waited_;
};

} // namespace page_scripts
