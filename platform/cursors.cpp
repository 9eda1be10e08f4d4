/*
 * Maps numeric system cursor ids to Qt's standard cursor shapes in one switch and keeps no state
 * between calls.
 */
#include "platform/cursors.h"

QCursor CursorFromSystemId(int64_t id)
{
    switch (id) {
    case 32513:
        return QCursor(Qt::IBeamCursor);
    case 32514:
        return QCursor(Qt::WaitCursor);
    case 32515:
        return QCursor(Qt::CrossCursor);
    case 32516:
        return QCursor(Qt::UpArrowCursor);
    case 32642:
        return QCursor(Qt::SizeFDiagCursor);
    case 32643:
        return QCursor(Qt::SizeBDiagCursor);
    case 32644:
        return QCursor(Qt::SizeHorCursor);
    case 32645:
        return QCursor(Qt::SizeVerCursor);
    case 32646:
        return QCursor(Qt::SizeAllCursor);
    case 32648:
        return QCursor(Qt::ForbiddenCursor);
    case 32649:
        return QCursor(Qt::PointingHandCursor);
    case 32650:
        return QCursor(Qt::BusyCursor);
    case 32651:
        return QCursor(Qt::WhatsThisCursor);
    // The arrow's own id, 32512, has no case and lands here, as do gaps such as 32647, so a
    // missing mapping shows up as a plain arrow.
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
