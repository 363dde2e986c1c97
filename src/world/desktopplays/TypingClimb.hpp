#pragma once
// The typing climb: when the typing companion comes to the keyboard, the pet may climb the
// front application's window over its text rows toward the top instead, as an interface-
// stepping session (that play's scan slot and generation), and the companion takes the pet
// from where the climb lands. Whatever keeps the climb from going on gives the pet back to
// the companion's ordinary come-over (or ends the typing stage when the pet cannot come at
// all). The family keeps no state between calls; it reaches the world only through WorldHub.
//
// Who calls it: interface stepping's hub entry (the hub's typing-climb start, which the
// typing companion asks for through the hub), and tests. Main actor only.
namespace nappaw {

class WorldHub;
struct MacDirectWindowUiScan;

class TypingClimb {
public:
    explicit TypingClimb(WorldHub& hub);
    ~TypingClimb();
    TypingClimb(const TypingClimb&) = delete;
    TypingClimb& operator=(const TypingClimb&) = delete;

    // Reads the front application's window for the climb. False: no climb (no permission,
    // no reader, no such window); the companion comes over the ordinary way.
    bool startTypingClimbScan();

private:
    struct TypingClimbScan;
    void finishTypingClimbScan(const TypingClimbScan& scan, const MacDirectWindowUiScan& result);
    // The climb cannot go on: the companion comes over the ordinary way, or the typing stage
    // ends when the pet cannot come at all.
    void abortTypingClimb();
    // The relaxed gate as the typing climb asks it: the companion's approach that the climb
    // itself serves does not count as an engagement that refuses.
    bool typingClimbGateAllows() const;

    WorldHub& hub_;
};

}  // namespace nappaw
