// Any text as a node's metadata: the selection is saved into it twice, as
// leaving the node does. A save gives a well-formed JSON object that holds
// what was set and every member a well-formed text had, stays within a bound
// of the text it started from, and saving the same values again gives the
// same text, so that no number of saves makes a file grow.
#include "fuzz/fuzz_check.h"
#include "notestore/note_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Whether every number outside the strings of a text is spelt as JSON spells
// numbers. Qt's reader also takes numbers such as ".25", which the store's
// reader, by design, does not take for numbers.
bool HasOnlyJsonNumbers(const Text& text)
{
    static const QRegularExpression number(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    const auto inNumber
        = [](QChar c) { return (c >= u'0' && c <= u'9') || QStringView(u"+-.eE").contains(c); };
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'-' || c == u'.' || (c >= u'0' && c <= u'9')) {
            qsizetype end = i;
            while (end < text.size() && inNumber(text[end]))
                ++end;
            if (!number.match(QStringView(text).mid(i, end - i)).hasMatch())
                return false;
            i = end - 1;
        }
    }
    return true;
}

// A JSON object as the standard spells one.
bool IsJsonObject(const Text& text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && document.isObject() && HasOnlyJsonNumbers(text);
}

// Whether a member kept its value: the same, with every number in it, at
// any depth, a number still (the writer spells numbers its own way).
bool SameValueNumbersAside(const QJsonValue& before, const QJsonValue& after)
{
    if (before.isDouble())
        return after.isDouble();
    if (before.isArray()) {
        const QJsonArray items = before.toArray();
        const QJsonArray kept = after.toArray();
        if (!after.isArray() || items.size() != kept.size())
            return false;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (!SameValueNumbersAside(items[i], kept[i]))
                return false;
        return true;
    }
    if (before.isObject()) {
        const QJsonObject members = before.toObject();
        const QJsonObject kept = after.toObject();
        if (!after.isObject() || members.keys() != kept.keys())
            return false;
        for (auto m = members.begin(); m != members.end(); ++m)
            if (!SameValueNumbersAside(m.value(), kept.value(m.key())))
                return false;
        return true;
    }
    return before == after;
}

Text SaveSelection(const Text& meta, int32_t start, int32_t end)
{
    const Text withStart = rg_ShuBiJiLei::NodeMetaSetInt(meta, rg_ShuBiJiLei::MetaSelStartKey, start);
    return rg_ShuBiJiLei::NodeMetaSetInt(withStart, rg_ShuBiJiLei::MetaSelEndKey, end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Text meta = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const int32_t type = rg_ShuBiJiLei::NodeMetaGetInt(meta, rg_ShuBiJiLei::MetaTypeKey);
    const Text saved = SaveSelection(meta, 12, 30);
    FUZZ_CHECK(IsJsonObject(saved));
    FUZZ_CHECK(saved.size() <= 2 * meta.size() + 100);
    FUZZ_CHECK(rg_ShuBiJiLei::NodeMetaGetInt(saved, rg_ShuBiJiLei::MetaSelStartKey) == 12);
    FUZZ_CHECK(rg_ShuBiJiLei::NodeMetaGetInt(saved, rg_ShuBiJiLei::MetaSelEndKey) == 30);
    FUZZ_CHECK(rg_ShuBiJiLei::NodeMetaGetInt(saved, rg_ShuBiJiLei::MetaTypeKey) == type);

    // A well-formed text keeps every member it had (numbers aside, in arrays
    // and objects too: the writer spells them its own way).
    if (IsJsonObject(meta)) {
        const QJsonObject before = QJsonDocument::fromJson(meta.toUtf8()).object();
        const QJsonObject after = QJsonDocument::fromJson(saved.toUtf8()).object();
        for (auto m = before.begin(); m != before.end(); ++m) {
            if (m.key() == rg_ShuBiJiLei::MetaSelStartKey || m.key() == rg_ShuBiJiLei::MetaSelEndKey)
                continue;
            FUZZ_CHECK(SameValueNumbersAside(m.value(), after.value(m.key())));
        }
    }

    // The next visit moves the caret and leaves it: one more save each.
    const Text moved = SaveSelection(saved, 5, 5);
    FUZZ_CHECK(IsJsonObject(moved));
    FUZZ_CHECK(moved.size() <= saved.size() + 20);
    FUZZ_CHECK(SaveSelection(moved, 12, 30) == saved);
    FUZZ_CHECK(SaveSelection(saved, 12, 30) == saved);
    return 0;
}
