#pragma once
// A node's name becomes a file and folder name in the store, so it must be
// one valid path segment, also on Windows, where a copied store must stay
// usable.
#include "platform/runtime_types.h"

#include <QStringView>

// True when the name is not empty, not "." or "..", and holds no "\" or "/",
// no control character (U+0000-U+001F, U+007F-U+009F) and none of
// : * ? " < > |.
bool IsValidNodeName(QStringView name);
