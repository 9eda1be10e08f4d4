#pragma once
// The owner-drawn widget that the drawn button and check box build on: a
// caption of one or more lines, a font as a FontSpecText, a hover tip shown
// through the drawn tip box, an icon in a picture group, a disabled flag, a
// cursor, colour properties that subclasses interpret, and events in two
// tiers: the subclass's own (Inner...) first, then the owner's. The base
// draws nothing; subclasses implement Redraw, drawing on BufferPainter and
// copying the finished picture onto the widget in one step.
#include "platform/painter.h"
#include "platform/platform_timer.h"
#include "widgets/controls/mouse_watchers.h"
#include "widgets/drawing/picture_group.h"

#include <QPointer>

#include <memory>

// 0xFF000000 in a drawn widget's colour: the parent's background.
constexpr int32_t DefaultColour = int32_t(0xFF000000);

class rg_TovrinBuJuQi : public Painter {
    PLATFORM_CLASS(rg_TovrinBuJuQi, Painter)
public:
    using Self = rg_TovrinBuJuQi;
    explicit rg_TovrinBuJuQi(QWidget* parent = nullptr);
    ~rg_TovrinBuJuQi() override;

    int32_t Pressed = 0;
    int32_t RedrawEnabled = 1;
    Painter BufferPainter; // hidden: drawing buffer and measuring surface
    int32_t MultiLine = 0;
    int32_t IgnoreSameCaption = 0;
    int32_t ReportRepeatedMoves = 0;
    int32_t WindowReady = 0;
    int32_t Centred = 1;
    int32_t ParentBackColour = -1;
    rg_TovrinZuJianShuYiLei HoverWatcher;
    int32_t PressX = 0;
    int32_t PressY = 0;
    PlatformTimer HoverTimer; // lent to HoverWatcher
    Text FontSpec = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
    int32_t Disabled = 0;
    int32_t TabStop = 0;
    int64_t CursorId = 0;
    Text Tip;
    EventSlot<Self*> Click;
    EventSlot<Self*> RightClick;
    EventSlot<Self*, int32_t, int32_t, int32_t, int32_t> MouseEvent; // x, y, key flags, MouseEventKind
    EventSlot<Self*, int32_t, int32_t, int32_t> KeyEvent; // virtual key, key flags, 0 down / 1 up
    EventSlot<Self*> MouseEnter;
    EventSlot<Self*> MouseLeave;
    EventSlot<Self*> InnerClick;
    EventSlot<Self*> InnerRightClick;
    EventSlot<Self*, int32_t, int32_t, int32_t, int32_t> InnerMouse;
    EventSlot<Self*, int32_t, int32_t, int32_t> InnerKey;
    EventSlot<Self*> InnerEnter;
    EventSlot<Self*> InnerLeave;
    Text Caption;
    EventSlot<Self*, const Text&> CaptionChanged;
    EventSlot<Self*, const Text&> FontChanged;
    EventSlot<Self*, int32_t> DisabledChanged;
    int32_t TabStopApplied = 0;
    EventSlot<Self*, int32_t> TabStopChanged;
    EventSlot<Self*, int64_t> CursorChanged;
    EventSlot<Self*, const Text&> TipChanged;
    int32_t Reserved = 1;
    int32_t IconHeight = 0;
    int32_t IconWidth = 0;
    rg_TovrinTuPianZu Pictures;
    int32_t TextHeight = 0;
    QPointer<QWidget> Owner; // not owned: the parent window
    int32_t LastMoveX = 0;
    int32_t LastMoveY = 0;
    EventSlot<Self*> Created;
    int32_t BoundsLeft = 0;
    int32_t BoundsTop = 0;
    int32_t BoundsWidth = 0;
    int32_t BoundsHeight = 0;
    EventSlot<Self*, int32_t, int32_t> Resized;
    EventSlot<Self*, int32_t, int32_t> SizeChanged;
    int32_t CentreLines = 0;
    int32_t BoxColour = 0;
    EventSlot<Self*, int32_t> BoxColourChanged;
    int32_t BackColour = 0;
    EventSlot<Self*, int32_t> BackColourChanged;
    int32_t BorderColour = 0;
    EventSlot<Self*, int32_t> BorderColourChanged;
    int32_t TextColour = 0;
    EventSlot<Self*, int32_t> TextColourChanged;

    // Values in stream order (the Owner reference is not streamed: creating
    // the window sets it).
    void DescribeFields(FieldList& f) override;

    // The subclass's drawing; the base only says whether drawing is possible.
    virtual int32_t Redraw();

    void SetCaption(const Text& text);
    void SetFont(const Text& fontSpec);
    void SetDisabled(int32_t value);
    void SetCursorId(int64_t id);
    void SetTip(const Text& text);
    void SetCentred(int32_t value);
    void SetBoxColour(int32_t colour);
    void SetBackColour(int32_t colour);
    void SetBorderColour(int32_t colour);
    void SetTextColour(int32_t colour);
    void SetIconWidth(int32_t width);
    void SetIconHeight(int32_t height);
    void ApplyIconSize(int32_t noRedraw);
    void SetIcon(int32_t index);
    int32_t MeasureCaptionWidth();
    void UpdateTextHeight();

    // Resolves DefaultColour to ParentBackColour and -1 to the button face.
    int32_t ResolveColour(int32_t colour) const;

    // The mouse and hover handling (public so that tests and owners can feed
    // them): kind is a MouseEventKind.
    void DispatchMouse(int32_t x, int32_t y, int32_t keyFlags, int32_t kind);
    void HandleLeave();
    void HandleDelayedEnter();

protected:
    // Binds an event of this widget with this widget as the target, so that
    // its handler dies with it.
    std::shared_ptr<int> EventTarget() const { return eventTarget_; }

    void OnWindowCreated() override;
    void OnMouseInput(int32_t kind, int32_t x, int32_t y, int32_t keyFlags) override;
    void OnKeyInput(int32_t virtualKey, int32_t keyFlags, int32_t up) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void RedrawUnlessVetoed(int result);
    void ApplyFontToSurfaces();
    void RenderPicturesAtIconSize();
    void NoteGeometryChange();
    void HandleGeometryMessage(bool sizeChanged);

    std::shared_ptr<int> eventTarget_ = std::make_shared<int>(0);
};
