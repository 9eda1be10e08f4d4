// Node text and metadata files, the hash that decides a save, and the caches.
#include "tests/notestore/store_fixture.h"
#include "tests/support/disk_requests.h"
#include "tests/support/process_stand_ins.h"

#include <QJsonDocument>
#include <QThread>

#include <optional>

using NodeFiles = StoreFixture;

TEST(NoteStoreHashes, TextHashAndItemBufferHash)
{
    EXPECT_EQ(rg_ShuBiJiLei::TextHash(u"abc"), 3015);
    EXPECT_EQ(rg_ShuBiJiLei::TextHash(u""), 0);
    EXPECT_EQ(rg_ShuBiJiLei::TextHash(QStringView(u"\0abc", 4)), 0);
    EXPECT_EQ(rg_ShuBiJiLei::TextHash(QStringView(u"ab\0c", 4)), rg_ShuBiJiLei::TextHash(u"ab"));
    EXPECT_EQ(rg_ShuBiJiLei::TextHash(u"x5"), rg_ShuBiJiLei::TextHash(u"y0")); // why texts are compared too
    EXPECT_EQ(rg_ShuBiJiLei::ItemBufferHash(QByteArray()), 0);
    // length 5: h = 5; one word 0x04030201; then the byte 0xFF.
    const QByteArray five("\x01\x02\x03\x04\xFF", 5);
    const uint32_t expected = ((5u * 5u + 0x04030201u) * 5u + 0xFFu) & 0x7FFFFFFFu;
    EXPECT_EQ(rg_ShuBiJiLei::ItemBufferHash(five), int32_t(expected));
    // A negative word counts as its 32-bit pattern.
    const QByteArray negative("\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(rg_ShuBiJiLei::ItemBufferHash(negative), int32_t((4u * 5u + 0xFFFFFFFFu) & 0x7FFFFFFFu));
}

TEST(NoteStoreMeta, GetAndSetInt)
{
    EXPECT_EQ(
        rg_ShuBiJiLei::NodeMetaSetInt(Text(), QStringLiteral("类型"), 1), QStringLiteral("{\"类型\":1}"));
    EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(Text(), QStringLiteral("类型")), 0);
    const Text meta = QStringLiteral("{\"类型\":2,\"选择起始位置\":12,\"别的\":\"x\"}");
    EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(meta, QStringLiteral("选择起始位置")), 12);
    EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(QStringLiteral("不是JSON"), QStringLiteral("类型")), 0);
    const Text set = rg_ShuBiJiLei::NodeMetaSetInt(meta, QStringLiteral("选择结束位置"), 30);
    EXPECT_EQ(set, QStringLiteral("{\"类型\":2,\"选择起始位置\":12,\"别的\":\"x\",\"选择结束位置\":30}"));
}

TEST_F(NodeFiles, SaveSkipsUnchangedTextAndComparesTextsOfEqualHash)
{
    ASSERT_EQ(store_->AddNode(QStringLiteral("笔记甲"), 0, -1, 0), 0);
    Text path = QStringLiteral("笔记甲");
    EXPECT_EQ(store_->StoredNodeTextHash(path), 0);
    EXPECT_EQ(store_->SaveNodeText(Text(), path), 0); // no file, empty text: nothing
    EXPECT_FALSE(Exists(QStringLiteral("元库/笔记甲.txt")));

    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("第一版 text"), path), 1);
    EXPECT_EQ(Bytes(QStringLiteral("元库/笔记甲.txt")), Utf16(QStringLiteral("第一版 text")));
    const QDateTime written = QFileInfo(Native(QStringLiteral("元库/笔记甲.txt"))).lastModified();
    QThread::msleep(20);
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("第一版 text"), path), 0);
    EXPECT_EQ(QFileInfo(Native(QStringLiteral("元库/笔记甲.txt"))).lastModified(), written);

    // "x5" and "y0" hash alike; the second is still saved.
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("x5"), path), 1);
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("y0"), path), 1);
    EXPECT_EQ(Bytes(QStringLiteral("元库/笔记甲.txt")), Utf16(QStringLiteral("y0")));

    // A fresh store reads the file, not a cache.
    MakeStore();
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("y0"));
    // The empty text deletes the file, then does nothing.
    EXPECT_EQ(store_->SaveNodeText(Text(), path), 1);
    EXPECT_FALSE(Exists(QStringLiteral("元库/笔记甲.txt")));
    EXPECT_EQ(store_->SaveNodeText(Text(), path), 0);
}

// Regression: a note file deleted outside the program while its text sat
// in the cache was never written again, since the text "had not changed".
TEST_F(NodeFiles, ASaveWritesBackAFileDeletedOutsideTheProgram)
{
    ASSERT_EQ(store_->AddNode(QStringLiteral("丢"), 0, -1, 0), 0);
    const Text shortText = QStringLiteral("还在屏幕上");
    const Text longText(rg_ShuBiJiLei::CachedTextLimit + 1, u'长'); // never cached
    for (const Text& text : { shortText, longText }) {
        Text path = QStringLiteral("丢");
        ASSERT_EQ(store_->SaveNodeText(text, path), 1);
        ASSERT_TRUE(QFile::remove(Native(QStringLiteral("元库/丢.txt"))));
        EXPECT_EQ(store_->SaveNodeText(text, path), 1);
        EXPECT_EQ(Bytes(QStringLiteral("元库/丢.txt")), Utf16(text));
        EXPECT_EQ(store_->SaveNodeText(text, path), 0);
    }
    // The empty text has no file; its missing file is no reason to write.
    Text path = QStringLiteral("丢");
    ASSERT_EQ(store_->SaveNodeText(Text(), path), 1);
    EXPECT_EQ(store_->SaveNodeText(Text(), path), 0);
    EXPECT_FALSE(Exists(QStringLiteral("元库/丢.txt")));
}

// Bytes this thread has read from files so far, as the system counts them;
// -1 when it does not tell.
qint64 BytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A save compares the edited text with the text the file holds: the store
// reads the file for that once at most, and not at all while the file is
// still the one it read or wrote itself (a note of megabytes is kept from
// its open for that, the last one only). A file that changed outside the
// program, or changed a moment before the store saw it, is read again.
TEST_F(NodeFiles, ASaveReadsTheNoteFileAtMostOnceAndNotWhileTheStoreKnowsIt)
{
    ASSERT_GE(BytesReadByThisThread(), 0);
    const qsizetype large = rg_ShuBiJiLei::CachedTextLimit * 2;
    const Text text0(large, u'旧');
    const Text other(large, u'别');
    const struct {
        const char* name;
        qsizetype size;
        int64_t settledMs; // how old a file must be to be known by its stamp
        bool readBefore; // the store reads the note before the save (its open)
        bool writtenBefore; // the store writes the note before the save
        QByteArray changedOutside; // bytes put into the file after that
        bool otherLargeNoteRead; // another large note read after that
        int reads; // the note file's reads the save may make
    } cases[] = {
        { "large, read at its open", large, 0, true, false, {}, false, 0 },
        { "large, written by the last save", large, 0, false, true, {}, false, 0 },
        { "small, read at its open", 5000, 0, true, false, {}, false, 0 },
        { "large, read at its open, then changed outside", large, 0, true, false,
            Utf16(Text(large + 7, u'外')) + QByteArray("\x41", 1), false, 1 },
        { "large, read before another large note", large, 0, true, false, {}, true, 1 },
        { "large, read a moment after it was changed", large, 60000, true, false, {}, false, 1 },
        { "large, not read before", large, 0, false, false, {}, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeStore();
        store_->SettledFileMs = c.settledMs;
        const QString name = QString::fromLatin1(c.name).replace(u',', u'_');
        ASSERT_GE(store_->AddNode(name, 0, -1, 0), 0);
        const QString file = QStringLiteral("元库/") + name + QStringLiteral(".txt");
        Put(file, Utf16(text0.left(c.size)));
        Text path = name;
        if (c.readBefore) {
            ASSERT_EQ(store_->ReadNodeText(path, 0), text0.left(c.size));
        }
        if (c.writtenBefore) {
            ASSERT_EQ(store_->SaveNodeText(other.left(c.size), path), 1);
        }
        if (!c.changedOutside.isEmpty())
            Put(file, c.changedOutside);
        if (c.otherLargeNoteRead) {
            ASSERT_GE(store_->AddNode(name + QStringLiteral("_别"), 0, -1, 0), 0);
            Put(QStringLiteral("元库/") + name + QStringLiteral("_别.txt"), Utf16(other));
            Text otherPath = name + QStringLiteral("_别");
            ASSERT_EQ(store_->ReadNodeText(otherPath, 0), other);
        }
        const QByteArray fileBytes = Bytes(file);
        const Text edited = QStringLiteral("改") + text0.left(c.size);
        const qint64 before = BytesReadByThisThread();
        EXPECT_EQ(store_->SaveNodeText(edited, path), 1);
        const qint64 read = BytesReadByThisThread() - before;
        EXPECT_GE(read, c.reads * fileBytes.size());
        EXPECT_LT(read, c.reads * fileBytes.size() + fileBytes.size() / 2);
        EXPECT_EQ(Bytes(file), Utf16(edited));
        // Bytes that were no clean UTF-16 stay beside, however they came.
        EXPECT_EQ(Bytes(file + QStringLiteral(".orig")), c.changedOutside);
        // Saving the same text again writes nothing.
        EXPECT_EQ(store_->SaveNodeText(edited, path), 0);
    }
}

// A note's text and its metadata saved together: each is written when it
// changed, the two in one go. Where the disk takes neither, or the text
// alone is too long for it, the user hears of the text once, and the file
// keeps its old text.
TEST_F(NodeFiles, ATextAndItsMetadataAreSavedTogether)
{
    ASSERT_EQ(store_->AddNode(QStringLiteral("同存"), 0, -1, 0), 0);
    Text path = QStringLiteral("同存");
    const QString textFile = QStringLiteral("元库/同存.txt");
    const QString metaFile = QStringLiteral("元库/同存.json");
    const Text text = QStringLiteral("正文");
    const auto meta = [](int caret) {
        return QStringLiteral("{\"类型\":0,\"选择起始位置\":%1,\"选择结束位置\":%1}").arg(caret);
    };
    int32_t metaResult = -2;
    const Text first = meta(1);
    EXPECT_EQ(store_->SaveNodeTextAndMeta(&text, &first, path, &metaResult), 1);
    EXPECT_EQ(metaResult, 1);
    EXPECT_EQ(Bytes(textFile), Utf16(text));
    EXPECT_EQ(Bytes(metaFile), Utf16(first));
    EXPECT_EQ(store_->SaveNodeTextAndMeta(&text, &first, path, &metaResult), 0);
    EXPECT_EQ(metaResult, 0);
    const Text second = meta(2);
    EXPECT_EQ(store_->SaveNodeTextAndMeta(nullptr, &second, path, &metaResult), 0);
    EXPECT_EQ(metaResult, 1);
    EXPECT_EQ(Bytes(metaFile), Utf16(second));

    const struct {
        const char* name;
        int64_t room; // bytes the process may write into a file
        int32_t metaResult;
    } cases[] = {
        { "room for neither", 32, -1 },
        { "room for the metadata alone", 1024, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_->questions.clear();
        const Text longText(4000, u'长');
        const Text moved = meta(int(c.room));
        {
            FileSizeLimit full(c.room);
            ASSERT_TRUE(full.IsActive());
            EXPECT_EQ(store_->SaveNodeTextAndMeta(&longText, &moved, path, &metaResult), -1);
        }
        EXPECT_EQ(metaResult, c.metaResult);
        ASSERT_EQ(prompts_->questions.size(), 1);
        EXPECT_TRUE(prompts_->questions[0].contains(QStringLiteral("同存.txt")));
        EXPECT_EQ(Bytes(textFile), Utf16(text));
        EXPECT_EQ(Bytes(metaFile), Utf16(c.metaResult == 1 ? moved : second));
    }
    EXPECT_EQ(FilesBelow(QStringLiteral("元库")),
        QStringList({ QStringLiteral("同存.json"), QStringLiteral("同存.txt") }));
}

// A save asks the disk for one flush, whatever it writes: a flush costs the
// disk's cache flush even when it finds nothing left to write. The text is
// flushed itself; a selection record written with it has its bytes on the
// disk before that flush, which the file system commits it with.
TEST_F(NodeFiles, ASaveFlushesTheDiskOnceAndTheTextItself)
{
    ASSERT_EQ(store_->AddNode(QStringLiteral("一次"), 0, -1, 0), 0);
    Text path = QStringLiteral("一次");
    const auto record = [](int caret) {
        return QStringLiteral("{\"类型\":0,\"选择起始位置\":%1,\"选择结束位置\":%1}").arg(caret);
    };
    const auto bytes = [](const Text& text) { return off_t(text.size() * 2); };
    using Kind = DiskRequest::Kind;
    const Text text = QStringLiteral("正文 text ").repeated(3000);
    const Text edited = text + QStringLiteral("又改了");
    const Text tooLong(4000, u'长');
    const struct {
        const char* name;
        std::optional<Text> text;
        std::optional<Text> record;
        rlim_t room; // bytes the process may write into a file; 0: no limit
        std::vector<DiskRequest> expected;
    } cases[] = {
        { "text and record", text, record(1), 0,
            { { Kind::WriteOut, bytes(record(1)) }, { Kind::Flush, bytes(text) } } },
        { "the record alone", std::nullopt, record(2), 0, { { Kind::Flush, bytes(record(2)) } } },
        { "the text alone", edited, std::nullopt, 0, { { Kind::Flush, bytes(edited) } } },
        { "no room for the text", tooLong, record(3), 1024, { { Kind::Flush, bytes(record(3)) } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t recordResult = 0;
        std::vector<DiskRequest> requests;
        {
            std::optional<FileSizeLimit> full;
            if (c.room != 0) {
                full.emplace(c.room);
                ASSERT_TRUE(full->IsActive());
            }
            DiskRequestLog log;
            store_->SaveNodeTextAndMeta(
                c.text ? &*c.text : nullptr, c.record ? &*c.record : nullptr, path, &recordResult);
            requests = log.requests;
        }
        EXPECT_EQ(recordResult, c.record ? 1 : 0);
        EXPECT_EQ(requests, c.expected);
    }
    EXPECT_EQ(Bytes(QStringLiteral("元库/一次.txt")), Utf16(edited));
    EXPECT_EQ(Bytes(QStringLiteral("元库/一次.json")), Utf16(record(3)));
}

TEST_F(NodeFiles, CacheHoldsTextsUpToTheLimit)
{
    ASSERT_EQ(store_->AddNode(QStringLiteral("长"), 0, -1, 0), 0);
    Text path = QStringLiteral("长");
    const Text key = store_->StoreRoot + path;
    const Text atLimit(rg_ShuBiJiLei::CachedTextLimit, u'中');
    const Text overLimit(rg_ShuBiJiLei::CachedTextLimit + 1, u'文');
    EXPECT_EQ(store_->SaveNodeText(atLimit, path), 1);
    EXPECT_EQ(store_->NodeTextCache.count(key), 1u);
    EXPECT_EQ(store_->SaveNodeText(overLimit, path), 1);
    EXPECT_EQ(store_->NodeTextCache.count(key), 0u);
    EXPECT_EQ(store_->ReadNodeText(path, 0), overLimit);
    EXPECT_EQ(store_->NodeTextCache.count(key), 0u);
    EXPECT_EQ(store_->SaveNodeText(overLimit, path), 0);
    // Reading with noCache leaves the cache alone.
    MakeStore();
    EXPECT_EQ(store_->SaveNodeText(atLimit, path), 1);
    MakeStore();
    EXPECT_EQ(store_->ReadNodeText(path, 1), atLimit);
    EXPECT_TRUE(store_->NodeTextCache.empty());
}

TEST_F(NodeFiles, EmptyPathIsTheSelectedNode)
{
    store_->AddNode(QStringLiteral("上"), 0, -1, 0);
    store_->AddNode(QStringLiteral("下"), 2, 0, 0);
    Text path;
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("x"), path), 0); // nothing selected
    notes_->SelectItem(1);
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("内容"), path), 1);
    EXPECT_EQ(path, QStringLiteral("上\\下"));
    EXPECT_EQ(Bytes(QStringLiteral("元库/上/下.txt")), Utf16(QStringLiteral("内容")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/上/下.json")), Utf16(QStringLiteral("{\"类型\":2}")));
}

TEST_F(NodeFiles, PurgeRemovesEntriesContainingTheText)
{
    store_->NodeTextCache[store_->StoreRoot + QStringLiteral("A")] = QStringLiteral("1");
    store_->NodeTextCache[store_->StoreRoot + QStringLiteral("A\\B")] = QStringLiteral("2");
    store_->NodeTextCache[store_->StoreRoot + QStringLiteral("AB")] = QStringLiteral("3");
    store_->NodeTextCache[store_->StoreRoot + QStringLiteral("C")] = QStringLiteral("4");
    store_->NodeMetaCache[store_->StoreRoot + QStringLiteral("A")] = QStringLiteral("{}");
    store_->PurgeNodeCaches(store_->StoreRoot + QStringLiteral("A"));
    EXPECT_EQ(store_->NodeTextCache.size(), 1u);
    EXPECT_TRUE(store_->NodeMetaCache.empty());
}

TEST_F(NodeFiles, PathsThatLeaveTheStoreAreRefused)
{
    for (const QString& path : { QStringLiteral("..\\外面"), QStringLiteral("a\\..\\..\\外面"),
             QStringLiteral("a/b"), QStringLiteral("a:b"), QStringLiteral("a\\\\b") }) {
        Text p = path;
        EXPECT_EQ(store_->SaveNodeText(QStringLiteral("x"), p), 0) << path.toStdString();
        EXPECT_EQ(store_->WriteNodeMeta(QStringLiteral("{}"), p), 0) << path.toStdString();
    }
    EXPECT_TRUE(FilesBelow(QString()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder_.NativePathOf(QStringLiteral("外面.txt"))));
}

// A write that cannot be made fails loudly, keeps the old file whole and
// leaves the cache as the disk is.
TEST_F(NodeFiles, FailedWritesAreReportedAndKeepTheOldFile)
{
    store_->AddNode(QStringLiteral("满"), 0, -1, 0);
    Text path = QStringLiteral("满");
    ASSERT_EQ(store_->SaveNodeText(QStringLiteral("旧的内容"), path), 1);
    prompts_->questions.clear();

    // A full disk: the process may not write more than 1 KB into a file.
    int32_t result = 0;
    {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.IsActive());
        result = store_->SaveNodeText(Text(4000, u'新'), path);
    }
    EXPECT_EQ(result, -1);
    ASSERT_EQ(prompts_->questions.size(), 1);
    EXPECT_TRUE(prompts_->questions[0].contains(QStringLiteral("满.txt")));
    EXPECT_EQ(Bytes(QStringLiteral("元库/满.txt")), Utf16(QStringLiteral("旧的内容")));
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("旧的内容"));
    EXPECT_EQ(FilesBelow(QStringLiteral("元库")),
        QStringList({ QStringLiteral("满.json"), QStringLiteral("满.txt") }));

    // A folder that cannot be made (a file stands in its place).
    store_->AddNode(QStringLiteral("子"), 0, 0, 0);
    QDir(Native(QStringLiteral("元库/满"))).removeRecursively();
    Put(QStringLiteral("元库/满"), QByteArray("a file", 6));
    Text child = QStringLiteral("满\\子");
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("写不进去"), child), -1);
    EXPECT_EQ(store_->ReadNodeText(child, 0), Text());
    EXPECT_EQ(Bytes(QStringLiteral("元库/满")), QByteArray("a file"));

    // A view that cannot be written keeps its fingerprint, so the next save tries again.
    const int32_t hash = store_->NoteTreeHash;
    QDir().mkpath(Native(QStringLiteral("元库/树视图.tree")));
    EXPECT_EQ(store_->SaveTreeViews(0), 0);
    EXPECT_EQ(store_->NoteTreeHash, hash);
}

TEST_F(NodeFiles, UnreadableTextIsNeverReplaced)
{
    store_->AddNode(QStringLiteral("坏"), 0, -1, 0);
    QDir().mkpath(Native(QStringLiteral("元库/坏.txt"))); // a text file that cannot be read
    Text path = QStringLiteral("坏");
    EXPECT_EQ(store_->ReadNodeText(path, 0), Text());
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("新的"), path), -1);
    EXPECT_EQ(store_->SaveNodeText(Text(), path), -1);
    EXPECT_TRUE(QFileInfo(Native(QStringLiteral("元库/坏.txt"))).isDir());
}

// Regression: a text file whose bytes are no clean UTF-16 (an odd length,
// unpaired surrogates) was written over at the first save of an edit, and its
// bytes were kept nowhere. They stay beside as "<name>.txt.orig", once, as
// an older store's files do when the rebuild converts them; a clean file
// is written in place.
TEST_F(NodeFiles, TextThatDidNotDecodeIsKeptBesideBeforeItIsWrittenOver)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool kept;
    } cases[] = {
        { "odd_length", Utf16(QStringLiteral("一半")) + QByteArray("\x41", 1), true },
        { "lone_surrogate", QByteArray::fromHex("41000bd842000cdc"), true },
        { "clean", Utf16(QStringLiteral("干净的 UTF-16")), false },
    };
    for (const bool deleted : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (deleted ? " emptied" : " edited"));
            const QString name = QString::fromLatin1(c.name) + (deleted ? QStringLiteral("_空") : QString());
            ASSERT_GE(store_->AddNode(name, 0, -1, 0), 0);
            const QString file = QStringLiteral("元库/") + name + QStringLiteral(".txt");
            Put(file, c.bytes);
            Text path = name;
            store_->ReadNodeText(path, 0);
            const Text edited = deleted ? Text() : QStringLiteral("编辑后的文字");
            EXPECT_EQ(store_->SaveNodeText(edited, path), 1);
            EXPECT_EQ(Exists(file), !deleted);
            if (!deleted) {
                EXPECT_EQ(Bytes(file), Utf16(edited));
            }
            EXPECT_EQ(Exists(file + QStringLiteral(".orig")), c.kept);
            if (c.kept) {
                EXPECT_EQ(Bytes(file + QStringLiteral(".orig")), c.bytes);
            }
            // The file is clean now: the next save keeps nothing more.
            EXPECT_EQ(store_->SaveNodeText(QStringLiteral("再改一次"), path), 1);
            EXPECT_FALSE(Exists(file + QStringLiteral(".orig-2")));
        }
    }
    // A copy kept before is never written over.
    store_->AddNode(QStringLiteral("旧"), 0, -1, 0);
    Put(QStringLiteral("元库/旧.txt.orig"), QByteArray("earlier"));
    Put(QStringLiteral("元库/旧.txt"), QByteArray("odd"));
    Text path = QStringLiteral("旧");
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("新"), path), 1);
    EXPECT_EQ(Bytes(QStringLiteral("元库/旧.txt.orig")), QByteArray("earlier"));
    EXPECT_EQ(Bytes(QStringLiteral("元库/旧.txt.orig-2")), QByteArray("odd"));
}

// Regression: a metadata file that did not parse was written over at the
// node's first selection save, its bytes kept nowhere. They stay beside as
// "<name>.json.damaged-<stamp>", once; a sound file is written in place.
TEST_F(NodeFiles, DamagedMetadataIsKeptBesideBeforeItIsWrittenOver)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "cut_short", Utf16(QStringLiteral("{\"类型\":2,\"选择起始")) },
        { "not_json", Utf16(QStringLiteral("不是JSON")) },
        { "array", Utf16(QStringLiteral("[2]")) },
        { "utf8", QByteArray("{\"a\":1}") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Text name = QString::fromLatin1(c.name);
        ASSERT_GE(store_->AddNode(name, 0, -1, 0), 0);
        Put(QStringLiteral("元库/") + name + QStringLiteral(".json"), c.bytes);
    }
    Restart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Text name = QString::fromLatin1(c.name);
        for (int32_t caret : { 5, 9 }) {
            Text path = name;
            const Text meta
                = store_->NodeMetaSetInt(store_->ReadNodeMeta(path), QStringLiteral("选择起始位置"), caret);
            EXPECT_EQ(store_->WriteNodeMeta(meta, path), 1);
        }
        QStringList kept = QDir(Native(QStringLiteral("元库")))
                               .entryList({ name + QStringLiteral(".json.damaged-*") }, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(Bytes(QStringLiteral("元库/") + kept[0]), c.bytes);
        const QByteArray now = Bytes(QStringLiteral("元库/") + name + QStringLiteral(".json"));
        const Text text
            = QString::fromUtf16(reinterpret_cast<const char16_t*>(now.constData()), now.size() / 2);
        EXPECT_TRUE(QJsonDocument::fromJson(text.toUtf8()).isObject()) << text.toStdString();
        EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(text, QStringLiteral("选择起始位置")), 9);
    }
    // The type a cut-short file still shows is kept.
    Text cut = QStringLiteral("cut_short");
    EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(store_->ReadNodeMeta(cut), QStringLiteral("类型")), 2);

    // A sound file with members of its own is changed in place, nothing kept beside.
    ASSERT_GE(store_->AddNode(QStringLiteral("sound"), 0, -1, 0), 0);
    Put(QStringLiteral("元库/sound.json"), Utf16(QStringLiteral("{\"类型\":2,\"别的\":[1,{\"x\":\"y\"}]}")));
    Restart();
    Text sound = QStringLiteral("sound");
    store_->WriteNodeMeta(
        store_->NodeMetaSetInt(store_->ReadNodeMeta(sound), QStringLiteral("选择起始位置"), 3), sound);
    EXPECT_EQ(Bytes(QStringLiteral("元库/sound.json")),
        Utf16(QStringLiteral("{\"类型\":2,\"别的\":[1,{\"x\":\"y\"}],\"选择起始位置\":3}")));
    EXPECT_TRUE(QDir(Native(QStringLiteral("元库"))).entryList({ QStringLiteral("sound.json.*") }).isEmpty());
}

// Regression: damaged metadata grew at every selection save ("{''\"\":", six
// characters, to 61,233 after 100 saves): the lenient reading of it wrote a
// piece of the damage back each time. Every save now writes a well-formed
// object of a few members.
TEST_F(NodeFiles, DamagedMetadataDoesNotGrowAtEverySave)
{
    QFile fixture(
        qEnvironmentVariable("NOTES_TEST_DATA") + QStringLiteral("/notestore/meta_grows_at_every_save.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const Text damaged = QString::fromUtf8(fixture.readAll());
    ASSERT_EQ(store_->AddNode(QStringLiteral("长"), 2, -1, 0), 0);
    Put(QStringLiteral("元库/长.json"), Utf16(damaged));
    Restart();
    for (int32_t save = 0; save < 100; ++save) {
        Text path = QStringLiteral("长");
        Text meta = store_->ReadNodeMeta(path);
        meta = store_->NodeMetaSetInt(meta, QStringLiteral("选择起始位置"), save);
        meta = store_->NodeMetaSetInt(meta, QStringLiteral("选择结束位置"), save + 1);
        store_->WriteNodeMeta(meta, path);
        const QByteArray bytes = Bytes(QStringLiteral("元库/长.json"));
        const Text text
            = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        ASSERT_LE(text.size(), 60) << save << ": " << text.toStdString();
        ASSERT_TRUE(QJsonDocument::fromJson(text.toUtf8()).isObject()) << text.toStdString();
        ASSERT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(text, QStringLiteral("选择结束位置")), save + 1);
    }
}

// Regression: a selection save over damaged or missing metadata wrote the
// selection alone, so the note's type read as plain text at the next rebuild.
// While the view lists the note, its item still holds the type, and the type
// is written with the selection.
TEST_F(NodeFiles, MetadataWrittenOverADamagedOrMissingFileKeepsTheTypeTheViewHolds)
{
    const QByteArray html = Utf16(QStringLiteral("{\"类型\":1}"));
    const struct {
        const char* name;
        QByteArray bytes; // empty: no file
    } cases[] = {
        { "cut_to_ten_bytes", html.left(10) },
        { "not_json", Utf16(QStringLiteral("不是JSON")) },
        { "missing", QByteArray() },
    };
    for (const auto& c : cases)
        ASSERT_GE(store_->AddNode(QString::fromLatin1(c.name), 1, -1, 0), 0);
    store_->SaveTreeViews(0);
    for (const auto& c : cases) {
        const QString file = QStringLiteral("元库/") + QString::fromLatin1(c.name) + QStringLiteral(".json");
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QFile::remove(Native(file)));
        else
            Put(file, c.bytes);
    }
    Restart(); // the view is intact
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Text name = QString::fromLatin1(c.name);
        Text path = name;
        const Text meta
            = store_->NodeMetaSetInt(store_->ReadNodeMeta(path), QStringLiteral("选择起始位置"), 4);
        EXPECT_EQ(store_->WriteNodeMeta(meta, path), 1);
        const QByteArray now = Bytes(QStringLiteral("元库/") + name + QStringLiteral(".json"));
        const Text text
            = QString::fromUtf16(reinterpret_cast<const char16_t*>(now.constData()), now.size() / 2);
        EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(text, QStringLiteral("类型")), 1) << text.toStdString();
        EXPECT_EQ(rg_ShuBiJiLei::NodeMetaGetInt(text, QStringLiteral("选择起始位置")), 4);
        const QStringList kept = QDir(Native(QStringLiteral("元库")))
                                     .entryList({ name + QStringLiteral(".json.damaged-*") }, QDir::Files);
        ASSERT_EQ(kept.size(), c.bytes.isEmpty() ? 0 : 1);
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(Bytes(QStringLiteral("元库/") + kept[0]), c.bytes);
        }
    }
    // A rebuild from the folders gives each note its type again.
    ASSERT_TRUE(QFile::remove(Native(QStringLiteral("元库/树视图.tree"))));
    Restart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t item = Find(*notes_, QString::fromLatin1(c.name));
        ASSERT_GE(item, 0);
        EXPECT_EQ(notes_->GetItemData(item), 1);
    }
}

TEST_F(NodeFiles, PathsOfMoreThan260Characters)
{
    const QString part = QString(80, u'深');
    store_->AddNode(part, 0, -1, 0);
    for (int32_t level = 0; level < 3; ++level)
        store_->AddNode(part, 0, level, 0);
    Text path = notes_->GetItemPath(3);
    ASSERT_GT((store_->StoreRoot + path).size(), 260);
    EXPECT_EQ(store_->SaveNodeText(QStringLiteral("很深的笔记"), path), 1);
    MakeStore();
    EXPECT_EQ(store_->ReadNodeText(path, 0), QStringLiteral("很深的笔记"));
    const Text copy = store_->StoreRoot + QStringLiteral("副本");
    EXPECT_EQ(store_->CopyNodeFiles(store_->StoreRoot + part, copy), 1);
    EXPECT_TRUE(
        Exists(QStringLiteral("元库/副本/") + part + u'/' + part + u'/' + part + QStringLiteral(".txt")));
    EXPECT_EQ(store_->DeleteNodeFiles(copy), 1);
    EXPECT_FALSE(Exists(QStringLiteral("元库/副本")));
}

TEST_F(NodeFiles, FileOperationsStayInsideTheRoots)
{
    Put(QStringLiteral("外面/笔记.txt"), Utf16(QStringLiteral("不属于笔记库")));
    const Text outside = program_ + QStringLiteral("外面");
    EXPECT_EQ(store_->DeleteNodeFiles(outside + QStringLiteral("\\笔记")), 0);
    EXPECT_EQ(store_->DeleteNodeFiles(store_->StoreRoot + QStringLiteral("..\\外面\\笔记")), 0);
    store_->DeleteChildFolder(store_->StoreRoot + QStringLiteral("..\\外面"));
    EXPECT_EQ(
        store_->CopyNodeFiles(store_->StoreRoot + QStringLiteral("x"), outside + QStringLiteral("\\y")), 0);
    EXPECT_EQ(Bytes(QStringLiteral("外面/笔记.txt")), Utf16(QStringLiteral("不属于笔记库")));
    EXPECT_TRUE(store_->IsInsideRoots(store_->RecycleRoot + QStringLiteral("1\\a"), false));
    EXPECT_FALSE(store_->IsInsideRoots(store_->RecycleRoot, false));
    EXPECT_TRUE(store_->IsInsideRoots(store_->RecycleRoot, true));
    EXPECT_FALSE(store_->IsInsideRoots(program_ + QStringLiteral("元库2\\a"), false));
}
