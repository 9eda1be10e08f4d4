/*
 * ShowInfoBoxEx wraps the building of one box in a function and hands it to ShowDialogAndWait,
 * which brings back the answer. That function fills in the message, flags, captions and font size,
 * then calls ShowOn, which creates the window, has LayOut wrap the text and build the buttons, and
 * shows the result. A click or a key on a button ends in Answer, which stores Result and destroys
 * the window; closing it otherwise leaves the closing answer that LayOut stored. Open boxes share
 * the cascade offsets, which shift each new box away from the one before.
 */
#include "dialogs/message_box.h"

#include "core/globals/program_globals.h"
#include "core/texts/text_utils.h"
#include "dialogs/dialog_wait.h"
#include "dialogs/message_beep.h"
#include "dialogs/text_wrapping.h"
#include "platform/clipboard.h"
#include "platform/colours.h"
#include "platform/cursors.h"
#include "platform/dpi_scale.h"
#include "platform/svg_kit.h"
#include "platform/virtual_keys.h"
#include "widgets/drawing/text_measure.h"
#include "widgets/icons/icon_cache.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// How far the next box is moved right and down from the centre while others
// are open; back to 0 when any box closes. Under InfoBoxPlacementLock.
int32_t CascadeX = 0;
int32_t CascadeY = 0;

// Scales design pixels by the DPI factor and cuts the fraction: 30 at a factor of 1.25 gives 37,
// not 38.
int32_t Truncated(double designValue)
{
    return int32_t(designValue * DpiFactor());
}

// The layout needs a size to divide by percentages, so a missing screen counts as 1024 by 768.
QRect PrimaryScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Looks at the icon bits alone; a kind other than 0x10, 0x20 or 0x30, including no icon at all,
// gets the default picture.
int32_t IconOfFlags(int32_t flags)
{
    switch (flags & 0xF0) {
    case 0x10:
        return 531;
    case 0x20:
        return 530;
    case 0x30:
        return 529;
    default:
        return 528;
    }
}

} // namespace

// The order is a contract: ApplyCaptions matches captions to it by position, and LayOut counts the
// default button along it. Unknown sets get a lone OK.
IntArray InfoBoxButtonSet(int32_t flags)
{
    using namespace InfoBoxButton;
    switch (flags & 0x0F) {
    case 1:
        return { Ok, Cancel };
    case 2:
        return { Abort, Retry, Ignore };
    case 3:
        return { Yes, No, Cancel };
    case 4:
        return { Yes, No };
    case 5:
        return { Retry, Cancel };
    default:
        return { Ok };
    }
}

// Each answer must be a button of the same set in InfoBoxButtonSet, so change the two switches
// together.
int32_t InfoBoxClosingResult(int32_t flags)
{
    using namespace InfoBoxButton;
    switch (flags & 0x0F) {
    case 1:
    case 3:
    case 5:
        return Cancel;
    case 2:
        return Ignore;
    case 4:
        return No;
    default:
        return Ok;
    }
}

rg_TovrinXinXiKuangLei::rg_TovrinXinXiKuangLei()
{
    // Qt must not delete the object on close, since Result is read from it through DialogResult.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

rg_TovrinXinXiKuangLei::~rg_TovrinXinXiKuangLei()
{
    // The bound handlers capture this, so their token is released here, before the surfaces and
    // buttons are destroyed.
    eventTarget_.reset();
}

void rg_TovrinXinXiKuangLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("IconSurface", IconSurface).Add("TextSurface", TextSurface).Add("MeasureSurface", MeasureSurface);
    f.Add("Message", Message).Add("Flags", Flags).Add("SecondPassWidthPercent", SecondPassWidthPercent);
    f.Add("FirstPassWidthPercent", FirstPassWidthPercent).Add("HeightPercent", HeightPercent);
    f.Add("MinimumWidthPercent", MinimumWidthPercent).Add("MinimumHeightPercent", MinimumHeightPercent);
    f.Add("ButtonHeight", ButtonHeight).Add("ButtonExtraWidth", ButtonExtraWidth).Add("Result", Result);
    f.Add("CaptionYes", CaptionYes).Add("CaptionNo", CaptionNo).Add("CaptionCancel", CaptionCancel);
    f.Add("CaptionRetry", CaptionRetry).Add("CaptionIgnore", CaptionIgnore).Add("CaptionAbort", CaptionAbort);
    f.Add("CaptionOk", CaptionOk).Add("Ready", Ready).Add("Closed", Closed).Add("FontSize", FontSize);
    f.Add("FocusedId", FocusedId);
}

// A starting size only: LayOut resizes the window to fit the message and the button row.
int32_t rg_TovrinXinXiKuangLei::GetDesignWidth()
{
    return RoundByDpi(582);
}

int32_t rg_TovrinXinXiKuangLei::GetDesignHeight()
{
    return RoundByDpi(230);
}

Text rg_TovrinXinXiKuangLei::CaptionOf(int32_t id) const
{
    switch (id) {
    case InfoBoxButton::Cancel:
        return CaptionCancel;
    case InfoBoxButton::Abort:
        return CaptionAbort;
    case InfoBoxButton::Retry:
        return CaptionRetry;
    case InfoBoxButton::Ignore:
        return CaptionIgnore;
    case InfoBoxButton::Yes:
        return CaptionYes;
    case InfoBoxButton::No:
        return CaptionNo;
    default:
        return CaptionOk;
    }
}

// Cancel and Abort share a picture, and so do OK and Yes through the default case.
int32_t rg_TovrinXinXiKuangLei::IconOf(int32_t id)
{
    switch (id) {
    case InfoBoxButton::Cancel:
    case InfoBoxButton::Abort:
        return 534;
    case InfoBoxButton::Retry:
        return 535;
    case InfoBoxButton::Ignore:
        return 536;
    case InfoBoxButton::No:
        return 533;
    default:
        return 532;
    }
}

// Flags must be set before this call, because the button set decides which caption each part
// replaces. With flags 3, "Save||Back" renames Yes and Cancel and leaves No as it was.
void rg_TovrinXinXiKuangLei::ApplyCaptions(const Text& captions)
{
    if (captions.isEmpty())
        return;
    TextArray parts = captions.split(QLatin1Char('|'));
    for (Text& part : parts)
        TrimBlanks(part, 0);
    // Pads a short list with empty parts and drops parts beyond the third, the largest number of
    // buttons in a set.
    parts.resize(3);
    const IntArray set = InfoBoxButtonSet(Flags);
    for (qsizetype i = 0; i < set.size() && i < parts.size(); ++i) {
        // An empty part keeps the built-in caption, except the first part, which is taken as it
        // is.
        if (i > 0 && parts[i].isEmpty())
            continue;
        switch (set[i]) {
        case InfoBoxButton::Ok:
            CaptionOk = parts[i];
            break;
        case InfoBoxButton::Cancel:
            CaptionCancel = parts[i];
            break;
        case InfoBoxButton::Abort:
            CaptionAbort = parts[i];
            break;
        case InfoBoxButton::Retry:
            CaptionRetry = parts[i];
            break;
        case InfoBoxButton::Ignore:
            CaptionIgnore = parts[i];
            break;
        case InfoBoxButton::Yes:
            CaptionYes = parts[i];
            break;
        case InfoBoxButton::No:
            CaptionNo = parts[i];
            break;
        default:
            break;
        }
    }
}

// Gives the three surfaces their first places. LayOut later reads the icon's position and size as
// the margins of the whole box, so these numbers shape more than the icon.
void rg_TovrinXinXiKuangLei::CreateControls()
{
    const int32_t face = SystemButtonFaceColour();
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ColourFromBgr(face));
    setPalette(p);
    for (Painter* surface : { &IconSurface, &TextSurface, &MeasureSurface })
        surface->SetBackColour(face);
    IconSurface.CreateWindow(this, RoundByDpi(13), RoundByDpi(13), RoundByDpi(67), RoundByDpi(67));
    IconSurface.setCursor(CursorFromSystemId(32651));
    IconSurface.setToolTip(QStringLiteral("点击复制信息"));
    // This place is temporary: LayOut puts the surface exactly over the measured text.
    TextSurface.CreateWindow(this, RoundByDpi(398), RoundByDpi(103), RoundByDpi(177), RoundByDpi(113));
    MeasureSurface.CreateWindow(
        this, RoundByDpi(94), RoundByDpi(13), RoundByDpi(459), RoundByDpi(197), false);
    SetControlFontSpec(MeasureSurface, QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0"));
    // All three surfaces share one handler, but a press has an effect on the icon alone.
    for (Painter* surface : { &IconSurface, &TextSurface, &MeasureSurface }) {
        surface->MouseInput.Bind(
            eventTarget_, [this](Painter* source, int32_t kind, int32_t, int32_t, int32_t) {
                if (kind == MouseEventKind::LeftDown && source == &IconSurface) {
                    SetClipboardText(Message);
                    MessageBeep(0);
                }
                return 0;
            });
    }
}

// The third item of the spec is the bold switch. The width of the text depends on this spec, so
// LayOut measures and draws with the same size.
Text rg_TovrinXinXiKuangLei::FontSpecOfSize(bool bold) const
{
    return QStringLiteral("微软雅黑, %1, %2, 0, 0, 0, 0").arg(FontSize).arg(bold ? 1 : 0);
}

// The order matters: LayOut needs the surfaces in place, the window is shown only once it has its
// final size, and Ready is set last.
void rg_TovrinXinXiKuangLei::ShowOn(QWidget* owner)
{
    if (owner == nullptr)
        owner = RegisteredMainWindow.data();
    // With the customize hint Qt adds only the parts named here, so the box has a title bar and a
    // close button but no minimize or maximize button.
    Qt::WindowFlags flags
        = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if ((Flags & 0x10000) != 0)
        flags |= Qt::WindowStaysOnTopHint;
    CreateForm(owner, flags);
    // The owner takes no clicks or keys while it waits for the answer.
    setWindowModality(Qt::WindowModal);
    // The box draws its text itself: tools that read windows get it here.
    setAccessibleDescription(Message);
    LayOut();
    show();
    raise();
    activateWindow();
    // FocusedId stays 0 when the set has one button or the default index lies beyond the set. The
    // focus then goes to the first entry of Buttons, the rightmost button.
    rg_TovrinAnNiu1* focus = ButtonById(FocusedId);
    if (focus == nullptr && !Buttons.empty())
        focus = Buttons.front().get();
    if (focus != nullptr)
        focus->setFocus(Qt::OtherFocusReason);
    MessageBeep((Flags & 0xF0) == 0x10 ? 16 : 0);
    // Until this point button clicks are ignored and OnClosing answers false.
    Ready = 1;
}

// Works from the inside out: icon, wrapped text, buttons, then the size and place of the window.
// Run it once per box: for a font size other than 15 it scales ButtonHeight, ButtonExtraWidth and
// the icon in place, and a second run would scale them again.
void rg_TovrinXinXiKuangLei::LayOut()
{
    // Sizes are designed for font size 15. At 20 the button height goes from 60 to 80 and the
    // extra width from 70 to 93; the text moves right so that the wider icon keeps equal margins
    // on both sides.
    if (FontSize != 15) {
        SetControlFontSpec(MeasureSurface, FontSpecOfSize(false));
        IconSurface.resize(IconSurface.width() * FontSize / 15, IconSurface.height() * FontSize / 15);
        MeasureSurface.move(2 * IconSurface.x() + IconSurface.width(), MeasureSurface.y());
        ButtonHeight = ButtonHeight * FontSize / 15;
        ButtonExtraWidth = ButtonExtraWidth * FontSize / 15;
    }
    const int32_t iconLeft = IconSurface.x();
    const int32_t iconTop = IconSurface.y();
    const int32_t iconWidth = IconSurface.width();
    const int32_t iconHeight = IconSurface.height();

    IconSurface.ClearCanvas();
    IconSurface.DrawPicture(
        0, 0, DecodePicture(LoadPackIcon(IconOfFlags(Flags), iconWidth, iconHeight, true)));
    IconSurface.ShowCanvas();

    const QRect screen = PrimaryScreenRect();
    const int32_t screenWidth = screen.width();
    const int32_t screenHeight = screen.height();
    const int32_t border = (frameGeometry().width() - width()) / 2;
    const int32_t frameHeight = frameGeometry().height() - height();
    const int32_t textLeft = MeasureSurface.x();
    // What a line of text cannot use: the icon side, a right margin as wide as the icon's left
    // one, and the frame.
    const int32_t sideSpace = textLeft + iconLeft + 2 * border;
    const int32_t buttonHeight = Truncated(ButtonHeight);
    // The height left for text after the button row, the frame and three margins: above the text,
    // between text and buttons, and below the buttons. On a screen 1080 high at factor 1 that is
    // 1026 - (60 + 39) = 927, less the frame.
    const int32_t heightLimit
        = screenHeight * HeightPercent / 100 - (buttonHeight + 3 * iconTop + frameHeight);
    const Text fontSpec = FontSpecOfSize(false);
    lineHeight_ = MeasureTextHeight(&MeasureSurface, MeasureSampleText, fontSpec) + Truncated(2);

    // The first try keeps the box to half the screen's width by default; only a text too high for
    // that is wrapped again at the full width. If the second try overflows too, the lines past the
    // limit are not shown.
    WrappedText wrapped = WrapTextLines(&MeasureSurface, fontSpec, Message,
        screenWidth * FirstPassWidthPercent / 100 - sideSpace, lineHeight_, heightLimit);
    if (wrapped.Overflowed) {
        wrapped = WrapTextLines(&MeasureSurface, fontSpec, Message,
            screenWidth * SecondPassWidthPercent / 100 - sideSpace, lineHeight_, heightLimit);
    }
    lines_ = wrapped.Lines;
    const int32_t textHeight = int32_t(lines_.size()) * lineHeight_;

    // The text is drawn on the hidden surface, sized to fit it exactly, and then copied to the
    // visible one, which takes the same rectangle.
    MeasureSurface.resize(wrapped.Widest, textHeight);
    TextSurface.setGeometry(MeasureSurface.geometry());
    MeasureSurface.ClearCanvas();
    for (qsizetype i = 0; i < lines_.size(); ++i)
        MeasureSurface.DrawTextAt(0, int32_t(i) * lineHeight_, lines_[i]);
    MeasureSurface.CopyCanvasTo(TextSurface);

    const IntArray set = InfoBoxButtonSet(Flags);
    // Stored in advance, so that closing the window without a button gives this answer; Answer
    // overwrites it.
    Result = InfoBoxClosingResult(Flags);
    // The row goes below the taller of text and icon. At factor 1 a text 20 high ends, with its
    // margin, at 46, so the icon's bottom at 80 decides.
    int32_t rowTop = std::max(TextSurface.y() + TextSurface.height() + iconTop, iconTop + iconHeight);
    // A zero-based index into the set: flags 0x103 give Yes, No, Cancel with No as the default.
    const int32_t defaultButton = (Flags & 0x300) >> 8;
    Buttons.clear();
    IntArray buttonWidths;
    // Runs backwards so that Buttons holds the rightmost button first. The placing loop below and
    // the arrow keys in HandleButtonKey rely on this.
    for (qsizetype k = set.size() - 1; k >= 0; --k) {
        const int32_t id = set[k];
        auto button = std::make_unique<rg_TovrinAnNiu1>();
        button->ObjectTag = id;
        BindButton(*button);
        // Drawing stays off until the placing loop has given the button its final geometry.
        button->RedrawEnabled = 0;
        button->ParentBackColour = SystemButtonFaceColour();
        button->SetBackColour(DefaultColour);
        button->SetTextColour(0x606060);
        // A lone button is neither bold nor recorded in FocusedId; ShowOn focuses it by falling
        // back to the first entry.
        const bool bold = set.size() > 1 && k == defaultButton;
        if (bold)
            FocusedId = id;
        button->SetFont(FontSpecOfSize(bold));
        button->SetCaption(CaptionOf(id));
        button->SetIcon(IconOf(id));
        button->CreateWindow(this, 0, rowTop, Truncated(ButtonExtraWidth), buttonHeight);
        buttonWidths.append(Truncated(ButtonExtraWidth) + button->MeasureCaptionWidth());
        Buttons.push_back(std::move(button));
    }

    int32_t boxWidth = std::max(wrapped.Widest + sideSpace, screenWidth * MinimumWidthPercent / 100);
    // The row also reserves the icon's column. Two buttons of 110 with a margin of 13 and an icon
    // of 67 need 13 + 2 * 123 + 80 = 339, plus the frame. A row wider than the text widens the
    // box, up to the width of the screen.
    int32_t rowWidth = iconLeft;
    for (const int32_t w : buttonWidths)
        rowWidth += w + iconLeft;
    rowWidth += iconLeft + iconWidth + 2 * border;
    if (rowWidth > boxWidth)
        boxWidth = rowWidth >= screenWidth ? screenWidth : rowWidth;
    int32_t boxHeight = rowTop + buttonHeight + iconTop + frameHeight;
    const int32_t minimumHeight = screenHeight * MinimumHeightPercent / 100;
    // When the minimum height makes the box taller than its contents, the buttons move down to the
    // bottom margin instead of leaving a gap under them.
    const bool raiseRow = boxHeight < minimumHeight;
    if (raiseRow)
        boxHeight = minimumHeight;

    int32_t x = screenWidth / 2 - boxWidth / 2 + CascadeX;
    // A text cut off at the height limit still includes the line that crossed it, so this test is
    // true and the box starts at the top edge instead of the centre.
    int32_t y = textHeight > heightLimit ? 0 : screenHeight / 2 - boxHeight / 2;
    y += CascadeY;
    {
        // A box that would cross the right or bottom edge loses its offset on that axis and
        // restarts the cascade there. The next box is then shifted by another 30 design pixels, so
        // at factor 1 the third box opened sits 60 right and down of the centre.
        MutexLocker guard(InfoBoxPlacementLock);
        if (x + boxWidth > screenWidth) {
            x -= CascadeX;
            CascadeX = 0;
        }
        if (y + boxHeight > screenHeight) {
            y -= CascadeY;
            CascadeY = 0;
        }
        CascadeX += Truncated(30);
        CascadeY += Truncated(30);
    }
    // boxWidth and boxHeight include the frame, while resize takes the inner size.
    resize(std::max(1, boxWidth - 2 * border), std::max(1, boxHeight - frameHeight));
    move(screen.x() + x, screen.y() + y);
    // Must follow the resize, because it reads the new height.
    if (raiseRow)
        rowTop = height() - buttonHeight - iconTop;

    // Walks leftwards from the right margin, in step with the right-to-left order of Buttons and
    // buttonWidths.
    int32_t right = width() - iconLeft;
    for (size_t i = 0; i < Buttons.size(); ++i) {
        rg_TovrinAnNiu1& button = *Buttons[i];
        const int32_t w = buttonWidths[qsizetype(i)];
        button.setGeometry(right - w, rowTop, w, buttonHeight);
        button.RedrawEnabled = 1;
        button.Redraw();
        right = right - w - iconLeft;
    }
}

// Gives null for an id that is not in the set, such as a FocusedId of 0.
rg_TovrinAnNiu1* rg_TovrinXinXiKuangLei::ButtonById(int32_t id) const
{
    for (const auto& button : Buttons) {
        if (button->ObjectTag == id)
            return button.get();
    }
    return nullptr;
}

// The button's ObjectTag carries its answer id, so one pair of handlers serves the whole set.
void rg_TovrinXinXiKuangLei::BindButton(rg_TovrinAnNiu1& button)
{
    button.Click.Bind(eventTarget_, [this](rg_TovrinBuJuQi* source) {
        if (Ready == 1)
            Answer(source->ObjectTag);
        return 0;
    });
    button.KeyEvent.Bind(eventTarget_, [this](rg_TovrinBuJuQi* source, int32_t key, int32_t, int32_t up) {
        HandleButtonKey(static_cast<rg_TovrinAnNiu1*>(source), key, up);
        return 0;
    });
}

// Result is stored before the window is destroyed, so a reader of DialogResult afterwards sees the
// button's id and not the closing answer.
void rg_TovrinXinXiKuangLei::Answer(int32_t id)
{
    Result = id;
    // The buttons go with the window: the one that was clicked is still
    // running its click.
    for (const auto& button : Buttons)
        button->hide();
    DestroyWindow();
}

// Acts on the press and ignores the release. Left and Right move the focus, the bold font and
// FocusedId together; Return and Space answer with the button that got the key.
void rg_TovrinXinXiKuangLei::HandleButtonKey(rg_TovrinAnNiu1* source, int32_t virtualKey, int32_t up)
{
    if (up != 0 || Buttons.empty() || IsWindowDestroyed())
        return;
    // The key goes to the button that has the keyboard focus.
    qsizetype at = -1;
    for (size_t i = 0; i < Buttons.size(); ++i) {
        if (Buttons[i].get() == source)
            at = qsizetype(i);
    }
    if (at < 0)
        return;
    const qsizetype count = qsizetype(Buttons.size());
    // Right means a lower index, and both ends wrap. Yes, No, Cancel is stored as Cancel, No, Yes:
    // Right goes from Yes (2) to No (1), and from Cancel (0) round to Yes (2).
    if (virtualKey == VirtualKey::Right || virtualKey == VirtualKey::Left) {
        // The array runs from right to left.
        const qsizetype next = virtualKey == VirtualKey::Right ? (at == 0 ? count - 1 : at - 1)
                                                               : (at == count - 1 ? 0 : at + 1);
        Buttons[size_t(at)]->SetFont(FontSpecOfSize(false));
        rg_TovrinAnNiu1& target = *Buttons[size_t(next)];
        target.SetFont(FontSpecOfSize(true));
        target.setFocus(Qt::OtherFocusReason);
        FocusedId = target.ObjectTag;
    } else if (virtualKey == VirtualKey::Return || virtualKey == VirtualKey::Space) {
        Answer(source->ObjectTag);
    }
}

// Leaves Result alone, so a close from the title bar keeps the closing answer.
bool rg_TovrinXinXiKuangLei::OnClosing()
{
    if (Ready == 0)
        return false;
    for (const auto& button : Buttons)
        button->hide();
    return true;
}

// Resets the cascade even if other boxes are still open, so the next box appears at the centre
// again.
void rg_TovrinXinXiKuangLei::OnDestroyed()
{
    Closed = 1;
    MutexLocker guard(InfoBoxPlacementLock);
    CascadeX = 0;
    CascadeY = 0;
}

// The function captures copies of the arguments, and the owner through a QPointer: an owner
// deleted before the box is built reads as null, and ShowOn then takes the main window.
int32_t ShowInfoBoxEx(const Text& text, int32_t flags, const Text& title, const Text& captions,
    QWidget* owner, int32_t fontSize)
{
    const QPointer<QWidget> ownerRef(owner);
    const auto make = [=]() -> DialogForm* {
        auto* box = new rg_TovrinXinXiKuangLei;
        box->setWindowTitle(title);
        box->Message = text;
        // Flags comes before ApplyCaptions, which reads the button set from it, and everything is
        // filled in before ShowOn, which lays the box out at once.
        box->Flags = flags;
        box->ApplyCaptions(captions);
        // A size that gives no font falls back to the box's own.
        box->FontSize = fontSize > 0 ? fontSize : 15;
        box->ShowOn(ownerRef.data());
        return box;
    };
    return ShowDialogAndWait(make, InfoBoxClosingResult(flags));
}

int32_t ShowInfoBox(const Text& text, int32_t flags, const Text& title)
{
    return ShowInfoBoxEx(text, flags, title, Text(), nullptr, 15);
}
