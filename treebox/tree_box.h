#pragma once
// The program's tree box. Its items and every operation on them live in
// TreeItemStore; the control adds the window, layout, drawing and input on
// top, overriding Relayout, RevealItemRow and ResetVerticalScroll.
#include "treebox/tree_item_store.h"

class rg_TovrinShuXingKuang : public TreeItemStore { };
