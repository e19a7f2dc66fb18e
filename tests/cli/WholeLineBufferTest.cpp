// Output handed to the system a whole line at a time, seen through a packet socket,
// which keeps the bounds of every write.
#include "cli/WholeLineBuffer.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

class WholeLineBufferTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, Sockets), 0); }
    void TearDown() override
    {
        close(Sockets[0]);
        close(Sockets[1]);
    }

    // Every write that reached the socket so far.
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> Got;
        std::vector<char> Packet(1 << 16);
        for (ssize_t Size; (Size = recv(Sockets[0], Packet.data(), Packet.size(), MSG_DONTWAIT)) > 0;)
            Got.emplace_back(Packet.data(), static_cast<std::size_t>(Size));
        return Got;
    }

    int Sockets[2] = {-1, -1};
};

TEST_F(WholeLineBufferTest, WritesEachLineOnceItEndsAndAFlushedStartAlone)
{
    TWholeLineBuffer Buffer(Sockets[1]);
    std::ostream Out(&Buffer);
    const std::string Long(10000, 'x'); // more than a pipe takes in one piece

    Out << "one\ntwo\nthr";
    EXPECT_EQ(Writes(), (std::vector<std::string>{"one\n", "two\n"}));
    Out << "ee" << '\n' << Long << '\n';
    EXPECT_EQ(Writes(), (std::vector<std::string>{"three\n", Long + "\n"}));
    Out << "\r\033[Kprogress" << std::flush;
    EXPECT_EQ(Writes(), std::vector<std::string>{"\r\033[Kprogress"});
    Out << "tail";
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Out.flush());
    EXPECT_EQ(Writes(), std::vector<std::string>{"tail"});
    EXPECT_EQ(Buffer.Error(), 0);
}

TEST(WholeLineBufferErrorTest, KeepsTheErrorOfTheWriteThatFailed)
{
    const int Full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (Full < 0)
        GTEST_SKIP() << "no /dev/full";
    TWholeLineBuffer Buffer(Full);
    std::ostream Out(&Buffer);
    Out << "lost\n";
    EXPECT_FALSE(Out);
    EXPECT_EQ(Buffer.Error(), ENOSPC);
    close(Full);
}

} // namespace
