#pragma once
// The file-drop receiver: a holder for dropped paths with one event that
// reports the paths of a drop one by one, in order, so that a subscriber
// knows the drop is complete at index total - 1.
#include "core/containers/text_list.h"
#include "platform/event_slot.h"
#include "platform/object_protocol.h"

class QMimeData;

class rg_TovrinWenJianTuoFangLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinWenJianTuoFangLei, PlatformObject)
public:
    rg_TovrinWenBenShuZuLei PathList;
    rg_TovrinWenBenShuZuLei SecondPathList;
    int32_t DropCount = 0;
    int64_t DropValue = 0;
    // receiver, total, index, path
    EventSlot<rg_TovrinWenJianTuoFangLei*, int32_t, int32_t, const Text&> DropEvent;

    // Listed in stream order: DropValue, the two lists, DropCount.
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("DropValue", DropValue).Add("PathList", PathList).Add("SecondPathList", SecondPathList);
        f.Add("DropCount", DropCount);
    }

    // Takes one drop: PathList holds its paths afterwards, and DropEvent is
    // raised for each of them with index 0, 1, ..., total - 1.
    void ReceiveDrop(const TextArray& paths);
};

// The local files and folders of dragged data as program paths ("\"
// separators); empty when it carries none.
TextArray DroppedPathsFromMimeData(const QMimeData* data);
