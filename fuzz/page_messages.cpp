// Any text as a message of an editor page. A message is a request only as a
// JSON object with a known action, and then its copy goes below one of the
// known folders; an unknown one is shown by its beginning only; the reply is
// the request's own object with the action and the path set.
#include "app/tools/page_request.h"
#include "fuzz/fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// An object's members as its iterator gives them, sorted by key (and by the
// value's text where keys repeat). QJsonObject orders and looks up keys that
// hold zero characters unevenly, so neither its order nor value() can tell
// whether two objects hold the same members.
using Members = std::vector<std::pair<Text, QJsonValue>>;

QByteArray ValueText(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
}

Members MembersOf(const QJsonObject& object)
{
    Members members;
    for (auto member = object.begin(); member != object.end(); ++member)
        members.emplace_back(member.key(), member.value());
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return ValueText(a.second) < ValueText(b.second);
    });
    return members;
}

// Takes every member named key out of the list.
Members TakeAll(Members& members, const Text& key)
{
    const auto named = std::stable_partition(
        members.begin(), members.end(), [&key](const auto& member) { return member.first != key; });
    Members taken(named, members.end());
    members.erase(named, members.end());
    return taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Text message = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Text shown = ShownPageMessage(message);
    if (message.size() <= MaxShownPageMessage) {
        FUZZ_CHECK(shown == message);
    } else {
        FUZZ_CHECK(shown.size() <= MaxShownPageMessage + 1 && shown.endsWith(QStringLiteral("…")));
        FUZZ_CHECK(message.startsWith(shown.chopped(1)));
        FUZZ_CHECK(!shown.chopped(1).back().isHighSurrogate());
    }

    const PageRequest request = ReadPageRequest(message);
    if (request.What == PageRequest::Unknown)
        return 0;
    static const QStringList folders = { QStringLiteral("img"), QStringLiteral("image"),
        QStringLiteral("video"), QStringLiteral("audio"), QStringLiteral("all") };
    FUZZ_CHECK(folders.contains(request.FolderKind));
    FUZZ_CHECK(!request.ReplyAction.isEmpty() && !request.Filter.isEmpty() && !request.Title.isEmpty());

    const Text relative
        = QStringLiteral("filedata\\") + request.FolderKind + QStringLiteral("\\202001\\02\\5_a.png");
    const QJsonDocument reply = QJsonDocument::fromJson(PageReplyText(request, relative).toUtf8());
    FUZZ_CHECK(reply.isObject());
    Members members = MembersOf(reply.object());
    FUZZ_CHECK(TakeAll(members, QStringLiteral("action"))
        == Members({ { QStringLiteral("action"), request.ReplyAction } }));
    const Text path = Text(relative).replace(u'\\', u'/');
    FUZZ_CHECK(TakeAll(members, QStringLiteral("path")) == Members({ { QStringLiteral("path"), path } }));
    Members asked = MembersOf(request.Message);
    TakeAll(asked, QStringLiteral("action"));
    TakeAll(asked, QStringLiteral("path"));
    FUZZ_CHECK(members == asked);
    return 0;
}
