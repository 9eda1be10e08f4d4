#pragma once
// Where spoken audio goes: a sound device fed with 16-bit mono samples. The
// speech voice opens one per reading and writes to it from its own thread.
#include "platform/runtime_types.h"

#include <cstdint>
#include <functional>
#include <memory>

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Opens the device for 16-bit mono samples at the rate; on failure the
    // error holds a text for the user.
    virtual bool Open(int sampleRate, Text* error) = 0;
    // Plays the samples, blocking about as long as they take to play. False
    // when the device failed.
    virtual bool Write(const int16_t* samples, int count) = 0;
    // Waits until everything written has been played.
    virtual void Drain() = 0;
    // Throws away what is written but not played yet.
    virtual void Drop() = 0;
};

using SoundOutputFactory = std::function<std::unique_ptr<SoundOutput>()>;

// The system's sound device (ALSA's default device when the program was
// built with ALSA; otherwise a device that always fails to open).
std::unique_ptr<SoundOutput> CreateSystemSoundOutput();

// A device that always fails to open, telling the user that there is no
// sound device.
std::unique_ptr<SoundOutput> CreateMissingSoundOutput();
