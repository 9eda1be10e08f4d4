#pragma once
// The runtime's value types under the names the program uses everywhere.
// Texts are UTF-16 and compare ordinally by code unit; maps and sets iterate
// in ascending key order.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <set>

class PlatformObject;

using Text = QString;

// A null QByteArray is the "absent" mark of an optional byte buffer; an empty,
// non-null one is present and empty (an absent request body is a GET, an
// empty one a POST). Copies carry the mark.
using ByteBuffer = QByteArray;

inline ByteBuffer AbsentBytes() { return ByteBuffer(); }
inline ByteBuffer EmptyPresentBytes() { return ByteBuffer("", 0); }
inline bool IsAbsent(const ByteBuffer& bytes) { return bytes.isNull(); }

using TextArray = QList<Text>;
using TextList = QList<Text>;
using IntArray = QList<int32_t>;
using LongArray = QList<int64_t>;
using PtrIntArray = QList<intptr_t>;
using CharArray = QList<char16_t>;
using ObjectArray = QList<std::shared_ptr<PlatformObject>>;

using IntToTextMap = std::map<int32_t, Text>;
using TextToIntMap = std::map<Text, int32_t>;
using TextToTextMap = std::map<Text, Text>;
using IntToIntMap = std::map<int32_t, int32_t>;
using IntToObjectMap = std::map<int32_t, std::shared_ptr<PlatformObject>>;
using LongToIntMap = std::map<int64_t, int32_t>;
using PtrIntToPtrIntMap = std::map<intptr_t, intptr_t>;
using PtrIntToTextMap = std::map<intptr_t, Text>;
using TextSet = std::set<Text>;
using IntSet = std::set<int32_t>;

using Rect = QRect;
using Size = QSize;
using Point = QPoint;

// An integer that a callee reads and writes.
struct BoxedInt {
    int32_t Value = 0;
};

// A boolean that a callee reads on every pass (a stop flag).
struct BoxedBool {
    bool Value = false;
};
