// The main window's last exchange as the arrival record's window and the answer pane's byte
// tips read it.
#pragma once

#include "arrivaldlg.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class AnswerPane;
class ExchangeSession;

// Reads the session's current record: the reads and steps at any time, the messages' spans and
// the status once the request has ended (the worker writes them until then). A read clicked
// selects its bytes in the pane. All three outlive the source.
ArrivalSource ArrivalsOf(const ExchangeSession& session, AnswerPane& pane,
                         std::function<std::string()> status);

// "오프셋 1,234 · +15.2 ms": the byte's offset and when its read came, since the request was
// sent; empty for a byte the record does not hold.
QString ByteArrivalText(const ArrivalTimeline& timeline, std::int64_t offset);
