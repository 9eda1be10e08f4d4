#pragma once
// Keyed lock tables: one lock object per text or integer key. The program
// builds one of each at start-up and keeps it until exit.
#include "platform/object_protocol.h"

class rg_TovrinHuChiSuoLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinHuChiSuoLei, PlatformObject)
public:
    ObjectArray Locks; // the lock objects, one per key
    TextToIntMap KeyIndex; // key to index into Locks
    Mutex TableLock; // guards Locks and KeyIndex

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Locks", Locks).Add("KeyIndex", KeyIndex).Add("TableLock", TableLock);
    }
};

class rg_TovrinHuChiSuoZhengShuLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinHuChiSuoZhengShuLei, PlatformObject)
public:
    ObjectArray Locks; // the lock objects, one per key
    IntToIntMap KeyIndex; // key to index into Locks
    Mutex TableLock; // guards Locks and KeyIndex

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Locks", Locks).Add("KeyIndex", KeyIndex).Add("TableLock", TableLock);
    }
};
