/*
 * Turns help text into topics of paragraphs made of text runs and links, and looks topics up
 * afterwards. The parser goes line by line and gathers consecutive plain lines into one pending
 * paragraph, which is handed to the current topic at a blank line, a bullet, an @ line or the end
 * of the text. Topic names and link targets are lower-cased on the way in, so a lookup only has to
 * lower its own argument and compare.
 */
#include "platform/user/help/help_file.h"

#include <cctype>

namespace korva::help {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Appends one line of text to a paragraph, splitting out [[topic]] and [[topic|label]].
void appendLine(Paragraph& p, std::string_view line) {
    // The joining space is a run of its own, so two plain source lines give three runs.
    if (!p.runs.empty()) p.runs.push_back(Run{" ", ""});
    while (!line.empty()) {
        size_t open = line.find("[[");
        size_t close = open == std::string_view::npos ? open : line.find("]]", open + 2);
        // Without a "]]" on the same line the rest stays plain text, brackets included; a link
        // cannot span two lines.
        if (close == std::string_view::npos) {
            p.runs.push_back(Run{std::string(line), ""});
            return;
        }
        if (open > 0) p.runs.push_back(Run{std::string(line.substr(0, open)), ""});
        std::string_view inside = line.substr(open + 2, close - open - 2);
        // Without a bar, substr(0, npos) takes the whole inside: [[Modes]] gets the target "modes"
        // and the label "Modes".
        size_t bar = inside.find('|');
        std::string target = lower(trim(inside.substr(0, bar)));
        std::string label(bar == std::string_view::npos ? trim(inside) : trim(inside.substr(bar + 1)));
        p.runs.push_back(Run{label, target});
        line.remove_prefix(close + 2);
    }
}

}  // namespace

HelpFile parse(std::string_view text) {
    HelpFile file;
    Topic* topic = nullptr;
    Paragraph para;
    bool open = false;
    auto flush = [&] {
        // Text before the first @topic has no topic to go to and is dropped here.
        if (open && topic) topic->paragraphs.push_back(std::move(para));
        para = Paragraph{};
        open = false;
    };
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        std::string_view line = trim(raw);
        // Skipped without a flush, so the lines around a comment still join into one paragraph.
        if (!line.empty() && line.front() == ';') continue;
        if (!line.empty() && line.front() == '@') {
            flush();
            std::string_view rest = line.substr(1);
            size_t sp = rest.find_first_of(" \t");
            std::string keyword = lower(rest.substr(0, sp));
            std::string_view arg = sp == std::string_view::npos ? std::string_view{} : trim(rest.substr(sp));
            if (keyword == "title") {
                file.title = std::string(arg);
            } else if (keyword == "topic" && !arg.empty()) {
                size_t sp2 = arg.find_first_of(" \t");
                Topic t;
                t.name = lower(arg.substr(0, sp2));
                t.title = sp2 == std::string_view::npos ? t.name : std::string(trim(arg.substr(sp2)));
                file.topics.push_back(std::move(t));
                // Set anew after each push_back, because growth of the vector can move the topics.
                topic = &file.topics.back();
            }
            continue;
        }
        if (line.empty()) {
            flush();
            continue;
        }
        bool bullet = line.size() >= 2 && line[0] == '*' && line[1] == ' ';
        if (bullet) {
            flush();
            line = trim(line.substr(2));
        }
        if (!open) {
            para.bullet = bullet;
            open = true;
        }
        appendLine(para, line);
        if (bullet) flush();
    }
    flush();
    return file;
}

// The result points into file.topics, so it is valid only while file lives unchanged. With
// duplicate names the first topic wins.
const Topic* findTopic(const HelpFile& file, std::string_view name) {
    std::string key = lower(name);
    for (const Topic& t : file.topics)
        if (t.name == key) return &t;
    return nullptr;
}

const Topic* indexTopic(const HelpFile& file) {
    if (const Topic* t = findTopic(file, "index")) return t;
    return file.topics.empty() ? nullptr : &file.topics.front();
}

}  // namespace korva::help
