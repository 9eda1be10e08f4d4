/*
 * Gives each resolver a request object on construction and lets one resolver take over another's
 * state.
 */
#include "services/web/redirect_resolver.h"

rg_TovrinWangZhiChongDingXiangLei RedirectResolver;

rg_TovrinWangZhiChongDingXiangLei::rg_TovrinWangZhiChongDingXiangLei()
{
    CreateRequestObject();
}

void rg_TovrinWangZhiChongDingXiangLei::CreateRequestObject()
{
    // Resolvers sharing the earlier object keep it; only this one's pointer changes.
    RequestObject = std::make_shared<RedirectRequestObject>();
}

bool rg_TovrinWangZhiChongDingXiangLei::AssignFrom(const PlatformObject& other)
{
    // The static_cast below relies on this check; a refused source leaves this object unchanged.
    if (!other.IsKindOf(ClassName()))
        return false;
    if (this == &other)
        return true;
    ObjectFlags = other.ObjectFlags;
    ObjectTag = other.ObjectTag;
    RequestObject = static_cast<const rg_TovrinWangZhiChongDingXiangLei&>(other).RequestObject;
    return true;
}
