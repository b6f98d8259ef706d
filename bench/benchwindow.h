// The real main window the offscreen benchmarks time, and the waits for the requests it starts:
// a request starts and returns at once, and the session's finished ends it.
#pragma once

#include "exchangesession.h"
#include "lineedit.h"
#include "quorvindlg.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QString>

#include <cstdio>
#include <string>

// The longest a benchmark waits for one request: past every limit of the exchange together.
constexpr int kMostRequestMs = 120000;

// False, with the reason printed, when the window could not be shown.
inline bool ShowMainWindow(CQuorvinDlg& dialog) {
    dialog.show();
    if (!dialog.isVisible()) {
        std::fprintf(stderr, "the main window could not be shown\n");
        return false;
    }
    return true;
}

// Runs the window's events until no request runs; false when one still ran after the bound.
// Each turn handles what is there or sleeps until something comes, as the program's own loop
// does (with a time given, a turn would go on waiting for more after the end). The session's
// progress ticks wake it while a request runs, so the bound is looked at every tick.
inline bool WaitUntilIdle(const CQuorvinDlg& dialog, int mostMs = kMostRequestMs) {
    QDeadlineTimer deadline(mostMs);
    while (dialog.IsRequestRunning() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return !dialog.IsRequestRunning();
}

// Starts a request with start (one of the window's own calls) and waits for its end: true when
// it started and its answer was shown, false after a message or the bound.
template <typename Start> bool StartAndWait(CQuorvinDlg& dialog, Start start) {
    bool answered = false;
    const auto connection = QObject::connect(&dialog.Session(), &ExchangeSession::finished, &dialog,
                                             [&answered](bool ok) { answered = ok; });
    const bool started = start();
    const bool ended = WaitUntilIdle(dialog);
    QObject::disconnect(connection);
    return started && ended && answered;
}

inline bool SendAndWait(CQuorvinDlg& dialog, RequestKind kind) {
    return StartAndWait(dialog, [&] { return dialog.SendRequest(kind); });
}

// The composed request's exchange, waited for.
inline bool ExchangeAndWait(CQuorvinDlg& dialog) {
    return StartAndWait(dialog, [&] { return dialog.ExchangeRequest(); });
}

// A record's request sent again, waited for.
inline bool SendAgainAndWait(CQuorvinDlg& dialog, const ExchangeRecord& record) {
    return StartAndWait(dialog, [&] { return dialog.SendAgain(record); });
}

// The exchange rows time a request from ExchangeRequest to the session's end on the window's
// thread, as they did when the window ran the exchange in a loop of its own; the window's
// answer shown after it (pane_bench's figure) is left to the next turn of events, untimed.
inline bool ShowAnswersAfterTheTiming(CQuorvinDlg& dialog) {
    QObject::disconnect(&dialog.Session(), &ExchangeSession::finished, &dialog, nullptr);
    return static_cast<bool>(QObject::connect(&dialog.Session(), SIGNAL(finished(bool)), &dialog,
                                              SLOT(OnRequestFinished(bool)), Qt::QueuedConnection));
}

// Sets a field of the window by its object name (addressEdit, portEdit, parameterEdit).
inline bool SetField(CQuorvinDlg& dialog, const char* name, const std::string& text) {
    auto* field = dialog.findChild<LineEdit*>(QString::fromLatin1(name));
    if (field == nullptr) {
        std::fprintf(stderr, "the window has no field %s\n", name);
        return false;
    }
    field->setText(QString::fromStdString(text));
    return true;
}

// A turn of the window's event loop, untimed, between two requests: a user's window gets one
// between clicks, and the idle work an exchange leaves behind (the history's spare) runs in it.
inline void HandleWindowEvents() {
    QApplication::processEvents();
}
