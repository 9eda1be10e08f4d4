#pragma once
// The object queue: a first-in, first-out list of byte-buffer items that its
// owner appends to and drains with ProcessItems. Later items equal byte for
// byte to the one being delivered are dropped, so a burst of identical
// notifications reaches the handler once.
#include "platform/event_slot.h"
#include "platform/extra_fields.h"
#include "platform/object_protocol.h"

class rg_TovrinDuiLieLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinDuiLieLei, PlatformObject)
public:
    ByteBufferArray Items; // waiting items, oldest first
    std::atomic<int32_t> Busy { 0 }; // 1 while ProcessItems hands out an item
    Mutex QueueLock; // held while an item is handled
    EventSlot<rg_TovrinDuiLieLei*, const ByteBuffer&> ItemReady;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Items", Items).Add("Busy", Busy).Add("QueueLock", QueueLock);
    }

    // Appends an item at the end under QueueLock, so that any thread may
    // queue while another drains.
    void AppendItem(const ByteBuffer& item);

    // Hands every waiting item to ItemReady. An item appended by the handler
    // is delivered by the call that is running; a call from inside the
    // handler returns at once.
    void ProcessItems();
};
