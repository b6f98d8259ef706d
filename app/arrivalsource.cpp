/*
 * Binds the arrival window to the main window through three callbacks that hold a reference to it,
 * so it must outlive them. Version and view carry data out for each refresh, and a clicked read
 * comes back as a byte range to select. A separate lookup turns one byte offset into its arrival
 * text.
 */
#include "arrivalsource.h"

#include "answerpane.h"
#include "exchangestatus.h"
#include "quorvindlg.h"

#include <QCoreApplication>

ArrivalSource ArrivalsOf(const CQuorvinDlg& window) {
    ArrivalSource source;
    // The record's own count, and one more once the request has ended and the spans are safe.
    source.version = [&window] {
        // At count 7 this gives 14 while running and 15 afterwards, so the end alone brings a
        // fresh view.
        return window.LastReport().arrivals.Version() * 2 + (window.IsRequestRunning() ? 0 : 1);
    };
    source.view = [&window] {
        ArrivalView view;
        const ExchangeReport& report = window.LastReport();
        view.timeline = report.arrivals.Snapshot();
        view.status = QString::fromStdString(window.StatusText());
        if (window.IsRequestRunning() == 0) {
            for (const CutMessage& message : report.answers.messages) {
                // A negative end marks a message without one; its span runs to the last byte
                // received.
                const int end = message.end >= 0 ? message.end : report.received;
                view.messages.push_back({message.begin, end});
            }
        }
        return view;
    };
    source.select = [&window](std::int64_t offset, std::int64_t bytes) {
        if (AnswerPane* pane = window.ResponsePane()) {
            pane->SelectBytes(offset, bytes);
        }
    };
    return source;
}

QString ByteArrivalText(const ArrivalTimeline& timeline, std::int64_t offset) {
    const int entry = timeline.EntryOf(offset);
    if (entry < 0) {
        return {};
    }
    const Arrival& read = timeline.reads[static_cast<size_t>(entry)];
    return QCoreApplication::translate("ArrivalSource", "오프셋 %1 · +%2 ms")
        .arg(QString::fromStdString(GroupedNumber(offset)),
             QString::fromStdString(TenthsOfMs(read.lastUs)));
}
