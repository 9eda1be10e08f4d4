/*
 * Checks how dropped files are handed on: mime data is turned into program paths, and the receiver
 * stores the paths and raises one event for each. It also covers the receiver's comparison,
 * copying and streaming.
 */
#include "widgets/controls/file_drop_receiver.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(FileDropReceiver, ReportsEveryPathInOrderWithTheTotal)
{
    rg_TovrinWenJianTuoFangLei receiver;
    QList<std::tuple<int32_t, int32_t, Text>> calls;
    receiver.DropEvent.Bind([&](rg_TovrinWenJianTuoFangLei*, int32_t total, int32_t index, const Text& path) {
        calls.append({ total, index, path });
        return 0;
    });
    receiver.ReceiveDrop({ QStringLiteral("D:\\笔记\\a.txt"), QStringLiteral("D:\\b") });
    ASSERT_EQ(calls.size(), 2);
    // Each call carries the full total and a zero-based index, so a handler can recognise the last
    // path by index + 1 == total.
    EXPECT_EQ(calls[0], std::make_tuple(2, 0, QStringLiteral("D:\\笔记\\a.txt")));
    EXPECT_EQ(calls[1], std::make_tuple(2, 1, QStringLiteral("D:\\b")));
    EXPECT_EQ(receiver.PathList.Count(), 2);
    EXPECT_EQ(receiver.PathList.GetItem(1), QStringLiteral("D:\\b"));
}

TEST(FileDropReceiver, EqualOnlyToItselfAndCopiesItsValues)
{
    rg_TovrinWenJianTuoFangLei a;
    rg_TovrinWenJianTuoFangLei b;
    EXPECT_TRUE(a.IsEqual(a));
    // Both are freshly built and hold the same values, so the comparison goes by identity and not
    // by content.
    EXPECT_FALSE(a.IsEqual(b));
    a.DropCount = 3;
    a.DropValue = 0x123456789LL;
    a.SecondPathList.Append(QStringLiteral("x"));
    ASSERT_TRUE(b.AssignFrom(a));
    EXPECT_EQ(b.DropCount, 3);
    EXPECT_EQ(b.DropValue, 0x123456789LL);
    EXPECT_EQ(b.SecondPathList.GetItem(0), QStringLiteral("x"));

    ByteStream stream;
    a.SaveToStream(stream);
    const ByteBuffer bytes = stream.Bytes();
    // Guards the copy of eight bytes below, which would otherwise read past a short stream.
    ASSERT_GE(bytes.size(), 8);
    int64_t first = 0;
    std::memcpy(&first, bytes.constData(), 8); // DropValue leads the stream
    EXPECT_EQ(first, 0x123456789LL);
    rg_TovrinWenJianTuoFangLei loaded;
    ByteStream in(bytes);
    loaded.LoadFromStream(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(loaded.DropCount, 3);
    EXPECT_EQ(loaded.SecondPathList.GetItem(0), QStringLiteral("x"));
}

TEST(FileDropReceiver, DraggedLocalFilesBecomeProgramPaths)
{
    QMimeData data;
    data.setUrls(
        { QUrl::fromLocalFile(QStringLiteral("/tmp/笔记/a.txt")), QUrl(QStringLiteral("https://x.org/")) });
    // The web address is dropped because it is no local file, and slashes become backslashes. Null
    // mime data gives an empty list.
    EXPECT_EQ(DroppedPathsFromMimeData(&data), TextArray { QStringLiteral("\\tmp\\笔记\\a.txt") });
    EXPECT_TRUE(DroppedPathsFromMimeData(nullptr).isEmpty());
}

} // namespace
