// The note tools' own control events: the plain editor's typed characters
// and Return key (line calculator), the speech voice's events, the rate and
// font combo boxes and the two sliders.
#include "app/mainwindow/main_window.h"

#include <QKeyEvent>

namespace {

// Calls the window's key-down handler before the editor sees the key.
class PlainEditorKeyFilter : public QObject {
public:
    PlainEditorKeyFilter(rg_ZhuChuangKouLei* window, QObject* parent)
        : QObject(parent)
        , window_(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                window_->OnPlainEditorKeyDown(watched, 13);
        }
        return false;
    }

private:
    rg_ZhuChuangKouLei* window_;
};

} // namespace

void rg_ZhuChuangKouLei::BindNoteToolEvents()
{
    PlainEditor.installEventFilter(new PlainEditorKeyFilter(this, this));
    QObject::connect(&PlainEditor, &QsciScintillaBase::SCN_CHARADDED, this,
        [this](int character) { OnPlainEditorCharAdded(&PlainEditor, character); });

    Voice.Word.Bind(this, [this](SpeechVoice* sender, int32_t, int32_t, int32_t position, int32_t length) {
        return OnSpeechWord(sender, position, length);
    });
    Voice.EndStream.Bind(this, [this](SpeechVoice* sender, int32_t, int32_t) {
        if (sender == &Voice)
            StopReading(false);
        return 0;
    });

    // The language combo box's choice is the language pack's own handler.
    for (ComboBoxControl* combo : { &FontCombo, &RateCombo })
        combo->SelectionChanged.Bind(
            this, [this](ComboBoxControl* sender) { return OnComboSelectionChanged(sender); });
    for (SliderBar* slider : { &FontSizeSlider, &VolumeSlider })
        slider->PositionChanged.Bind(
            this, [this](SliderBar* sender, int32_t) { return OnSliderChanged(sender); });
    BoldCheckBox.CheckedChanged.Bind(this, [this](rg_TovrinAnNiu1*, int32_t) {
        ApplyEditorFont();
        return 0;
    });
}
