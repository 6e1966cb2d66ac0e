// The parallel item loop: what items raise comes out in item order, as one
// thread would let it out, for any number of threads; a failure ends the
// run at its item; a handler can take the events instead.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/reported.hpp"
#include "recio/parallel_items.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"
#include "support/capture.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;

// Every third item faults in the square root, every fourth writes a
// console record, item 7 pauses; item `failing` (if any) fails.
void raise_events(std::int32_t I, std::int32_t failing) {
    recio::CallFrame frame("STEP");
    if (I % 3 == 0) testing::checked_sqrt(-static_cast<double>(I));
    if (I % 4 == 0) recio::write(recio::CONSOLE_OUT, "(1X,'ITEM ',I3)", {I});
    if (I == 7) recio::pause("item 7");
    if (I == failing) recio::runtime_failure(recio::Failure::CannotWrite, "item failing");
}

struct Outputs {
    std::string out, err;
    int status = -1;
};

Outputs items_on(int threads, std::int32_t count, std::int32_t failing = 0) {
    recio::set_item_threads(threads);
    ConsoleCapture console;
    Outputs run;
    run.status = testing::exit_status_of([&] {
        recio::CallFrame caller("CALLER");
        recio::for_each_item(count, [&](std::int32_t I) { raise_events(I, failing); });
    });
    recio::set_item_threads(0);
    run.out = console.out();
    run.err = console.err();
    return run;
}

TEST(ParallelItems, EventsComeOutInItemOrderForAnyThreadCount) {
    const Outputs one = items_on(1, 40);
    EXPECT_EQ(one.status, -1);
    // Item 3's fault, then item 6's, with the caller's chain; item 7's pause
    // between item 6's fault and item 9's.
    const auto fault3 = one.err.find("sqrt(-3)");
    const auto fault6 = one.err.find("sqrt(-6)");
    const auto pause = one.err.find("Execution suspended : item 7");
    const auto fault9 = one.err.find("sqrt(-9)");
    ASSERT_NE(fault9, std::string::npos) << one.err;
    EXPECT_TRUE(fault3 < fault6 && fault6 < pause && pause < fault9) << one.err;
    EXPECT_NE(one.err.find("called by STEP\r\ncalled by CALLER\r\n"), std::string::npos);
    // A diagnostic ends the open console line first.
    EXPECT_EQ(one.out.find("\r\nITEM   4\r\n\r\nITEM   8\r\n\r\nITEM  12"), 0u) << one.out;
    for (int threads : {3, 8}) {
        const Outputs many = items_on(threads, 40);
        EXPECT_EQ(many.out, one.out) << threads << " threads";
        EXPECT_EQ(many.err, one.err) << threads << " threads";
    }
}

TEST(ParallelItems, AFailureEndsTheRunAtItsItem) {
    const Outputs one = items_on(1, 40, 10);
    EXPECT_EQ(one.status, recio::EXIT_RUNTIME_FAILURE);
    EXPECT_NE(one.err.find("sqrt(-9)"), std::string::npos) << one.err;
    EXPECT_NE(one.err.find("Run-time error 5 in STEP"), std::string::npos) << one.err;
    EXPECT_EQ(one.err.find("sqrt(-12)"), std::string::npos) << one.err;
    EXPECT_EQ(one.out.find("ITEM  12"), std::string::npos) << one.out;
    for (int threads : {3, 8}) {
        const Outputs many = items_on(threads, 40, 10);
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.out, one.out) << threads << " threads";
        EXPECT_EQ(many.err, one.err) << threads << " threads";
    }
}

// A handler that keeps a pause as a status of its item instead of pausing,
// and lets everything else out as usual.
std::vector<std::pair<std::int32_t, recio::ItemEvent::Kind>> seen;
std::vector<std::int32_t> paused;

void keep_pauses(const recio::ItemEvent& event) {
    seen.emplace_back(event.item, event.kind);
    if (event.kind == recio::ItemEvent::Kind::Pause) {
        paused.push_back(event.item);
    } else {
        recio::replay_item_event(event);
    }
}

TEST(ParallelItems, AHandlerTakesTheEventsInItemOrder) {
    seen.clear();
    paused.clear();
    recio::set_item_event_handler(keep_pauses);
    const Outputs many = items_on(8, 40);
    recio::set_item_event_handler(nullptr);
    EXPECT_EQ(paused, std::vector<std::int32_t>{7});
    EXPECT_EQ(many.err.find("Execution suspended"), std::string::npos) << many.err;
    EXPECT_NE(many.err.find("sqrt(-39)"), std::string::npos) << many.err;
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].first, seen[i].first);
}

}  // namespace
}  // namespace torvex
