#pragma once
// Reader-writer locks that prefer writers: once a writer waits, readers that
// arrive later queue behind it, so a steady stream of readers cannot starve a
// writer (glibc's default lock lets them).
//
// The server's locks are taken in one order: an `open_documents` entry,
// `config`, `catalog_files`, `index`, `project_findings`,
// `unloadable_catalogs`; never an earlier one while holding a later one,
// readers included (a writer queued between two readers would deadlock them).
// An `open_documents` entry is held only inside one call on that map, never
// across a wait.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

namespace vorlane {

class FairRwLock {
public:
    void lock_shared() {
        std::unique_lock lock(mutex_);
        readers_may_enter_.wait(lock, [&] { return !writer_active_ && writers_waiting_ == 0; });
        ++readers_;
    }
    void unlock_shared() {
        std::lock_guard lock(mutex_);
        if (--readers_ == 0) writer_may_enter_.notify_one();
    }
    void lock() {
        std::unique_lock lock(mutex_);
        ++writers_waiting_;
        writer_may_enter_.wait(lock, [&] { return !writer_active_ && readers_ == 0; });
        --writers_waiting_;
        writer_active_ = true;
    }
    void unlock() {
        std::lock_guard lock(mutex_);
        writer_active_ = false;
        if (writers_waiting_ > 0) {
            writer_may_enter_.notify_one();
        } else {
            readers_may_enter_.notify_all();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable readers_may_enter_;
    std::condition_variable writer_may_enter_;
    std::size_t readers_ = 0;
    std::size_t writers_waiting_ = 0;
    bool writer_active_ = false;
};

// A value behind a FairRwLock. Guards are move-only and release on
// destruction; hold a guard only for the work that needs the value.
template <typename T>
class RwLock {
public:
    RwLock() = default;
    explicit RwLock(T value) : value_(std::move(value)) {}
    RwLock(const RwLock&) = delete;
    RwLock& operator=(const RwLock&) = delete;

    class ReadGuard {
    public:
        explicit ReadGuard(const RwLock& owner) : owner_(&owner) { owner_->lock_.lock_shared(); }
        ReadGuard(ReadGuard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        ReadGuard& operator=(ReadGuard&&) = delete;
        ~ReadGuard() {
            if (owner_ != nullptr) owner_->lock_.unlock_shared();
        }
        const T& operator*() const { return owner_->value_; }
        const T* operator->() const { return &owner_->value_; }

    private:
        const RwLock* owner_;
    };

    class WriteGuard {
    public:
        explicit WriteGuard(RwLock& owner) : owner_(&owner) { owner_->lock_.lock(); }
        WriteGuard(WriteGuard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        WriteGuard& operator=(WriteGuard&&) = delete;
        ~WriteGuard() {
            if (owner_ != nullptr) owner_->lock_.unlock();
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        RwLock* owner_;
    };

    ReadGuard read() const { return ReadGuard(*this); }
    WriteGuard write() { return WriteGuard(*this); }

    // Swaps in a value computed beforehand; the write lock is held only for
    // the swap, and the old value is released after it.
    void replace(T value) {
        {
            WriteGuard guard(*this);
            std::swap(*guard, value);
        }
    }

private:
    mutable FairRwLock lock_;
    T value_{};
};

}  // namespace vorlane
