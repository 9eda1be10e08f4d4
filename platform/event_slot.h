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
        handler_ = std::make_shared<const Handler>(std::move(handler));
    }

    // Binds to an object owned through shared pointers.
    template <typename T>
    void Bind(const std::shared_ptr<T>& target, Handler handler)
    {
        Unbind();
        weakTarget_ = target;
        hasWeakTarget_ = true;
        handler_ = std::make_shared<const Handler>(std::move(handler));
    }

    // Binds to a plain function with no target to watch.
    void Bind(Handler handler)
    {
        Unbind();
        handler_ = std::make_shared<const Handler>(std::move(handler));
        unwatched_ = true;
    }

    void Unbind()
    {
        handler_.reset();
        qtTarget_ = nullptr;
        weakTarget_.reset();
        hasWeakTarget_ = false;
        unwatched_ = false;
    }

    bool IsBound() const { return handler_ && *handler_ && TargetAlive(); }

    // Calls the handler when one is bound and its target lives; 0 otherwise.
    int Fire(Args... args) const
    {
        if (!IsBound())
            return 0;
        // The handler may unbind or rebind this slot, or destroy the object
        // that holds it; this reference keeps the running handler alive.
        const std::shared_ptr<const Handler> handler = handler_;
        return (*handler)(args...);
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

    std::shared_ptr<const Handler> handler_;
    QPointer<QObject> qtTarget_;
    std::weak_ptr<void> weakTarget_;
    bool hasWeakTarget_ = false;
    bool unwatched_ = false;
};
