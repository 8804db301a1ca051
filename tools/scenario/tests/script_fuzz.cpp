// Any bytes as a script: the parser never fails on them other than by an error, and a text
// written back with quoteText() reads as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/scenario/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    korva::scenario::Script script = korva::scenario::parseScript(text);
    for (const korva::scenario::ParseError& e : script.errors)
        if (e.line < 1 || e.expected.empty()) std::abort();

    // quoteText writes other control characters as \xNN, which is for reports only; every
    // other text, tabs and line ends among it, must come back unchanged.
    bool plain = true;
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) plain = false;
    std::string line = "type " + korva::scenario::quoteText(text);
    std::vector<korva::scenario::Step> steps;
    korva::scenario::ParseError error;
    if (plain) {
        if (!korva::scenario::parseLine(line, 1, steps, error) || steps.size() != 1 || steps[0].args[0].text != text)
            std::abort();
    }
    return 0;
}
