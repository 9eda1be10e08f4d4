#pragma once
// The program-wide redirect resolver object. It holds one request object from
// start-up to exit and sends nothing; HTTP requests go through the HTTP client.
#include "platform/object_protocol.h"

#include <memory>

// The request object the resolver holds; copies of a resolver share it.
struct RedirectRequestObject { };

class rg_TovrinWangZhiChongDingXiangLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinWangZhiChongDingXiangLei, PlatformObject)
public:
    // Empty only when making the request object failed.
    std::shared_ptr<RedirectRequestObject> RequestObject;

    rg_TovrinWangZhiChongDingXiangLei();

    // Makes a fresh request object in place of the one held.
    void CreateRequestObject();

    // Equal only to itself; a copy shares the source's request object; Reset
    // holds a fresh one; the stream form is empty.
    bool IsEqual(const PlatformObject& other) const override { return this == &other; }
    bool AssignFrom(const PlatformObject& other) override;
};

// The one instance, built with the program's other globals before start-up
// and released at exit. Nothing reads it.
extern rg_TovrinWangZhiChongDingXiangLei RedirectResolver;
