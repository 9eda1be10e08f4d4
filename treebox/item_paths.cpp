// Item paths: the names from the top level down to an item, joined by "\".
#include "treebox/tree_item_store.h"

using namespace item_record;

Text TreeItemStore::GetItemPath(int32_t index)
{
    if (index == -1)
        index = GetSelectedItem();
    TreeItemLocator locator;
    if (!Located(index, locator))
        return Text();
    const int32_t marker = MarkerOf(locator);
    if (marker < 0)
        return Text();
    std::vector<WalkedRecord> chain = AncestorsOf(index, locator);
    chain.push_back(WalkedRecord { index, locator[0], marker });
    // A separator follows a name only when some name below it is not empty:
    // empty names at the bottom leave nothing, empty names above a non-empty
    // one leave an empty part.
    const char* data = ItemBuffer.constData();
    qsizetype lastNamed = -1;
    qsizetype units = 0;
    for (qsizetype i = 0; i < qsizetype(chain.size()); ++i) {
        units += (chain[size_t(i)].marker - chain[size_t(i)].start) / 2 + 1;
        if (chain[size_t(i)].marker > chain[size_t(i)].start)
            lastNamed = i;
    }
    Text path;
    path.reserve(units);
    for (qsizetype i = 0; i <= lastNamed; ++i) {
        const WalkedRecord& record = chain[size_t(i)];
        path.append(NameAt(data, record.start, record.marker));
        if (i < lastNamed)
            path.append(QChar(u'\\'));
    }
    return path;
}

// The first child of parent (-1: the top level) named exactly name; -1 when none.
int32_t TreeItemStore::FindChildByName(int32_t parent, QStringView name)
{
    const char* data = ItemBuffer.constData();
    int32_t childLevel = 0;
    int32_t from = 0;
    if (parent >= 0) {
        TreeItemLocator locator;
        if (!Located(parent, locator))
            return -1;
        childLevel = LevelOf(locator) + 1;
        from = locator[1] + 1;
    }
    if (NavigationCachesUsable(SiblingIndexCache)) {
        int32_t child = parent + 1;
        if (child >= ItemCount || LevelEndingAt(CachedRecordEnd(child)) != childLevel)
            return -1;
        for (;;) {
            const int32_t start = GetCachedItemOffset(child);
            const int32_t marker = CachedRecordEnd(child) - HeaderSize + 1 - MarkerLength;
            if (NameEquals(data, start, marker, name))
                return child;
            child = ReadInt32(SiblingIndexCache.NextEntries, int64_t(child) * 4);
            if (child < 1 || child >= ItemCount)
                return -1;
        }
    }
    RecordWalker walk(ItemBuffer, HeaderSize, from);
    for (int32_t item = parent + 1; walk.Next(); ++item) {
        const int32_t level = walk.Level();
        if (level < childLevel)
            break;
        if (level == childLevel && NameEquals(data, walk.Start(), walk.Marker(), name))
            return item;
    }
    return -1;
}

int32_t TreeItemStore::SelectItemByPath(const Text& path, bool noSelect)
{
    QList<QStringView> parts = QStringView(path).split(u'\\');
    if (path.isEmpty())
        parts.clear();
    else if (parts.last().isEmpty())
        parts.removeLast(); // a trailing separator adds no part
    int32_t match = -1;
    for (const QStringView part : parts) {
        match = FindChildByName(match, part);
        if (match < 0)
            return 0;
    }
    if (!noSelect)
        SelectItem(match);
    return 1;
}
