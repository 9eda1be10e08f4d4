#include "platform/speech_voice.h"

#include "platform/files.h"

#include <espeak-ng/speak_lib.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// espeak-ng keeps one synthesizer per process: every use goes through this.
struct Engine {
    std::once_flag started;
    bool ok = false;
    int sampleRate = 0;
    std::mutex busy; // held for the whole of one synthesis
    struct Voice {
        Text description;
        QByteArray identifier;
    };
    QList<Voice> voices;
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// The Chinese voice: "cmn" spells Chinese characters as pinyin, this one
// reads them.
const char* const kChineseVoice = "cmn-latn-pinyin";

// The receiver of one synthesis' samples and events; set for the thread
// that runs espeak_Synth, which calls back on that same thread.
class SynthTarget {
public:
    virtual ~SynthTarget() = default;
    // Returns 1 to stop the synthesis.
    virtual int OnAudio(const int16_t* samples, int count, const espeak_EVENT* events) = 0;
};
thread_local SynthTarget* t_target = nullptr;

int SynthCallback(short* wav, int count, espeak_EVENT* events)
{
    return t_target ? t_target->OnAudio(wav, wav ? count : 0, events) : 1;
}

void StartEngine(Engine& engine)
{
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        return;
    engine.sampleRate = rate;
    espeak_SetSynthCallback(SynthCallback);
    QList<Engine::Voice> others;
    Engine::Voice chinese;
    for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
        const QByteArray language = (*v)->languages ? QByteArray((*v)->languages + 1) : QByteArray();
        Engine::Voice voice { QString::fromUtf8((*v)->name).trimmed(), language };
        if (language == kChineseVoice)
            chinese = voice;
        else if (language != "cmn" && !language.isEmpty())
            others.append(voice);
    }
    if (!chinese.identifier.isEmpty())
        engine.voices.append(chinese);
    engine.voices.append(others);
    // Descriptions select voices, so each must be unique.
    QSet<Text> seen;
    for (Engine::Voice& voice : engine.voices) {
        if (seen.contains(voice.description))
            voice.description += QStringLiteral(" (%1)").arg(QString::fromUtf8(voice.identifier));
        seen.insert(voice.description);
    }
    engine.ok = true;
}

bool EnsureEngine()
{
    Engine& engine = TheEngine();
    std::call_once(engine.started, [&] { StartEngine(engine); });
    return engine.ok;
}

QByteArray VoiceIdentifier(const Text& description)
{
    if (!EnsureEngine())
        return {};
    for (const Engine::Voice& voice : TheEngine().voices)
        if (voice.description == description)
            return voice.identifier;
    return {};
}

// Runs one synthesis of UTF-8 text into the target; the engine is held
// meanwhile. False when the engine refused the text.
bool Synthesize(const QByteArray& utf8, const QByteArray& voice, int32_t wordsPerMinute, SynthTarget* target)
{
    if (!EnsureEngine())
        return false;
    std::lock_guard<std::mutex> lock(TheEngine().busy);
    espeak_SetVoiceByName(voice.isEmpty() ? kChineseVoice : voice.constData());
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    espeak_SetParameter(espeakVOLUME, 100, 0); // loudness is applied to the samples
    t_target = target;
    const espeak_ERROR rc = espeak_Synth(
        utf8.constData(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    t_target = nullptr;
    return rc == EE_OK;
}

int16_t ScaleSample(int sample, int32_t volume)
{
    return static_cast<int16_t>(std::clamp(sample * volume / 100, -32768, 32767));
}

} // namespace

// The text of a reading by code point, which is how espeak-ng counts, with
// the UTF-16 position of each code point.
struct SpeechVoice::PreparedText {
    std::u32string codePoints;
    QList<int32_t> utf16Start; // one more entry than code points: the end

    explicit PreparedText(const Text& text)
    {
        for (int32_t i = 0; i < text.size();) {
            utf16Start.append(i);
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                codePoints.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
                i += 2;
                continue;
            }
            // A NUL would end the text early and a lone surrogate has no
            // UTF-8 form; both stay one code point so positions line up.
            char32_t cp = c.unicode();
            if (cp == 0)
                cp = U' ';
            else if (c.isSurrogate())
                cp = 0xFFFD;
            codePoints.push_back(cp);
            ++i;
        }
        utf16Start.append(text.size());
    }

    int32_t Count() const { return static_cast<int32_t>(codePoints.size()); }

    QByteArray Utf8From(int32_t codePoint) const
    {
        const std::u32string rest = codePoints.substr(std::min<size_t>(codePoint, codePoints.size()));
        return QString::fromUcs4(rest.data(), static_cast<qsizetype>(rest.size())).toUtf8();
    }
};

// One synthesis played on the sound device, on a thread of its own. Stopping
// it (pause, stop, a rate change) ends the thread; speaking on starts a new
// one from a word of the text.
struct SpeechVoice::Reading final : SynthTarget {
    struct Mark {
        int64_t sample;
        int32_t codePoint;
        int32_t length;
    };

    std::atomic<bool> abort { false };
    std::unique_ptr<SoundOutput> output;
    std::shared_ptr<const PreparedText> text;
    std::shared_ptr<std::atomic<int32_t>> volume;
    int32_t offset = 0;
    QByteArray voice;
    int32_t wordsPerMinute = 175;
    std::function<void(int32_t codePoint, int32_t length, int32_t streamPosition)> postWord;
    std::function<void(int32_t streamPosition)> postEnd;
    int64_t written = 0;
    std::deque<Mark> marks;
    bool failed = false;
    std::thread thread;

    void Run()
    {
        Synthesize(text->Utf8From(offset), voice, wordsPerMinute, this);
        if (abort) {
            output->Drop();
            return;
        }
        PostMarksUpTo(INT64_MAX);
        if (!failed)
            output->Drain();
        postEnd(static_cast<int32_t>(std::min<int64_t>(written * 2, INT32_MAX)));
    }

    void PostMarksUpTo(int64_t sample)
    {
        while (!marks.empty() && marks.front().sample <= sample) {
            const Mark mark = marks.front();
            marks.pop_front();
            postWord(mark.codePoint, mark.length,
                static_cast<int32_t>(std::min<int64_t>(mark.sample * 2, INT32_MAX)));
        }
    }

    int OnAudio(const int16_t* samples, int count, const espeak_EVENT* events) override
    {
        if (abort)
            return 1;
        for (const espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
            if (e->type != espeakEVENT_WORD || e->length <= 0)
                continue;
            const int32_t codePoint = offset + e->text_position - 1;
            if (codePoint < 0 || codePoint >= text->Count())
                continue;
            marks.push_back({ e->sample, codePoint, std::min(e->length, text->Count() - codePoint) });
        }
        if (failed)
            return 0; // the device broke: synthesize on without sound so the reading still ends
        // Small chunks, so that a word's event goes out as its sound starts
        // and a stop is noticed within a few tens of milliseconds.
        constexpr int kChunk = 1024;
        int16_t chunk[kChunk];
        int done = 0;
        while (done < count) {
            PostMarksUpTo(written);
            int n = std::min(kChunk, count - done);
            if (!marks.empty() && marks.front().sample > written)
                n = static_cast<int>(std::min<int64_t>(n, marks.front().sample - written));
            const int32_t gain = volume->load();
            for (int i = 0; i < n; ++i)
                chunk[i] = ScaleSample(samples[done + i], gain);
            if (!output->Write(chunk, n)) {
                failed = true;
                return 0;
            }
            done += n;
            written += n;
            if (abort)
                return 1;
        }
        PostMarksUpTo(written);
        return 0;
    }
};

SpeechVoice::SpeechVoice()
    : volume_(std::make_shared<std::atomic<int32_t>>(100))
    , outputFactory_(CreateSystemSoundOutput)
    , receiver_(std::make_unique<QObject>())
{
}

SpeechVoice::~SpeechVoice()
{
    StopThread();
}

bool SpeechVoice::Create()
{
    hasObject_ = EnsureEngine();
    if (!hasObject_)
        lastError_ = QString::fromUtf8("语音引擎 espeak-ng 无法启动");
    return hasObject_;
}

void SpeechVoice::Reset()
{
    Stop();
    hasObject_ = false;
}

TextArray SpeechVoice::GetVoiceDescriptions()
{
    TextArray list;
    if (EnsureEngine())
        for (const Engine::Voice& voice : TheEngine().voices)
            list.append(voice.description);
    return list;
}

void SpeechVoice::SelectVoice(const Text& description)
{
    if (!VoiceIdentifier(description).isEmpty())
        voiceDescription_ = description;
}

void SpeechVoice::SetVolume(int32_t volume)
{
    volume_->store(std::clamp(volume, 0, 100));
}

void SpeechVoice::SetRate(int32_t rate)
{
    rate = std::clamp(rate, -10, 10);
    if (rate == rate_)
        return;
    rate_ = rate;
    if (state_ == State::Speaking) {
        const int32_t from = lastWord_ >= 0 ? lastWord_ : segmentStart_;
        StopThread();
        if (!StartReading(from)) {
            // The device went away: end the reading as if it had been spoken.
            state_ = State::Idle;
            QMetaObject::invokeMethod(
                receiver_.get(), [this] { EndStream.Fire(this, stream_, 0); }, Qt::QueuedConnection);
        }
    }
}

int32_t SpeechVoice::WordsPerMinuteOfRate(int32_t rate)
{
    // espeak-ng speaks 175 words a minute by default and takes 80 to 450.
    const double wpm = 175.0 * std::pow(3.0, std::clamp(rate, -10, 10) / 10.0);
    return std::clamp(static_cast<int32_t>(std::lround(wpm)), 80, 450);
}

void SpeechVoice::SetSoundOutputFactory(SoundOutputFactory factory)
{
    outputFactory_ = std::move(factory);
}

bool SpeechVoice::Speak(const Text& text)
{
    Stop();
    if (!hasObject_) {
        lastError_ = QString::fromUtf8("语音引擎未创建");
        return false;
    }
    text_ = std::make_shared<const PreparedText>(text);
    ++stream_;
    lastWord_ = -1;
    if (!StartReading(0))
        return false;
    state_ = State::Speaking;
    return true;
}

bool SpeechVoice::StartReading(int32_t fromCodePoint)
{
    std::unique_ptr<SoundOutput> output = outputFactory_ ? outputFactory_() : nullptr;
    if (!output) {
        lastError_ = QString::fromUtf8("找不到可用的声音输出设备");
        return false;
    }
    if (!EnsureEngine() || !output->Open(TheEngine().sampleRate, &lastError_))
        return false;
    auto reading = std::make_unique<Reading>();
    reading->output = std::move(output);
    reading->text = text_;
    reading->volume = volume_;
    reading->offset = fromCodePoint;
    reading->voice = VoiceIdentifier(voiceDescription_);
    reading->wordsPerMinute = WordsPerMinuteOfRate(rate_);
    const int32_t generation = ++generation_;
    QObject* receiver = receiver_.get();
    // The reading thread only posts; the voice outlives the thread, and the
    // receiver's posted calls die with it.
    reading->postWord = [this, receiver, generation](int32_t codePoint, int32_t length, int32_t position) {
        QMetaObject::invokeMethod(
            receiver, [=, this] { DeliverWord(generation, codePoint, length, position); },
            Qt::QueuedConnection);
    };
    reading->postEnd = [this, receiver, generation](int32_t position) {
        QMetaObject::invokeMethod(
            receiver, [=, this] { DeliverEnd(generation, position); }, Qt::QueuedConnection);
    };
    segmentStart_ = fromCodePoint;
    Reading* raw = reading.get();
    reading->thread = std::thread([raw] { raw->Run(); });
    reading_ = std::move(reading);
    return true;
}

void SpeechVoice::StopThread()
{
    ++generation_; // calls already posted by the old thread are dropped
    if (!reading_)
        return;
    reading_->abort = true;
    if (reading_->thread.joinable())
        reading_->thread.join();
    reading_.reset();
}

void SpeechVoice::Pause()
{
    if (state_ != State::Speaking)
        return;
    state_ = State::Paused;
    StopThread();
}

void SpeechVoice::Resume()
{
    if (state_ != State::Paused)
        return;
    state_ = State::Speaking;
    if (!StartReading(lastWord_ >= 0 ? lastWord_ : segmentStart_)) {
        state_ = State::Idle;
        QMetaObject::invokeMethod(
            receiver_.get(), [this] { EndStream.Fire(this, stream_, 0); }, Qt::QueuedConnection);
    }
}

void SpeechVoice::Stop()
{
    StopThread();
    state_ = State::Idle;
}

void SpeechVoice::DeliverWord(int32_t generation, int32_t codePoint, int32_t length, int32_t streamPosition)
{
    if (generation != generation_ || state_ != State::Speaking || !text_)
        return;
    const int32_t end = std::min(codePoint + length, text_->Count());
    const int32_t position = text_->utf16Start.at(codePoint);
    const int32_t units = text_->utf16Start.at(end) - position;
    if (units <= 0)
        return;
    lastWord_ = codePoint;
    Word.Fire(this, stream_, streamPosition, position, units);
}

void SpeechVoice::DeliverEnd(int32_t generation, int32_t streamPosition)
{
    if (generation != generation_)
        return;
    StopThread(); // the thread has posted its last call and is ending
    state_ = State::Idle;
    EndStream.Fire(this, stream_, streamPosition);
}

namespace {

// Turns espeak-ng's 16-bit mono samples into the WAV file's 8-bit stereo
// samples at 16000 Hz, resampling by linear interpolation as they come.
class WaveWriter final : public SynthTarget {
public:
    WaveWriter(int inputRate, int32_t volume)
        : step_(inputRate / 16000.0)
        , volume_(volume)
    {
    }

    int OnAudio(const int16_t* samples, int count, const espeak_EVENT*) override
    {
        const int64_t base = consumed_;
        consumed_ += count;
        auto at = [&](int64_t i) -> double { return i < base ? last_ : samples[i - base]; };
        for (;;) {
            const double source = next_ * step_;
            const int64_t i = static_cast<int64_t>(source);
            if (i + 1 >= consumed_)
                break;
            const double f = source - static_cast<double>(i);
            Emit(at(i) * (1.0 - f) + at(i + 1) * f);
        }
        if (count > 0)
            last_ = samples[count - 1];
        return 0;
    }

    QByteArray Finish()
    {
        while (static_cast<int64_t>(next_ * step_) < consumed_)
            Emit(last_);
        QByteArray file;
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        auto put16 = [&](uint16_t v) {
            file.append(static_cast<char>(v & 0xFF));
            file.append(static_cast<char>(v >> 8));
        };
        file.append("RIFF");
        put32(static_cast<uint32_t>(36 + data_.size()));
        file.append("WAVEfmt ");
        put32(16);
        put16(1); // PCM
        put16(2); // channels
        put32(16000); // samples per second
        put32(16000 * 2); // bytes per second
        put16(2); // bytes per sample frame
        put16(8); // bits per sample
        file.append("data");
        put32(static_cast<uint32_t>(data_.size()));
        file.append(data_);
        return file;
    }

private:
    void Emit(double sample)
    {
        // 8-bit WAV samples are unsigned, silence at 128.
        const double scaled = sample * volume_ / 100.0 / 256.0 + 128.0;
        const char byte = static_cast<char>(std::clamp(static_cast<int>(std::lround(scaled)), 0, 255));
        data_.append(byte);
        data_.append(byte);
        ++next_;
    }

    double step_;
    int32_t volume_;
    int64_t consumed_ = 0;
    int64_t next_ = 0;
    double last_ = 0;
    QByteArray data_;
};

} // namespace

bool SpeechVoice::SpeakToWaveFile(
    const Text& path, const Text& text, int32_t volume, int32_t rate, const Text& voiceDescription)
{
    if (!EnsureEngine())
        return false;
    WaveWriter writer(TheEngine().sampleRate, volume < 0 ? 100 : std::min(volume, 100));
    const PreparedText prepared(text);
    if (!Synthesize(
            prepared.Utf8From(0), VoiceIdentifier(voiceDescription), WordsPerMinuteOfRate(rate), &writer))
        return false;
    return WriteFileAtomic(path, writer.Finish());
}
