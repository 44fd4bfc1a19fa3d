// How deeply the chat connection's frame handlers nest. Message boxes that server commands open
// run no loop of their own, so boxes the user leaves open never stop the reading; a handler may
// still wait in a nested loop (the pause before a private window's first line), in which the next
// frame is read and handled and may wait in its own: a server that sends such frames one after
// another would stack loops until the program runs out of stack. Past the limit reading pauses:
// the connection takes no more frames and receives no more bytes (so that the socket raises no
// further read notice), and the bytes wait in the connection until a handler returns and the
// depth falls below the limit again.
#pragma once

class TReadNesting {
public:
    static constexpr int kDefaultLimit = 8;

    explicit TReadNesting(int limit = kDefaultLimit) : FLimit(limit < 1 ? 1 : limit) {}

    // Whether a frame may be handled now.
    bool MayTake() const { return FDepth < FLimit; }
    // A read notice that came while frames may not be taken: the read waits for Resume.
    void Pause() { FPaused = true; }
    // Around each handler call.
    void Enter() { ++FDepth; }
    void Leave() {
        if (FDepth > 0)
            --FDepth;
    }
    // After a handler returned: true once when a paused read is to be taken up now (the caller
    // then receives the waiting bytes, which also brings the read notices back).
    bool Resume() {
        if (!FPaused || !MayTake())
            return false;
        FPaused = false;
        return true;
    }
    // A new or closed connection: nothing waits any more. The depth stays: it counts handlers
    // that are still running.
    void ClearPause() { FPaused = false; }

    int Depth() const { return FDepth; }
    int Limit() const { return FLimit; }
    bool Paused() const { return FPaused; }

private:
    int FLimit;
    int FDepth = 0;
    bool FPaused = false;
};
