#pragma once
// A cell written at most once. Readers never wait: they see either nothing
// or the whole value, which never changes afterwards.
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace vorlane {

template <typename T>
class WriteOnce {
public:
    WriteOnce() = default;
    WriteOnce(const WriteOnce&) = delete;
    WriteOnce& operator=(const WriteOnce&) = delete;

    // Stores the value if the cell is still empty; false (and the value is
    // dropped) when it was already set.
    bool set(T value) {
        std::lock_guard lock(write_mutex_);
        if (ready_.load(std::memory_order_relaxed)) return false;
        value_.emplace(std::move(value));
        ready_.store(true, std::memory_order_release);
        return true;
    }

    // The value, or nullptr while the cell is empty.
    const T* get() const { return ready_.load(std::memory_order_acquire) ? &*value_ : nullptr; }
    bool is_set() const { return ready_.load(std::memory_order_acquire); }

private:
    std::mutex write_mutex_;
    std::atomic<bool> ready_{false};
    std::optional<T> value_;
};

}  // namespace vorlane
