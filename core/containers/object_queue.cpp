#include "core/containers/object_queue.h"

void rg_TovrinDuiLieLei::AppendItem(const ByteBuffer& item)
{
    MutexLocker locker(QueueLock);
    Items.append(item);
}

void rg_TovrinDuiLieLei::ProcessItems()
{
    for (;;) {
        // The lock is recursive, so a handler that calls back in gets
        // through it and finds Busy set: the delivery it would wait for is
        // further up its own stack, and that delivery goes on with whatever
        // the handler added. Another thread waits here for the item in hand.
        MutexLocker locker(QueueLock);
        if (Busy != 0 || Items.isEmpty())
            return;
        Busy = 1;
        const ByteBuffer item = Items.front();
        for (qsizetype i = Items.size() - 1; i >= 1; --i) {
            if (Items[i] == item)
                Items.removeAt(i);
        }
        ItemReady.Fire(this, item);
        if (!Items.isEmpty())
            Items.removeFirst();
        Busy = 0;
    }
}
