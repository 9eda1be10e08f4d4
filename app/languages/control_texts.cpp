/*
 * Builds a fixed table that tells, for each kind of control, how to recognise it and how to read
 * and write its texts. An entry holds a dynamic_cast test and getter and setter pairs, each under
 * the word that ends its language pack key. FindControlKind walks the table in order and hands out
 * the first entry whose test passes; its getters and setters then work on that same control.
 */
#include "app/languages/control_texts.h"

#include "widgets/combo/combo_box.h"
#include "widgets/controls/check_box.h"
#include "widgets/controls/drawn_button.h"

namespace {

// Caption and tooltip of any drawn widget, under the kind's own words.
template <typename Control> ControlKind DrawnWidgetKind(const Text& word)
{
    // The cast gives null for another class, which is what Matches tests. Get and Set use its
    // result unchecked, so they may be called only with a control that Matches accepted.
    auto cast = [](QObject* o) { return dynamic_cast<Control*>(o); };
    return ControlKind {
        [cast](QObject* o) { return cast(o) != nullptr; },
        {
            { word + QStringLiteral(".标题"), [cast](QObject* o) { return cast(o)->Caption; },
                [cast](QObject* o, const Text& t) { cast(o)->SetCaption(t); } },
            { word + QStringLiteral(".提示"), [cast](QObject* o) { return cast(o)->Tip; },
                [cast](QObject* o, const Text& t) { cast(o)->SetTip(t); } },
        },
    };
}

ControlKind ComboKind()
{
    auto cast = [](QObject* o) { return dynamic_cast<rg_TovrinZuGeKuang1*>(o); };
    return ControlKind {
        [cast](QObject* o) { return cast(o) != nullptr; },
        {
            { QStringLiteral("组合框.标题"), [cast](QObject* o) { return cast(o)->Caption; },
                [cast](QObject* o, const Text& t) { cast(o)->SetCaption(t); } },
            { QStringLiteral("组合框.提示"), [cast](QObject* o) { return cast(o)->Tip; },
                [cast](QObject* o, const Text& t) { cast(o)->SetTip(t); } },
            { QStringLiteral("组合框.编辑框提示"),
                [cast](QObject* o) { return Text(cast(o)->Edit.toolTip()); },
                [cast](QObject* o, const Text& t) { cast(o)->Edit.setToolTip(t); } },
            { QStringLiteral("组合框.编辑框横幅"),
                [cast](QObject* o) { return Text(cast(o)->Edit.placeholderText()); },
                [cast](QObject* o, const Text& t) { cast(o)->Edit.setPlaceholderText(t); } },
            { QStringLiteral("组合框.列表项目"), [cast](QObject* o) { return cast(o)->ListText; },
                [cast](QObject* o, const Text& t) {
                    // The flag after this setter marks the entry as list items, which
                    // TranslateControl passes over unless its caller asks for them.
                    cast(o)->SetListText(t);
                    cast(o)->Relayout();
                },
                true },
        },
    };
}

} // namespace

const QList<ControlKind>& ControlKinds()
{
    // Built once, at the first call, and kept until the program ends, so pointers into the list
    // stay good. Put after the button, a check box would be taken for one and get "按钮" keys.
    static const QList<ControlKind> kinds {
        DrawnWidgetKind<rg_TovrinXuanZhongKuang1>(QStringLiteral("复选框")),
        DrawnWidgetKind<rg_TovrinAnNiu1>(QStringLiteral("按钮")),
        ComboKind(),
    };
    return kinds;
}

const ControlKind* FindControlKind(QObject* control)
{
    if (!control)
        return nullptr;
    for (const ControlKind& kind : ControlKinds())
        if (kind.Matches(control))
            return &kind;
    return nullptr;
}
