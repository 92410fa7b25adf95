// Supervised children: real forked processes and programs that talk, crash, hang and
// are stopped, seen from the supervising parent.

#include "platform/SupervisedChild.h"
#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zeruba::platform {
namespace {

using namespace std::chrono_literals;
using How = ChildEnd::How;

// The returned watch appends every message to the caller's vector, which it captures by reference,
// so the vector must outlive the wait. The default stall limit is ten seconds.
SupervisedChild::Watch collectingWatch(std::vector<std::string>& messages, std::chrono::milliseconds stall = 10s) {
    SupervisedChild::Watch watch;
    watch.stallLimit = stall;
    watch.onMessage = [&messages](const std::string& m) { messages.push_back(m); };
    return watch;
}

TEST(SupervisedChild, ReportsHowAForkedChildEnded) {
    struct Case {
        const char* what;
        SupervisedChild::Body body;
        How how;
        int exitCode;
        int signal;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases{
        {"exit code and messages in order, the last one sent just before the end",
         [](ChildLink& link) {
             link.send("one");
             // An embedded zero byte and an empty message must arrive exactly as sent, so messages
             // are not cut at a zero byte and an empty one is not lost.
             link.send(std::string("t\0o", 3));
             link.send("");
             return 3;
         },
         How::Exited,
         3,
         0,
         {"one", std::string("t\0o", 3), ""}},
        {"segmentation fault",
         [](ChildLink& link) {
             link.send("before");
             // "before" is sent first and still reaches the parent even though the child then dies
             // by signal.
             std::raise(SIGSEGV);
             return 0;
         },
         How::Signalled,
         0,
         SIGSEGV,
         {"before"}},
        {"abort", [](ChildLink&) -> int { std::abort(); }, How::Signalled, 0, SIGABRT, {}},
        {"exception leaving the function",
         [](ChildLink&) -> int { throw std::runtime_error("lost"); },
         How::Exited,
         70,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> messages;
        SupervisedChild child(c.body);
        const ChildEnd end = child.wait(collectingWatch(messages));
        EXPECT_EQ(end.how, c.how);
        EXPECT_EQ(end.exitCode, c.exitCode);
        EXPECT_EQ(end.signal, c.signal);
        // crashed is true for every end except Exited, and the stall test below shows it also
        // holds for Stalled.
        EXPECT_EQ(end.crashed(), c.how != How::Exited);
        EXPECT_EQ(messages, c.messages);
    }
    EXPECT_EQ(signalName(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(signalName(SIGABRT), "SIGABRT");
    EXPECT_EQ(signalName(SIGKILL), "SIGKILL");
}

TEST(SupervisedChild, RepliesReachTheChildAndItsStandardInputIsNotTheParents) {
    std::vector<std::string> received;
    SupervisedChild child([](ChildLink& link) {
        link.send("question");
        // The child blocks here until the parent's reply arrives.
        const std::optional<std::string> answer = link.receive();
        char byte = 0;
        // Standard input is /dev/null: read at once, nothing there.
        const bool inputEmpty = read(STDIN_FILENO, &byte, 1) == 0;
        link.send("got " + answer.value_or("<none>") + (inputEmpty ? ", no input" : ", input!"));
        return 0;
    });
    SupervisedChild::Watch watch;
    watch.onMessage = [&](const std::string& m) {
        received.push_back(m);
        if (m == "question") {
            // The parent replies from inside onMessage, so sending to the child during wait is
            // allowed.
            ASSERT_TRUE(child.send("42"));
        }
    };
    const ChildEnd end = child.wait(watch);
    EXPECT_EQ(received, (std::vector<std::string>{"question", "got 42, no input"}));
    EXPECT_EQ(end.how, How::Exited);
    EXPECT_EQ(end.exitCode, 0);
}

TEST(SupervisedChild, AHungChildIsKilledWhileOneThatKeepsSendingIsNot) {
    {
        std::vector<std::string> messages;
        // Measured from before the start: the stall limit runs from the child's start.
        const auto start = std::chrono::steady_clock::now();
        SupervisedChild child([](ChildLink& link) {
            link.send("started");
            for (;;) {
                // The loop never ends on its own, so only the stall limit can end the child.
                pause();
            }
            return 0;
        });
        const ChildEnd end = child.wait(collectingWatch(messages, 300ms));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(end.how, How::Stalled);
        EXPECT_EQ(end.signal, SIGKILL);
        EXPECT_TRUE(end.crashed());
        EXPECT_EQ(messages, std::vector<std::string>{"started"});
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 5s);
        // Signal 0 only checks the pid; the call fails because wait has already reaped the child,
        // while pid still returns its old value.
        EXPECT_EQ(kill(child.pid(), 0), -1); // reaped
    }
    {
        // Three times the stall limit in all, a message every tenth of it (a wide margin,
        // as a loaded machine may hold either process back for a while).
        std::vector<std::string> messages;
        SupervisedChild child([](ChildLink& link) {
            for (int i = 0; i < 30; ++i) {
                link.send("beat");
                std::this_thread::sleep_for(100ms);
            }
            return 0;
        });
        // Thirty beats spaced 100 ms apart take about three seconds against a one-second limit.
        // The child survives only because each message restarts the stall timer.
        const ChildEnd end = child.wait(collectingWatch(messages, 1s));
        EXPECT_EQ(end.how, How::Exited);
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(messages.size(), 30U);
    }
}

// The parent blocks its termination signals (as the programs do); a request is passed on
// to the child once, which ends its own way, or is killed when it does not end.
TEST(SupervisedChild, TerminationRequestsArePassedOnToTheChild) {
    for (const bool childEnds : {true, false}) {
        SCOPED_TRACE(childEnds ? "child ends" : "child ignores the request");
        TerminationSignals signals;
        // The parent uses signals as the relay, and the child's loop, through the capture, waits
        // on signals.fd() next to its link.
        SupervisedChild child([&signals, childEnds](ChildLink& link) {
            link.send("ready");
            // With childEnds false this loop never exits, so the child outlives the relayed
            // request.
            while (signals.received() == 0 || !childEnds) {
                link.receive(signals.fd());
            }
            link.send("closing after " + signalName(signals.received()));
            return 2;
        });
        std::vector<std::string> messages;
        SupervisedChild::Watch watch = collectingWatch(messages, 1s);
        // With a relay set, the parent passes the termination signal it receives on to the child
        // and reports it in end.relayed.
        watch.relay = &signals;
        watch.onMessage = [&messages](const std::string& m) {
            messages.push_back(m);
            if (m == "ready") {
                // The parent signals itself only after "ready", so the relayed signal reaches a
                // child that is already in its loop.
                kill(getpid(), SIGTERM);
            }
        };
        const ChildEnd end = child.wait(watch);
        EXPECT_EQ(end.relayed, SIGTERM);
        EXPECT_EQ(signals.received(), SIGTERM);
        if (childEnds) {
            EXPECT_EQ(end.how, How::Exited);
            EXPECT_EQ(end.exitCode, 2);
            EXPECT_EQ(messages, (std::vector<std::string>{"ready", "closing after SIGTERM"}));
        } else {
            // The ignoring child sends nothing more, so the one-second stall limit ends it.
            EXPECT_EQ(end.how, How::Stalled);
            EXPECT_EQ(messages, std::vector<std::string>{"ready"});
        }
    }
}

TEST(SupervisedChild, ProgramsTalkOverTheirStandardInputAndOutput) {
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        How how;
        int exitCode;
        int signal;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases{
        {"echoes the parent's message back",
         "/bin/sh",
         {"-c", "head -c 6 | tail -c 2 | { read -r x; printf '\\002\\000\\000\\000%s' \"$x\"; }; exit 4"},
         How::Exited,
         4,
         0,
         {"hi"}},
        {"crashes", "/bin/sh", {"-c", "kill -SEGV $$"}, How::Signalled, 0, SIGSEGV, {}},
        {"cannot be started", "/nonexistent/program", {}, How::Exited, 127, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> messages;
        SupervisedChild child(c.program, c.args);
        // The message is sent before wait for every case; the crashing and unstartable programs
        // never read it.
        child.send("hi");
        const ChildEnd end = child.wait(collectingWatch(messages));
        EXPECT_EQ(end.how, c.how);
        EXPECT_EQ(end.exitCode, c.exitCode);
        EXPECT_EQ(end.signal, c.signal);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(SupervisedChild, AFailingHandlerKillsTheChildAndForkingWithThreadsIsRefused) {
    SupervisedChild child([](ChildLink& link) {
        link.send("boom");
        for (;;) {
            pause();
        }
        return 0;
    });
    SupervisedChild::Watch watch;
    watch.onMessage = [](const std::string&) { throw std::runtime_error("handler failed"); };
    // The handler's exception comes out of wait, and the check below shows the child has been
    // killed and reaped by then.
    EXPECT_THROW(child.wait(watch), std::runtime_error);
    EXPECT_EQ(kill(child.pid(), 0), -1);

    std::mutex mutex;
    std::condition_variable done;
    bool stop = false;
    // The thread parks on the condition variable, so it is surely running when the fork-based
    // constructor is tried.
    std::thread other([&] {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return stop; });
    });
    // While another thread runs, the constructor that takes a function throws logic_error instead
    // of forking.
    EXPECT_THROW(SupervisedChild([](ChildLink&) { return 0; }), std::logic_error);
    {
        std::lock_guard lock(mutex);
        // stop is set under the lock, so the waiting thread cannot miss the change before
        // notify_all.
        stop = true;
    }
    done.notify_all();
    other.join();
}

} // namespace
} // namespace zeruba::platform
