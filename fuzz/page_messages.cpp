// Any text as a message of an editor page. A message is a request only as a
// JSON object with a known action, and then its copy goes below one of the
// known folders; an unknown one is shown by its beginning only; the reply is
// the request's own object with the action and the path set.
#include "app/tools/page_request.h"
#include "fuzz/fuzz_check.h"

#include <QJsonDocument>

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
    QJsonObject members = reply.object();
    FUZZ_CHECK(members.take(QStringLiteral("action")).toString() == request.ReplyAction);
    FUZZ_CHECK(members.take(QStringLiteral("path")).toString() == Text(relative).replace(u'\\', u'/'));
    QJsonObject asked = request.Message;
    asked.remove(QStringLiteral("action"));
    asked.remove(QStringLiteral("path"));
    // Member by member: Qt orders keys that hold a zero character unevenly.
    FUZZ_CHECK(members.size() == asked.size());
    for (auto member = asked.begin(); member != asked.end(); ++member)
        FUZZ_CHECK(members.value(member.key()) == member.value());
    return 0;
}
