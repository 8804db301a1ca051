// 16-bit handle tables. Every table draws its values from one shared space, so a value
// names at most one object of one kind at a time: a brush value is never a valid window.
// Values are never below `firstHandle`, so a small number (a system colour index plus
// one given as a class brush, say) never names an object, and a freed value is reused
// only after the counter has gone round, so a stale handle rarely names a new object.
#pragma once

#include <bitset>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace korva {

constexpr uint16_t firstHandle = 0x40;

namespace detail {

class HandleSpace {
public:
    // A fresh value, or 0 when every value is in use.
    uint16_t allocate() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == 0x10000u - firstHandle) return 0;
        for (;;) {
            next_ = static_cast<uint16_t>(next_ + 1);
            if (next_ < firstHandle) continue;
            if (!used_[next_]) {
                used_[next_] = true;
                ++count_;
                return next_;
            }
        }
    }

    void release(uint16_t value) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (value >= firstHandle && used_[value]) {
            used_[value] = false;
            --count_;
        }
    }

private:
    std::mutex mutex_;
    std::bitset<65536> used_;
    uint16_t next_ = firstHandle - 1;
    unsigned count_ = 0;
};

// Never destroyed, so that tables destroyed at exit can still give their values back.
inline HandleSpace& handleSpace() {
    static HandleSpace* space = new HandleSpace;
    return *space;
}

}  // namespace detail

// One kind of object by 16-bit handle. Pointers from get() stay valid until that value
// is removed. Not locked: a table is used from the message-loop thread.
template <class T>
class HandleTable {
public:
    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    ~HandleTable() {
        for (auto& entry : items_) detail::handleSpace().release(entry.first);
    }

    // The new object's handle, or 0 when the handle space is exhausted.
    uint16_t add(T item) {
        uint16_t value = detail::handleSpace().allocate();
        if (value != 0) items_.emplace(value, std::move(item));
        return value;
    }

    // The object, or nullptr when `value` is not a handle of this table.
    T* get(uint16_t value) {
        auto it = items_.find(value);
        return it == items_.end() ? nullptr : &it->second;
    }
    const T* get(uint16_t value) const {
        auto it = items_.find(value);
        return it == items_.end() ? nullptr : &it->second;
    }

    bool contains(uint16_t value) const { return items_.count(value) != 0; }

    // False when `value` was not a handle of this table.
    bool remove(uint16_t value) {
        if (items_.erase(value) == 0) return false;
        detail::handleSpace().release(value);
        return true;
    }

    size_t size() const { return items_.size(); }

    // Calls fn(value, T&) for every object (do not add or remove inside).
    template <class Fn>
    void forEach(Fn&& fn) {
        for (auto& entry : items_) fn(entry.first, entry.second);
    }

private:
    std::unordered_map<uint16_t, T> items_;
};

}  // namespace korva
