// The input sink: events go where USER registered, and those pushed before it registered
// wait and come first, in order.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/input.h"

namespace {

using korva::display::InputEvent;

std::vector<int> received;  // the x of each event the sink was given

void sink(const InputEvent& ev) { received.push_back(ev.x); }

InputEvent at(int x) {
    InputEvent ev;
    ev.x = x;
    return ev;
}

TEST(InputSink, EarlyEventsWaitForTheSinkAndKeepTheirOrder) {
    korva::display::pushInput(at(1));
    korva::display::pushInput(at(2));
    EXPECT_TRUE(received.empty());
    korva::display::setInputSink(sink);
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
    korva::display::pushInput(at(3));
    EXPECT_EQ(received, (std::vector<int>{1, 2, 3}));
    // Registering again (the layer started anew) hands over nothing twice.
    korva::display::setInputSink(sink);
    EXPECT_EQ(received, (std::vector<int>{1, 2, 3}));
}

}  // namespace
