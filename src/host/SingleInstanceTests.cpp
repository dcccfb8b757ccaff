/*
 * Exercises the handover encoding, the checks on the private folder and the single-instance start
 * with real files, sockets and threads under a temporary folder. The start tests create the folder
 * first, because the lock and the socket live in it, and play both launches inside one process:
 * the role that start returns tells which side a call took. The test owns a running instance
 * through the unique_ptr it passed in, so resetting that pointer ends the instance.
 */
#include <host/HostTestSupport.h>
#include <host/SingleInstance.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pavix::host;
using pavix::host::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

mode_t mode_of(fs::path const& path)
{
    // lstat reads the entry itself, so a link would report its own mode. If the call fails, the
    // zeroed struct gives mode 0, which matches none of the modes expected below.
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}

TEST(SingleInstance, HandoverRoundTripAndMalformedMessages)
{
    // The space after \xfe ends the hex escape, since a b directly behind it would be read as one
    // more hex digit. The empty last argument checks that a zero length keeps its place in the
    // list.
    Handover handover { { "/usr/bin/pavix", "README.md", std::string("\xff\xfe bad utf-8"), "" }, "/home/u/project" };
    auto bytes = encode_handover(handover);
    auto decoded = decode_handover(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded.value().arguments, handover.arguments);
    EXPECT_EQ(decoded.value().working_folder, handover.working_folder);

    // One byte missing and one byte extra both have to fail, so decoding must use up the message
    // exactly.
    std::string truncated = bytes.substr(0, bytes.size() - 1);
    std::string bad_magic = bytes;
    bad_magic[4] = 'X';
    std::string trailing = bytes + "x";
    std::string lying_count = bytes;
    lying_count[8] = 9;
    for (auto const& bad : { std::string(), truncated, bad_magic, trailing, lying_count })
        EXPECT_TRUE(decode_handover(bad).is_error());
}

TEST(SingleInstance, PrivateFolderChecks)
{
    TempFolder temp;
    auto fresh = temp.path / "fresh";
    ASSERT_TRUE(ensure_private_folder(fresh).has_value());
    EXPECT_EQ(mode_of(fresh), 0700u);

    auto loose = temp.path / "loose";
    fs::create_directory(loose);
    // Set by chmod because the umask can narrow the mode that create_directory gives.
    chmod(loose.c_str(), 0777);
    ASSERT_TRUE(ensure_private_folder(loose).has_value());
    EXPECT_EQ(mode_of(loose), 0700u);

    auto link = temp.path / "link";
    // The target itself passed the check above, so the error can come from the link alone.
    fs::create_directory_symlink(fresh, link);
    EXPECT_TRUE(ensure_private_folder(link).is_error()) << "a link is never followed";

    auto file = temp.path / "file";
    close(creat(file.c_str(), 0600));
    EXPECT_TRUE(ensure_private_folder(file).is_error());

    // Giving a folder to another user takes root, so other runs skip this case.
    if (getuid() == 0) {
        auto foreign = temp.path / "foreign";
        fs::create_directory(foreign);
        ASSERT_EQ(chown(foreign.c_str(), 12345, 12345), 0);
        EXPECT_TRUE(ensure_private_folder(foreign).is_error()) << "a folder of another user is refused";
    }
}

TEST(SingleInstance, SecondLaunchHandsOverToTheFirst)
{
    TempFolder temp;
    auto folder = temp.path / "instance";
    ASSERT_TRUE(ensure_private_folder(folder).has_value());

    std::unique_ptr<SingleInstance> first;
    auto role = SingleInstance::start(folder, {}, first);
    ASSERT_TRUE(role.has_value()) << role.error().message;
    EXPECT_EQ(role.value(), SingleInstance::Role::Primary);
    ASSERT_TRUE(first);
    EXPECT_EQ(mode_of(first->socket_path()), 0600u);

    // A handover that arrives before the handler is set is kept for it.
    std::unique_ptr<SingleInstance> none;
    Handover early { { "/bin/pavix", "a.txt" }, "/work/one" };
    auto second = SingleInstance::start(folder, early, none);
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_EQ(second.value(), SingleInstance::Role::HandedOver);
    EXPECT_FALSE(none);

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Handover> received;
    first->set_handler([&](Handover handover) {
        std::lock_guard lock(mutex);
        received.push_back(std::move(handover));
        arrived.notify_all();
    });
    Handover late { { "/bin/pavix", "b.txt", "c.txt" }, "/work/two" };
    ASSERT_TRUE(SingleInstance::start(folder, late, none).has_value());
    {
        std::unique_lock lock(mutex);
        // Two entries are due: the early handover that was kept and the late one. The time limit
        // turns a lost one into a failure instead of a hang.
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return received.size() == 2; }));
    }
    EXPECT_EQ(received[0].arguments, early.arguments);
    EXPECT_EQ(received[0].working_folder, "/work/one");
    EXPECT_EQ(received[1].arguments, late.arguments);
    EXPECT_EQ(received[1].working_folder, "/work/two");

    // An oversized message is refused and the instance keeps listening.
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        strcpy(address.sun_path, first->socket_path().c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // 1048577, one over the cap, goes out as a bare length with no body, so the refusal has to
        // rest on the length alone. A closed connection reads as 0 and a reset one as -1; both
        // pass.
        uint32_t huge = HANDOVER_MAX_BYTES + 1;
        ASSERT_EQ(write(fd, &huge, 4), 4);
        char ack = 0;
        EXPECT_LE(read(fd, &ack, 1), 0) << "no acknowledgement for an oversized message";
        close(fd);
    }
    Handover after { { "/bin/pavix" }, "/" };
    EXPECT_TRUE(send_handover(first->socket_path(), after).has_value());

    // When the first instance ends, the next launch takes over.
    first.reset();
    std::unique_ptr<SingleInstance> next;
    auto again = SingleInstance::start(folder, {}, next);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again.value(), SingleInstance::Role::Primary);
}

TEST(SingleInstance, ALaunchWaitingOnAnEndingInstanceTakesOver)
{
    TempFolder temp;
    auto folder = temp.path / "instance";
    ASSERT_TRUE(ensure_private_folder(folder).has_value());
    // An instance that holds the lock but listens no more, as while it ends.
    int held = open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
    // A flock lock belongs to the open file description, so it also holds against another open of
    // the same file in this process, and closing the descriptor releases it.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::thread ending([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(held);
    });
    std::unique_ptr<SingleInstance> next;
    auto role = SingleInstance::start(folder, { { "/bin/pavix", "a.txt" }, "/" }, next);
    // Joined before the assertions: a failed ASSERT returns from the test, and destroying a
    // joinable thread ends the process.
    ending.join();
    ASSERT_TRUE(role.has_value()) << role.error().message;
    EXPECT_EQ(role.value(), SingleInstance::Role::Primary);
    EXPECT_TRUE(next);
}
