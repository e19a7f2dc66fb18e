// Standard input read straight from its descriptor, so that a stop signal ends a read
// that waits for bytes: the standard stream retries such a read and would wait on.
#pragma once

#include <functional>
#include <streambuf>
#include <vector>

class TInterruptibleInput final : public std::streambuf {
public:
    // CaughtSignal: the signal that asks the run to stop, or 0.
    TInterruptibleInput(int Fd, std::function<int()> CaughtSignal);

protected:
    // A read that fails, or that a stop signal interrupts or came before, throws: the
    // stream reading then turns bad. A read that another signal interrupts is made again.
    int_type underflow() override;

private:
    const int FFd;
    const std::function<int()> FCaughtSignal;
    std::vector<char> FBuffer;
};
