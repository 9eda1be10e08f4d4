#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>

#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/speech_voice.h"
#include "tests/support/temp_folder.h"

namespace {

// A sound device that plays twenty times faster than real time, so that a
// reading takes a moment rather than its full length.
class FastOutput final : public SoundOutput {
public:
    // The count is shared because the voice gets the device from a factory and owns it; the
    // recorder can still read the count when the device is gone.
    explicit FastOutput(std::shared_ptr<std::atomic<int64_t>> played)
        : played_(std::move(played))
    {
    }
    bool Open(int sampleRate, Text*) override
    {
        // Kept for Write, which is told only a number of samples and needs the rate to turn it
        // into time.
        rate_ = sampleRate;
        return true;
    }
    bool Write(const int16_t*, int count) override
    {
        // The time the samples would last, divided by twenty: 22050 samples at 22050 Hz are one
        // second and take 50 ms here. The count is widened first, since times a million it would
        // overflow an int from 2148 samples on.
        std::this_thread::sleep_for(std::chrono::microseconds(int64_t(count) * 1000000 / rate_ / 20));
        *played_ += count;
        return true;
    }
    // Nothing is left to wait for: Write returns only after its samples' time has passed.
    void Drain() override { }
    void Drop() override { }

private:
    std::shared_ptr<std::atomic<int64_t>> played_;
    int rate_ = 22050;
};

// A device that cannot be opened. Its error text is what the voice has to hand on through
// LastError.
class NoDevice final : public SoundOutput {
public:
    bool Open(int, Text* error) override
    {
        *error = QStringLiteral("no device");
        return false;
    }
    bool Write(const int16_t*, int) override { return false; }
    void Drain() override { }
    void Drop() override { }
};

// Position and length count UTF-16 units in the text given to Speak, so mid() with them yields the
// word.
struct WordEvent {
    int32_t position;
    int32_t length;
};

// A voice on the fast device that records its events.
struct Recorder {
    SpeechVoice voice;
    std::shared_ptr<std::atomic<int64_t>> played = std::make_shared<std::atomic<int64_t>>(0);
    QList<WordEvent> words;
    int ends = 0;
    std::function<void()> onWord;

    Recorder()
    {
        // The factory holds its own reference to the counter, so each device it makes adds to the
        // same total.
        voice.SetSoundOutputFactory([p = played] { return std::make_unique<FastOutput>(p); });
        // The handlers capture this, so a Recorder must stay where it was built and not be copied
        // or moved.
        voice.Word.Bind([this](SpeechVoice* sender, int32_t, int32_t, int32_t position, int32_t length) {
            EXPECT_EQ(sender, &voice);
            // Recorded before the hook runs, so a hook that sees three words is inside the event
            // of the third.
            words.append({ position, length });
            if (onWord)
                onWord();
            return 0;
        });
        voice.EndStream.Bind([this](SpeechVoice* sender, int32_t, int32_t) {
            EXPECT_EQ(sender, &voice);
            ++ends;
            return 0;
        });
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_TRUE(voice.Create());
    }

    // Pumps messages in steps of 20 ms until the first end event, or until the limit, so a missing
    // event fails the test instead of hanging it. The count of ends is never reset: after one
    // finished reading a second call returns at once.
    bool WaitForEnd(int64_t limitMs = 60000)
    {
        const int64_t start = GetTickCount64Ms();
        while (ends == 0 && GetTickCount64Ms() - start < limitMs)
            WaitPumpingMessages(20, nullptr);
        return ends > 0;
    }
};

// The header fields of a WAV file and the size of its samples.
struct WaveInfo {
    bool valid = false;
    int channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0, format = 0;
    qsizetype dataSize = 0;
    QByteArray data;
};

// Accepts only the plain layout of 44 header bytes, with the data chunk right behind the format
// chunk; anything else comes back with valid false and the fields at zero.
WaveInfo ReadWave(const Text& path)
{
    const QByteArray file = ReadWholeFile(path);
    WaveInfo info;
    // The size is tested first, as the reads below index up to byte 43 without a check.
    if (file.size() < 44 || !file.startsWith("RIFF") || file.mid(8, 8) != "WAVEfmt "
        || file.mid(36, 4) != "data")
        return info;
    // Little-endian, low byte first: 0x80 0x3E gives 0x3E80, which is 16000. Going through uint8_t
    // keeps bytes from 0x80 up from turning negative where char is signed.
    auto u16 = [&](int at) { return uint8_t(file[at]) | uint8_t(file[at + 1]) << 8; };
    auto u32 = [&](int at) { return int(u16(at) | u16(at + 2) << 16); };
    info.format = u16(20);
    info.channels = u16(22);
    info.rate = u32(24);
    info.byteRate = u32(28);
    info.blockAlign = u16(32);
    info.bits = u16(34);
    info.dataSize = u32(40);
    info.data = file.mid(44);
    // Both sizes must fit the file: for 1000 bytes the RIFF size is 992 and the data size 956.
    // Bytes after the samples would make it invalid.
    info.valid = u32(4) == file.size() - 8 && info.dataSize == info.data.size();
    return info;
}

// Tests rely on its two sentences for a reading long enough to interrupt, and on "thirteen" being
// its last word.
const Text kEnglish
    = QStringLiteral("The quick brown fox jumps over the lazy dog. It was a bright cold day in April, "
                     "and the clocks were striking thirteen.");

} // namespace

TEST(SpeechVoice, ListsVoicesWithTheChineseVoiceFirstAndUniqueDescriptions)
{
    const TextArray voices = SpeechVoice::GetVoiceDescriptions();
    // Also guards first() and at(3) below.
    ASSERT_GT(voices.size(), 10);
    EXPECT_TRUE(voices.first().contains(QStringLiteral("Chinese"))) << voices.first().toStdString();
    // A set drops duplicates, so equal sizes mean that no two descriptions are the same. Voices
    // are selected by description, and a duplicate could not be told apart.
    EXPECT_EQ(QSet<Text>(voices.begin(), voices.end()).size(), voices.size());
    SpeechVoice voice;
    // An unknown description selects nothing, rather than some other voice.
    voice.SelectVoice(QStringLiteral("no such voice"));
    EXPECT_TRUE(voice.SelectedVoice().isEmpty());
    voice.SelectVoice(voices.at(3));
    EXPECT_EQ(voice.SelectedVoice(), voices.at(3));
}

// Rates run from -10 to 10 with 0 at 175 words per minute, and a rate beyond the range is held at
// its end: 99 gives the 450 of rate 10. Neighbouring rates may share a speed but never fall, and
// the last check makes sure that the speed does rise.
TEST(SpeechVoice, RatesMapOntoWordsPerMinuteWithinTheEnginesRange)
{
    EXPECT_EQ(SpeechVoice::WordsPerMinuteOfRate(0), 175);
    EXPECT_EQ(SpeechVoice::WordsPerMinuteOfRate(-10), 80);
    EXPECT_EQ(SpeechVoice::WordsPerMinuteOfRate(10), 450);
    EXPECT_EQ(SpeechVoice::WordsPerMinuteOfRate(99), 450);
    for (int rate = -10; rate < 10; ++rate)
        EXPECT_LE(SpeechVoice::WordsPerMinuteOfRate(rate), SpeechVoice::WordsPerMinuteOfRate(rate + 1));
    EXPECT_LT(SpeechVoice::WordsPerMinuteOfRate(-6), SpeechVoice::WordsPerMinuteOfRate(6));
}

TEST(SpeechVoice, WaveFileHasTheProgramsFormatAndGrowsWithTheText)
{
    TempFolder folder;
    const Text shortPath = folder.ProgramPathOf(QStringLiteral("朗读短.wav"));
    const Text longPath = folder.ProgramPathOf(QStringLiteral("朗读长.wav"));
    const Text fastPath = folder.ProgramPathOf(QStringLiteral("快.wav"));
    const Text english = QStringLiteral("English (Great Britain)");
    ASSERT_TRUE(SpeechVoice::SpeakToWaveFile(shortPath, QStringLiteral("Hello world."), 80, 0, english));
    ASSERT_TRUE(SpeechVoice::SpeakToWaveFile(longPath, kEnglish, 80, 0, english));
    ASSERT_TRUE(SpeechVoice::SpeakToWaveFile(fastPath, kEnglish, 80, 6, english));

    const WaveInfo small = ReadWave(shortPath);
    const WaveInfo large = ReadWave(longPath);
    const WaveInfo fast = ReadWave(fastPath);
    ASSERT_TRUE(small.valid && large.valid && fast.valid);
    // 1 is plain PCM. The other fields must agree with each other: two channels of one byte make a
    // block of 2, and 16000 blocks a second make 32000 bytes.
    EXPECT_EQ(large.format, 1);
    EXPECT_EQ(large.channels, 2);
    EXPECT_EQ(large.rate, 16000);
    EXPECT_EQ(large.bits, 8);
    EXPECT_EQ(large.byteRate, 32000);
    EXPECT_EQ(large.blockAlign, 2);
    EXPECT_EQ(large.dataSize % 2, 0);
    // About a second for two words, several seconds for two sentences.
    EXPECT_GT(small.dataSize, 32000 / 2);
    EXPECT_GT(large.dataSize, small.dataSize * 3);
    // The same text at rate 6 must take less than three quarters of the bytes, which shows that
    // the rate reaches the file.
    EXPECT_LT(fast.dataSize, large.dataSize * 3 / 4);
    // Something is heard: samples leave the silent middle value.
    EXPECT_GT(std::count_if(large.data.begin(), large.data.end(),
                  [](char c) { return std::abs(uint8_t(c) - 128) > 8; }),
        1000);
    // Both channels carry the same sample.
    for (qsizetype i = 0; i + 1 < large.data.size(); i += 2)
        ASSERT_EQ(large.data[i], large.data[i + 1]);
}

TEST(SpeechVoice, WaveFileOfSilenceAtVolumeZeroAndOfChineseText)
{
    TempFolder folder;
    const Text quiet = folder.ProgramPathOf(QStringLiteral("静音.wav"));
    ASSERT_TRUE(SpeechVoice::SpeakToWaveFile(quiet, kEnglish, 0, 0, Text()));
    const WaveInfo silent = ReadWave(quiet);
    ASSERT_TRUE(silent.valid);
    // Volume 0 still writes samples, each at 128, the middle of unsigned 8-bit sound; a 0 there
    // would be full deflection, not silence.
    EXPECT_GT(silent.dataSize, 0);
    EXPECT_TRUE(
        std::all_of(silent.data.begin(), silent.data.end(), [](char c) { return uint8_t(c) == 128; }));

    const Text voice = SpeechVoice::GetVoiceDescriptions().first();
    const Text one = folder.ProgramPathOf(QStringLiteral("一.wav"));
    const Text many = folder.ProgramPathOf(QStringLiteral("多.wav"));
    ASSERT_TRUE(SpeechVoice::SpeakToWaveFile(one, QStringLiteral("你好。"), -1, 0, voice));
    ASSERT_TRUE(SpeechVoice::SpeakToWaveFile(
        many, QStringLiteral("今天天气很好，我们一起去公园散步吧。"), -1, 0, voice));
    // Sixteen characters against two. A voice that skipped the Chinese text would not make the
    // longer file grow this much.
    EXPECT_GT(ReadWave(many).dataSize, ReadWave(one).dataSize * 3);
    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(SpeechVoice::SpeakToWaveFile(
        folder.ProgramPathOf(QStringLiteral("无\\x.wav")), kEnglish, 50, 0, voice));
}

TEST(SpeechVoice, WordEventsComeInOrderInsideTheTextAndTheStreamEndsOnce)
{
    struct Case {
        const char* voice;
        Text text;
        QStringList expected; // the words the events must name, in order
    };
    // Only the leading words are listed and more may follow. In the second case the emoji takes
    // units 2 and 3, so "world" begins at 7; counted in characters it would be 6, and the text cut
    // out there would be " worl".
    const QList<Case> cases {
        { "English (Great Britain)", QStringLiteral("one two three four"),
            { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                QStringLiteral("four") } },
        // A character outside the basic plane takes two UTF-16 units.
        { "English (Great Britain)", QStringLiteral("a 😀 b world"), { QStringLiteral("a") } },
        { nullptr, QStringLiteral("你好世界"),
            { QStringLiteral("你"), QStringLiteral("好"), QStringLiteral("世"), QStringLiteral("界") } },
    };
    for (const Case& c : cases) {
        Recorder recorder;
        if (c.voice)
            recorder.voice.SelectVoice(QString::fromUtf8(c.voice));
        ASSERT_TRUE(recorder.voice.Speak(c.text)) << recorder.voice.LastError().toStdString();
        // Speak returns before the reading is over; the events come while messages are pumped.
        EXPECT_TRUE(recorder.voice.IsSpeaking());
        ASSERT_TRUE(recorder.WaitForEnd());
        // Pumps on for a moment, so that a second end event would be seen.
        WaitPumpingMessages(100, nullptr);
        EXPECT_EQ(recorder.ends, 1);
        EXPECT_FALSE(recorder.voice.IsSpeaking());
        EXPECT_GT(*recorder.played, 22050 / 2);
        ASSERT_GE(recorder.words.size(), c.expected.size()) << c.text.toStdString();
        QStringList spoken;
        // Starts below 0 so that a first word at 0 passes. Positions must rise strictly: in an
        // undisturbed reading no word is told twice.
        int32_t previous = -1;
        for (const WordEvent& w : recorder.words) {
            EXPECT_GT(w.position, previous);
            EXPECT_GT(w.length, 0);
            EXPECT_LE(w.position + w.length, c.text.size());
            previous = w.position;
            spoken.append(c.text.mid(w.position, w.length));
        }
        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(spoken.at(i), c.expected.at(i)) << c.text.toStdString();
        // Checked as the last word only, since what a voice tells for the emoji before it is left
        // open.
        if (c.text.contains(QStringLiteral("world"))) {
            EXPECT_EQ(spoken.last(), QStringLiteral("world"));
        }
    }
}

TEST(SpeechVoice, PauseHoldsTheWordsAndResumeSpeaksOnFromThePausedWord)
{
    Recorder recorder;
    recorder.voice.SelectVoice(QStringLiteral("English (Great Britain)"));
    // Pausing inside the third word's event fixes the count at three, which a pause from outside
    // could not do.
    recorder.onWord = [&] {
        if (recorder.words.size() == 3)
            recorder.voice.Pause();
    };
    ASSERT_TRUE(recorder.voice.Speak(kEnglish));
    const int64_t start = GetTickCount64Ms();
    // Also ends when the reading does, so a pause that never took hold fails at the next check
    // without waiting out the minute.
    while (!recorder.voice.IsPaused() && recorder.ends == 0 && GetTickCount64Ms() - start < 60000)
        WaitPumpingMessages(10, nullptr);
    ASSERT_TRUE(recorder.voice.IsPaused());
    const WordEvent paused = recorder.words.last();
    // On the fast device 400 ms stand for eight seconds of speech, time enough for further words
    // if the pause did not hold.
    WaitPumpingMessages(400, nullptr);
    EXPECT_EQ(recorder.words.size(), 3);
    EXPECT_EQ(recorder.ends, 0);
    recorder.voice.Pause(); // a second pause changes nothing

    recorder.onWord = nullptr;
    recorder.voice.Resume();
    EXPECT_TRUE(recorder.voice.IsSpeaking());
    ASSERT_TRUE(recorder.WaitForEnd());
    ASSERT_GT(recorder.words.size(), 4);
    // Resuming begins with the paused word again, so its event comes twice: entry 3 equals entry
    // 2. The rising order is therefore checked from entry 4 on.
    EXPECT_EQ(recorder.words.at(3).position, paused.position);
    EXPECT_EQ(recorder.words.at(3).length, paused.length);
    for (int i = 4; i < recorder.words.size(); ++i)
        EXPECT_GT(recorder.words.at(i).position, recorder.words.at(i - 1).position);
    // The positions after a resume still refer to the whole text, not to the part that was left to
    // read.
    EXPECT_EQ(kEnglish.mid(recorder.words.last().position, recorder.words.last().length),
        QStringLiteral("thirteen"));
}

// A stop, unlike a reading that runs out, sends no end event, so code that waits for EndStream
// must not count on one after Stop.
TEST(SpeechVoice, StopEndsTheReadingWithoutFurtherEvents)
{
    Recorder recorder;
    recorder.onWord = [&] {
        if (recorder.words.size() == 2)
            recorder.voice.Stop();
    };
    ASSERT_TRUE(recorder.voice.Speak(kEnglish));
    const int64_t start = GetTickCount64Ms();
    while (recorder.words.size() < 2 && GetTickCount64Ms() - start < 60000)
        WaitPumpingMessages(10, nullptr);
    WaitPumpingMessages(400, nullptr);
    EXPECT_EQ(recorder.words.size(), 2);
    EXPECT_EQ(recorder.ends, 0);
    EXPECT_FALSE(recorder.voice.IsSpeaking());
    EXPECT_FALSE(recorder.voice.IsPaused());
    recorder.voice.Resume(); // nothing to resume after a stop
    EXPECT_FALSE(recorder.voice.IsSpeaking());

    // A fresh reading after a stop starts at the beginning.
    recorder.onWord = nullptr;
    // Clears the old words so that first() is from the new reading. The count of ends is still 0,
    // so WaitForEnd really waits for this one.
    recorder.words.clear();
    ASSERT_TRUE(recorder.voice.Speak(QStringLiteral("alpha beta")));
    ASSERT_TRUE(recorder.WaitForEnd());
    ASSERT_FALSE(recorder.words.isEmpty());
    EXPECT_EQ(recorder.words.first().position, 0);
}

TEST(SpeechVoice, ARateChangeWhileSpeakingGoesOnFromTheCurrentWord)
{
    Recorder recorder;
    recorder.voice.SelectVoice(QStringLiteral("English (Great Britain)"));
    recorder.onWord = [&] {
        if (recorder.words.size() == 2)
            recorder.voice.SetRate(8);
    };
    ASSERT_TRUE(recorder.voice.Speak(kEnglish));
    ASSERT_TRUE(recorder.WaitForEnd());
    ASSERT_GT(recorder.words.size(), 3);
    // Equal positions are allowed here: the word being read at the change may be told again at the
    // new rate.
    EXPECT_LE(recorder.words.at(2).position, recorder.words.at(3).position);
    EXPECT_EQ(recorder.ends, 1);
}

TEST(SpeechVoice, WithoutASoundDeviceSpeakingFailsClearlyAndSavingStillWorks)
{
    SpeechVoice voice;
    int events = 0;
    // Both events add to one counter, so a single check for 0 shows that neither came.
    voice.Word.Bind([&](SpeechVoice*, int32_t, int32_t, int32_t, int32_t) { return ++events; });
    voice.EndStream.Bind([&](SpeechVoice*, int32_t, int32_t) { return ++events; });
    EXPECT_FALSE(voice.Speak(kEnglish)); // no engine created yet
    ASSERT_TRUE(voice.Create());
    voice.SetSoundOutputFactory([] { return std::make_unique<NoDevice>(); });
    EXPECT_FALSE(voice.Speak(kEnglish));
    EXPECT_EQ(voice.LastError(), QStringLiteral("no device"));
    EXPECT_FALSE(voice.IsSpeaking());
    // Gives a late event time to arrive before the count is checked.
    WaitPumpingMessages(200, nullptr);
    EXPECT_EQ(events, 0);

    // This machine's own device, when it has none.
    if (QDir(QStringLiteral("/dev/snd")).exists())
        GTEST_SKIP() << "the machine has a sound device";
    // No factory is set here, so the voice turns to the machine's own device. The skip above
    // leaves the test where there is one, as the checks below expect speaking to fail.
    SpeechVoice system;
    ASSERT_TRUE(system.Create());
    EXPECT_FALSE(system.Speak(kEnglish));
    EXPECT_TRUE(system.LastError().startsWith(QStringLiteral("找不到可用的声音输出设备")));
    TempFolder folder;
    EXPECT_TRUE(
        SpeechVoice::SpeakToWaveFile(folder.ProgramPathOf(QStringLiteral("a.wav")), kEnglish, 80, 0, Text()));
}

// Reset gives up the engine, so Speak fails until Create is called again, but handlers bound
// before it go on receiving events without being bound anew.
TEST(SpeechVoice, ResetKeepsEventBindings)
{
    Recorder recorder;
    recorder.voice.Reset();
    EXPECT_FALSE(recorder.voice.HasObject());
    EXPECT_FALSE(recorder.voice.Speak(QStringLiteral("x")));
    ASSERT_TRUE(recorder.voice.Create());
    ASSERT_TRUE(recorder.voice.Speak(QStringLiteral("hello there")));
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_FALSE(recorder.words.isEmpty());
}

// With nothing to say, Speak still succeeds and the end event still comes, so a caller that goes
// on at EndStream does not get stuck. The first text includes a full-width space, which counts as
// blank too.
TEST(SpeechVoice, BlankOrEmptyTextEndsWithEndStreamAndNoWords)
{
    for (const Text& text : { QStringLiteral("   \n\t　"), Text() }) {
        Recorder recorder;
        ASSERT_TRUE(recorder.voice.Speak(text));
        ASSERT_TRUE(recorder.WaitForEnd());
        EXPECT_TRUE(recorder.words.isEmpty());
        EXPECT_EQ(recorder.ends, 1);
        EXPECT_FALSE(recorder.voice.IsSpeaking());
    }
}
