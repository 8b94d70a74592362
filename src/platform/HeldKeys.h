// A key held down answers once. On X11 the display repeats a held key as a
// release and a press sent together, which Qt recognises as a repeat only
// when both are already waiting in its queue with the same time; on a busy
// PC they are often not, and each repeat would arrive as a new press. The
// program therefore tells repeats itself, from the display's own events,
// before Qt or a screen reader sees them: a press counts only when it follows
// its own release, by more than a finger could let go and press again.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace heldkeys {

// Which presses of which keys are the display's repeats, in the display's
// times (milliseconds, wrapping at 32 bits).
class Presses {
 public:
  // A release and a press of one key closer than this are the display's
  // repeat of a key held down: the display sends the two at once (their
  // times a millisecond or two apart on a busy display server), a hand takes
  // well over 50 ms to let a key go and press it again.
  static constexpr std::uint32_t kRepeatGapMs = 30;

  // A press of `key` at `time`: whether it repeats a press not yet let go.
  bool Repeat(unsigned key, std::uint32_t time);
  void Released(unsigned key, std::uint32_t time);

 private:
  struct State {
    bool down = false;
    bool released = false;
    std::uint32_t releasedAt = 0;
  };
  std::unordered_map<unsigned, State> keys_;
};

// From now on, while `active()` says so, the display's repeated presses of
// Space, Return and keypad Enter are not delivered at all (on X11; a Wayland
// display leaves repeating to Qt, which marks its repeats itself). Other keys
// repeat as ever.
void Install(std::function<bool()> active);

}  // namespace heldkeys
