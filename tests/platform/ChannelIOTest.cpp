/*
 * Checks ParseChannelIO, which reads whitespace-separated input-output configurations whose buses
 * are split by dots, and gives no value when any part of the text is malformed.
 */
#include "platform/aax/ChannelIO.h"

#include <gtest/gtest.h>

namespace {

using Buses = std::vector<int>;

TEST(ChannelIO, ParsesEveryConfigurationWithItsBuses) {
    const auto configs = ParseChannelIO("1-1 2-2");
    ASSERT_TRUE(configs);
    ASSERT_EQ(configs->size(), 2u);
    EXPECT_EQ((*configs)[0].inputBuses, Buses{1});
    EXPECT_EQ((*configs)[0].outputBuses, Buses{1});
    EXPECT_EQ((*configs)[1].inputBuses, Buses{2});
    EXPECT_EQ((*configs)[1].outputBuses, Buses{2});

    // Leading, trailing and tab whitespace is accepted, and 0 and 64 are valid bus widths.
    const auto multiBus = ParseChannelIO("  2.2-2.1.1\t0-64 ");
    ASSERT_TRUE(multiBus);
    ASSERT_EQ(multiBus->size(), 2u);
    EXPECT_EQ((*multiBus)[0].inputBuses, (Buses{2, 2}));
    EXPECT_EQ((*multiBus)[0].outputBuses, (Buses{2, 1, 1}));
    EXPECT_EQ((*multiBus)[1].inputBuses, Buses{0});
    EXPECT_EQ((*multiBus)[1].outputBuses, Buses{64});
}

TEST(ChannelIO, RefusesMalformedText) {
    // One bad token refuses the whole text; 65 and an overflowing count are out of range, and a
    // sign or spaces around the dash are refused too.
    for (const char* text : {"", "   ", "2", "1-", "-1", "1-1-1", "1--1", "1.-1", "a-b", "1-1 x", "65-2", "2-99999999999",
                             "+1-1", "1 - 1"}) {
        EXPECT_FALSE(ParseChannelIO(text)) << '"' << text << '"';
    }
}

}  // namespace
