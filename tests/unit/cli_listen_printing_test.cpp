// zururedu listen's receiving and printing, in this process: the queue
// between them, what a stopped printer does to receipt, the line that
// reports dropped texts, and the time of receipt. The system's channel:
// win32/win32_listen_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <thread>

#include "listen_in_process.h"
#include "platform/qd_platform.h"
#include "test_env.h"
#include "tools/cli/listen_queue.h"

namespace {

// Exercises the path of a received text: it enters a bounded queue, is taken out in batches and is
// printed with its sender's pid. The first tests drive ListenQueue directly with Put, Take and
// Close. The later ones play a scripted scenario of sends and printer holds through a test channel
// in this process, so that overflow happens at a chosen point and the exact output can be
// compared.
ReceivedText Text(uint32_t pid) { return ReceivedText{{}, DebugText{pid, "text " + std::to_string(pid)}}; }

// Reduces a batch to its pids, which are enough to check order because the queue tests give every
// text its own pid.
std::vector<uint32_t> Pids(const ReceivedBatch& batch) {
    std::vector<uint32_t> pids;
    for (const ReceivedText& text : batch.texts) pids.push_back(text.text.pid);
    return pids;
}

TEST(ListenQueue, HoldsItsCapacityInOrderAndCountsWhatFollows) {
    ListenQueue queue(3);
    EXPECT_TRUE(queue.Empty());
    // With room for 3, texts 1 to 3 stay and 4 and 5 are dropped: the newest are lost, never those
    // already queued. The batch then reports 2 drops after its last text.
    for (uint32_t pid = 1; pid <= 5; ++pid) queue.Put(Text(pid));
    EXPECT_FALSE(queue.Empty());
    ReceivedBatch first = queue.Take();
    EXPECT_EQ(Pids(first), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(first.texts[2].text.text, "text 3");
    EXPECT_EQ(first.droppedAfter, 2u);
    EXPECT_TRUE(queue.Empty());
    queue.Put(Text(6));  // the take made room again
    ReceivedBatch second = queue.Take();
    EXPECT_EQ(Pids(second), std::vector<uint32_t>{6});
    EXPECT_EQ(second.droppedAfter, 0u);
}

TEST(ListenQueue, ClosedItGivesWhatItHoldsThenNothing) {
    ListenQueue queue(2);
    queue.Put(Text(1));
    queue.Put(Text(2));
    queue.Put(Text(3));
    // Closing discards nothing: the held texts and the drop count still come out with the next
    // Take.
    queue.Close();
    ReceivedBatch last = queue.Take();
    EXPECT_EQ(Pids(last), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(last.droppedAfter, 1u);
    // On a closed, empty queue Take returns an empty batch at once; an open one would make this
    // call wait.
    ReceivedBatch none = queue.Take();
    EXPECT_TRUE(none.texts.empty());
    EXPECT_EQ(none.droppedAfter, 0u);
}

TEST(ListenQueue, CloseEndsATakeThatWaits) {
    ListenQueue queue(2);
    ReceivedBatch taken;
    // A value Take would not give here, so the check below proves that the batch was really
    // assigned.
    taken.droppedAfter = 99;
    // The thread may reach Take before or after Close; the result must be the same in both orders.
    std::thread printer([&] { taken = queue.Take(); });
    queue.Close();
    printer.join();
    EXPECT_TRUE(taken.texts.empty());
    EXPECT_EQ(taken.droppedAfter, 0u);
}

ListenStep Send(uint32_t pid, const std::string& text) { return {ListenStep::kSend, pid, text}; }
// Between hold and release the printer is stopped while sends go on, which is what fills the
// queue.
const ListenStep kHold{ListenStep::kHold, 0, ""};
const ListenStep kRelease{ListenStep::kRelease, 0, ""};
const ListenStep kEnd{ListenStep::kEnd, 0, ""};

ListenOptions Counting(uint32_t count) {
    ListenOptions options;
    options.count = count;
    return options;
}

struct PrintingCase {
    const char* label;
    ListenScenario scenario;
    std::string out;
};

TEST(CliListenPrinting, AStoppedPrinterLetsTextsInAndDropsAreSaidInPlace) {
    ListenOptions filtered;
    filtered.filter.pid = 7;
    filtered.filter.grep = "x";
    // In the first case "one" is with the held printer, "two" and "three" fill the queue of 2, and
    // "four" and "five" are dropped. The count of 4 is reached with "six", so dropped texts do not
    // count towards it. In the filter case grep works line by line, leaving out "y"; "x8" and "no"
    // take up the queue although neither is printed, so "x3" is the one dropped.
    const PrintingCase cases[] = {
        {"texts received while the printer holds a batch; drops between batches",
         {2, Counting(4),
          {Send(1, "one"), kHold, Send(2, "two"), Send(3, "three"), Send(4, "four"), Send(5, "five"), kRelease,
           kHold, Send(6, "six\n"), kRelease}},
         "[1] one\n[2] two\n[3] three\n"
         "zururedu listen: 2 texts dropped here, the queue of 2 was full\n"
         "[6] six\n"},
        {"stopped (Ctrl-C): what was received is printed, then the drop",
         {2, {}, {Send(1, "a"), kHold, Send(2, "b"), Send(3, "c"), Send(4, "d"), kEnd}},
         "[1] a\n[2] b\n[3] c\n"
         "zururedu listen: 1 text dropped here, the queue of 2 was full\n"},
        {"--count reached inside a batch: the rest and its drops are left out",
         {2, Counting(2), {Send(1, "a"), kHold, Send(2, "b"), Send(3, "c"), Send(4, "d")}},
         "[1] a\n[2] b\n"},
        {"filters apply at printing; a drop counts any text",
         {2, filtered,
          {Send(7, "x1\ny\nx2"), kHold, Send(8, "x8"), Send(7, "no"), Send(7, "x3"), kEnd}},
         "[7] x1\n[7] x2\n"
         "zururedu listen: 1 text dropped here, the queue of 2 was full\n"},
        {"a capacity of one",
         {1, {}, {Send(1, "a"), kHold, Send(2, "b"), Send(3, "c"), kRelease, kHold, kRelease, kEnd}},
         "[1] a\n[2] b\nzururedu listen: 1 text dropped here, the queue of 1 was full\n"},
    };
    for (const PrintingCase& c : cases) {
        SCOPED_TRACE(c.label);
        ListenOutcome outcome = PlayListenWithTestChannel(c.scenario);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, c.out);
        // Drop reports belong to standard output, at the place of the gap; standard error has only
        // the opening line.
        EXPECT_EQ(outcome.err, "zururedu listen: listening to a test's channel; Ctrl-C ends\n");
    }
}

TEST(CliListenPrinting, ManyTextsKeepTheirOrder) {
    ListenScenario scenario{kListenQueueTexts, {}, {}};
    std::string expected;
    for (uint32_t n = 0; n < 3000; ++n) {
        const std::string text = "line " + std::to_string(n);
        // Five pids take turns, so the order is checked across senders. The expected text has no
        // drop report, so losing even one text fails the test.
        scenario.steps.push_back(Send(n % 5, text));
        expected += "[" + std::to_string(n % 5) + "] " + text + "\n";
    }
    scenario.steps.push_back(kEnd);
    ListenOutcome outcome = PlayListenWithTestChannel(scenario);
    EXPECT_EQ(outcome.out, expected);
}

TEST(CliListenPrinting, TheOutputFileGetsTheSameLinesAndTheDrop) {
    ScratchDir scratch;
    ListenScenario scenario{2, {}, {Send(1, "one"), kHold, Send(2, "two"), Send(3, "three"), Send(4, "four"), kEnd}};
    scenario.options.output = scratch.file("listened.txt");
    // The earlier line must survive, which shows that the output file is appended to and not
    // emptied.
    WriteWholeFile(*scenario.options.output, "earlier\n");
    const std::string lines =
        "[1] one\n[2] two\n[3] three\nzururedu listen: 1 text dropped here, the queue of 2 was full\n";
    ListenOutcome outcome = PlayListenWithTestChannel(scenario);
    EXPECT_EQ(outcome.out, lines);
#ifdef _WIN32
    // The file is appended to in text mode.
    EXPECT_EQ(ReadWholeFile(*scenario.options.output),
              "earlier\n" + std::regex_replace(lines, std::regex("\n"), "\r\n"));
#else
    EXPECT_EQ(ReadWholeFile(*scenario.options.output), "earlier\n" + lines);
#endif
}

// The local time as --time prints it, formatted here.
std::string LocalTimeText() {
    QDLocalTime now{};
    QDTimeGetLocal(&now);
    char text[32];
    // Every part is zero-padded to a fixed width, so comparing two of these texts as strings
    // compares the times.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.year, now.month, now.day, now.hour,
                  now.minute, now.second, now.milliseconds);
    return text;
}

TEST(CliListenPrinting, TimeIsTakenAtReceiptNotAtPrinting) {
    std::string before, after;
    // The printer is held before "timed" is sent and released only once that send has returned.
    ListenScenario scenario{4, {}, {Send(9, "first"), kHold, Send(9, "timed"), kRelease}};
    scenario.options.time = true;
    // Passes other texts straight on, but brackets the sending of "timed" with two clock readings
    // and then waits until the clock has left the second one.
    ListenSender send = [&](uint32_t pid, const std::string& text) {
        if (text != "timed") return SendToTestChannel(pid, text);
        before = LocalTimeText();
        const bool sent = SendToTestChannel(pid, text);
        after = LocalTimeText();
        // The printer prints it only after the clock has moved on.
        while (LocalTimeText() == after) std::this_thread::yield();
        return sent;
    };
    ListenOutcome outcome = PlayListen(scenario, &TestListenChannel, send);
    std::smatch m;
    const std::regex timed(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[9\] first\n)"
                           R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \[9\] timed\n)");
    // The match keeps positions inside outcome.out, so that string must stay alive and unchanged
    // while m is used.
    ASSERT_TRUE(std::regex_match(outcome.out, m, timed)) << outcome.out;
    EXPECT_LE(before, m[1].str());
    // A time taken at printing would be later than this upper bound, because the release follows
    // the wait in send.
    EXPECT_LE(m[1].str(), after);
}

}  // namespace
