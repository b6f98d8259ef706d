// The certificate view's text: a chain's fields rendered by the answer rule, so that no byte of
// a certificate can pass for the view's own text.
#pragma once

#include "answertext.h"
#include "ctls.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// For each certificate, leaf first: heading(at, count) on a line, then each field as
// "label: value" on a line of its own, then the PEM text and a blank line. A value's runs are
// rendered by the answer rule (7-bit runs with every byte from 0x80 up as \xHH) with its line
// breaks as escapes, so a value never starts a line; the escapes are reported as RenderAnswer
// reports them, counted in the whole text.
RenderedAnswer
RenderCertificates(const std::vector<TlsCertificate>& chain,
                   const std::function<std::string(size_t at, size_t count)>& heading);
