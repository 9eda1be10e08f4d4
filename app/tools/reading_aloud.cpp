// Reading the open note aloud with the spoken word highlighted, pausing,
// resuming and stopping, and saving a reading as a WAV file.
#include "app/tools/reading_aloud.h"

#include "app/mainwindow/main_window.h"

#include "core/files/file_dialog.h"
#include "dialogs/message_box.h"
#include "platform/message_loop.h"

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

constexpr int32_t InfoFlags = 64;
constexpr int32_t MessageFontSize = 15;
const Text InfoTitle = QStringLiteral("信息:");

bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x3000;
}

bool IsAllBlank(const Text& text)
{
    // An empty text counts as blank too, which CollectTextToRead relies on for its second pass.
    return std::all_of(text.begin(), text.end(), IsBlank);
}

} // namespace

// Index 3, the middle, is rate 0. The clamp also covers a combo box with no selection: -1 gives
// -6, the slowest rate listed.
int32_t ReadingRateOfIndex(int32_t index)
{
    static const int32_t rates[] = { -6, -4, -2, 0, 2, 4, 6 };
    return rates[std::clamp(index, 0, 6)];
}

// Fills ReadingText with the selection, or with the text from the caret on, and records in
// ReadingStart and ReadingEnd what StopReading selects again. If the first pass finds only blanks,
// the caret goes to the start and the second pass takes the whole note.
void rg_ZhuChuangKouLei::CollectTextToRead()
{
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t type = OpenNodeType;
        if (type == 0) {
            ReadingText = PlainEditor.HasWindow() ? PlainEditor.GetSelectedText() : Text();
            if (ReadingText.isEmpty()) {
                // Equal start and end stand for a bare caret. Scintilla positions are byte
                // offsets, not characters, which matters in OnSpeechWord.
                ReadingStart = ReadingEnd = int32_t(PlainEditor.Call(Sci::SCI_GETCURRENTPOS));
                const int32_t length = int32_t(PlainEditor.Call(Sci::SCI_GETTEXTLENGTH));
                ReadingText = PlainEditor.HasWindow() ? PlainEditor.text(ReadingStart, length) : Text();
            } else {
                ReadingStart = int32_t(PlainEditor.Call(Sci::SCI_GETSELECTIONSTART));
                ReadingEnd = int32_t(PlainEditor.Call(Sci::SCI_GETSELECTIONEND));
            }
        } else if (type == 1 || type == 2) {
            ReadingText = GetWebSelectedText(type);
            int32_t start = 0;
            int32_t end = 0;
            GetWebSelectionRange(type, start, end);
            if (ReadingText.isEmpty()) {
                ReadingStart = ReadingEnd = start;
                ReadingText = GetWebTextAfterCursor(type);
            } else {
                ReadingStart = start;
                ReadingEnd = end;
            }
            // Each line break becomes one character, so the word positions that OnSpeechWord adds
            // to ReadingStart count it once.
            ReadingText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        } else {
            ReadingText.clear();
            ReadingStart = ReadingEnd = 0;
        }
        // The second pass ends here whatever it found, so a blank note leaves a blank ReadingText.
        if (!IsAllBlank(ReadingText) || pass == 1)
            return;
        // Nothing but blanks after the caret: read the whole note from its start.
        if (type == 0)
            PlainEditor.SelectRange(0, 0, false);
        else if (type == 1 || type == 2)
            SetWebSelectionRange(type, 0, 0, Text());
    }
}

// The button's caption is the state of the reading: start, pause or resume names what the next
// click does. OnSpeechWord and SaveReadingToWaveFile test it too, so a change of caption is a
// change of state.
void rg_ZhuChuangKouLei::StartOrPauseReading()
{
    if (StartReadingButton.Caption == Texts.StartReading) {
        if (Voice.HasObject())
            Voice.Reset();
        if (!Voice.Create()) {
            ShowInfoBoxEx(QStringLiteral("创建TTS语音引擎失败！无法朗读。\r\n\r\n当前语音引擎：")
                    + VoiceCombo.GetText(),
                InfoFlags, InfoTitle, Text(), nullptr, MessageFontSize);
            return;
        }
        // The new voice gets all its settings here, since the slider and combo box handlers pass
        // changes on only while a voice object exists.
        Voice.SetVolume(VolumeSlider.Position());
        Voice.SelectVoice(VoiceCombo.GetText());
        Voice.SetRate(ReadingRateOfIndex(RateCombo.GetCurrentIndex()));
        CollectTextToRead();
        // The caption must change before Speak: while it still says start, OnSpeechWord ignores
        // the words reported.
        StartReadingButton.SetCaption(Texts.PauseReading);
        StopReadingButton.SetDisabled(0);
        if (!Voice.Speak(ReadingText)) {
            const Text why = Voice.LastError();
            // Puts the buttons and the selection back; false because no speech was started that
            // would need stopping.
            StopReading(false);
            // Without a sound device the reason says so; saving as WAV still works.
            ShowInfoBoxEx(QStringLiteral("朗读失败！。\r\n\r\n当前语音引擎：") + VoiceCombo.GetText()
                    + (why.isEmpty() ? Text() : QStringLiteral("\r\n\r\n") + why),
                InfoFlags, InfoTitle, Text(), nullptr, MessageFontSize);
        }
        return;
    }
    if (StartReadingButton.Caption == Texts.PauseReading) {
        StartReadingButton.SetCaption(Texts.ResumeReading);
        Voice.Pause();
    } else {
        StartReadingButton.SetCaption(Texts.PauseReading);
        Voice.Resume();
    }
}

// Ends a reading: resets the buttons, selects again what was selected before, or puts the caret
// back, and drops the text. Voice.Stop is called only when byUser is true.
void rg_ZhuChuangKouLei::StopReading(bool byUser)
{
    // With this caption back, a word event that still arrives is ignored and cannot move the
    // restored selection.
    StartReadingButton.SetCaption(Texts.StartReading);
    StopReadingButton.SetDisabled(1);
    // The rest of the text is never spoken.
    if (byUser)
        Voice.Stop();
    if (OpenNodeType == 0) {
        PlainEditor.SelectRange(ReadingStart, ReadingEnd, false);
        PlainEditor.setFocus();
    } else if (OpenNodeType == 1 || OpenNodeType == 2) {
        SetWebSelectionRange(OpenNodeType, ReadingStart, ReadingEnd, Text());
    }
    ReadingText.clear();
}

// Highlights the spoken word. In the plain editor, position and length count UTF-16 units of
// ReadingText and are converted to UTF-8 bytes. With ReadingText "你好 ab", ReadingStart 10,
// position 3 and length 2, the text before the word takes 3 + 3 + 1 = 7 bytes and the word 2, so
// 17 to 19 is selected.
int32_t rg_ZhuChuangKouLei::OnSpeechWord(SpeechVoice* sender, int32_t position, int32_t length)
{
    if (sender != &Voice || StartReadingButton.Caption == Texts.StartReading)
        return 0;
    if (OpenNodeType == 0) {
        // The clamps keep the slices inside ReadingText even if the engine reports a range beyond
        // its end.
        const qsizetype p = std::clamp<qsizetype>(position, 0, ReadingText.size());
        const qsizetype n = std::clamp<qsizetype>(length, 0, ReadingText.size() - p);
        const int32_t a = int32_t(QStringView(ReadingText).left(p).toUtf8().size());
        const int32_t b = int32_t(QStringView(ReadingText).mid(p, n).toUtf8().size());
        PlainEditor.SelectRange(ReadingStart + a, ReadingStart + a + b, false);
    } else if (OpenNodeType == 1 || OpenNodeType == 2) {
        // Web pages need no byte conversion: the position is added to the start as it is.
        SetWebSelectionRange(OpenNodeType, ReadingStart + position, ReadingStart + position + length, Text());
    }
    return 0;
}

void rg_ZhuChuangKouLei::SaveReadingToWaveFile()
{
    // A paused reading is refused as well: writing the file resets Voice and replaces ReadingText,
    // which the reading still uses.
    if (StartReadingButton.Caption != Texts.StartReading) {
        ShowInfoBoxEx(Texts.StopReadingFirst, InfoFlags, InfoTitle, Text(), nullptr, MessageFontSize);
        return;
    }
    Text path;
    if (!ShowFileDialog(this, path, QStringLiteral("WAV文件|*.wav"), Text(), 1, Texts.SpeechFileTitle))
        return;
    const bool written = WriteReadingToWaveFile(path);
    ShowInfoBoxEx(Texts.SpeechToFile + (written ? Texts.Succeeded : Texts.Failed), InfoFlags, InfoTitle,
        Text(), nullptr, MessageFontSize);
}

bool rg_ZhuChuangKouLei::WriteReadingToWaveFile(const Text& path)
{
    ProcessPendingMessages();
    Voice.Reset();
    Voice.Create();
    // Takes the same text as reading aloud would, so the caret moves to the start of the note when
    // only blanks follow it.
    CollectTextToRead();
    ProcessPendingMessages();
    // The static call does not use Voice, so volume, rate and voice name are passed along.
    return SpeechVoice::SpeakToWaveFile(path, ReadingText, VolumeSlider.Position(),
        ReadingRateOfIndex(RateCombo.GetCurrentIndex()), VoiceCombo.GetText());
}

void rg_ZhuChuangKouLei::FillVoiceList()
{
    if (VoiceCombo.ItemCount() > 0)
        return;
    ProcessPendingMessages();
    // A voice that already exists is kept, so filling the list does not interrupt a reading.
    if (!Voice.HasObject() && !Voice.Create()) {
        ShowInfoBoxEx(QStringLiteral("创建TTS语音引擎失败！无法获取语音库。"), InfoFlags, InfoTitle, Text(),
            nullptr, MessageFontSize);
        return;
    }
    for (const Text& description : SpeechVoice::GetVoiceDescriptions())
        VoiceCombo.AddItem(description, -1, Text());
    // The saved index may not fit the voices installed now; then the combo box's selection is left
    // alone.
    if (SavedVoiceIndex >= 0 && SavedVoiceIndex < VoiceCombo.ItemCount())
        VoiceCombo.SelectItem(SavedVoiceIndex);
}
