#pragma once
// The desktop's standard cursors by their system ids (32512 arrow, 32649 the
// hand, ...).
#include <QCursor>

#include <cstdint>

// The cursor of a system id; an unknown id gives the arrow.
QCursor CursorFromSystemId(int64_t id);
