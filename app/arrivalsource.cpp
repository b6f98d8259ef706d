#include "arrivalsource.h"

#include "answerpane.h"
#include "exchangesession.h"
#include "exchangestatus.h"

#include <QCoreApplication>

ArrivalSource ArrivalsOf(const ExchangeSession& session, AnswerPane& pane,
                         std::function<std::string()> status) {
    ArrivalSource source;
    // The record's own count, and one more once the request has ended and the spans are safe.
    source.version = [&session] {
        return session.LastReport().arrivals.Version() * 2 + (session.IsRunning() ? 0 : 1);
    };
    source.view = [&session, status = std::move(status)] {
        ArrivalView view;
        const ExchangeReport& report = session.LastReport();
        view.timeline = report.arrivals.Snapshot();
        view.status = QString::fromStdString(status());
        if (!session.IsRunning()) {
            for (const CutMessage& message : report.answers.messages) {
                const int end = message.end >= 0 ? message.end : report.received;
                view.messages.push_back({message.begin, end});
            }
        }
        return view;
    };
    source.select = [&pane](std::int64_t offset, std::int64_t bytes) {
        pane.SelectBytes(offset, bytes);
    };
    return source;
}

QString ByteArrivalText(const ArrivalTimeline& timeline, std::int64_t offset) {
    const int entry = timeline.EntryOf(offset);
    if (entry < 0) {
        return {};
    }
    const Arrival& read = timeline.reads[static_cast<size_t>(entry)];
    return QCoreApplication::translate("CArrivalDlg", "오프셋 %1 · +%2 ms")
        .arg(QString::fromStdString(GroupedNumber(offset)),
             QString::fromStdString(TenthsOfMs(read.lastUs)));
}
