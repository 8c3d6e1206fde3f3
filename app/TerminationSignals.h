#pragma once
// Ends a run cleanly when the system asks the program to stop (SIGTERM at log-out or shut-down,
// SIGINT, SIGHUP): the request reaches the event loop, which ends, so the settings are written
// as after closing the window. The handler only writes one byte; the rest happens in the loop.

#include <QObject>

class QSocketNotifier;

namespace karvo {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void Requested(int signalNumber);

private:
    void Read();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace karvo
