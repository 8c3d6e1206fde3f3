/*
 * Hands filled strings to a sink on one worker thread and recycles them. A buffer goes from
 * TakeBuffer through Push into full_, and Work returns it to empty_ once the sink is done. One
 * mutex guards the queues and flags, and one condition variable serves both threads.
 */
#include "engine/WriteBehind.h"

#include <utility>

namespace karvo {

// thread_ is declared last, so the members Work uses exist before it starts.
WriteBehind::WriteBehind(Sink sink, std::size_t depth)
    : sink_(std::move(sink)), depth_(depth < 2 ? 2 : depth), thread_([this] { Work(); }) {}

WriteBehind::~WriteBehind() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        full_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void WriteBehind::RethrowFailure() {
    if (failure_) std::rethrow_exception(failure_);
}

std::string WriteBehind::TakeBuffer() {
    std::unique_lock lock(mutex_);
    // With depth 2, a third take while both buffers are out waits until one comes back.
    changed_.wait(lock, [this] { return failure_ || !empty_.empty() || made_ < depth_; });
    RethrowFailure();
    if (empty_.empty()) {
        ++made_;
        return {};
    }
    std::string buffer = std::move(empty_.back());
    empty_.pop_back();
    return buffer;
}

void WriteBehind::Push(std::string&& buffer) {
    {
        const std::lock_guard lock(mutex_);
        RethrowFailure();
        if (buffer.empty())
            empty_.push_back(std::move(buffer));
        else
            full_.push_back(std::move(buffer));
    }
    changed_.notify_all();
}

void WriteBehind::Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || (full_.empty() && !writing_); });
    RethrowFailure();
}

void WriteBehind::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !full_.empty(); });
        if (stop_ || failure_) return;
        std::string buffer = std::move(full_.front());
        full_.pop_front();
        writing_ = true;
        // Unlocked so that TakeBuffer and Push go on during a slow sink call; writing_ keeps
        // Finish waiting for this buffer, which full_ no longer shows.
        lock.unlock();
        std::exception_ptr failure;
        try {
            sink_(buffer);
        } catch (...) {
            failure = std::current_exception();
        }
        buffer.clear();
        lock.lock();
        writing_ = false;
        empty_.push_back(std::move(buffer));
        if (failure) {
            failure_ = failure;
            full_.clear();
        }
        changed_.notify_all();
        if (failure_) return;
    }
}

} // namespace karvo
