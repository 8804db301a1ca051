/*
 * Turns each device command into one line of text and keeps a numbered log of such lines.
 * describeCommand builds the line from the message and its flags; a message, status item or time
 * format it does not know is written as its number. CommandLog holds the lines in a deque whose
 * oldest entry has the number first_, and adding, clearing and reading all go through that number.
 * It takes no lock of its own.
 */
#include "platform/mmsystem/command_log.h"

#include "platform/mmsystem/time_format.h"

namespace korva::mm {
namespace {

// The track goes only into items that can be asked of one track: with MCI_TRACK and track 3,
// LENGTH gives "LENGTH 3" while MODE stays "MODE".
std::string statusItem(const DeviceCommand& cmd) {
    std::string track = (cmd.flags & MCI_TRACK) ? " " + std::to_string(cmd.track) : "";
    switch (cmd.item) {
    case MCI_STATUS_MODE: return "MODE";
    case MCI_STATUS_MEDIA_PRESENT: return "PRESENT";
    case MCI_STATUS_NUMBER_OF_TRACKS: return "TRACKS";
    case MCI_STATUS_LENGTH: return "LENGTH" + track;
    case MCI_STATUS_POSITION: return "POSITION" + track;
    case MCI_STATUS_TIME_FORMAT: return "TIME FORMAT";
    case MCI_STATUS_READY: return "READY";
    case MCI_STATUS_CURRENT_TRACK: return "CURRENT TRACK";
    case MCI_CDA_STATUS_TYPE_TRACK: return "TYPE" + track;
    }
    return "ITEM " + std::to_string(cmd.item);
}

std::string timeFormatName(uint32_t format) {
    switch (format) {
    case MCI_FORMAT_TMSF: return "TMSF";
    case MCI_FORMAT_MSF: return "MSF";
    case MCI_FORMAT_MILLISECONDS: return "MILLISECONDS";
    }
    return "FORMAT " + std::to_string(format);
}

}  // namespace

std::string describeCommand(const DeviceCommand& cmd, uint32_t timeFormat) {
    std::string s;
    switch (cmd.message) {
    case MCI_PLAY:
        s = "PLAY";
        if (cmd.flags & MCI_FROM) s += " FROM " + formatValue(cmd.from, timeFormat);
        if (cmd.flags & MCI_TO) s += " TO " + formatValue(cmd.to, timeFormat);
        break;
    case MCI_PAUSE: s = "PAUSE"; break;
    case MCI_STOP: s = "STOP"; break;
    case MCI_SET:
        // The first flag that matches names the command, so a SET with several flags is logged by
        // one of them.
        if (cmd.flags & MCI_SET_TIME_FORMAT)
            s = "SET " + timeFormatName(cmd.timeFormat);
        else if (cmd.flags & MCI_SET_DOOR_OPEN)
            s = "DOOR OPEN";
        else if (cmd.flags & MCI_SET_DOOR_CLOSED)
            s = "DOOR CLOSED";
        else
            s = "SET";
        break;
    case MCI_STATUS:
        s = (cmd.flags & MCI_STATUS_ITEM) ? "STATUS " + statusItem(cmd) : "STATUS";
        break;
    default:
        s = "COMMAND " + std::to_string(cmd.message);
    }
    if (cmd.flags & MCI_NOTIFY) s += " NOTIFY";
    return s;
}

void CommandLog::add(std::string entry) {
    // Copied before the entry is moved into the deque below; the copy also outlives the entry when
    // old ones are dropped.
    if (entry.starts_with("PLAY")) lastPlay_ = entry;
    entries_.push_back(std::move(entry));
    // Each call adds one entry, so dropping one is enough, and raising first_ leaves the numbers
    // of the others unchanged.
    if (entries_.size() > kKeep) {
        entries_.pop_front();
        ++first_;
    }
}

void CommandLog::clear() {
    // Numbers run on after a clear: with first_ at 2 and 3 entries kept, the next entry is number
    // 5.
    first_ += entries_.size();
    entries_.clear();
    lastPlay_.clear();
}

std::vector<std::string> CommandLog::since(size_t mark) const {
    // Mark 7 with first_ at 5 skips 2 entries. A mark below first_ starts at the oldest entry
    // kept, where the unsigned subtraction would wrap.
    size_t from = mark > first_ ? mark - first_ : 0;
    if (from >= entries_.size()) return {};
    return {entries_.begin() + std::ptrdiff_t(from), entries_.end()};
}

}  // namespace korva::mm
