#pragma once

#include <QString>

// Progress of long work (readers, import, backup, restore). Windows implement
// it with a progress dialog; tests and scripts use SilentProgress.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void start(const QString& label, qint64 total) = 0;
    // Returns false when the user asked to stop.
    virtual bool update(qint64 done, qint64 total) = 0;
    virtual void end() = 0;
};

class SilentProgress final : public Progress {
public:
    void start(const QString&, qint64) override {}
    bool update(qint64, qint64) override { return true; }
    void end() override {}
};
