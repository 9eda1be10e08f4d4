/*
 * Turns the JSON text of an editor page into a PageRequest and builds the JSON text that answers
 * it. ReadPageRequest matches the "action" member and fills in the dialog title, file filter,
 * target folder, reply action and failure text for it; whatever it does not recognise stays
 * Unknown. The parsed object travels inside the request, so PageReplyText can hand the page's own
 * members back with the path added. ShownPageMessage shortens a message for display. No state is
 * kept between calls.
 */
#include "app/tools/page_request.h"

#include <QJsonDocument>

namespace {

// Filters are pairs of label and patterns separated by "|"; a second pair, as in the video and
// audio filters, adds another choice to the dialog.
const Text ImageFilter = QStringLiteral("图片文件(*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.webp;*.svg;*.avif)|"
                                        "*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.webp;*.svg;*.avif");
const Text VideoFilter
    = QStringLiteral("视频文件|*.mp4;*.webm;*.ogg;*.mov;*.avi;*.mkv;*.m3u8;*.mpeg;*.rmvb;*.rm|所有文件|*.*");
const Text AudioFilter = QStringLiteral("音频文件|*.mp3;*.wav;*.ogg;*.aac;*.flac;*.m4a|所有文件|*.*");
const Text AllFilesFilter = QStringLiteral("所有文件(*.*)|*.*");

// The string member of a parsed message, or an empty text when it is not a string.
Text StringMember(const QJsonObject& object, const QString& name)
{
    // A missing member yields an undefined value, which is not a string either, so it also gives
    // an empty text.
    const QJsonValue value = object.value(name);
    return value.isString() ? value.toString() : Text();
}

} // namespace

PageRequest ReadPageRequest(const Text& message)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    PageRequest request;
    // Text that fails to parse gives a null document, and an array is no object: both end here as
    // Unknown with an empty Message.
    if (!document.isObject())
        return request;
    request.Message = document.object();
    const Text action = StringMember(request.Message, QStringLiteral("action"));
    if (action == QStringLiteral("selectLocalImage")) {
        request.What = PageRequest::LocalImage;
        request.Title = QStringLiteral("选择本地图片文件：");
        request.Filter = ImageFilter;
        request.FolderKind = QStringLiteral("img");
        request.ReplyAction = QStringLiteral("localImageSelected");
        request.FailureText = QStringLiteral("复制图片到软件目录下失败:\r\n");
    } else if (action == QStringLiteral("selectLocalMedia")) {
        // The media kind names the copy's folder, so only the known kinds pass.
        const Text mediaType = StringMember(request.Message, QStringLiteral("mediaType"));
        // Returning here leaves What at Unknown, although Message is already filled.
        if (mediaType != QStringLiteral("image") && mediaType != QStringLiteral("video")
            && mediaType != QStringLiteral("audio"))
            return request;
        request.What = PageRequest::LocalMedia;
        request.Title = QStringLiteral("选择本地媒体文件：");
        request.Filter = mediaType == QStringLiteral("video") ? VideoFilter
            : mediaType == QStringLiteral("image")            ? ImageFilter
                                                              : AudioFilter;
        request.FolderKind = mediaType;
        request.ReplyAction = QStringLiteral("localMediaSelected");
        request.FailureText = QStringLiteral("复制图片到软件目录下失败:\r\n");
    } else if (action == QStringLiteral("selectLocalFileForLink")) {
        request.What = PageRequest::LocalFileForLink;
        request.Title = QStringLiteral("选择本地文件作为附件链接：");
        request.Filter = AllFilesFilter;
        request.FolderKind = QStringLiteral("all");
        request.ReplyAction = QStringLiteral("localFileSelectedForLink");
        request.FailureText = QStringLiteral("复制文件到软件目录下失败:\r\n");
    }
    return request;
}

// Lengths are in UTF-16 code units: 300 units are shown whole. With 301, the first 300 and "…" are
// shown, or the first 299 when unit 300 is the first half of a surrogate pair.
Text ShownPageMessage(const Text& message)
{
    if (message.size() <= MaxShownPageMessage)
        return message;
    qsizetype length = MaxShownPageMessage;
    if (message[length - 1].isHighSurrogate())
        --length; // a pair is not cut in two
    return message.left(length) + QStringLiteral("…");
}

Text PageReplyText(const PageRequest& request, const Text& relativePath)
{
    QJsonObject reply = request.Message;
    // Inserting replaces a member of the same name, so the request's "action", and a "path" it may
    // have sent, give way to the reply's.
    reply.insert(QStringLiteral("action"), request.ReplyAction);
    // The replacement works in place, hence the copy: "filedata\img\a.png" is sent as
    // "filedata/img/a.png".
    reply.insert(QStringLiteral("path"), Text(relativePath).replace(u'\\', u'/'));
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}
