#pragma once
// Driving the real main window in the benchmarks as the user does: clicks on
// the tree's rows, the first paint or page frame after them, scripts run in a
// bare web view, and prose to make notes of.
#include "app/mainwindow/main_window.h"
#include "bench/bench_support.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <memory>

namespace window_driving {

using bench_support::WaitFor;

// Prose for the notes: paragraphs a note might hold, in Chinese and English.
inline const char16_t* const ChineseParagraphs[] = {
    u"清晨的雾还没有散，河边的柳树只露出淡淡的影子。老人推着小车沿着石板路慢慢走过，车上放着刚出炉的烧饼，"
    u"香气一路飘进巷子深处。孩子们背着书包跑过桥头，笑声惊起了屋檐下的几只麻雀。",
    u"周三的会议定了三件事：第一，下个月起每周五下午整理一次资料室，旧报纸按年份捆好送到二楼；第二，"
    u"打印机的墨盒由小王统一采购，发票交到财务时写清楚用途；第三，年底的参观活动改到城东的博物馆，"
    u"报名截止到本月二十号。",
    u"红烧肉的做法：五花肉切成三厘米见方的块，冷水下锅焯一下，捞出洗净。锅里放少许油，小火把冰糖炒成枣红色，"
    u"下肉块翻炒上色，加姜片、葱段、八角和一小块桂皮，倒入料酒和生抽，再加没过肉的热水，盖上锅盖炖一个小时，"
    u"最后大火收汁。",
    u"这本书讲的是一个小镇上的钟表匠。他一辈子没有离开过镇子，却修好了从各地寄来的上千只表。每只表的背面，"
    u"他都会刻一个很小的记号，只有他自己认得。书的最后一章，他的孙女在外地的旧货摊上找到了一只刻着记号的怀表"
    u"。",
    u"山路比想象的难走。过了第二个垭口，雨就下起来了，雾气从谷底一层层漫上来，十步之外什么也看不见。"
    u"我们在一间废弃的护林站里躲了一个多小时，靠着一包饼干和半壶热水等到雨停，傍晚才走到山脚下的村子。",
    u"搬家前要做的事：把不用的书捐给社区图书馆；联系房东约好交钥匙的时间；网络和燃气办理过户或者停用；"
    u"冰箱提前一天断电除霜；贵重物品和证件自己随身带，不要装进纸箱。",
    u"今天在花市买了两盆茉莉和一盆薄荷。卖花的阿姨说茉莉喜欢阳光，但夏天正午要挪到阴凉处，浇水要见干见湿；"
    u"薄荷长得快，最好隔一段时间掐一次尖，这样会长得更密。回家以后把它们摆在了朝南的窗台上。",
    u"读书笔记：作者认为，一个城市的性格藏在它的街道里。宽阔笔直的大道让人想到秩序和效率，弯弯曲曲的小巷"
    u"则保存着过去的生活方式。书里举了许多例子，从老城的骑楼到新区的步行街，每一条街都有自己的来历。",
};

inline const char16_t* const EnglishParagraphs[] = {
    u"The train left the station twenty minutes late, and by the time it reached the coast the sky had "
    u"turned the colour of slate. Most of the passengers slept; a man across the aisle read the same page "
    u"of his newspaper for an hour, folding and unfolding it as if the words might change.",
    u"To do before Friday: renew the library books, call the plumber about the kitchen tap, send the "
    u"signed form back to the school, buy a birthday card for Aunt Mei, and find out whether the bicycle "
    u"shop can replace the rear wheel or only repair it.",
    u"Notes from the lecture: the speaker argued that most software fails not because the code is wrong "
    u"but because nobody agreed on what it was for. She showed three projects that were rewritten twice, "
    u"each time with better tools and the same misunderstanding at the centre.",
    u"The garden needs attention before the frost. The tomatoes are finished and can come out; the beans "
    u"should be left to dry on the plant for seed. Cut back the mint, mulch the strawberries with straw, "
    u"and move the lemon tree into the porch before the end of the month.",
    u"I have been keeping a list of the birds that come to the feeder. This week: a pair of great tits, "
    u"several sparrows, a robin that chases the others away, and once, early on Sunday, a woodpecker that "
    u"stayed for almost ten minutes and left the suet half gone.",
    u"Recipe for the bread my grandmother made: five hundred grams of flour, ten grams of salt, a spoon of "
    u"honey, seven grams of dried yeast and three hundred and twenty millilitres of warm water. Knead for "
    u"ten minutes, leave it covered until it doubles, shape it, and bake it hot for forty minutes.",
    u"The meeting with the landlord went better than expected. He agreed to fix the window in the back "
    u"room before winter and to leave the rent as it is for another year, provided we repaint the hallway "
    u"ourselves. We settled on a pale grey and a weekend in October.",
    u"Reading this novel is like walking through a house at night: every room is familiar and yet each "
    u"one holds something you did not expect. The narrator never tells you what she knows, and the story "
    u"is in the gaps between what she says and what she leaves out.",
};

// Times the first paint of a widget after a switch from its start: the time is
// taken once the paint is over and the window's picture is flushed to the
// screen (the event it posts to itself comes right after the window's
// update, with the highest priority).
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, const QElapsedTimer& start)
        : widget_(widget)
        , start_(start)
    {
        widget->installEventFilter(this);
    }
    ~FirstPaint() override { widget_->removeEventFilter(this); }

    // Lets events flow until the widget was painted; the time in
    // milliseconds. Paints while the switch itself ran (the pages are waited
    // for with events flowing) showed the old text and do not count.
    double Wait()
    {
        armed_ = true;
        WaitFor([&] { return ms_ >= 0; }, 5000);
        return ms_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint && armed_ && !painted_) {
            painted_ = true;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ms_ = double(start_.nsecsElapsed()) / 1e6;
        return true;
    }

private:
    QWidget* widget_;
    const QElapsedTimer& start_;
    bool armed_ = false;
    bool painted_ = false;
    double ms_ = -1;
};

// Milliseconds since the epoch, on the clock the pages read too.
inline double EpochMs()
{
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
                      .count())
        / 1000.0;
}

inline QVariant RunScript(QWebEngineView& view, const QString& script, int limitMs = 5000);

// The time from start (EpochMs) to the end of the page's first frame drawn
// after every script sent to it so far: the page marks the moment once the
// frame it asked for has been drawn, and the mark is fetched afterwards.
inline double PageFrameMs(QWebEngineView& view, double start, int limitMs = 5000)
{
    RunScript(view,
        QStringLiteral("window.benchFrameAt = 0; requestAnimationFrame(() => setTimeout(() => "
                       "{ window.benchFrameAt = performance.timeOrigin + performance.now(); })); 0"),
        limitMs);
    double at = 0;
    WaitFor(
        [&] {
            at = RunScript(view, QStringLiteral("window.benchFrameAt"), limitMs).toDouble();
            return at > 0;
        },
        limitMs);
    return at - start;
}

// Lets the window finish what it does after a switch (idle work, the
// pages' frames, the Markdown preview drawn a moment after the text came)
// so that the next switch starts from a quiet window, as after a look at
// the note.
inline void Settle(int ms = 300)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline int32_t ItemOfName(TreeBoxControl& tree, const Text& name)
{
    for (int32_t i = 0; i < tree.GetItemCount(-1); ++i)
        if (tree.GetItemText(i) == name)
            return i;
    return -1;
}

// Where the note's row lies on the tree's surface, scrolled into view
// first: the user clicks a row already on the screen.
inline QPoint RowPoint(TreeBoxControl& tree, const Text& name)
{
    const int32_t item = ItemOfName(tree, name);
    TreeItemLocator locator;
    tree.EnsureVisible(item, locator);
    QPoint point;
    for (int32_t slot = 0; slot < tree.RowItems.size(); ++slot) {
        if (tree.RowItems[slot] != item)
            continue;
        point = QPoint((tree.RowHitLeft[slot] + tree.RowHitRight[slot]) / 2 + tree.SurfaceLeft,
            slot * (tree.RowGap + tree.RowHeight) + tree.Margin + tree.RowHeight / 2);
    }
    return point;
}

// A left click at that point, as the user gives it.
inline void ClickAt(TreeBoxControl& tree, const QPoint& point)
{
    QWidget* surface = &tree.RowSurface;
    const QPointF global = surface->mapToGlobal(QPointF(point));
    QMouseEvent press(
        QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &release);
}

inline void ClickNote(TreeBoxControl& tree, const Text& name)
{
    ClickAt(tree, RowPoint(tree, name));
}

// Runs a script in a web view and waits (up to limitMs) for its value.
inline QVariant RunScript(QWebEngineView& view, const QString& script, int limitMs)
{
    // An answer after the wait gave up lands where nobody reads it.
    struct Answer {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    view.page()->runJavaScript(script, [answer](const QVariant& result) {
        answer->value = result;
        answer->done = true;
    });
    WaitFor([&] { return answer->done; }, limitMs);
    return answer->value;
}

} // namespace window_driving
