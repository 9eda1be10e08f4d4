/*
 * Filters dragged data down to local paths and stores a complete drop in PathList before the first
 * path is reported.
 */
#include "widgets/controls/file_drop_receiver.h"

#include "platform/files.h"

#include <QMimeData>
#include <QUrl>

void rg_TovrinWenJianTuoFangLei::ReceiveDrop(const TextArray& paths)
{
    PathList.Clear(0);
    for (const Text& path : paths)
        PathList.Append(path);
    const auto total = int32_t(paths.size());
    // Reads from the argument, so a handler that changes PathList does not disturb the loop.
    for (int32_t i = 0; i < total; ++i)
        DropEvent.Fire(this, total, i, paths[i]);
}

TextArray DroppedPathsFromMimeData(const QMimeData* data)
{
    TextArray paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(ToProgramPath(url.toLocalFile()));
    }
    return paths;
}
