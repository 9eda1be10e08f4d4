/*
 * Checks the folder, listing and writing helpers against real files in a temporary folder. The
 * fixture creates files and folders by relative name and turns those names into full program paths
 * with backslashes. Listing tests fill a list object and compare its items, sorted wherever the
 * file system decides the order. Writing tests read the file back, and also look at what remains
 * after a write that fails.
 */
#include <gtest/gtest.h>

#include "tests/support/text_literal.h"

#include "core/files/file_helpers.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"

#include <QFile>

namespace {

// Each item is read through GetItem, which puts the list's ItemPrefix in front, so these are full
// paths unless a test clears the prefix.
TextArray Items(const rg_TovrinWenBenShuZuLei& list)
{
    TextArray items;
    for (int32_t i = 0; i < list.Count(); ++i)
        items.append(list.GetItem(i));
    return items;
}

// Takes its own copy, so the caller's order stays available for checks of the groups.
TextArray Sorted(TextArray items)
{
    std::sort(items.begin(), items.end());
    return items;
}

// GoogleTest builds a new fixture for each test, so every test starts with a TempFolder of its
// own. A failed ASSERT inside Make or MakeFolder leaves only that helper; the test is marked as
// failed but goes on.
class FileHelpers : public ::testing::Test {
protected:
    void Make(const char* relative) { ASSERT_TRUE(WriteFileAtomic(dir_.ProgramPathOf(T(relative)), "x")); }
    void MakeFolder(const char* relative) { ASSERT_TRUE(CreateFolderPath(dir_.ProgramPathOf(T(relative)))); }
    Text P(const char* relative) const { return dir_.ProgramPathOf(T(relative)); }
    TempFolder dir_;
};

} // namespace

TEST_F(FileHelpers, DirectoryExists)
{
    Make("file.txt");
    MakeFolder("笔记");
    EXPECT_TRUE(DirectoryExists(dir_.ProgramPath()));
    EXPECT_TRUE(DirectoryExists(P("笔记")));
    EXPECT_TRUE(DirectoryExists(P("笔记") + QLatin1Char('\\')));
    EXPECT_TRUE(DirectoryExists(T("\\")));
    EXPECT_FALSE(DirectoryExists(P("file.txt")));
    EXPECT_FALSE(DirectoryExists(P("missing")));
    EXPECT_FALSE(DirectoryExists(Text()));

    // A path of 300 characters, through the long-path form.
    Text deep = P("");
    // Each round adds a name of seven characters and a backslash, so the length comes from depth
    // and no single name is too long for the file system.
    while (deep.size() < 300)
        deep += T("长路径目录名称\\");
    deep.chop(1);
    ASSERT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(DirectoryExists(ToLongPath(deep)));
}

TEST_F(FileHelpers, EnsureTrailingBackslash)
{
    EXPECT_EQ(EnsureTrailingBackslash(T("a\\b")), T("a\\b\\"));
    EXPECT_EQ(EnsureTrailingBackslash(T("a\\b\\")), T("a\\b\\"));
    // An empty path becomes a lone backslash, which DirectoryExists accepts as a folder, so
    // callers must test for an empty path beforehand.
    EXPECT_EQ(EnsureTrailingBackslash(Text()), T("\\"));
}

TEST_F(FileHelpers, ListsFilesByPatternsInPatternOrder)
{
    Make("a.txt");
    Make("b.json");
    Make("c.TXT");
    Make(".hidden.txt");
    Make("d.txt.json");
    Make("noext");
    MakeFolder("sub.txt");
    rg_TovrinWenBenShuZuLei list;
    // Patterns are split at the bars, trimmed of spaces including the wide U+3000, and dropped
    // when empty. Case is ignored, and with 0 as the last argument hidden files count but folders
    // do not. That leaves three names for *.txt and two for *.json; d.txt.json fits only the
    // second.
    const int32_t count = ListFolderEntries(dir_.ProgramPath(), T(" *.txt |\u3000*.json||"), list, 0);
    EXPECT_EQ(count, 5);
    const TextArray items = Items(list);
    ASSERT_EQ(items.size(), 5);
    // The ".txt" group comes first, each group in file-system order.
    EXPECT_EQ(Sorted(items.mid(0, 3)), Sorted({ P("a.txt"), P("c.TXT"), P(".hidden.txt") }));
    EXPECT_EQ(Sorted(items.mid(3, 2)), Sorted({ P("b.json"), P("d.txt.json") }));
    EXPECT_EQ(list.ItemPrefix, dir_.ProgramPath() + T("\\"));
    EXPECT_EQ(list.GetItem(0).left(list.ItemPrefix.size()), list.ItemPrefix);
}

TEST_F(FileHelpers, NameMatchedByTwoPatternsIsListedOnce)
{
    Make("a.txt");
    Make("b.md");
    rg_TovrinWenBenShuZuLei list;
    // a.txt fits all three patterns but stays where the first one put it, and *.* adds only b.md.
    // Each group holds one name, so the order can be checked without sorting.
    EXPECT_EQ(ListFolderEntries(dir_.ProgramPath(), T("*.txt|a.*|*.*"), list, 0), 2);
    EXPECT_EQ(list.GetItem(0), P("a.txt"));
    EXPECT_EQ(list.GetItem(1), P("b.md"));
}

TEST_F(FileHelpers, WildcardRules)
{
    Make("Readme");
    Make("语言包_中文.json");
    Make("语言包_English.JSON");
    Make("report1.txt");
    Make("report12.txt");
    // Both *.* and readme.* also match a name without a dot. A question mark stands for exactly
    // one character, so report12.txt does not fit report?.txt.
    const struct {
        const char* pattern;
        TextArray want;
    } cases[] = {
        { "*.*",
            { T("Readme"), T("report1.txt"), T("report12.txt"), T("语言包_English.JSON"),
                T("语言包_中文.json") } },
        { "*",
            { T("Readme"), T("report1.txt"), T("report12.txt"), T("语言包_English.JSON"),
                T("语言包_中文.json") } },
        { "语言包_*.json", { T("语言包_English.JSON"), T("语言包_中文.json") } },
        { "README", { T("Readme") } },
        { "readme.*", { T("Readme") } },
        { "report?.txt", { T("report1.txt") } },
        { "*.md", {} },
    };
    for (const auto& c : cases) {
        rg_TovrinWenBenShuZuLei list;
        ListFolderEntries(dir_.ProgramPath(), T(c.pattern), list, 0);
        // Without the prefix GetItem gives bare names, which can be compared with the table.
        list.ItemPrefix.clear();
        EXPECT_EQ(Sorted(Items(list)), Sorted(c.want)) << c.pattern;
    }
}

TEST_F(FileHelpers, ListsVisibleSubFolders)
{
    MakeFolder("one");
    MakeFolder("二");
    MakeFolder(".git");
    MakeFolder("one\\inner");
    Make("file");
    rg_TovrinWenBenShuZuLei list;
    // With 1 as the last argument only folders directly inside are listed: the hidden .git, the
    // nested inner and the plain file are left out.
    EXPECT_EQ(ListFolderEntries(dir_.ProgramPath(), T("*"), list, 1), 2);
    EXPECT_EQ(Sorted(Items(list)), Sorted({ P("one"), P("二") }));
}

TEST_F(FileHelpers, EmptyFolderPathKeepsTheList)
{
    rg_TovrinWenBenShuZuLei list;
    list.Append(T("old"));
    // An empty path returns before the list is touched, while a missing folder empties it first.
    // Both return 0, so the count alone does not tell whether old items remain.
    EXPECT_EQ(ListFolderEntries(Text(), T("*"), list, 0), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(ListFolderEntries(P("missing"), T("*"), list, 0), 0);
    EXPECT_EQ(list.Count(), 0);
    ListingFilter filter;
    EXPECT_EQ(ListFiles(P("missing"), T("*"), list, false, filter), 0);
}

TEST_F(FileHelpers, WriteCreatesMissingFolders)
{
    const Text path = P("元库\\一\\二\\节点.json");
    EXPECT_TRUE(WriteFileCreatingFolder(path, QByteArray("{}")));
    EXPECT_EQ(ReadWholeFile(path), QByteArray("{}"));
    // Forward slashes and backslashes may be mixed in one path; both separate folders.
    EXPECT_TRUE(WriteFileCreatingFolder(P("a/b\\c.txt"), QByteArray("mixed")));
    EXPECT_EQ(ReadWholeFile(P("a\\b\\c.txt")), QByteArray("mixed"));

    // Writing no bytes still counts as a write: it empties a file that has contents and creates
    // one that is absent.
    EXPECT_TRUE(WriteFileCreatingFolder(path, EmptyPresentBytes()));
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadWholeFile(path).size(), 0);
    EXPECT_TRUE(WriteFileCreatingFolder(P("absent.txt"), AbsentBytes()));
    EXPECT_TRUE(FileExists(P("absent.txt")));
}

TEST_F(FileHelpers, WriteReplacesAReadOnlyFile)
{
    const Text path = P("ro.txt");
    ASSERT_TRUE(WriteFileCreatingFolder(path, QByteArray("old")));
    // Takes away write permission on the file itself, which must not stop its contents from being
    // replaced.
    QFile::setPermissions(dir_.NativePathOf(T("ro.txt")), QFile::ReadOwner);
    EXPECT_TRUE(WriteFileCreatingFolder(path, QByteArray("new")));
    EXPECT_EQ(ReadWholeFile(path), QByteArray("new"));
}

TEST_F(FileHelpers, FailedWriteKeepsTheOldFile)
{
    const Text path = P("keep\\note.txt");
    ASSERT_TRUE(WriteFileCreatingFolder(path, QByteArray("precious")));
    // A folder where the file should go cannot be replaced by the write.
    ASSERT_TRUE(CreateFolderPath(P("keep\\blocked.txt")));
    EXPECT_FALSE(WriteFileCreatingFolder(P("keep\\blocked.txt"), QByteArray("x")));
    // A folder that cannot be written to fails the write and leaves the file.
    QFile::setPermissions(dir_.NativePathOf(T("keep")), QFile::ReadOwner | QFile::ExeOwner);
    // The result is kept and checked later, because the permissions have to be restored first: a
    // folder without write permission does not let its files be removed.
    const bool writable = WriteFileCreatingFolder(path, QByteArray("lost?"));
    QFile::setPermissions(
        dir_.NativePathOf(T("keep")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!writable) { // as root the folder stays writable
        EXPECT_EQ(ReadWholeFile(path), QByteArray("precious"));
    }
}
