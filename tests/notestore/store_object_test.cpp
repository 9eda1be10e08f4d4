// The store object: defaults, events and the object protocol.
#include "tests/notestore/store_fixture.h"

#include "platform/byte_stream.h"

// Takes one store through its whole object life: default members, raising an event without and
// with a handler, identity comparison, cloning, and a trip through a byte stream. The steps share
// that store, so the handler, tree and text set early on are what the clone and the loaded copy
// are later checked against.
TEST(NoteStoreObject, DefaultsEventsAndProtocol)
{
    rg_ShuBiJiLei store;
    EXPECT_EQ(store.PasteMarkIndex, -1);
    EXPECT_EQ(store.OperationTexts.size(), rg_ShuBiJiLei::OperationTextCount);
    EXPECT_EQ(store.OperationTexts[rg_ShuBiJiLei::TextNoteStem], QStringLiteral("笔记"));
    EXPECT_EQ(store.RootNodeName, QStringLiteral("Calvenor"));
    EXPECT_TRUE(store.StoreRoot.endsWith(QStringLiteral("\\元库\\")));
    EXPECT_TRUE(store.RecycleRoot.endsWith(QStringLiteral("\\回收库\\")));
    EXPECT_TRUE(store.TempRoot.endsWith(QStringLiteral("\\临时数据\\")));
    EXPECT_EQ(store.ViewFileName, QStringLiteral("树视图.tree"));
    // With no handler bound, raising an event yields 0.
    EXPECT_EQ(store.RaiseBeforeNodeFilesChange(), 0);
    EXPECT_EQ(store.RaiseAfterNodeFilesChange(QStringLiteral("x")), 0);
    // Starts non-empty so that the empty path raised below proves the handler ran and received it.
    Text seen = QStringLiteral("unset");
    store.AfterNodeFilesChange.Bind([&](rg_ShuBiJiLei* sender, const Text& path) {
        EXPECT_EQ(sender, &store);
        seen = path;
        return 7;
    });
    EXPECT_EQ(store.RaiseAfterNodeFilesChange(Text()), 7);
    EXPECT_TRUE(seen.isEmpty());

    // Two instances never compare equal; a clone copies the members, not the events.
    rg_ShuBiJiLei other;
    EXPECT_FALSE(store.IsEqual(other));
    EXPECT_TRUE(store.IsEqual(store));
    TreeItemStore tree;
    store.NoteTree.Set(&tree);
    store.NodeTextCache[QStringLiteral("k")] = QStringLiteral("v");
    // Differs from the default, so equal texts in the clone and the loaded store must have been
    // copied, not set by their constructors.
    store.OperationTexts[0] = QStringLiteral("Cut");
    const auto clone = std::static_pointer_cast<rg_ShuBiJiLei>(store.Clone());
    // The tree is shared, not duplicated: the clone refers to the same object, which must outlive
    // both.
    EXPECT_EQ(clone->Notes(), &tree);
    EXPECT_EQ(clone->NodeTextCache, store.NodeTextCache);
    EXPECT_EQ(clone->OperationTexts[0], QStringLiteral("Cut"));
    // 0 is the unbound result; a copied handler would have returned 7.
    EXPECT_EQ(clone->RaiseAfterNodeFilesChange(Text()), 0);

    // The stream form round-trips (maps are not streamed by the object protocol).
    ByteStream out;
    store.SaveToStream(out);
    ByteStream in(out.Bytes());
    rg_ShuBiJiLei loaded;
    loaded.LoadFromStream(in);
    EXPECT_FALSE(in.Failed());
    // The stream carries the tree as a reference to the same live object, not its items.
    EXPECT_EQ(loaded.Notes(), &tree);
    EXPECT_EQ(loaded.OperationTexts, store.OperationTexts);
    EXPECT_EQ(loaded.StoreRoot, store.StoreRoot);
    // A cut-short stream fails.
    ByteStream shortStream(out.Bytes().left(10));
    rg_ShuBiJiLei broken;
    broken.LoadFromStream(shortStream);
    EXPECT_TRUE(shortStream.Failed());
}
