/*
 * Pins down how a MIDI status byte fixes a message's length, and how one message's bytes travel
 * packed in a 32-bit word, with 0 or an empty optional as the refusal.
 */
#include <gtest/gtest.h>

#include "platform/midi/Backend.h"

using namespace vtn::midi;

TEST(ShortMessage, LengthFollowsTheStatusByte) {
    struct Case {
        uint8_t status;
        int length;
    };
    const Case cases[] = {{0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x9F, 3}, {0xA3, 3}, {0xB0, 3},
                          {0xC5, 2}, {0xDF, 2}, {0xE0, 3}, {0xF0, 0}, {0xF1, 2}, {0xF2, 3},
                          {0xF3, 2}, {0xF4, 0}, {0xF7, 0}, {0xF8, 1}, {0xFE, 1}};
    // Unary plus makes a failure print the status as a number, not a character.
    for (const Case& c : cases) EXPECT_EQ(ShortMessageLength(c.status), c.length) << +c.status;
}

TEST(ShortMessage, PacksAndUnpacksWireBytes) {
    const uint8_t noteOn[] = {0x93, 60, 100};
    // The status sits in the lowest byte and the data follows upwards: 60 is 0x3C and 100 is 0x64,
    // giving 0x643C93.
    EXPECT_EQ(PackWireBytes(noteOn, 3), std::optional<uint32_t>(0x643C93));
    const uint8_t program[] = {0xC0, 5};
    EXPECT_EQ(PackWireBytes(program, 2), std::optional<uint32_t>(0x05C0));

    uint8_t bytes[3]{};
    ASSERT_EQ(UnpackShortMessage(0x643C93, bytes), 3);
    EXPECT_EQ(bytes[0], 0x93);
    EXPECT_EQ(bytes[1], 60);
    EXPECT_EQ(bytes[2], 100);
    EXPECT_EQ(UnpackShortMessage(0x05C0, bytes), 2);
    EXPECT_EQ(UnpackShortMessage(0xF0, bytes), 0);
}

TEST(ShortMessage, RefusesWhatIsNotOneShortMessage) {
    const uint8_t shortNote[] = {0x90, 60};
    const uint8_t dataStatus[] = {0x90, 0x80, 1};
    const uint8_t sysex[] = {0xF0, 1, 0xF7};
    const uint8_t running[] = {60, 100};
    EXPECT_FALSE(PackWireBytes(shortNote, 2));
    EXPECT_FALSE(PackWireBytes(dataStatus, 3));
    EXPECT_FALSE(PackWireBytes(sysex, 3));
    // Data bytes with no status byte in front are refused.
    EXPECT_FALSE(PackWireBytes(running, 2));
    EXPECT_FALSE(PackWireBytes(nullptr, 0));
}
