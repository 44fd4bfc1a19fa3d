// The client's box queue: boxes that server commands open never wait, at most a few stand, the
// texts beyond them wait in order within a bound, and the rest are counted into the newest one.
#include "core/client/Boxes.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

using namespace boxes;

namespace {

// A queue of its own over a scripted service that holds every box open.
struct Held {
    Held(int onScreen, int waiting) : queue(onScreen, waiting) {
        service.hold = true;
        queue.SetService(&service);
    }
    void Open(const QString &text, TBoxKind kind = TBoxKind::Information,
              QObject *owner = nullptr) {
        queue.Open(kind, text, owner, [this, text](TBoxAnswer a) {
            done << text + (a == TBoxAnswer::Yes ? "=yes" : a == TBoxAnswer::No ? "=no" : "");
        });
    }
    QStringList Shown() const {
        QStringList out;
        for (const auto &s : service.shown)
            out << s.text;
        return out;
    }
    TScriptedBoxes service;
    TBoxQueue queue;
    QStringList done;
};

struct BoundCase {
    const char *name;
    int onScreen, waiting, opened;
    int wantOnScreen, wantWaiting;
    qint64 wantCounted;
};

void PrintTo(const BoundCase &c, std::ostream *os) { *os << c.name; }

class BoxBounds : public ::testing::TestWithParam<BoundCase> {};

// However many boxes come, the screen and the waiting texts stay within their bounds; what did
// not fit is counted into the newest waiting box, and its continuation ran already. Closing the
// boxes brings the waiting ones in their order.
TEST_P(BoxBounds, StayWithinAndComeInOrder) {
    const BoundCase &c = GetParam();
    Held h(c.onScreen, c.waiting);
    for (int i = 1; i <= c.opened; ++i)
        h.Open(QString("n%1").arg(i));
    EXPECT_EQ(h.queue.OnScreen(), c.wantOnScreen);
    EXPECT_EQ(h.queue.Waiting(), c.wantWaiting);
    EXPECT_EQ(h.queue.Counted(), c.wantCounted);
    EXPECT_EQ(h.done.size(), c.wantCounted) << "the counted ones went on at once";

    while (h.service.AnswerOldest(TBoxAnswer::Ok)) {
    }
    QStringList expected;
    const int kept = c.wantOnScreen + c.wantWaiting;
    for (int i = 1; i <= kept; ++i)
        expected << QString("n%1").arg(i);
    if (c.wantCounted > 0)
        expected.last() = TextWithCount(expected.last(), c.wantCounted);
    EXPECT_EQ(h.Shown(), expected);
    EXPECT_EQ(h.queue.OnScreen(), 0);
    EXPECT_EQ(h.queue.Waiting(), 0);
    EXPECT_EQ(h.done.size(), c.opened) << "every continuation ran once";
}

INSTANTIATE_TEST_SUITE_P(Queue, BoxBounds,
                         ::testing::Values(BoundCase{"FewerThanTheScreen", 3, 20, 2, 2, 0, 0},
                                           BoundCase{"ScreenFull", 3, 20, 3, 3, 0, 0},
                                           BoundCase{"SomeWait", 3, 20, 10, 3, 7, 0},
                                           BoundCase{"WaitingFull", 3, 20, 23, 3, 20, 0},
                                           BoundCase{"OneCounted", 3, 20, 24, 3, 20, 1},
                                           BoundCase{"Flood", kBoxesOnScreen, kBoxesWaiting, 3000,
                                                     kBoxesOnScreen, kBoxesWaiting,
                                                     3000 - kBoxesOnScreen - kBoxesWaiting}),
                         [](const auto &info) { return std::string(info.param.name); });

// The answer reaches the continuation; a question that never gets a box of its own (counted, or
// its window gone while it waited) is answered No, and its continuation runs at once.
TEST(BoxQueue, AnswersAndUnseenQuestions) {
    Held h(1, 1);
    auto owner = std::make_unique<QObject>();
    h.Open("first", TBoxKind::Confirmation);
    h.Open("waits", TBoxKind::Confirmation, owner.get());
    h.Open("counted", TBoxKind::Confirmation);
    EXPECT_EQ(h.done, QStringList{"counted=no"});
    owner.reset();
    ASSERT_TRUE(h.service.AnswerOldest(TBoxAnswer::Yes));
    EXPECT_EQ(h.done, (QStringList{"counted=no", "first=yes", "waits=no"}));
    EXPECT_EQ(h.Shown(), QStringList{"first"}) << "a box whose window went is never shown";
}

// A continuation that opens the next box (a service that answers at once) does not reorder or
// lose boxes; a service that goes takes its boxes with it, and what they would have run is
// forgotten.
TEST(BoxQueue, ContinuationsOpeningBoxesAndAServiceThatGoes) {
    TBoxQueue queue(2, 2);
    TScriptedBoxes service;
    queue.SetService(&service);
    QStringList done;
    queue.Open(TBoxKind::Plain, "a", nullptr, [&](TBoxAnswer) {
        done << "a";
        queue.Open(TBoxKind::Plain, "b", nullptr, [&](TBoxAnswer) { done << "b"; });
    });
    EXPECT_EQ(done, (QStringList{"a", "b"}));

    service.hold = true;
    queue.Open(TBoxKind::Plain, "c", nullptr, [&](TBoxAnswer) { done << "c"; });
    queue.Open(TBoxKind::Plain, "d", nullptr, [&](TBoxAnswer) { done << "d"; });
    queue.Open(TBoxKind::Plain, "e", nullptr, [&](TBoxAnswer) { done << "e"; });
    EXPECT_EQ(queue.OnScreen(), 2);
    EXPECT_EQ(queue.Waiting(), 1);
    queue.SetService(nullptr);
    EXPECT_EQ(queue.OnScreen(), 0);
    EXPECT_EQ(queue.Waiting(), 0);
    EXPECT_TRUE(service.AnswerOldest(TBoxAnswer::Ok));
    EXPECT_EQ(done, (QStringList{"a", "b"})) << "a box of a service that went runs nothing";

    // Without a service a box closes at once, unseen.
    queue.Open(TBoxKind::Confirmation, "f", nullptr,
               [&](TBoxAnswer a) { done << (a == TBoxAnswer::No ? "f=no" : "f"); });
    EXPECT_EQ(done.last(), "f=no");
}

} // namespace
