/*
 * Refills a stream buffer from a file descriptor, up to 64 KiB at a time, and looks for a caught
 * stop signal before each read.
 */
#include "cli/InterruptibleInput.h"

#include "platform/Console.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace {

constexpr std::size_t ReadSize = 64 * 1024;

} // namespace

TInterruptibleInput::TInterruptibleInput(int Fd, std::function<int()> CaughtSignal)
    : FFd(Fd), FCaughtSignal(std::move(CaughtSignal)), FBuffer(ReadSize)
{
}

TInterruptibleInput::int_type TInterruptibleInput::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    for (;;) {
        // A stop caught before the read began would not interrupt it.
        if (FCaughtSignal() != 0)
            throw std::system_error(EINTR, std::generic_category(), "reading standard input");
        int Error = 0;
        const int64_t Got = ReadStream(FFd, FBuffer.data(), FBuffer.size(), Error);
        if (Got > 0) {
            // A read may return fewer bytes than asked for, so the readable range ends at Got and
            // not at the end of the buffer.
            setg(FBuffer.data(), FBuffer.data(), FBuffer.data() + Got);
            return traits_type::to_int_type(*gptr());
        }
        if (Got == 0)
            return traits_type::eof();
        // EINTR alone goes round again, and the check at the top then tells a stop from any other
        // signal.
        if (Error != EINTR)
            throw std::system_error(Error, std::generic_category(), "reading standard input");
    }
}
