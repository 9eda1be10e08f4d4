#pragma once
// A node's name becomes a file and folder name in the store, so it must be
// one valid path segment, also on Windows, where a copied store must stay
// usable.
#include "platform/runtime_types.h"

#include <QStringView>

// True when the name is not empty, not "." or "..", is well-formed UTF-16 (no
// unpaired surrogate), and holds no "\" or "/", no control character
// (U+0000-U+001F, U+007F-U+009F) and none of : * ? " < > |.
bool IsValidNodeName(QStringView name);

// The name as the file system stores it and lists it back: every unpaired
// surrogate becomes U+FFFD, so the result has as many code units as the name.
Text NameAsStoredOnDisk(QStringView name);
