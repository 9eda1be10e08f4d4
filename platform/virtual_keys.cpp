/*
 * Translates Qt keys and modifiers into Windows virtual-key codes and key-state flags by fixed
 * rules, without any state. The order of the tests matters: digits, letters and function keys go
 * by their offset within a run, then the keypad modifier is looked at, and the large switch takes
 * what is left. Symbols are assigned to keys by the US layout, whatever layout the user types on.
 */
#include "platform/virtual_keys.h"

int32_t VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Both runs are consecutive, so the offset carries over: Key_7 gives 0x30 + 7 = 0x37. Keypad
    // digits also end here, before the modifier is looked at.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return VirtualKey::Digit0 + (qtKey - Qt::Key_0);
    // Qt reports the same code for a letter with or without Shift, so Key_C gives 0x41 + 2 = 0x43
    // either way; case has to come from the modifiers.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return VirtualKey::LetterA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VirtualKey::F1 + (qtKey - Qt::Key_F1);
    // Must come before the general switch, where the same Qt codes mean main-keyboard keys:
    // Key_Asterisk is Multiply (0x6A) with the keypad modifier and the 8 key (0x38) without it.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return VirtualKey::Multiply;
        case Qt::Key_Plus:
            return VirtualKey::Add;
        case Qt::Key_Minus:
            return VirtualKey::Subtract;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VirtualKey::Decimal;
        case Qt::Key_Slash:
            return VirtualKey::Divide;
        case Qt::Key_Enter:
            return VirtualKey::Return;
        default:
            // Other keypad keys, such as Home with Num Lock off, go on to the general switch.
            break;
        }
    }
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VirtualKey::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; it is the same physical key, and Shift still shows in
    // the modifiers.
    case Qt::Key_Backtab:
        return VirtualKey::Tab;
    case Qt::Key_Clear:
        return VirtualKey::Clear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VirtualKey::Return;
    case Qt::Key_Shift:
        return VirtualKey::Shift;
    case Qt::Key_Control:
        return VirtualKey::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return VirtualKey::Alt;
    case Qt::Key_Pause:
        return VirtualKey::Pause;
    case Qt::Key_CapsLock:
        return VirtualKey::CapsLock;
    case Qt::Key_Escape:
        return VirtualKey::Escape;
    case Qt::Key_Space:
        return VirtualKey::Space;
    case Qt::Key_PageUp:
        return VirtualKey::PageUp;
    case Qt::Key_PageDown:
        return VirtualKey::PageDown;
    case Qt::Key_End:
        return VirtualKey::End;
    case Qt::Key_Home:
        return VirtualKey::Home;
    case Qt::Key_Left:
        return VirtualKey::Left;
    case Qt::Key_Up:
        return VirtualKey::Up;
    case Qt::Key_Right:
        return VirtualKey::Right;
    case Qt::Key_Down:
        return VirtualKey::Down;
    case Qt::Key_Print:
        return VirtualKey::PrintScreen;
    case Qt::Key_Insert:
        return VirtualKey::Insert;
    case Qt::Key_Delete:
        return VirtualKey::Delete;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return VirtualKey::LeftWindows;
    case Qt::Key_Menu:
        return VirtualKey::Apps;
    case Qt::Key_NumLock:
        return VirtualKey::NumLock;
    case Qt::Key_ScrollLock:
        return VirtualKey::ScrollLock;
    // Shifted digits are reported as the digit key they are typed on.
    case Qt::Key_ParenRight:
        return VirtualKey::Digit0;
    case Qt::Key_Exclam:
        return VirtualKey::Digit0 + 1;
    case Qt::Key_At:
        return VirtualKey::Digit0 + 2;
    case Qt::Key_NumberSign:
        return VirtualKey::Digit0 + 3;
    case Qt::Key_Dollar:
        return VirtualKey::Digit0 + 4;
    case Qt::Key_Percent:
        return VirtualKey::Digit0 + 5;
    case Qt::Key_AsciiCircum:
        return VirtualKey::Digit0 + 6;
    case Qt::Key_Ampersand:
        return VirtualKey::Digit0 + 7;
    case Qt::Key_Asterisk:
        return VirtualKey::Digit0 + 8;
    case Qt::Key_ParenLeft:
        return VirtualKey::Digit0 + 9;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VirtualKey::OemSemicolon;
    case Qt::Key_Equal:
    // The shifted equals key; a keypad plus has already returned Add above.
    case Qt::Key_Plus:
        return VirtualKey::OemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VirtualKey::OemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return VirtualKey::OemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return VirtualKey::OemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return VirtualKey::OemSlash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VirtualKey::OemTilde;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VirtualKey::OemOpenBracket;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VirtualKey::OemBackslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VirtualKey::OemCloseBracket;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VirtualKey::OemQuote;
    default:
        // Keys outside the lists end here, for example accented letters, so callers have to expect
        // 0.
        return 0;
    }
}

// Modifiers combine by OR: Shift with Ctrl gives 0x8000 | 0x2000 = 0xA000. Meta and the keypad
// modifier add nothing, so 0 does not prove that no modifier is set.
int32_t KeyStateFlagsFromModifiers(Qt::KeyboardModifiers modifiers)
{
    int32_t flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= KeyStateFlag::Shift;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= KeyStateFlag::Control;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= KeyStateFlag::Alt;
    return flags;
}
