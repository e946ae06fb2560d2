#pragma once
// A hash map split into shards, each behind its own mutex, so threads that
// touch different keys rarely meet. An entry is reached only inside a call
// (a copy out, or a short in-place edit): never hold an entry across a wait.
// Iteration order is not defined; sort what a user will see.
#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorlane {

template <typename K, typename V, typename Hash = std::hash<K>>
class ConcurrentMap {
public:
    ConcurrentMap() = default;
    ConcurrentMap(const ConcurrentMap&) = delete;
    ConcurrentMap& operator=(const ConcurrentMap&) = delete;

    // A copy of the value.
    std::optional<V> get(const K& key) const {
        const Shard& shard = shard_of(key);
        std::lock_guard lock(shard.mutex);
        auto it = shard.map.find(key);
        if (it == shard.map.end()) return std::nullopt;
        return it->second;
    }

    // What `read(const V&)` returns for the value, without copying the
    // value itself; none when the key is absent.
    template <typename F>
    auto read(const K& key, F&& read) const -> std::optional<decltype(read(std::declval<const V&>()))> {
        const Shard& shard = shard_of(key);
        std::lock_guard lock(shard.mutex);
        auto it = shard.map.find(key);
        if (it == shard.map.end()) return std::nullopt;
        return read(it->second);
    }

    // Edits the value in place; false when the key is absent.
    template <typename F>
    bool modify(const K& key, F&& edit) {
        Shard& shard = shard_of(key);
        std::lock_guard lock(shard.mutex);
        auto it = shard.map.find(key);
        if (it == shard.map.end()) return false;
        edit(it->second);
        return true;
    }

    void insert_or_assign(const K& key, V value) {
        Shard& shard = shard_of(key);
        std::lock_guard lock(shard.mutex);
        shard.map.insert_or_assign(key, std::move(value));
    }

    // The value for the key, created by `make()` when absent; a copy.
    template <typename F>
    V get_or_insert_with(const K& key, F&& make) {
        Shard& shard = shard_of(key);
        std::lock_guard lock(shard.mutex);
        auto it = shard.map.find(key);
        if (it == shard.map.end()) it = shard.map.emplace(key, make()).first;
        return it->second;
    }

    // Removes the entry and returns its value.
    std::optional<V> remove(const K& key) {
        Shard& shard = shard_of(key);
        std::lock_guard lock(shard.mutex);
        auto it = shard.map.find(key);
        if (it == shard.map.end()) return std::nullopt;
        std::optional<V> value(std::move(it->second));
        shard.map.erase(it);
        return value;
    }

    bool contains(const K& key) const {
        const Shard& shard = shard_of(key);
        std::lock_guard lock(shard.mutex);
        return shard.map.count(key) != 0;
    }

    std::size_t size() const {
        std::size_t total = 0;
        for (const Shard& shard : shards_) {
            std::lock_guard lock(shard.mutex);
            total += shard.map.size();
        }
        return total;
    }

    // Copies of every entry, one shard at a time (not one atomic snapshot).
    std::vector<std::pair<K, V>> entries() const {
        std::vector<std::pair<K, V>> out;
        for (const Shard& shard : shards_) {
            std::lock_guard lock(shard.mutex);
            for (const auto& entry : shard.map) out.emplace_back(entry.first, entry.second);
        }
        return out;
    }

    std::vector<K> keys() const {
        std::vector<K> out;
        for (const Shard& shard : shards_) {
            std::lock_guard lock(shard.mutex);
            for (const auto& entry : shard.map) out.push_back(entry.first);
        }
        return out;
    }

private:
    static constexpr std::size_t kShards = 16;
    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<K, V, Hash> map;
    };

    Shard& shard_of(const K& key) { return shards_[Hash{}(key) % kShards]; }
    const Shard& shard_of(const K& key) const { return shards_[Hash{}(key) % kShards]; }

    std::array<Shard, kShards> shards_;
};

}  // namespace vorlane
