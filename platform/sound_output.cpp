#include "platform/sound_output.h"

#ifdef NOTES_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

const char* const kNoDeviceText = "找不到可用的声音输出设备";

// What a machine without a usable sound device has.
class MissingOutput final : public SoundOutput {
public:
    bool Open(int, Text* error) override
    {
        if (error)
            *error = QString::fromUtf8(kNoDeviceText);
        return false;
    }
    bool Write(const int16_t*, int) override { return false; }
    void Drain() override { }
    void Drop() override { }
};

#ifdef NOTES_HAVE_ALSA
// ALSA prints its own complaints to stderr (a machine without sound cards
// gives several lines per attempt); the caller reports the failure instead.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) { }

class AlsaOutput final : public SoundOutput {
public:
    ~AlsaOutput() override
    {
        if (pcm_)
            snd_pcm_close(pcm_);
    }

    bool Open(int sampleRate, Text* error) override
    {
        snd_lib_error_set_handler(QuietAlsaErrors);
        int rc = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0);
        if (rc >= 0) {
            // 100 ms of buffer: short enough that a highlighted word matches
            // what is heard, long enough not to stutter.
            rc = snd_pcm_set_params(
                pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sampleRate, 1, 100000);
            if (rc < 0) {
                snd_pcm_close(pcm_);
                pcm_ = nullptr;
            }
        } else {
            pcm_ = nullptr;
        }
        if (rc < 0 && error)
            *error = QString::fromUtf8(kNoDeviceText) + QStringLiteral("（ALSA：%1）").arg(snd_strerror(rc));
        return rc >= 0;
    }

    bool Write(const int16_t* samples, int count) override
    {
        while (count > 0) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples, count);
            if (n < 0) {
                if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0)
                    return false;
                continue;
            }
            samples += n;
            count -= static_cast<int>(n);
        }
        return true;
    }

    void Drain() override { snd_pcm_drain(pcm_); }
    void Drop() override { snd_pcm_drop(pcm_); }

private:
    snd_pcm_t* pcm_ = nullptr;
};
#endif

} // namespace

std::unique_ptr<SoundOutput> CreateSystemSoundOutput()
{
#ifdef NOTES_HAVE_ALSA
    return std::make_unique<AlsaOutput>();
#else
    return CreateMissingSoundOutput();
#endif
}

std::unique_ptr<SoundOutput> CreateMissingSoundOutput()
{
    return std::make_unique<MissingOutput>();
}
