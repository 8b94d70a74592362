// Reads at the edge of a byte view and of its cursor: what fits is decoded
// little-endian, what does not yields 0, consumes nothing and marks the
// overrun for good.
#include "media/ByteView.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using media::ByteReader;
using media::ByteView;

// Reads a six-byte array through media::ByteView, which takes an offset for each read, and
// media::ByteReader, which keeps a position. Each has a table of cases whose lambdas do the
// reading, and one parameterised test that runs a case on a fresh view or reader and then compares
// the result and the overrun mark. The last two bytes have their high bit set, so that a wrong
// byte order or a missing sign extension changes the value.
const std::array<std::uint8_t, 6> kBytes = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF};

// All results are widened to 64 bits so that one table can hold every kind of read. Signed ones go
// through int64 first, which makes -2 sign-extend alike on both sides.
struct ViewRead {
  const char* label;
  std::function<std::uint64_t(const ByteView&)> read;
  std::uint64_t value;
  bool overrun;
};

// googletest finds this by argument lookup and prints the label instead of the raw bytes of the
// struct.
void PrintTo(const ViewRead& c, std::ostream* os) { *os << c.label; }

class ViewReads : public ::testing::TestWithParam<ViewRead> {};

TEST_P(ViewReads, DecodeWhatFitsAndMarkWhatDoesNot) {
  const ByteView view(kBytes.data(), kBytes.size());
  // The read has to come before the overrun check. The view is const, yet it still records the
  // overrun.
  EXPECT_EQ(GetParam().read(view), GetParam().value);
  EXPECT_EQ(view.overrun(), GetParam().overrun);
}

// A u32 at 2 takes 03 04 FE FF and gives 0xFFFE0403; at 3 it would need byte 6, which is outside.
// The huge arguments guard against wrap-around: SIZE_MAX - 1 plus 4 wraps to 2, and 1 plus
// UINT64_MAX to 0, both of which would pass a plain sum check. A sub view that does not fit comes
// back empty and marks the view it was taken from.
INSTANTIATE_TEST_SUITE_P(
    Edge, ViewReads,
    ::testing::Values(
        ViewRead{"u32_at_0", [](const ByteView& v) { return v.u32(0); }, 0x04030201, false},
        ViewRead{"u32_ending_at_the_end", [](const ByteView& v) { return v.u32(2); }, 0xFFFE0403, false},
        ViewRead{"u32_one_past", [](const ByteView& v) { return v.u32(3); }, 0, true},
        ViewRead{"u16_last_two", [](const ByteView& v) { return v.u16(4); }, 0xFFFE, false},
        ViewRead{"i16_negative", [](const ByteView& v) { return std::uint64_t(std::int64_t(v.i16(4))); },
                 std::uint64_t(std::int64_t(-2)), false},
        ViewRead{"u8_last", [](const ByteView& v) { return v.u8(5); }, 0xFF, false},
        ViewRead{"u8_at_the_end", [](const ByteView& v) { return v.u8(6); }, 0, true},
        ViewRead{"u32_far_past", [](const ByteView& v) { return v.u32(SIZE_MAX - 1); }, 0, true},
        ViewRead{"sub_to_the_end", [](const ByteView& v) { return v.sub(2, 4).u32(0); }, 0xFFFE0403, false},
        ViewRead{"sub_one_past", [](const ByteView& v) { return v.sub(2, 5).size(); }, 0, true},
        ViewRead{"sub_of_huge_length", [](const ByteView& v) { return v.sub(1, UINT64_MAX).size(); }, 0, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ByteViewRead, AnOverrunStaysMarkedAfterGoodReads) {
  const ByteView view(kBytes.data(), kBytes.size());
  // Needs bytes 4 to 7, two more than there are. The good read after it must not clear the mark.
  view.u32(4);
  EXPECT_EQ(view.u16(0), 0x0201);
  EXPECT_TRUE(view.overrun());
}

TEST(ByteViewRead, FloatsAreDecodedFromTheirLittleEndianBits) {
  // 0x3F800000, which is exactly 1.0 in IEEE single precision, so comparing for equality is sound.
  const std::array<std::uint8_t, 4> one = {0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(ByteView(one.data(), one.size()).f32(0), 1.0f);
}

// The expected position is part of the case because a failed read must leave the cursor where it
// was, not at the end.
struct CursorCase {
  const char* label;
  std::function<void(ByteReader&)> reads;
  std::size_t position;  // afterwards
  bool overrun;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.label; }

class CursorReads : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorReads, MoveOnlyPastWhatFits) {
  ByteReader r(ByteView(kBytes.data(), kBytes.size()));
  GetParam().reads(r);
  EXPECT_EQ(r.position(), GetParam().position);
  EXPECT_EQ(r.overrun(), GetParam().overrun);
}

// The end itself, 6, is a valid place to seek to; 7 is refused and leaves the position at 0.
INSTANTIATE_TEST_SUITE_P(
    Edge, CursorReads,
    ::testing::Values(CursorCase{"u32_then_u16_reach_the_end",
                                 [](ByteReader& r) {
                                   r.u32();
                                   r.u16();
                                 },
                                 6, false},
                      CursorCase{"u32_after_two_left",
                                 [](ByteReader& r) {
                                   r.u32();
                                   // Two bytes are left and four are needed: the result is 0 and
                                   // the position stays at 4, so the two bytes are not used up.
                                   EXPECT_EQ(r.u32(), 0u);
                                 },
                                 4, true},
                      CursorCase{"bytes_too_many", [](ByteReader& r) { EXPECT_TRUE(r.bytes(7).empty()); }, 0, true},
                      CursorCase{"skip_too_far",
                                 [](ByteReader& r) {
                                   r.u8();
                                   // From 1 this would lead to 7, past the end, so the cursor does
                                   // not move at all.
                                   r.skip(6);
                                 },
                                 1, true},
                      CursorCase{"seek_to_the_end", [](ByteReader& r) { EXPECT_TRUE(r.seek(6)); }, 6, false},
                      CursorCase{"seek_past_the_end", [](ByteReader& r) { EXPECT_FALSE(r.seek(7)); }, 0, true},
                      CursorCase{"sub_reader_stays_inside",
                                 [](ByteReader& r) {
                                   // Taking the part moves the outer reader on by three at once,
                                   // whatever is read from the part later.
                                   ByteReader part = r.sub(3);
                                   EXPECT_EQ(part.u16(), 0x0201);
                                   // One byte of the part is left. The outer reader has more, but
                                   // the part may not reach it, and the overrun is marked on the
                                   // part alone.
                                   EXPECT_EQ(part.u16(), 0);
                                   EXPECT_TRUE(part.overrun());
                                 },
                                 3, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
