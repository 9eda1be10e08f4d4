#pragma once
// One row of a relayout pass: where its parts lie and what is drawn there.
// Shared by the layout and the painting of the tree box.
#include "treebox/tree_box.h"

struct rg_TovrinShuXingKuang::RowLayout {
    int32_t slot = 0;
    int32_t item = -1;
    TreeItemLocator locator;
    int32_t level = 0;
    uint8_t state = 0;
    uint8_t check = 255;
    int32_t image = -1;
    int32_t selectedImage = -1;
    bool hasChildren = false;
    bool bold = false;
    bool underline = false;
    Text fullText; // the name as stored
    Text text; // what is drawn
    Text fontSpec;
    int32_t y = 0; // top of the row
    int32_t x = 0; // the expand-box column
    int32_t checkX = 0;
    int32_t iconX = 0;
    int32_t textX = 0;
    int32_t textRight = 0;
    int32_t expandBoxX = NoColumn;
    int32_t checkBoxX = NoColumn;
    int32_t hitLeft = 0;
    int32_t hitRight = 0;
};
