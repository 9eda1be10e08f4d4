// The start of the real main window on a program folder where the store or
// the settings file is in the wrong form: each is named once the window is
// on screen, and left exactly as it was.
#include "tests/app/main_window_support.h"
#include "tests/support/utf16_bytes.h"

#include "notestore/store_prompts.h"

#include <QDirIterator>
#include <QScopeGuard>

namespace {

// Starts the main window on a folder whose store or settings are unusable, and checks what the
// user is told and what is left on disk. The store's message box is replaced by a callback that
// records each text and whether the window was already visible; the settings notice is caught by a
// box of its own. The callback refers to local variables of the test, so it has to be unregistered
// before it could be called again without them, which TearDown also does when an assertion ends a
// test early.
class StartNoticesTest : public ::testing::Test {
protected:
    void SetUp() override { WriteStandInPages(folder); }
    void TearDown() override
    {
        RegisterNoteStoreMessageBox(nullptr);
        ForgetProgramSettings();
    }

    Text Folder() const { return folder.ProgramPath() + QStringLiteral("\\"); }
    QString Native(const QString& relative) const { return folder.NativePathOf(relative); }

    // Every entry below a native path with its bytes, links not followed.
    static QStringList State(const QString& path)
    {
        QStringList out;
        const QFileInfo top(path);
        // A link is recorded by its target, so a link replaced by a file with the same content
        // still shows up as a change.
        out.append(top.isSymLink() ? QStringLiteral("link ") + top.symLinkTarget()
                                   : QString::fromLatin1(ReadWholeFile(ToProgramPath(path)).toHex()));
        if (!top.isDir() || top.isSymLink())
            return out;
        // Hidden entries are included so that a hidden file left behind by the program would be
        // noticed.
        QDirIterator it(
            path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // The path is cut to the part below the top, followed by the bytes in hex: a file
            // A.json holding {} gives "/A.json 7b7d".
            out.append(it.filePath().mid(path.size()) + u' '
                + QString::fromLatin1(ReadWholeFile(ToProgramPath(it.filePath())).toHex()));
        }
        // The iterator promises no order, so two lists of the same folder compare equal only once
        // sorted.
        out.sort();
        return out;
    }

    TempFolder folder;
    // The target of the links in the second case, compared before and after as well, since a write
    // through a link would land here.
    TempFolder outside;
};

} // namespace

TEST_F(StartNoticesTest, AStoreOrSettingsFileInTheWrongFormIsNamedOnceTheWindowShowsAndKept)
{
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const QList<Case> cases {
        { "元库 a file, 软件配置.ini a folder",
            [this] {
                WriteTestFile(Native(QStringLiteral("元库")), "the user's own file");
                // Writing a file below this path is what turns the settings file's name into a
                // folder.
                WriteTestFile(Native(QStringLiteral("软件配置.ini/别的.txt")), "kept");
            } },
        { "元库 and 软件配置.ini links that lead out",
            [this] {
                WriteTestFile(outside.NativePathOf(QStringLiteral("store/A.json")), "{}");
                // A valid settings file with a recognisable value: if the link were followed, the
                // lookup after loading would give 外面 and not an empty text.
                WriteTestFile(outside.NativePathOf(QStringLiteral("settings.ini")),
                    Utf16BytesWithMark(QStringLiteral("[主界面]\r\n字体库名称=外面\r\n")));
                ASSERT_TRUE(QFile::link(
                    outside.NativePathOf(QStringLiteral("store")), Native(QStringLiteral("元库"))));
                ASSERT_TRUE(QFile::link(outside.NativePathOf(QStringLiteral("settings.ini")),
                    Native(QStringLiteral("软件配置.ini"))));
            } },
    };
    for (const Case& c : cases) {
        // The previous case leaves a file under one name and a folder under the other. Removing a
        // folder's tree does nothing to a plain file, and QFile::remove does not take a folder, so
        // both kinds of call are made for both names.
        QDir(Native(QStringLiteral("元库"))).removeRecursively();
        QDir(Native(QStringLiteral("软件配置.ini"))).removeRecursively();
        QFile::remove(Native(QStringLiteral("元库")));
        QFile::remove(Native(QStringLiteral("软件配置.ini")));
        c.make();
        // Taken after the case is set up and before anything of the program runs, so each later
        // difference is the program's doing.
        const QStringList storeBefore = State(Native(QStringLiteral("元库")));
        const QStringList settingsBefore = State(Native(QStringLiteral("软件配置.ini")));
        const QStringList outsideBefore = State(outside.NativePath());

        QStringList storeNotices;
        bool shownBeforeWindow = false;
        RegisterNoteStoreMessageBox([&](const Text& text, uint32_t, const Text&, int32_t) {
            storeNotices.append(text);
            // Once true it stays true, so a later notice at the right time cannot hide an early
            // one. The null test comes first because there may be no window yet to ask.
            shownBeforeWindow
                = shownBeforeWindow || RegisteredMainWindow.isNull() || !RegisteredMainWindow->isVisible();
            return 1;
        });
        // Set up before the settings are loaded, so that it is in place whenever the box comes.
        auto settingsBox = AnswerNextBox();
        LoadProgramSettings(Folder());
        EXPECT_EQ(
            ProgramConfig.GetValue(QStringLiteral("主界面"), QStringLiteral("字体库名称"), Text()), Text())
            << c.what;
        auto window = OpenMainWindow(Folder());
        EXPECT_TRUE(WaitUntil([&] { return settingsBox->Shown; })) << c.what;
        EXPECT_TRUE(settingsBox->Message.endsWith(folder.NativePathOf(QStringLiteral("软件配置.ini"))))
            << c.what << ": " << settingsBox->Message.toStdString();
        ASSERT_EQ(storeNotices.size(), 1) << c.what << ": " << storeNotices.join(u'\n').toStdString();
        EXPECT_TRUE(storeNotices.first().endsWith(folder.NativePathOf(QStringLiteral("元库")))) << c.what;
        EXPECT_FALSE(shownBeforeWindow) << c.what;
        // An empty tree shows that the note in the linked folder outside was not taken in.
        EXPECT_EQ(window->NoteTreeBox.GetItemCount(-1), 0) << c.what;
        // Closed before the comparison, so that anything written while closing is covered too.
        window->close();
        window.reset();

        EXPECT_EQ(State(Native(QStringLiteral("元库"))), storeBefore) << c.what;
        EXPECT_EQ(State(Native(QStringLiteral("软件配置.ini"))), settingsBefore) << c.what;
        EXPECT_EQ(State(outside.NativePath()), outsideBefore) << c.what;
        // The callback refers to this pass's list and flag, which end with the pass.
        RegisterNoteStoreMessageBox(nullptr);
    }
}

// Regression: with the note tree's view and a note's metadata damaged, the
// start rebuilt the tree and wrote over the metadata (keeping a copy beside),
// and the notice named only the view. It names the note's metadata file and
// its kept copy too, once the window is on screen.
TEST_F(StartNoticesTest, ANoteWhoseMetadataWasSetAsideIsNamedWithItsKeptCopy)
{
    LoadProgramSettings(Folder());
    auto first = OpenMainWindow(Folder()); // the sample tree, 网页 an HTML note
    ASSERT_GE(ItemOfPath(first->NoteTreeBox, QStringLiteral("Calvenor\\网页")), 0);
    // The first window is gone before the files are damaged, so it cannot write good content over
    // them.
    first->close();
    first.reset();

    const QString meta = Native(QStringLiteral("元库/Calvenor/网页.json"));
    const QString view = Native(QStringLiteral("元库/树视图.tree"));
    // Cut to its first ten bytes, the metadata breaks off in the middle; the view is cut to sixty
    // in the same way.
    ASSERT_TRUE(QFile::resize(meta, 10));
    ASSERT_TRUE(QFile::resize(view, 60));
    // Read after the cut, because the kept copy has to hold exactly these damaged bytes.
    const QByteArray damagedMeta = ReadWholeFile(ToProgramPath(meta));

    QStringList storeNotices;
    bool shownBeforeWindow = false;
    RegisterNoteStoreMessageBox([&](const Text& text, uint32_t, const Text&, int32_t) {
        storeNotices.append(text);
        shownBeforeWindow
            = shownBeforeWindow || RegisteredMainWindow.isNull() || !RegisteredMainWindow->isVisible();
        return 1;
    });
    LoadProgramSettings(Folder());
    auto window = OpenMainWindow(Folder());
    EXPECT_TRUE(WaitUntil([&] { return !storeNotices.isEmpty(); }));
    ASSERT_EQ(storeNotices.size(), 1) << storeNotices.join(u'\n').toStdString();
    EXPECT_FALSE(shownBeforeWindow);
    // The end of the copy's name is not known beforehand, so it is found by pattern. Exactly one
    // match is required before the first is used.
    const QStringList kept
        = QDir(Native(QStringLiteral("元库/Calvenor"))).entryList({ QStringLiteral("网页.json.damaged-*") });
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadWholeFile(ToProgramPath(Native(QStringLiteral("元库/Calvenor/") + kept[0]))), damagedMeta);
    const Text notice = storeNotices.first();
    // The line break belongs to the check. The kept copy's path begins with this same path, so
    // without it a notice naming only the copy would pass.
    EXPECT_TRUE(notice.contains(Native(QStringLiteral("元库/Calvenor/网页.json")) + QStringLiteral("\r\n")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(Native(QStringLiteral("元库/Calvenor/") + kept[0]))) << notice.toStdString();
    window->close();
    window.reset();
}
