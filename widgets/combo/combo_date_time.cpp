// The combo box's edit field as a date and time field: the parts between the
// separators are stepped with the arrow keys and the wheel and typed digit by
// digit.
#include "widgets/combo/combo_box.h"

#include "core/texts/dates.h"
#include "platform/number_text.h"

#include <QDate>

#include <algorithm>

namespace {

// Takes the text of one part, without its separators. A part beginning with 0x goes to
// ParseHexInt; anything else is read by TextToInt.
int32_t PartValue(const Text& part)
{
    if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X'))
        return ParseHexInt(part);
    return TextToInt(part);
}

// Tries the separators in the order listed, not by position: the first one found at or after from
// wins, even if another stands nearer. The caller lists them as "/- :", the order they follow in a
// date and time, so the hit is also the nearest one in such text.
qsizetype FirstOf(const Text& text, const char16_t* separators, qsizetype from)
{
    for (const char16_t* s = separators; *s != 0; ++s) {
        const qsizetype at = text.indexOf(QChar(*s), from);
        if (at != -1)
            return at;
    }
    return -1;
}

// Mirror of FirstOf, with the separators listed from the time end back to the date end. Only
// positions smaller than below count.
qsizetype LastBelow(const Text& text, const char16_t* separators, qsizetype below)
{
    // Needed because lastIndexOf takes a negative start as counted from the end of the text, so -1
    // would search all of it.
    if (below <= 0)
        return -1;
    for (const char16_t* s = separators; *s != 0; ++s) {
        const qsizetype at = text.lastIndexOf(QChar(*s), below - 1);
        if (at != -1)
            return at;
    }
    return -1;
}

// The range and digit count of one part. Highest stays 0 for a position that LimitsAt does not
// know.
struct PartLimits {
    int32_t Lowest = 0;
    int32_t Highest = 0;
    int32_t Width = 2;
    bool IsYear = false;
    bool IsDateText = false;
};

// The day's last value in the month and year the text holds; 31 when they
// cannot be read.
int32_t DaysInTextMonth(const Text& text)
{
    // Relies on a four-digit year at index 0 and a two-digit month at index 5: "2024-02-10" gives
    // 2024 and 2, hence 29.
    const int32_t year = TextToInt(text.mid(0, 4));
    const int32_t month = TextToInt(text.mid(5, 2));
    if (month < 1 || month > 12 || year < 1)
        return 31;
    return QDate(year, month, 1).daysInMonth();
}

// Tells the part by s, the index of its first character, so the text must keep its fixed layout:
// year 0, month 5, day 8, then 11, 14 and 17 for the time. Text with a colon but no slash or dash
// is a time alone, with parts at 0, 3 and 6.
PartLimits LimitsAt(const Text& text, qsizetype s)
{
    PartLimits limits;
    const bool isTime = !text.contains(u'/') && !text.contains(u'-') && text.contains(u':');
    limits.IsDateText = !isTime;
    if (isTime) {
        if (s == 0)
            limits.Highest = 23;
        else if (s == 3 || s == 6)
            limits.Highest = 59;
        return limits;
    }
    switch (s) {
    case 0:
        limits.Lowest = 1990;
        limits.Highest = QDate::currentDate().year();
        limits.Width = 4;
        limits.IsYear = true;
        break;
    case 5:
        limits.Lowest = 1;
        limits.Highest = 12;
        break;
    case 8:
        limits.Lowest = 1;
        limits.Highest = DaysInTextMonth(text);
        break;
    case 11:
        limits.Highest = 23;
        break;
    case 14:
    case 17:
        limits.Highest = 59;
        break;
    default:
        break;
    }
    return limits;
}

} // namespace

// Keys 37 and 39 move to the previous or next part, 38 and 40 step the value, 48 to 57 type a
// digit, and a negative key just selects the part at the caret. A move places the caret, changes
// key to -2 and loops, so the next pass does the selecting.
int32_t rg_TovrinZuGeKuang1::StepDateTimeField(int32_t key)
{
    const int32_t originalKey = key;
    for (;;) {
        const int32_t caret = HasWindow()
            ? int32_t(Edit.hasSelectedText() ? Edit.selectionStart() : Edit.cursorPosition())
            : 0;
        const Text text = Edit.text();
        // For "2024-05-06" with the caret at 6, end is 7 and before is 4, so the part is "05" and
        // starts at 5.
        qsizetype end = FirstOf(text, u"/- :", caret);
        if (end == -1)
            end = text.size();
        const qsizetype before = LastBelow(text, u": -/", end - 1);
        const Text part = text.mid(before + 1, end - before - 1);

        if (key < 0) {
            Edit.setSelection(int(before + 1), int(end - before - 1));
            DateTimeDigits = 0;
            break;
        }
        if (key == 37) {
            if (before == -1)
                break;
            // The caret lands on the separator itself, so the next pass finds it as the end of the
            // part to its left. Moving right has to go one past the separator instead.
            Edit.setCursorPosition(int(before));
            key = -2;
            continue;
        }
        if (key == 39) {
            if (end == text.size())
                break;
            Edit.setCursorPosition(int(end + 1));
            key = -2;
            continue;
        }

        const qsizetype s = before + 1;
        const PartLimits limits = LimitsAt(text, s);
        const int32_t width = limits.Width;
        if (key == 38 || key == 40) {
            // A part from outside may hold any number; step in 64 bits.
            int64_t v = int64_t(PartValue(part)) + (key == 38 ? 1 : -1);
            // Only the bound in the direction of the step is tested: month 12 stepped up gives 13
            // and wraps to 1, while a value beyond the opposite bound just moves by one.
            if (key == 38 && v > limits.Highest)
                v = limits.Lowest;
            if (key == 40 && v < limits.Lowest)
                v = limits.Highest;
            // Insert replaces the selection, so the whole old part is selected first. It may be
            // shorter or longer than width, which is why the new selection uses width.
            Edit.setSelection(int(s), int(part.size()));
            v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
            Edit.insert(ZeroPadNumber(int32_t(v), width));
            Edit.setSelection(int(s), width);
            DateTimeDigits = 0;
        } else if (key >= 48 && key <= 57) {
            const int32_t d = key - 48;
            // DateTimeDigits counts the digits typed into this part so far; at 0 the old value is
            // dropped. In the month, 1 gives "01" and a following 2 gives "12". A 5 instead would
            // make 15, out of range, so it starts afresh as "05".
            const int64_t prior = DateTimeDigits != 0 ? PartValue(part) : 0;
            const int32_t v = int32_t(std::clamp<int64_t>(prior * 10 + d, INT32_MIN, INT32_MAX));
            // Read before the insert, which moves the cursor. The part must already be selected
            // here, since this branch does not select it before inserting.
            const int32_t start
                = int32_t(Edit.hasSelectedText() ? Edit.selectionStart() : Edit.cursorPosition()) - 1;
            // The year is not range-checked while typed, because its first digits are bound to be
            // too small: 2024 passes through 0002, 0020 and 0202.
            if (limits.IsYear) {
                Edit.insert(ZeroPadNumber(v, 4));
            } else if (limits.Lowest <= v && v <= limits.Highest) {
                Edit.insert(ZeroPadNumber(v, 2));
            } else {
                DateTimeDigits = 0;
                Edit.insert(ZeroPadNumber(d, 2));
            }
            Edit.setSelection(start + 1, width);
            DateTimeDigits += 1;
            if (DateTimeDigits >= width)
                DateTimeDigits = 0;
        } else {
            break;
        }
        // A new month or year may have fewer days than the day shown.
        if (limits.IsDateText && (s == 0 || s == 5)) {
            const Text now = Edit.text();
            if (now.size() >= 10 && (now[7] == u'/' || now[7] == u'-')) {
                const int32_t day = TextToInt(now.mid(8, 2));
                const int32_t last = DaysInTextMonth(now);
                if (day > last) {
                    // setText drops the selection, so it is saved and put back. Its position still
                    // fits, as the text before the day is unchanged and the day keeps two digits.
                    const int selStart = Edit.selectionStart();
                    const int selLength = int(Edit.selectedText().size());
                    // Keeps the edit field's own signals quiet while the day is corrected.
                    const QSignalBlocker blocker(Edit);
                    Edit.setText(now.left(8) + ZeroPadNumber(last, 2) + now.mid(10));
                    Edit.setSelection(selStart, selLength);
                }
            }
        }
        break;
    }
    return originalKey == -1 ? 0 : 1;
}
