#pragma once
// The speech voice: reads a text aloud with espeak-ng, raising an event
// before each word and one when the text has been spoken, and speaks a text
// into a WAV file. Rate and volume take the ranges the program's panel uses
// (rate -10 to 10, volume 0 to 100) and are mapped onto espeak-ng's here.
//
// A reading runs on a thread of its own that synthesizes and plays in step;
// its events arrive as posted calls on the thread that made the voice (the
// user-interface thread). Only one text is synthesized at a time in the
// process, so a second voice's work waits for the first one's reading.
#include "platform/event_slot.h"
#include "platform/runtime_types.h"
#include "platform/sound_output.h"

#include <QObject>

#include <atomic>
#include <memory>

class SpeechVoice {
public:
    SpeechVoice();
    ~SpeechVoice();
    SpeechVoice(const SpeechVoice&) = delete;
    SpeechVoice& operator=(const SpeechVoice&) = delete;

    // Starts the speech engine for this voice; false when espeak-ng cannot
    // start (its data missing). Event bindings are kept across Reset.
    bool Create();
    // Stops any reading and lets the engine go; events stay bound.
    void Reset();
    bool HasObject() const { return hasObject_; }

    // The installed voices by description, the Chinese voice first. The
    // same list whether or not the voice holds an object.
    static TextArray GetVoiceDescriptions();
    // Makes the first voice with this description the one that speaks; an
    // unknown description changes nothing.
    void SelectVoice(const Text& description);
    Text SelectedVoice() const { return voiceDescription_; }

    // 0 to 100 (100 = espeak-ng's normal loudness); takes effect at once,
    // also during a reading.
    void SetVolume(int32_t volume);
    // -10 to 10, 0 normal; each step of 10 triples or thirds the speed.
    // During a reading the rest is spoken at the new rate from the current word.
    void SetRate(int32_t rate);

    // Starts reading the text aloud and returns at once. False when no
    // engine is held or no sound device can be opened (LastError says why);
    // no events follow a failed call.
    bool Speak(const Text& text);
    // Pause stops the sound; Resume speaks on from the word that was being
    // spoken when it paused. Neither does anything in the wrong state.
    void Pause();
    void Resume();
    // Ends the reading without an EndStream event.
    void Stop();
    bool IsSpeaking() const { return state_ == State::Speaking; }
    bool IsPaused() const { return state_ == State::Paused; }
    Text LastError() const { return lastError_; }

    // Speaks the text into a WAV file (PCM, 2 channels, 16000 Hz, 8 bits)
    // with its own settings: volume -1 keeps the normal loudness; an unknown
    // voice description speaks with the default voice. Returns when the file
    // is written; false when nothing could be synthesized or written. Needs
    // no sound device.
    static bool SpeakToWaveFile(
        const Text& path, const Text& text, int32_t volume, int32_t rate, const Text& voiceDescription);

    // Where readings are played; the system's sound device by default.
    void SetSoundOutputFactory(SoundOutputFactory factory);

    // espeak-ng's words per minute for a rate of -10 to 10 (clamped).
    static int32_t WordsPerMinuteOfRate(int32_t rate);

    // Raised before each word: sender, stream number, stream position (bytes
    // of 16-bit audio spoken so far), and the word's position and length in
    // UTF-16 code units of the text given to Speak.
    EventSlot<SpeechVoice*, int32_t, int32_t, int32_t, int32_t> Word;
    // Raised when the text has been spoken: sender, stream number, stream
    // position.
    EventSlot<SpeechVoice*, int32_t, int32_t> EndStream;

private:
    enum class State { Idle, Speaking, Paused };
    struct Reading;
    struct PreparedText;

    bool StartReading(int32_t fromCodePoint);
    void StopThread();
    void DeliverWord(int32_t generation, int32_t codePoint, int32_t length, int32_t streamPosition);
    void DeliverEnd(int32_t generation, int32_t streamPosition);

    bool hasObject_ = false;
    State state_ = State::Idle;
    Text voiceDescription_;
    std::shared_ptr<std::atomic<int32_t>> volume_;
    int32_t rate_ = 0;
    int32_t stream_ = 0;
    int32_t generation_ = 0;
    int32_t segmentStart_ = 0; // code point where the running synthesis began
    int32_t lastWord_ = -1; // code point of the last word raised, -1 none yet
    std::shared_ptr<const PreparedText> text_;
    std::unique_ptr<Reading> reading_;
    SoundOutputFactory outputFactory_;
    Text lastError_;
    std::unique_ptr<QObject> receiver_; // posted calls from the reading thread land here
};
