/*
 * Checks who owns a resolver's request object. Each resolver makes its own, a clone shares its
 * source's, and Reset swaps in a new one for that resolver alone. The object is never part of the
 * stream form.
 */
#include <gtest/gtest.h>

#include "services/web/redirect_resolver.h"

TEST(RedirectResolver, HoldsARequestObjectFromTheStart)
{
    EXPECT_NE(RedirectResolver.RequestObject, nullptr);
    rg_TovrinWangZhiChongDingXiangLei resolver;
    EXPECT_NE(resolver.RequestObject, nullptr);
    EXPECT_NE(resolver.RequestObject, RedirectResolver.RequestObject);
}

TEST(RedirectResolver, CopiesShareTheRequestObjectAndResetTakesAFreshOne)
{
    auto source = std::make_unique<rg_TovrinWangZhiChongDingXiangLei>();
    auto clone = std::static_pointer_cast<rg_TovrinWangZhiChongDingXiangLei>(source->Clone());
    EXPECT_EQ(clone->RequestObject, source->RequestObject);
    EXPECT_FALSE(clone->IsEqual(*source));
    EXPECT_TRUE(clone->IsEqual(*clone));
    // A weak pointer doesn't keep the object alive, so after source is gone only the clone can.
    const std::weak_ptr<RedirectRequestObject> shared = source->RequestObject;
    source.reset();
    EXPECT_FALSE(shared.expired()); // the clone still holds it

    // Holding the old object keeps its address in use, so the new one can't land there and look
    // unchanged.
    const auto before = clone->RequestObject;
    clone->Reset();
    EXPECT_NE(clone->RequestObject, nullptr);
    EXPECT_NE(clone->RequestObject, before);

    PlatformObject other;
    EXPECT_FALSE(clone->AssignFrom(other));
}

TEST(RedirectResolver, StreamFormIsEmpty)
{
    rg_TovrinWangZhiChongDingXiangLei resolver;
    ByteStream stream;
    resolver.SaveToStream(stream);
    EXPECT_TRUE(stream.Bytes().isEmpty());
    const auto held = resolver.RequestObject;
    ByteStream reader(QByteArray("\x01\x02", 2));
    resolver.LoadFromStream(reader);
    EXPECT_EQ(resolver.RequestObject, held);
}
