/*
 * Parses JSON text into a tree of JsonValue and looks members up in it. A recursive-descent reader
 * moves a single position through the text; each step returns false on malformed input, and that
 * failure passes up until the whole parse yields nothing. The lookups are lenient instead: a
 * missing member or one of the wrong kind gives an empty or fallback result, so callers can chain
 * them without checks.
 */
#include "platform/online/json.h"

#include "platform/kernel/code_page.h"

#include <cstdlib>

namespace korva::online {
namespace {

// Outlives the calls of array(), which returns a reference and needs something to refer to when
// there is no array.
const std::vector<JsonValue> kNoItems;


// Holds only a view, so the text must outlive the reader. The position `i_` never passes the end
// of the text, which keeps the substr calls from throwing.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::optional<JsonValue> document() {
        JsonValue v;
        if (!value(v, 0)) return std::nullopt;
        blanks();
        // Anything but blanks after the top value makes the document invalid.
        if (i_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    // Moves on only when the word matches. What follows is not looked at here: in "truex" the x is
    // left for the caller to reject.
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    // May have moved past some digits when it fails, so a caller that wants to go on must restore
    // the position itself.
    bool hex4(uint32_t& out) {
        if (i_ + 4 > s_.size()) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            out = out * 16 + uint32_t(d);
        }
        return true;
    }
    bool string(std::string& out) {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            // Raw control characters must be escaped in JSON. Without the cast, bytes from 0x80 up
            // could be negative and be refused here; they are copied as they stand.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t c1 = 0;
                    if (!hex4(c1)) return false;
                    // Characters above U+FFFF come as two escapes, a high and a low surrogate. For
                    // D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    if (c1 >= 0xD800 && c1 <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
                        size_t at = i_;
                        i_ += 2;
                        uint32_t c2 = 0;
                        if (hex4(c2) && c2 >= 0xDC00 && c2 <= 0xDFFF) {
                            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                        } else {
                            // The second escape is no low surrogate: step back so that the loop
                            // reads it again on its own.
                            i_ = at;
                        }
                    }
                    // A surrogate left without its partner has no UTF-8 form and becomes the
                    // replacement character U+FFFD.
                    codepage::appendUtf8(out, c1 >= 0xD800 && c1 <= 0xDFFF ? 0xFFFD : c1);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    // Expects a fresh `v`: null and false set no more than they must and rely on its defaults. On
    // failure `v` may be half filled, and the parse as a whole is dropped.
    bool value(JsonValue& v, int depth) {
        // Bounds the recursion, so deeply nested input fails instead of exhausting the stack. The
        // top value has depth 0.
        if (depth > 64) return false;
        blanks();
        if (i_ >= s_.size()) return false;
        char c = s_[i_];
        if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            ++i_;
            blanks();
            if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
            while (true) {
                blanks();
                std::string name;
                if (!string(name)) return false;
                blanks();
                if (i_ >= s_.size() || s_[i_] != ':') return false;
                ++i_;
                JsonValue member;
                if (!value(member, depth + 1)) return false;
                // Name and value are added together, only once both were read, so names[i] belongs
                // to items[i].
                v.names.push_back(std::move(name));
                v.items.push_back(std::move(member));
                blanks();
                // After a comma another name must follow, so {"a":1,} fails at the closing brace.
                if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
                if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
                return false;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++i_;
            blanks();
            if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
            while (true) {
                JsonValue item;
                if (!value(item, depth + 1)) return false;
                v.items.push_back(std::move(item));
                blanks();
                if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
                if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
                return false;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return string(v.text);
        }
        if (literal("true")) { v.kind = JsonValue::Kind::Bool; v.boolean = true; return true; }
        if (literal("false")) { v.kind = JsonValue::Kind::Bool; return true; }
        if (literal("null")) return true;
        // No other kind matched, so this must be a number: first the run of characters that can
        // occur in one is taken, then strtod judges it.
        size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E' ||
                                  s_[i_] == '+' || s_[i_] == '-'))
            ++i_;
        // An empty run means a character that starts no value, such as the ] in [1,].
        if (i_ == start) return false;
        // Copied because strtod needs a terminating zero, which a view does not have.
        std::string digits(s_.substr(start, i_ - start));
        char* end = nullptr;
        v.kind = JsonValue::Kind::Number;
        v.number = std::strtod(digits.c_str(), &end);
        // The whole run must have been used: for 1-2 strtod stops at the minus sign, and the value
        // is refused.
        return end && *end == 0;
    }

    std::string_view s_;
    size_t i_ = 0;
};

}  // namespace

const JsonValue* JsonValue::get(std::string_view name) const {
    if (kind != Kind::Object) return nullptr;
    // With duplicate names the first one wins. The pointer refers into this value and lasts only
    // as long as its items stay unchanged.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return &items[i];
    return nullptr;
}

std::string JsonValue::str(std::string_view name) const {
    const JsonValue* v = get(name);
    return v && v->kind == Kind::String ? v->text : std::string();
}

double JsonValue::num(std::string_view name, double fallback) const {
    const JsonValue* v = get(name);
    return v && v->kind == Kind::Number ? v->number : fallback;
}

const std::vector<JsonValue>& JsonValue::array(std::string_view name) const {
    const JsonValue* v = get(name);
    return v && v->kind == Kind::Array ? v->items : kNoItems;
}

std::optional<JsonValue> parseJson(std::string_view text) { return Reader(text).document(); }

}  // namespace korva::online
