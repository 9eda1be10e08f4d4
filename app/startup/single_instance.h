#pragma once
// One running copy per program file. The first copy answers on a local
// socket whose name is made from the program file's canonical path, so that
// any path length works and copies in two folders never meet; a later start
// of the same program file asks that copy to show its window and ends.
#include "platform/event_slot.h"
#include "platform/runtime_types.h"

#include <QObject>

class QLocalServer;

// The name under which the program's windows and its single-instance
// channel are known.
inline const Text SingleInstanceClass = QStringLiteral("Calvenor");

class SingleInstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceChannel(QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // The channel's name for a class name and a program file: the same file
    // reached by another path (a link, "..") gives the same name.
    static Text ChannelName(const Text& className, const Text& programFile);

    // 1 when no other copy of programFile runs: this copy now answers for it.
    // 0 when one runs: it has been asked to show its window.
    int32_t Claim(const Text& className, const Text& programFile);

    bool IsAnswering() const { return server_ != nullptr; }

    // A later copy asked this one to show its window.
    EventSlot<> ShowRequested;

private:
    void OnNewConnection();

    QLocalServer* server_ = nullptr; // child object
};

// Looks for a running copy of this program file. 1: none, start-up goes on
// (and this copy answers later starts through channel); 0: one was found and
// asked to come to the front.
int32_t FindRunningInstance(SingleInstanceChannel& channel, const Text& className);
