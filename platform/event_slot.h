#pragma once
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// An event member of a control or object: bound once to a handler and a
// target. The target is watched, so firing after it is gone does nothing.
// A handler's int result is handed back to the raiser; a change event takes
// 1 as a veto.
template <typename... Args>
class EventSlot {
public:
    using Handler = std::function<int(Args...)>;

    // Binds to a QObject target; the binding dies with the target.
    void Bind(QObject* target, Handler handler)
    {
        Unbind();
        qtTarget_ = target;
        handler_ = std::move(handler);
    }

    // Binds to an object owned through shared pointers.
    template <typename T>
    void Bind(const std::shared_ptr<T>& target, Handler handler)
    {
        Unbind();
        weakTarget_ = target;
        hasWeakTarget_ = true;
        handler_ = std::move(handler);
    }

    // Binds to a plain function with no target to watch.
    void Bind(Handler handler)
    {
        Unbind();
        handler_ = std::move(handler);
        unwatched_ = true;
    }

    void Unbind()
    {
        handler_ = nullptr;
        qtTarget_ = nullptr;
        weakTarget_.reset();
        hasWeakTarget_ = false;
        unwatched_ = false;
    }

    bool IsBound() const { return handler_ && TargetAlive(); }

    // Calls the handler when one is bound and its target lives; 0 otherwise.
    int Fire(Args... args) const
    {
        if (!IsBound())
            return 0;
        return handler_(args...);
    }

private:
    bool TargetAlive() const
    {
        if (unwatched_)
            return true;
        if (hasWeakTarget_)
            return !weakTarget_.expired();
        return !qtTarget_.isNull();
    }

    Handler handler_;
    QPointer<QObject> qtTarget_;
    std::weak_ptr<void> weakTarget_;
    bool hasWeakTarget_ = false;
    bool unwatched_ = false;
};
