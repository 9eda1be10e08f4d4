// One running copy per program file, with real processes: a stand-in
// program that claims the channel of a program file it is given, and the
// program itself started twice from one folder and once from another.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <memory>

#include <unistd.h>

#include "app/startup/single_instance.h"
#include "tests/support/temp_folder.h"
#include "tests/support/web_page.h"

namespace {

// Runs real processes to check which start of a program file gets to stay. A Probe is given a
// program file path and gathers its child's output lines, which the tests search for "first",
// "second" and "shown". The last test starts the program itself, where a connection to the channel
// name takes the place of those lines. A Probe or ProgramStart ends its process when it leaves
// scope, so the blocks in the tests decide which copies run side by side.
class Probe {
public:
    explicit Probe(const QString& programFile)
    {
        process_.setProgram(QStringLiteral(NOTES_INSTANCE_PROBE));
        process_.setArguments({ programFile });
        process_.start();
    }
    // Closing the child's input comes first and leaves it ten seconds to end by itself. Only then
    // is it killed, and waited for again so that QProcess is not destroyed while its child still
    // runs.
    ~Probe()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(10000)) {
                process_.kill();
                process_.waitForFinished(10000);
            }
        }
    }

    // Waits until the probe has written the line (count times, counting all
    // its output so far).
    bool Said(const QByteArray& line, int count = 1, int timeoutMs = 120000)
    {
        // The output is split into lines and whole lines are compared, so a longer line that
        // merely contains the word does not count.
        return WaitUntil(
            [&] {
                // Reading drains the process's buffer, so the bytes are appended to what earlier
                // calls read. Otherwise a wait for one line would swallow another that a later
                // call looks for.
                output_ += process_.readAllStandardOutput();
                return output_.split('\n').count(line) >= count;
            },
            timeoutMs);
    }
    // False means the process was still running when the time was up; the side-by-side test relies
    // on that with short waits.
    bool Ended(int timeoutMs = 120000)
    {
        return WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }
    // Has a meaning only after the process has ended, so call Ended first.
    int ExitCode() const { return process_.exitCode(); }
    // On Unix this is SIGKILL, so the child runs no cleanup code and whatever its channel left
    // behind stays for the next start to deal with.
    void Kill()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    QByteArray output_;
};

// A file that stands for a program file in a folder of its own.
QString MakeProgramFile(const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("notes"));
    QFile file(path);
    // Opening for writing creates the file, and it stays empty. A failure is recorded, but the
    // path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

TEST(SingleInstanceTest, ChannelNameFollowsTheProgramFileNotThePathSpelling)
{
    TempFolder temp;
    const QString file = MakeProgramFile(temp.NativePathOf(QStringLiteral("程序 A")));
    const QString other = MakeProgramFile(temp.NativePathOf(QStringLiteral("程序 B")));
    ASSERT_TRUE(QFile::link(file, temp.NativePathOf(QStringLiteral("link"))));

    const Text name = SingleInstanceChannel::ChannelName(SingleInstanceClass, file);
    // This spelling goes through the sibling folder, which exists because the other program file
    // was made there.
    EXPECT_EQ(SingleInstanceChannel::ChannelName(
                  SingleInstanceClass, temp.NativePathOf(QStringLiteral("程序 B/../程序 A/notes"))),
        name);
    EXPECT_EQ(
        SingleInstanceChannel::ChannelName(SingleInstanceClass, temp.NativePathOf(QStringLiteral("link"))),
        name);
    EXPECT_NE(SingleInstanceChannel::ChannelName(SingleInstanceClass, other), name);
    EXPECT_NE(SingleInstanceChannel::ChannelName(QStringLiteral("Other"), file), name);
    // Names stay short however long the path is (local socket names are limited).
    const QString deep
        = MakeProgramFile(temp.NativePathOf(QString(100, QLatin1Char('d')) + QStringLiteral("/")
            + QString(100, QLatin1Char('e')) + QStringLiteral("/") + QString(100, QLatin1Char('f'))));
    // The three nested folders make this path some 300 characters longer, yet the name has the
    // same size, so the path's length does not carry over into it.
    EXPECT_EQ(SingleInstanceChannel::ChannelName(SingleInstanceClass, deep).size(), name.size());
    EXPECT_LT(name.size(), 50);
}

TEST(SingleInstanceTest, SecondStartHandsOverToTheFirstAndEnds)
{
    TempFolder temp;
    const QString file = MakeProgramFile(temp.NativePathOf(QStringLiteral("folder")));
    Probe first(file);
    ASSERT_TRUE(first.Said("first"));
    // Said counts over all output so far, so the expected number grows with the pass: one "shown"
    // after the first start, two after the second. A fixed count of one would let the second pass
    // succeed on the first pass's line.
    for (int start = 1; start <= 2; ++start) {
        Probe second(file);
        ASSERT_TRUE(second.Said("second"));
        ASSERT_TRUE(second.Ended());
        EXPECT_EQ(second.ExitCode(), 0);
        EXPECT_TRUE(first.Said("shown", start)) << "the running copy is asked to show itself each time";
    }
}

TEST(SingleInstanceTest, CopiesInTwoFoldersSideBySideRunTogether)
{
    TempFolder temp;
    Probe a(MakeProgramFile(temp.NativePathOf(QStringLiteral("a"))));
    Probe b(MakeProgramFile(temp.NativePathOf(QStringLiteral("a b"))));
    ASSERT_TRUE(a.Said("first"));
    ASSERT_TRUE(b.Said("first"));
    // Both have reported "first" by now. The half second gives either of them time to end after
    // all, and the other is then looked at without a further wait.
    EXPECT_FALSE(a.Ended(500));
    EXPECT_FALSE(b.Ended(0));
}

TEST(SingleInstanceTest, AnyPathLengthWorks)
{
    TempFolder temp;
    QString folder = temp.NativePath();
    // Each level adds a slash and 60 characters of three UTF-8 bytes, 181 bytes in all, so six
    // levels give 1086 bytes. A single name has 180 bytes, below the usual limit of 255 for one
    // path component.
    for (int level = 0; level < 6; ++level)
        folder += QLatin1Char('/') + QString(60, QChar(u'长'));
    const QString file = MakeProgramFile(folder);
    ASSERT_GT(file.toUtf8().size(), 1000);
    Probe first(file);
    ASSERT_TRUE(first.Said("first"));
    Probe second(file);
    EXPECT_TRUE(second.Said("second"));
    EXPECT_TRUE(first.Said("shown"));
}

TEST(SingleInstanceTest, KilledCopyLeavesNothingThatBlocksTheNextStart)
{
    TempFolder temp;
    const QString file = MakeProgramFile(temp.NativePathOf(QStringLiteral("folder")));
    {
        Probe killed(file);
        ASSERT_TRUE(killed.Said("first"));
        killed.Kill();
    }
    Probe next(file);
    // The new start has to become the first copy again, and the one after it shows that the
    // channel it claimed really takes messages.
    ASSERT_TRUE(next.Said("first"));
    Probe after(file);
    EXPECT_TRUE(after.Said("second"));
    EXPECT_TRUE(next.Said("shown"));
}

TEST(SingleInstanceTest, SimultaneousStartsLeaveExactlyOneCopy)
{
    TempFolder temp;
    const QString file = MakeProgramFile(temp.NativePathOf(QStringLiteral("folder")));
    // Held by pointer because a QProcess can be neither copied nor moved. All four are started
    // before any output is read, so that they compete for the channel.
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 4; ++i)
        probes.push_back(std::make_unique<Probe>(file));
    for (auto& probe : probes)
        ASSERT_TRUE(
            WaitUntil([&] { return probe->Said("first", 1, 0) || probe->Said("second", 1, 0); }, 60000));
    int firsts = 0;
    // Each probe has already reported one of the two lines, so looking without a wait gives the
    // final count.
    for (auto& probe : probes)
        firsts += probe->Said("first", 1, 0) ? 1 : 0;
    EXPECT_EQ(firsts, 1);
}

// The program itself: a start in the same folder ends at once, a start in
// another folder runs beside it.
class ProgramStart {
public:
    ProgramStart(const QString& program, const QString& folder)
    {
        process_.setProgram(program);
        process_.setWorkingDirectory(folder);
        process_.start();
    }
    // Asks the program to end with SIGTERM on Unix, and kills it only if it is still there after
    // twenty seconds.
    ~ProgramStart()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(20000)) {
                process_.kill();
                process_.waitForFinished(10000);
            }
        }
    }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
};

// Copies the program into a folder of its own; the copy is a program file
// of its own.
QString CopyProgram(const QString& folder)
{
    QDir().mkpath(folder);
    // A hard link is a directory entry of its own, so each folder has its own program file. A
    // symbolic link would not do, since the channel name follows it to the target and both folders
    // would share one channel.
    const QString target = QDir(folder).filePath(QStringLiteral("notes"));
    // A hard link where the file system allows it, a copy otherwise.
    if (::link(NOTES_PROGRAM_FILE, QFile::encodeName(target).constData()) != 0
        && !QFile::copy(QStringLiteral(NOTES_PROGRAM_FILE), target))
        return QString();
    return target;
}

// Tells whether a copy listens on the channel of this program file, by connecting for up to a
// second and dropping the connection without sending anything.
bool Answers(const QString& program)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstanceChannel::ChannelName(SingleInstanceClass, program));
    const bool connected = socket.waitForConnected(1000);
    socket.abort();
    return connected;
}

TEST(SingleInstanceTest, TheProgramRunsOncePerProgramFile)
{
    TempFolder temp;
    const QString first = CopyProgram(temp.NativePathOf(QStringLiteral("一")));
    const QString other = CopyProgram(temp.NativePathOf(QStringLiteral("二")));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(other.isEmpty());

    ProgramStart running(first, temp.NativePathOf(QStringLiteral("一")));
    // The first copy must hold its channel before the second start, or the two would race and
    // either could be the one that ends.
    ASSERT_TRUE(WaitUntil([&] { return Answers(first); }, 60000));
    {
        ProgramStart again(first, temp.NativePathOf(QStringLiteral("一")));
        ASSERT_TRUE(WaitUntil([&] { return again.Process().state() == QProcess::NotRunning; }, 60000));
        // Checked before the exit code, which says nothing after a crash.
        EXPECT_EQ(again.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(again.Process().exitCode(), 0);
    }
    ProgramStart beside(other, temp.NativePathOf(QStringLiteral("二")));
    ASSERT_TRUE(WaitUntil([&] { return Answers(other); }, 60000));
    EXPECT_EQ(running.Process().state(), QProcess::Running);
    EXPECT_EQ(beside.Process().state(), QProcess::Running);
}

} // namespace
