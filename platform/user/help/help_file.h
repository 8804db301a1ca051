// The help file format (HELP_FORMAT.md): topics of paragraphs with links between them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::help {

struct Run {
    std::string text;
    std::string link;  // target topic name, empty for plain text
};

struct Paragraph {
    std::vector<Run> runs;
    bool bullet = false;
};

struct Topic {
    std::string name;   // lower case
    std::string title;
    std::vector<Paragraph> paragraphs;
};

struct HelpFile {
    std::string title;
    std::vector<Topic> topics;
};

HelpFile parse(std::string_view text);
// The topic by name (without regard to case), or nullptr.
const Topic* findTopic(const HelpFile& file, std::string_view name);
// The topic HELP_INDEX shows: "index" if there is one, else the first; nullptr if none.
const Topic* indexTopic(const HelpFile& file);

}  // namespace korva::help
