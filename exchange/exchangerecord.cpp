#include "exchangerecord.h"

ExchangeRecord ExchangeRecord::Kept() const {
    ExchangeRecord kept = *this;
    kept.answer = SharedBytes(std::string(answer.View()));
    return kept;
}
